// Setting this computer up from the settings repository on GitHub, so that a set-up cut off at
// any point (the app killed during git's fetch or checkout) is made again and never taken for a
// finished one.
//
// The clone is made in a folder of its own beside the settings clone,
// ~/.foldwright-claude.setting-up/clone, while a lock file there is held (flock: it goes with the
// process). Only once git says the clone is whole is it marked and moved into place; a leftover
// whose lock nobody holds is a dead run's and is made again.
//
// Clones made before set-ups were marked are judged once by `settle`. One that was cut off is
// replaced only when the new clone is whole: first what this computer's links led into goes back
// into Claude Code's folder, then the old clone is set aside beside the new one (kept, never
// removed) and the new one moved into place. Killed between any two of these steps, the next
// run takes up where it stopped.

#include "claude/claude_config.h"

#include "platform/byte_text.h"
#include "platform/safe_files.h"
#include "tools/git.h"
#include "tools/shell.h"
#include "tools/tools.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr double cloneTimeout = 600;
constexpr double queryTimeout = 20;

const QString busy = QStringLiteral("Another copy of Foldwright is setting up the Claude settings.");
const QString cannotSetAside =
    QStringLiteral("Couldn't move the unfinished Claude settings folder aside. Try again in a moment.");
const QString cannotPlace = QStringLiteral("Couldn't put the Claude settings folder in place. Try again in a moment.");

/// A set-up's own folder beside the clone; held while this run uses it.
class Staging {
public:
    explicit Staging(fs::path folder) : folder_(std::move(folder)) {}
    ~Staging() {
        if (fd_ >= 0) ::close(fd_);
    }
    Staging(const Staging &) = delete;
    Staging &operator=(const Staging &) = delete;

    /// Takes the folder for this run, removing what a dead run left in it. False when another
    /// run holds it or it cannot be made (or something else is in its place).
    bool take() {
        ::mkdir(folder_.c_str(), 0700);
        if (!SafeFiles::isFolder(folder_)) return false;
        fd_ = ::open((folder_ / "lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) return false;
        std::error_code ec;
        fs::remove_all(clone(), ec); // a clone whose run died: GitHub still has it all
        return !SafeFiles::exists(clone());
    }
    fs::path clone() const { return folder_ / "clone"; }
    /// Removes the folder: after the clone moved out, or when the run gives up.
    void finish() {
        std::error_code ec;
        fs::remove_all(clone(), ec);
        ::unlink((folder_ / "lock").c_str());
        ::rmdir(folder_.c_str());
    }

private:
    fs::path folder_;
    int fd_ = -1;
};

/// True when `link` is a symbolic link whose destination lies inside `folder`; `inside` is that
/// destination's path relative to the folder.
bool leadsInto(const fs::path &link, const fs::path &folder, fs::path &inside) {
    if (!SafeFiles::isLink(link)) return false;
    std::error_code ec;
    fs::path target = fs::read_symlink(link, ec);
    if (ec) return false;
    if (target.is_relative()) target = link.parent_path() / target;
    inside = target.lexically_normal().lexically_relative(folder.lexically_normal());
    return !inside.empty() && *inside.begin() != ".." && *inside.begin() != ".";
}

/// Puts back into Claude Code's folder what this computer's links lead to inside the clone that
/// was cut off: the shared files, skills and memory, as they are there now. A link whose item
/// cannot be moved stays a link.
void putBack(const ClaudeConfig &config, const fs::path &cutOff) {
    const fs::path claudeDir = config.claudeDir();
    std::vector<fs::path> links{claudeDir / "CLAUDE.md", claudeDir / "settings.json", claudeDir / "skills"};
    std::error_code ec;
    for (fs::directory_iterator it(claudeDir / "projects", ec), end; !ec && it != end; it.increment(ec))
        links.push_back(it->path() / "memory");
    const fs::path scratch = claudeDir / ".foldwright-moving";
    for (const fs::path &link : links) {
        fs::path inside;
        if (!leadsInto(link, cutOff, inside)) continue;
        const fs::path item = cutOff / inside;
        if (!SafeFiles::exists(item) || SafeFiles::isLink(item)) continue;
        const fs::path target = fs::read_symlink(link, ec);
        if (::unlink(link.c_str()) != 0) continue;
        if (!SafeFiles::moveAcross(item, link, scratch) && !SafeFiles::exists(link)) {
            std::error_code relink;
            fs::create_symlink(target, link, relink);
        }
    }
    ::rmdir(scratch.c_str());
}

/// `folder` with ".cut-off-" and the stamp of `at` after its name, or the first free name after
/// that.
std::optional<fs::path> setAsideBeside(const fs::path &folder, const QDateTime &at) {
    const QString base = ByteText::fromPath(folder.filename()) + QStringLiteral(".cut-off-") +
                         at.toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    for (int n = 1; n <= 100; ++n) {
        const QString name = n == 1 ? base : base + u'-' + QString::number(n);
        const fs::path aside = folder.parent_path() / ByteText::toPath(name);
        if (SafeFiles::exists(aside)) continue;
        if (SafeFiles::move(folder, aside)) return aside;
        return std::nullopt;
    }
    return std::nullopt;
}

/// Moves the whole clone `fresh` into place, first putting back and setting aside a clone that
/// was cut off there. A failure sentence, or none when the clone is in place.
std::optional<QString> moveIntoPlace(ClaudeConfig config, fs::path fresh) {
    if (config.hasClone() && !config.isSetUp()) {
        const fs::path cutOff = config.repoDir();
        putBack(config, cutOff);
        // The next linking is the first one with this clone: GitHub's versions win.
        ::unlink(config.marker().c_str());
        if (!setAsideBeside(cutOff, QDateTime::currentDateTime())) return cannotSetAside;
    }
    const fs::path place = config.repoDir();
    ::rmdir(place.c_str()); // an empty folder a first computer's set-up left is no clone
    if (!SafeFiles::move(fresh, place)) return cannotPlace;
    return std::nullopt;
}

} // namespace

QCoro::Task<> ClaudeConfig::settle() const {
    const ClaudeConfig self = *this;
    if (!self.hasClone() || self.isSetUp()) co_return;
    const fs::path clone = self.repoDir();
    const QStringList originQuery{QStringLiteral("config"), QStringLiteral("--get"),
                                  QStringLiteral("remote.origin.url")};
    const ShellResult origin = co_await Git::check(originQuery, clone, queryTimeout);
    bool whole = false;
    if (origin.status == 1) {
        whole = true; // a first computer's own, never published: nothing to be cut off from
    } else if (!origin.ok()) {
        co_return;
    } else if (Git::hasHalfDoneMarker(clone)) {
        whole = true; // a sync that stopped half-way: its own recovery takes care of it
    } else if (SafeFiles::isFile(Git::gitDirectory(clone) / "index")) {
        // The checkout wrote the index at its end. The branch shares its history with GitHub's
        // when GitHub's side reaches every commit it started from; a commit of this computer's
        // files alone (made where GitHub's never arrived) it does not.
        const QStringList roots{QStringLiteral("rev-list"), QStringLiteral("--max-parents=0"), QStringLiteral("HEAD"),
                                QStringLiteral("--not"), QStringLiteral("--remotes=origin")};
        const ShellResult unshared = co_await Git::check(roots, clone, queryTimeout);
        whole = unshared.ok() && unshared.out.trimmed().isEmpty();
    }
    if (whole) markSetUp(clone);
}

QCoro::Task<Outcome> ClaudeConfig::setUpFromGitHub(QString url, QStringList *notes) const {
    const ClaudeConfig self = *this;
    co_await self.settle();
    if (!self.isSetUp()) {
        Staging staging(self.home / ".foldwright-claude.setting-up");
        if (!staging.take()) co_return Outcome::failure(busy);
        QStringList args = Git::credentialArgs();
        args << QStringLiteral("clone") << QStringLiteral("--quiet") << QStringLiteral("--") << url
             << ByteText::fromPath(staging.clone());
        const ShellResult cloned = co_await Shell::run(QString::fromLatin1(Tools::git), args, self.home,
                                                       Shell::Environment(), std::nullopt, cloneTimeout);
        if (!cloned.ok()) {
            staging.finish();
            co_return Outcome::failure(cloned.message());
        }
        // Marked before it moves, so that it is whole wherever it is found.
        ClaudeConfig::markSetUp(staging.clone());
        std::optional<QString> failed = co_await QtConcurrent::run(&moveIntoPlace, self, staging.clone());
        staging.finish();
        if (failed) co_return Outcome::failure(*failed);
    }
    // The first linking here is the one that sets this computer's own versions aside.
    const QStringList linked = co_await self.linkInBackground();
    if (notes) *notes = linked;
    co_return Outcome::success();
}
