/*
 * Client side of the notice. `send` fixes one deadline at the start and checks that the socket's
 * folder is private to the effective user. It then connects a non-blocking Unix stream socket,
 * confirms the listener's user through SO_PEERCRED and writes the message, all before that
 * deadline. `encode` and `decode` turn a folder list to and from a one-line JSON object. `folder`
 * and `socketPath` give the location the listener also uses.
 */
#include "platform/claude_turn.h"

#include "platform/byte_text.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace ClaudeTurn {
namespace {

using Deadline = std::chrono::steady_clock::time_point;

// Remaining time in whole milliseconds, clamped at 0 so `poll` never receives a negative, endless
// wait.
int millisecondsLeft(Deadline deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Owns one descriptor and closes it on every return path of `send`; copying is deleted so it is
// closed only once.
class Socket {
public:
    Socket() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

/// A Unix stream socket connects at once or not at all; only a full backlog is worth a retry.
bool connectBefore(int fd, const sockaddr_un &address, Deadline deadline) {
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EAGAIN || millisecondsLeft(deadline) == 0) return false;
        // EAGAIN here means the listener's backlog is full; the loop retries every 10 ms until the
        // deadline.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool sendBefore(int fd, std::string_view bytes, Deadline deadline) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that would end
        // the hook process.
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        // After EAGAIN or a zero-byte send, it waits for the socket to become writable; a poll
        // timeout or error ends with false.
        if (sent < 0 && errno != EAGAIN) return false;
        pollfd p{fd, POLLOUT, 0};
        const int wait = millisecondsLeft(deadline);
        if (wait == 0 || ::poll(&p, 1, wait) <= 0) return false;
    }
    return true;
}

} // namespace

std::filesystem::path folder() {
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    // Only an absolute runtime path counts; otherwise the /tmp folder carries the effective uid,
    // so each user gets a separate one.
    if (runtime && runtime[0] == '/') return std::filesystem::path(runtime) / "foldwright";
    return std::filesystem::path("/tmp") / ("foldwright-" + std::to_string(::geteuid()));
}

std::filesystem::path socketPath() { return folder() / name; }

bool isPrivateFolder(const std::filesystem::path &folder, uid_t uid) {
    struct stat info {};
    // `lstat` reports a symbolic link as a link, so a link fails the folder test even when it
    // points at a private folder.
    if (::lstat(folder.c_str(), &info) != 0) return false;
    // 077 masks every group and other permission bit: mode 0700 passes, 0750 fails.
    return S_ISDIR(info.st_mode) && info.st_uid == uid && (info.st_mode & 077) == 0;
}

uid_t peerUid(int socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return static_cast<uid_t>(-1);
    return credentials.uid;
}

std::string encode(const std::vector<std::string> &dirs) {
    const nlohmann::json message = {{"dirs", dirs}};
    // Compact output; `replace` writes invalid UTF-8 as U+FFFD instead of throwing, and `false`
    // for ensure_ascii keeps other characters as UTF-8.
    return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

QStringList decode(std::string_view message) {
    // With exceptions off, bad JSON yields a discarded value, which is not an object, so the
    // result is empty.
    const auto parsed = nlohmann::json::parse(message.begin(), message.end(), nullptr, false);
    if (!parsed.is_object()) return {};
    const auto dirs = parsed.find("dirs");
    if (dirs == parsed.end() || !dirs->is_array()) return {};
    QStringList list;
    for (const auto &dir : *dirs) {
        // A single non-string entry rejects the whole list, not just that entry.
        if (!dir.is_string()) return {};
        list << ByteText::fromBytes(dir.get<std::string>());
    }
    return list;
}

bool post(const std::vector<std::string> &dirs, const std::filesystem::path &socket,
          std::chrono::milliseconds timeout) {
    return send(encode(dirs), socket, timeout);
}

bool send(std::string_view message, const std::filesystem::path &socket, std::chrono::milliseconds timeout) {
    const Deadline deadline = std::chrono::steady_clock::now() + timeout;
    // Only a folder no one else can write to proves the socket in it is this user's app.
    if (!isPrivateFolder(socket.parent_path(), ::geteuid())) return false;

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socket.string();
    // `sun_path` needs room for the terminating NUL, so a path exactly its size is refused.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    Socket s;
    if (s.fd() < 0) return false;
    if (!connectBefore(s.fd(), address, deadline)) return false;
    // The listener's user is checked before a single byte is written.
    if (peerUid(s.fd()) != ::geteuid()) return false;
    return sendBefore(s.fd(), message, deadline);
}

} // namespace ClaudeTurn
