/*
 * Records what a backup run has made inside the folder's ".git", so a later run can tell its
 * leftovers from the person's work. The mark is a small JSON object, written into a temporary file
 * that is synced and then renamed over "foldwright-backup". makeGitFolder writes the mark into a
 * hidden mkdtemp folder before moving it to ".git", so a ".git" made by a run always holds its
 * mark. remove takes the mark and the saved index away at the end of a run. removeStrays clears
 * hidden folders and half-written ignore files that a cut run left beside ".git".
 */
#include "backup/backup_marker.h"

#include "platform/safe_files.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace BackupMarker {
namespace {

const char *const markName = "foldwright-backup";
const char *const newMarkName = "foldwright-backup.new";
const char *const savedIndexName = "foldwright-backup-index";
// Each prefix is followed by exactly randomLength characters from mkdtemp or mkstemp; isStrayName
// depends on that exact length.
const std::string gitFolderPrefix = ".foldwright-git-";
const std::string ignorePrefix = ".gitignore.foldwright-";
/// The random part mkstemp and mkdtemp put after a prefix.
constexpr std::size_t randomLength = 6;

// Optional fields that are empty are left out of the object, so read gets none back for them.
std::string encode(const Mark &mark) {
    json object{{"madeGit", mark.madeGit}, {"madeIgnore", mark.madeIgnore}};
    if (mark.publishTo) object["publishTo"] = mark.publishTo->toStdString();
    if (mark.head) object["head"] = mark.head->toStdString();
    if (mark.message) object["message"] = mark.message->toStdString();
    return object.dump() + "\n";
}

// A missing key or a value that is not a string reads as none, so one odd field does not lose the
// whole mark.
std::optional<QString> text(const json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

/// Writes the mark into `gitFolder` through a new file renamed into place; links are not followed.
bool writeIn(const fs::path &gitFolder, const Mark &mark) {
    const fs::path temp = gitFolder / newMarkName;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // The fsync comes before the rename, so a mark renamed into place holds all its bytes. If any
    // step fails, the temporary file is unlinked and the mark already there stays as it was.
    const bool written = SafeFiles::writeAll(fd, encode(mark)) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written || ::rename(temp.c_str(), (gitFolder / markName).c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool isStrayName(const std::string &name, const std::string &prefix) {
    // For ".foldwright-git-" (16 characters), only names exactly 22 characters long match.
    return name.size() == prefix.size() + randomLength && name.starts_with(prefix);
}

/// A hidden folder of `makeGitFolder` holding nothing but its mark files: emptied and removed.
void removeStrayGitFolder(const fs::path &stray) {
    if (!SafeFiles::isFolder(stray)) return;
    std::error_code ec;
    std::vector<fs::path> entries;
    // Every entry is listed before anything is unlinked, so the directory does not change while it
    // is being read. A listing error leaves the folder alone.
    for (fs::directory_iterator it(stray, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    if (ec) return;
    for (const fs::path &entry : entries) {
        const std::string name = entry.filename().string();
        // A single entry that is not a plain mark file means the folder holds more than a run's
        // mark, so nothing is removed.
        if ((name != markName && name != newMarkName) || !SafeFiles::isFile(entry)) return;
    }
    for (const fs::path &entry : entries)
        ::unlink(entry.c_str());
    ::rmdir(stray.c_str());
}

} // namespace

fs::path file(const fs::path &folder) { return folder / ".git" / markName; }

fs::path savedIndex(const fs::path &folder) { return folder / ".git" / savedIndexName; }

std::optional<Mark> read(const fs::path &folder) {
    if (!SafeFiles::isFolder(folder / ".git")) return std::nullopt;
    const std::optional<std::string> bytes = SafeFiles::readPlainFile(file(folder));
    if (!bytes) return std::nullopt;
    // The JSON is parsed with exceptions off. Bytes that do not form an object give none, the same
    // as a missing mark.
    const json object = json::parse(*bytes, nullptr, false);
    if (!object.is_object()) return std::nullopt;
    Mark mark;
    mark.madeGit = object.value("madeGit", false);
    mark.madeIgnore = object.value("madeIgnore", false);
    mark.publishTo = text(object, "publishTo");
    mark.head = text(object, "head");
    mark.message = text(object, "message");
    return mark;
}

// This only checks that the file exists and does not parse it, so an unreadable mark still counts
// as present.
bool present(const fs::path &folder) { return SafeFiles::isFolder(folder / ".git") && SafeFiles::exists(file(folder)); }

bool write(const fs::path &folder, const Mark &mark) {
    if (!SafeFiles::isFolder(folder / ".git")) return false;
    return writeIn(folder / ".git", mark);
}

void remove(const fs::path &folder) {
    if (!SafeFiles::isFolder(folder / ".git")) return;
    ::unlink(file(folder).c_str());
    ::unlink(savedIndex(folder).c_str());
}

int makeGitFolder(const fs::path &folder, const Mark &mark) {
    std::string temp = (folder / (gitFolderPrefix + "XXXXXX")).string();
    // mkdtemp puts random characters in place of "XXXXXX" in the buffer itself, which is why
    // `temp` must be a writable string.
    if (!::mkdtemp(temp.data())) return errno;
    if (!writeIn(temp, mark)) {
        const int error = errno;
        removeStrayGitFolder(temp);
        return error;
    }
    if (SafeFiles::move(temp, folder / ".git")) return 0;
    const int error = errno;
    removeStrayGitFolder(temp);
    // A failed move that left errno at 0 is reported as EEXIST, so the caller still gets a nonzero
    // error.
    return error == 0 ? EEXIST : error;
}

void removeStrays(const fs::path &folder, const std::string &ignoreText) {
    std::error_code ec;
    std::vector<fs::path> strays;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (isStrayName(name, gitFolderPrefix) || isStrayName(name, ignorePrefix)) strays.push_back(it->path());
    }
    for (const fs::path &stray : strays) {
        if (stray.filename().string().starts_with(gitFolderPrefix)) {
            removeStrayGitFolder(stray);
            continue;
        }
        const std::optional<std::string> bytes = SafeFiles::readPlainFile(stray);
        // A stray file is removed only if its bytes are the start of the run's ignore text. Any
        // other content is kept.
        if (bytes && ignoreText.starts_with(*bytes)) ::unlink(stray.c_str());
    }
}

} // namespace BackupMarker
