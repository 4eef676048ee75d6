#include "claude/auto_save_hook.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <unistd.h>

namespace AutoSaveHook {
namespace {

/// Claude Code's hook input is a small object; anything past this is not it.
constexpr std::size_t maxInputBytes = 1024 * 1024;
/// Claude Code closes the input at once; a writer that keeps it open is not waited for long.
constexpr std::chrono::milliseconds inputTimeout{2000};
constexpr std::chrono::milliseconds postTimeout{1000};

/// `fd` to its end; none when it is too long, fails, or does not end in time.
std::optional<std::string> readAll(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + inputTimeout;
    std::string text;
    char chunk[4096];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return text;
        text.append(chunk, static_cast<std::size_t>(got));
        if (text.size() > maxInputBytes) return std::nullopt;
    }
}

std::optional<std::string> turnFolder(int input) {
    if (::isatty(input)) return std::nullopt;
    const auto text = readAll(input);
    if (!text) return std::nullopt;
    const auto parsed = nlohmann::json::parse(*text, nullptr, false);
    if (!parsed.is_object()) return std::nullopt;
    const auto cwd = parsed.find("cwd");
    if (cwd == parsed.end() || !cwd->is_string()) return std::nullopt;
    return cwd->get<std::string>();
}

} // namespace

std::vector<std::string> folders(const char *projectDir, int input, const std::string &cwd) {
    std::vector<std::string> list;
    if (projectDir && *projectDir) list.emplace_back(projectDir);
    if (auto folder = turnFolder(input)) list.push_back(std::move(*folder));
    if (list.empty() && !cwd.empty()) list.push_back(cwd);
    std::vector<std::string> unique;
    for (auto &folder : list)
        if (std::find(unique.begin(), unique.end(), folder) == unique.end()) unique.push_back(std::move(folder));
    return unique;
}

void run() {
    // A working folder that is gone gives no folder rather than an empty one.
    std::error_code ec;
    const std::string cwd = std::filesystem::current_path(ec).string();
    ClaudeTurn::post(folders(std::getenv("CLAUDE_PROJECT_DIR"), STDIN_FILENO, cwd), ClaudeTurn::socketPath(),
                     postTimeout);
}

} // namespace AutoSaveHook
