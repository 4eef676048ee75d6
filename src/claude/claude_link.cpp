// Linking this computer's Claude Code folder to the settings clone. Each item is handled on its
// own: a failed move, removal or link leaves that item as it was and the run goes on. What the
// person had is either moved into the clone, set aside in claudeDir/backups, or removed only
// after a fresh check that the clone holds the same.
//
// Claude Code's folder and the clone may lie on different file systems (a home folder on one
// disk, $CLAUDE_CONFIG_DIR or a linked ~/.claude on another): a move between them is a copy that
// takes its place whole, made in a scratch folder beside its destination, and the original goes
// only once the copy is there. A run cut off half-way leaves unfinished copies only in the
// scratch folders, which the next run empties first.

#include "claude/claude_config.h"

#include "platform/byte_text.h"
#include "platform/safe_files.h"
#include "tools/git.h"

#include <QDateTime>

#include <algorithm>
#include <cerrno>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

/// The local date and time of a run, for the names of what it sets aside.
QString stampOf(const QDateTime &at) { return at.toString(QStringLiteral("yyyy-MM-dd-HHmmss")); }

void makeFolders(const fs::path &folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
}

void makeLink(const fs::path &target, const fs::path &link) {
    std::error_code ec;
    fs::create_symlink(target, link, ec);
}

/// Our empty marker file; never written through a link.
void touchMarker(const fs::path &marker) {
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
}

/// How many set-aside copies of a shared file the backups folder keeps.
constexpr std::size_t keptCopies = 5;
/// How many names a set-aside item tries: its own, then with "-2", "-3"… after it.
constexpr int namesToTry = 100;
const char *const sharedFiles[] = {"CLAUDE.md", "settings.json"};
const QString copyMark = QStringLiteral(".shared-");

/// `name`, or for the `n`th try `name` + "-" + n: a second run within the same second finds the
/// first name taken.
QString numbered(const QString &name, int n) { return n == 1 ? name : name + u'-' + QString::number(n); }

/// The time a set-aside copy's name ends with (the stamp, then the try's number when there is
/// one) in an order that sorts as the times do; none when the text is not such an ending.
std::optional<std::pair<QString, int>> stampAndTry(const QString &text) {
    static const QString pattern = QStringLiteral("0000-00-00-000000");
    if (text.size() < pattern.size()) return std::nullopt;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const bool digit = text[i] >= u'0' && text[i] <= u'9';
        if (pattern[i] == u'0' ? !digit : text[i] != pattern[i]) return std::nullopt;
    }
    if (text.size() == pattern.size()) return std::make_pair(text, 1);
    if (text[pattern.size()] != u'-') return std::nullopt;
    bool number = false;
    const int n = text.mid(pattern.size() + 1).toInt(&number);
    if (!number || n < 2 || numbered(text.left(pattern.size()), n) != text) return std::nullopt;
    return std::make_pair(text.left(pattern.size()), n);
}

/// Removes all but the newest `keptCopies` of the copies this app set aside in `backups` when a
/// file that had replaced a link became the shared one ("settings.json.shared-" and a stamp,
/// plain files only). Nothing else in the folder is touched.
void pruneSetAsideCopies(const fs::path &backups) {
    std::map<QString, std::vector<std::pair<std::pair<QString, int>, QString>>> copies;
    std::error_code ec;
    for (fs::directory_iterator it(backups, ec), end; !ec && it != end; it.increment(ec)) {
        const QString name = ByteText::fromPath(it->path().filename());
        for (const char *file : sharedFiles) {
            const QString prefix = QString::fromLatin1(file) + copyMark;
            if (!name.startsWith(prefix) || !SafeFiles::isFile(it->path())) continue;
            if (const auto when = stampAndTry(name.mid(prefix.size())))
                copies[QString::fromLatin1(file)].emplace_back(*when, name);
        }
    }
    for (auto &[file, names] : copies) {
        if (names.size() <= keptCopies) continue;
        std::sort(names.begin(), names.end());
        for (std::size_t i = 0; i + keptCopies < names.size(); ++i)
            ::unlink((backups / ByteText::toPath(names[i].second)).c_str());
    }
}

/// A key names a folder directly in the clone's memory folder.
bool usableKey(const QString &key) { return !key.isEmpty() && key != u"." && key != u".." && !key.contains(u'/'); }

struct Run {
    const ClaudeConfig &config;
    fs::path claudeDir;
    fs::path repoDir;
    fs::path backups;
    /// Where copies across file systems are made: one beside the clone's files, one beside
    /// Claude Code's.
    fs::path cloneScratch;
    fs::path claudeScratch;
    bool wasLinked;
    QString stamp;
    QStringList notes;

    /// Moves `from` to `to` in the clone.
    bool intoClone(const fs::path &from, const fs::path &to) const {
        return SafeFiles::moveAcross(from, to, cloneScratch);
    }
    /// Moves `from` to `to` in Claude Code's folder.
    bool intoClaude(const fs::path &from, const fs::path &to) const {
        return SafeFiles::moveAcross(from, to, claudeScratch);
    }
    /// Moves `from` into the backups folder as `name`, or the first free name after it; the
    /// place it went to, none when it stayed.
    std::optional<fs::path> setAside(const fs::path &from, const QString &name) const;
    /// A new folder in the backups folder named `name`, or the first free name after it.
    std::optional<fs::path> asideFolder(const QString &name) const;
    /// `item`'s path for the person, the home folder written as "~".
    QString shown(const fs::path &item) const;

    void sharedFile(const char *name);
    void skills();
    void memoryIntoClone();
    void memoryOntoThisComputer();
};

std::optional<fs::path> Run::setAside(const fs::path &from, const QString &name) const {
    makeFolders(backups);
    for (int n = 1; n <= namesToTry; ++n) {
        const fs::path to = backups / ByteText::toPath(numbered(name, n));
        if (SafeFiles::exists(to)) continue;
        if (intoClaude(from, to)) return to;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<fs::path> Run::asideFolder(const QString &name) const {
    makeFolders(backups);
    for (int n = 1; n <= namesToTry; ++n) {
        const fs::path folder = backups / ByteText::toPath(numbered(name, n));
        if (::mkdir(folder.c_str(), 0755) == 0) return folder;
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

QString Run::shown(const fs::path &item) const {
    const fs::path below = item.lexically_relative(config.home);
    if (below.empty() || *below.begin() == "..") return ByteText::fromPath(item);
    return QStringLiteral("~/") + ByteText::fromPath(below);
}

void Run::sharedFile(const char *name) {
    const fs::path local = claudeDir / name;
    const fs::path shared = repoDir / name;
    if (SafeFiles::isLink(local)) return;
    if (SafeFiles::exists(local)) {
        // Only plain files are judged, and only when both can be read; anything else stays as it is.
        if (!SafeFiles::isFile(local)) return;
        if (!SafeFiles::exists(shared)) {
            intoClone(local, shared);
        } else {
            if (!SafeFiles::isFile(shared)) return;
            const auto same = SafeFiles::sameContents(local, shared);
            if (!same) return;
            if (*same) {
                SafeFiles::removeCopy(local, shared);
            } else if (wasLinked) {
                // A file that has replaced the link since the last run is the newer version. The
                // clone's copy is set aside rather than removed: it may hold changes not yet
                // committed.
                const auto aside = setAside(shared, QString::fromLatin1(name) + copyMark + stamp);
                if (!aside) return;
                if (!intoClone(local, shared)) intoClone(*aside, shared);
            } else {
                const auto aside =
                    setAside(local, QString::fromLatin1(name) + QStringLiteral(".before-claude-config-") + stamp);
                if (aside)
                    notes << QStringLiteral("This Mac's old ") + QString::fromLatin1(name) +
                                 QStringLiteral(" was saved to ") + shown(*aside) + u'.';
            }
        }
    }
    if (SafeFiles::exists(shared)) makeLink(shared, local);
}

void Run::skills() {
    const fs::path local = claudeDir / "skills";
    const fs::path shared = repoDir / "skills";
    if (!SafeFiles::exists(shared)) makeFolders(shared);
    if (SafeFiles::isLink(local)) return;
    // Skills are moved into the clone's folder only when it is a folder of its own.
    if (!SafeFiles::isFolder(shared)) return;
    if (SafeFiles::exists(local)) {
        std::error_code ec;
        std::vector<fs::path> entries;
        for (fs::directory_iterator it(local, ec), end; !ec && it != end; it.increment(ec))
            entries.push_back(it->path());
        bool allMoved = !ec;
        for (const fs::path &entry : entries) {
            const std::string name = entry.filename().string();
            if (name == ".DS_Store") continue;
            // A link of the person's own is set aside like a skill the clone already has, so
            // where it pointed is kept.
            if (SafeFiles::isLink(entry) || SafeFiles::exists(shared / name)) {
                if (!setAside(entry, QStringLiteral("skill-") + ByteText::fromPath(entry.filename()) + u'-' + stamp))
                    allMoved = false;
            } else if (!intoClone(entry, shared / name)) {
                allMoved = false;
            }
        }
        if (!allMoved) return;
        // Only a plain .DS_Store may be left; anything that appeared since the listing keeps the
        // folder in place.
        if (SafeFiles::isFile(local / ".DS_Store")) ::unlink((local / ".DS_Store").c_str());
        if (::rmdir(local.c_str()) != 0) return;
    }
    makeLink(shared, local);
}

void Run::memoryIntoClone() {
    const fs::path projects = claudeDir / "projects";
    const fs::path memory = repoDir / "memory";
    std::error_code ec;
    for (fs::directory_iterator it(projects, ec), end; !ec && it != end; it.increment(ec)) {
        const auto key = config.memoryKey(ByteText::fromPath(it->path().filename()));
        if (!key || !usableKey(*key)) continue;
        const fs::path local = it->path() / "memory";
        const fs::path shared = memory / ByteText::toPath(*key);
        if (SafeFiles::isLink(local) || !SafeFiles::exists(local)) continue;
        if (!SafeFiles::exists(shared)) {
            intoClone(local, shared);
            continue;
        }
        if (!SafeFiles::isFolder(local) || !SafeFiles::isFolder(shared)) continue;
        std::error_code listError;
        std::vector<fs::path> entries;
        for (fs::directory_iterator entry(local, listError), last; !listError && entry != last;
             entry.increment(listError))
            entries.push_back(entry->path());
        bool allHandled = !listError;
        std::optional<fs::path> aside;
        for (const fs::path &entry : entries) {
            const fs::path target = shared / entry.filename();
            if (!SafeFiles::exists(target)) {
                if (!intoClone(entry, target)) allHandled = false;
                continue;
            }
            const auto same = SafeFiles::sameContents(entry, target);
            if (!same) {
                allHandled = false; // unreadable: left where it is
            } else if (!*same) {
                if (!aside) aside = asideFolder(QStringLiteral("memory-") + *key + u'-' + stamp);
                if (!aside || !intoClaude(entry, *aside / entry.filename())) allHandled = false;
            }
        }
        // What is left are copies of the clone's files; each is checked again as it goes.
        if (allHandled) SafeFiles::removeCopy(local, shared);
    }
}

void Run::memoryOntoThisComputer() {
    const fs::path projects = claudeDir / "projects";
    const fs::path memory = repoDir / "memory";
    std::error_code ec;
    for (fs::directory_iterator it(memory, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!fs::is_directory(it->path(), typeError)) continue;
        const fs::path folder =
            projects / ByteText::toPath(config.projectFolder(ByteText::fromPath(it->path().filename())));
        const fs::path local = folder / "memory";
        if (SafeFiles::exists(local)) continue;
        makeFolders(folder);
        makeLink(it->path(), local);
    }
}

} // namespace

QStringList ClaudeConfig::link() const { return link(QDateTime::currentDateTime()); }

QStringList ClaudeConfig::link(const QDateTime &at) const {
    if (!isSetUp()) return {};
    const fs::path clone = repoDir();
    Run run{*this,
            claudeDir(),
            clone,
            claudeDir() / "backups",
            Git::gitDirectory(clone) / "foldwright-moving",
            claudeDir() / ".foldwright-moving",
            SafeFiles::exists(marker()),
            stampOf(at),
            {}};
    const fs::path markerFile = marker();
    makeFolders(run.claudeDir);
    // Copies a run cut off half-way left unfinished; their originals are still in place.
    std::error_code ec;
    for (const fs::path &scratch : {run.cloneScratch, run.claudeScratch})
        if (SafeFiles::isFolder(scratch)) fs::remove_all(scratch, ec);

    run.sharedFile("CLAUDE.md");
    run.sharedFile("settings.json");
    run.skills();

    const fs::path memory = run.repoDir / "memory";
    if (!SafeFiles::exists(memory)) makeFolders(memory);
    // Memory is moved into the clone's folder only when it is a folder of its own.
    if (SafeFiles::isFolder(memory)) {
        run.memoryIntoClone();
        run.memoryOntoThisComputer();
    }

    for (const fs::path &scratch : {run.cloneScratch, run.claudeScratch})
        ::rmdir(scratch.c_str());
    pruneSetAsideCopies(run.backups);
    touchMarker(markerFile);
    return run.notes;
}
