#include "platform/user_folders.h"

#include "platform/standard_path.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace UserFolders {
namespace {

namespace fs = std::filesystem;

fs::path userDirsFile() {
    const char *config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return fs::path(config) / "user-dirs.dirs";
    return home() / ".config" / "user-dirs.dirs";
}

/// The value of the line's double-quoted text, its backslash escapes undone; none when the line
/// holds no whole quoted text.
std::optional<std::string> quoted(std::string_view rest) {
    if (rest.empty() || rest.front() != '"') return std::nullopt;
    std::string value;
    for (std::size_t i = 1; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '"') return value;
        if (c == '\\' && i + 1 < rest.size()) {
            value += rest[++i];
            continue;
        }
        value += c;
    }
    return std::nullopt;
}

/// The file's text, through links (it may live with the person's dotfiles); none when it is no
/// plain file, cannot be read or is far larger than such a file ever is.
std::optional<std::string> readSmallFile(const fs::path &path) {
    constexpr std::size_t largest = 64 * 1024;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<std::string> text;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && std::size_t(info.st_size) <= largest) {
        std::string bytes(largest + 1, '\0');
        std::size_t got = 0;
        for (;;) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            if (n == 0) {
                bytes.resize(got);
                text = std::move(bytes);
                break;
            }
            got += std::size_t(n);
            if (got == bytes.size()) break;
        }
    }
    ::close(fd);
    return text;
}

/// What was read of the user-dirs file, and for which file and home, so it is read only when
/// one of them changes.
struct Cache {
    std::mutex lock;
    fs::path file;
    fs::path home;
    bool present = false;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = -1;
    fs::path documents;
};

} // namespace

fs::path home() {
    const char *variable = std::getenv("HOME");
    if (variable && variable[0] == '/') return fs::path(variable);
    if (const passwd *entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return fs::path(entry->pw_dir);
    return fs::path("/");
}

fs::path documentsIn(std::string_view text, const fs::path &homeFolder) {
    constexpr std::string_view name = "XDG_DOCUMENTS_DIR=";
    constexpr std::string_view homeVariable = "$HOME";
    std::optional<std::string> value;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (!line.starts_with(name)) continue;
        // As in the shell that reads the file, the last line that sets it wins.
        value = quoted(line.substr(name.size()));
    }
    if (!value) return {};

    fs::path folder;
    if (value->starts_with(homeVariable) &&
        (value->size() == homeVariable.size() || (*value)[homeVariable.size()] == '/'))
        folder = fs::path(homeFolder.native() + value->substr(homeVariable.size()));
    else if (value->starts_with('/'))
        folder = fs::path(*value);
    else
        return {};
    folder = standardPath(folder);
    if (folder == standardPath(homeFolder)) return {};
    return folder;
}

fs::path documents() {
    static Cache cache;
    const fs::path file = userDirsFile();
    const fs::path homeFolder = home();
    const fs::path fallback = homeFolder / "Documents";

    struct stat info {};
    const bool present = ::stat(file.c_str(), &info) == 0;
    const std::int64_t modified =
        present ? std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec : -1;
    std::lock_guard guard(cache.lock);
    const bool same =
        cache.file == file && cache.home == homeFolder && cache.present == present &&
        (!present || (cache.inode == info.st_ino && cache.size == info.st_size && cache.modified == modified));
    if (!same) {
        cache.file = file;
        cache.home = homeFolder;
        cache.present = present;
        cache.inode = present ? info.st_ino : 0;
        cache.size = present ? info.st_size : 0;
        cache.modified = modified;
        cache.documents.clear();
        if (present)
            if (const std::optional<std::string> text = readSmallFile(file))
                cache.documents = documentsIn(*text, homeFolder);
    }
    return cache.documents.empty() ? fallback : cache.documents;
}

} // namespace UserFolders
