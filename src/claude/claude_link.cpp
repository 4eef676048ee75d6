// Linking this computer's Claude Code folder to the settings clone. Each item is handled on its
// own: a failed move, removal or link leaves that item as it was and the run goes on. What the
// person had is either moved into the clone, set aside in claudeDir/backups, or removed only
// after a fresh check that the clone holds the same.

#include "claude/claude_config.h"

#include "platform/byte_text.h"
#include "platform/safe_files.h"

#include <QDateTime>

#include <algorithm>
#include <map>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

/// The local date and time of a run, for the names of what it sets aside.
QString stamp() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss")); }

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
const char *const sharedFiles[] = {"CLAUDE.md", "settings.json"};
const QString copyMark = QStringLiteral(".shared-");

/// True for a stamp as `stamp()` writes it: digits in the pattern yyyy-MM-dd-HHmmss.
bool isStamp(const QString &text) {
    static const QString pattern = QStringLiteral("0000-00-00-000000");
    if (text.size() != pattern.size()) return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= u'0' && text[i] <= u'9';
        if (pattern[i] == u'0' ? !digit : text[i] != pattern[i]) return false;
    }
    return true;
}

/// Removes all but the newest `keptCopies` of the copies this app set aside in `backups` when a
/// file that had replaced a link became the shared one ("settings.json.shared-" and a stamp,
/// plain files only). Nothing else in the folder is touched.
void pruneSetAsideCopies(const fs::path &backups) {
    std::map<QString, std::vector<QString>> copies;
    std::error_code ec;
    for (fs::directory_iterator it(backups, ec), end; !ec && it != end; it.increment(ec)) {
        const QString name = ByteText::fromPath(it->path().filename());
        for (const char *file : sharedFiles) {
            const QString prefix = QString::fromLatin1(file) + copyMark;
            if (name.startsWith(prefix) && isStamp(name.mid(prefix.size())) && SafeFiles::isFile(it->path()))
                copies[QString::fromLatin1(file)].push_back(name);
        }
    }
    for (auto &[file, names] : copies) {
        if (names.size() <= keptCopies) continue;
        // The stamps sort as the times they name.
        std::sort(names.begin(), names.end());
        for (std::size_t i = 0; i + keptCopies < names.size(); ++i)
            ::unlink((backups / ByteText::toPath(names[i])).c_str());
    }
}

/// A key names a folder directly in the clone's memory folder.
bool usableKey(const QString &key) { return !key.isEmpty() && key != u"." && key != u".." && !key.contains(u'/'); }

struct Run {
    const ClaudeConfig &config;
    fs::path claudeDir;
    fs::path repoDir;
    fs::path backups;
    bool wasLinked;
    QString stamp;
    QStringList notes;

    void sharedFile(const char *name);
    void skills();
    void memoryIntoClone();
    void memoryOntoThisComputer();
};

void Run::sharedFile(const char *name) {
    const fs::path local = claudeDir / name;
    const fs::path shared = repoDir / name;
    if (SafeFiles::isLink(local)) return;
    if (SafeFiles::exists(local)) {
        // Only plain files are judged, and only when both can be read; anything else stays as it is.
        if (!SafeFiles::isFile(local)) return;
        if (!SafeFiles::exists(shared)) {
            SafeFiles::move(local, shared);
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
                makeFolders(backups);
                const fs::path aside = backups / ByteText::toPath(QString::fromLatin1(name) + copyMark + stamp);
                if (!SafeFiles::move(shared, aside)) return;
                if (!SafeFiles::move(local, shared)) SafeFiles::move(aside, shared);
            } else {
                makeFolders(backups);
                const QString asideName = QString::fromLatin1(name) + QStringLiteral(".before-claude-config-") + stamp;
                if (SafeFiles::move(local, backups / ByteText::toPath(asideName)))
                    notes << QStringLiteral("This computer's old ") + QString::fromLatin1(name) +
                                 QStringLiteral(" was saved to ~/.claude/backups/") + asideName + u'.';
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
                makeFolders(backups);
                if (!SafeFiles::move(entry, backups / ("skill-" + name + "-" + stamp.toStdString()))) allMoved = false;
            } else if (!SafeFiles::move(entry, shared / name)) {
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
            SafeFiles::move(local, shared);
            continue;
        }
        if (!SafeFiles::isFolder(local) || !SafeFiles::isFolder(shared)) continue;
        std::error_code listError;
        std::vector<fs::path> entries;
        for (fs::directory_iterator entry(local, listError), last; !listError && entry != last;
             entry.increment(listError))
            entries.push_back(entry->path());
        bool allHandled = !listError;
        const fs::path aside = backups / ByteText::toPath(QStringLiteral("memory-") + *key + u'-' + stamp);
        for (const fs::path &entry : entries) {
            const fs::path target = shared / entry.filename();
            if (!SafeFiles::exists(target)) {
                if (!SafeFiles::move(entry, target)) allHandled = false;
                continue;
            }
            const auto same = SafeFiles::sameContents(entry, target);
            if (!same) {
                allHandled = false; // unreadable: left where it is
            } else if (!*same) {
                makeFolders(aside);
                if (!SafeFiles::move(entry, aside / entry.filename())) allHandled = false;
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

QStringList ClaudeConfig::link() const {
    if (!isSetUp()) return {};
    Run run{*this, claudeDir(), repoDir(), claudeDir() / "backups", SafeFiles::exists(marker()), stamp(), {}};
    const fs::path markerFile = marker();
    makeFolders(run.claudeDir);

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

    pruneSetAsideCopies(run.backups);
    touchMarker(markerFile);
    return run.notes;
}
