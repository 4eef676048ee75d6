#include "platform/process_scan.h"

#include "platform/safe_files.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace ProcessScan {
namespace {

/// A process start read from /proc is exact to a clock tick; a second either way keeps every
/// process that may have begun by then.
constexpr std::chrono::seconds startSlack{1};

std::optional<FileId> followedId(const std::string &path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileId{info.st_dev, info.st_ino};
}

/// The folders /proc/<pid> of this user's processes.
std::vector<std::string> ownProcesses() {
    std::vector<std::string> found;
    DIR *proc = ::opendir("/proc");
    if (!proc) return found;
    const uid_t me = ::getuid();
    while (const dirent *entry = ::readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.empty() ||
            !std::all_of(name.begin(), name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            continue;
        const std::string folder = "/proc/" + name;
        struct stat info {};
        if (::stat(folder.c_str(), &info) == 0 && info.st_uid == me) found.push_back(folder);
    }
    ::closedir(proc);
    return found;
}

/// When the process began, on the wall clock; none when /proc does not say.
std::optional<std::chrono::system_clock::time_point> startOf(const std::string &process) {
    const std::optional<std::string> stat = SafeFiles::readPlainFile(process + "/stat");
    if (!stat) return std::nullopt;
    // The command name (field 2) may hold blanks and parentheses; the fields after it do not.
    const std::size_t close = stat->rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::size_t at = close + 1;
    // Field 22, the start in clock ticks since boot, is the 20th after the name.
    for (int field = 0; field < 20; ++field) {
        at = stat->find_first_not_of(' ', at);
        if (at == std::string::npos) return std::nullopt;
        if (field == 19) break;
        at = stat->find(' ', at);
        if (at == std::string::npos) return std::nullopt;
    }
    const unsigned long long ticks = std::strtoull(stat->c_str() + at, nullptr, 10);
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    timespec boot{};
    if (perSecond <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &boot) != 0) return std::nullopt;
    const auto sinceBoot = std::chrono::seconds(boot.tv_sec) + std::chrono::nanoseconds(boot.tv_nsec);
    const auto startedAfterBoot = std::chrono::duration<double>(static_cast<double>(ticks) / perSecond);
    const auto ago = std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceBoot - startedAfterBoot);
    return std::chrono::system_clock::now() - ago;
}

} // namespace

std::optional<FileId> idOf(const fs::path &path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return FileId{info.st_dev, info.st_ino};
}

bool anyHasOpen(FileId file) {
    for (const std::string &process : ownProcesses()) {
        const std::string fds = process + "/fd";
        DIR *folder = ::opendir(fds.c_str());
        if (!folder) continue;
        bool holds = false;
        while (const dirent *entry = ::readdir(folder)) {
            if (entry->d_name[0] == '.') continue;
            if (followedId(fds + "/" + entry->d_name) == file) {
                holds = true;
                break;
            }
        }
        ::closedir(folder);
        if (holds) return true;
    }
    return false;
}

bool anyWorksIn(std::string_view program, FileId folder, std::chrono::system_clock::time_point startedBy) {
    for (const std::string &process : ownProcesses()) {
        const std::optional<std::string> comm = SafeFiles::readPlainFile(process + "/comm");
        if (!comm || std::string_view(*comm).substr(0, comm->find('\n')) != program) continue;
        if (followedId(process + "/cwd") != folder) continue;
        const std::optional<std::chrono::system_clock::time_point> started = startOf(process);
        // A process whose start cannot be read may be the oldest of all.
        if (!started || *started <= startedBy + startSlack) return true;
    }
    return false;
}

} // namespace ProcessScan
