#include "store/scanner.h"

#include "platform/byte_text.h"
#include "platform/thread_checks.h"
#include "tools/git.h"
#include "tools/git_remote.h"

#include <QStringList>

#include <cerrno>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace Scanner {
namespace {

/// The owner's repository the clone in `dir` belongs to, as its address spells it, through its
/// GitHub remote whatever that remote is called (see git_remote.h).
std::optional<QString> nameIn(const Git::ConfigFile &config, const QString &owner) {
    if (owner.isEmpty() || !config.text) return std::nullopt;
    const std::optional<Git::GitRemote> remote = Git::ownerRemote(*config.text, owner);
    if (!remote) return std::nullopt;
    return remote->repoName;
}

/// Why the projects folder could not be listed; none when it is simply not there yet (a download
/// makes it).
std::optional<int> rootProblem(const fs::path &root, const std::error_code &listing) {
    struct stat info {};
    if (::lstat(root.c_str(), &info) != 0) {
        if (errno == ENOENT) return std::nullopt;
        return errno;
    }
    if (listing.value() == ENOENT) return ENOENT; // a link to a folder that is gone
    return listing.value();
}

qsizetype depthOf(const QString &relative) { return relative.split(u'/', Qt::SkipEmptyParts).size(); }

/// A clone the walk met: its folder and its repository name as spelt.
struct Clone {
    QString folder;
    QString name;
};

struct Walk {
    QString owner;
    int maxDepth;
    Findings findings;
    /// Every clone met, in walk order, and the spelling of the one reported for each key.
    std::vector<Clone> met{};
    std::map<QString, QString> keptSpelling{};

    void visit(const fs::path &dir, const QString &relative, int depth) {
        if (depth > 0) {
            const Git::ConfigFile config = Git::readConfig(dir);
            if (config.unreadable) findings.unreadable.push_back(relative);
            if (auto spelt = nameIn(config, owner)) {
                const QString name = spelt->toLower();
                met.push_back(Clone{relative, *spelt});
                auto stored = findings.found.find(name);
                if (stored == findings.found.end() || depthOf(relative) < depthOf(stored->second)) {
                    findings.found[name] = relative;
                    keptSpelling[name] = *spelt;
                }
            }
        }
        if (depth >= maxDepth) return;
        std::error_code ec;
        fs::directory_iterator it(dir, ec);
        if (ec) {
            if (depth == 0) findings.rootError = rootProblem(dir, ec);
            return;
        }
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) return;
            const std::string name = it->path().filename().string();
            if (name.empty() || name[0] == '.' || name[0] == '_') continue;
            const QString child = ByteText::fromBytes(name);
            if (skipNames().count(child)) continue;
            // The type the folder listing gave, without a stat per entry: a project of 200,000
            // files is listed here too. A link is never a folder here.
            std::error_code linkError, folderError;
            const bool link = it->is_symlink(linkError);
            if (linkError || link || !it->is_directory(folderError) || folderError) continue;
            visit(it->path(), relative.isEmpty() ? child : relative + u'/' + child, depth + 1);
        }
    }
};

} // namespace

const std::set<QString> &skipNames() {
    static const std::set<QString> names{
        QStringLiteral("node_modules"), QStringLiteral("build"),  QStringLiteral(".build"),
        QStringLiteral("DerivedData"),  QStringLiteral("Pods"),   QStringLiteral("emu"),
        QStringLiteral("macbuild"),     QStringLiteral("MAME"),   QStringLiteral("MAME-mac"),
        QStringLiteral("backups"),      QStringLiteral("uploads")};
    return names;
}

Findings scanFolder(const fs::path &root, const QString &owner, int maxDepth) {
    FOLDWRIGHT_ASSERT_OFF_MAIN_THREAD();
    Walk walk{owner, maxDepth, {}};
    walk.visit(root, QString(), 0);
    for (const Clone &clone : walk.met) {
        const QString key = clone.name.toLower();
        const QString &keptFolder = walk.findings.found.at(key);
        const QString &keptName = walk.keptSpelling.at(key);
        if (clone.folder != keptFolder && clone.name != keptName)
            walk.findings.spellingClashes.push_back(SpellingClash{clone.folder, clone.name, keptFolder, keptName});
    }
    return std::move(walk.findings);
}

std::map<QString, QString> scan(const fs::path &root, const QString &owner, int maxDepth) {
    return scanFolder(root, owner, maxDepth).found;
}

std::optional<QString> repoName(const fs::path &dir, const QString &owner) {
    std::optional<QString> name = nameIn(Git::readConfig(dir), owner);
    if (name) *name = name->toLower();
    return name;
}

} // namespace Scanner
