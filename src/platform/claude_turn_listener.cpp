/*
 * Server side of the notice. `listen` binds a non-blocking socket in a private folder and watches
 * it with a QSocketNotifier that calls `acceptPending`. `acceptPending` accepts each waiting
 * connection of the right user and gives it a Connection with its own read notifier and
 * single-shot timeout. `readFrom` collects bytes until a line feed or close, then drops the
 * connection and emits `turnFinished` with the decoded folders. `drop` ends a connection; `close`
 * deletes the socket file only while its device and inode still match what `bind` made.
 */
#include "platform/claude_turn_listener.h"

#include "platform/claude_turn.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace {

std::optional<sockaddr_un> addressOf(const std::filesystem::path &socket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socket.string();
    // An empty path, or one with no room for the NUL in `sun_path`, gives no address.
    if (path.empty() || path.size() >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

/// True when an app answers at `address`.
bool someoneListens(const sockaddr_un &address) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // A completed connect or EAGAIN (full backlog) both mean a listener is there; a refused
    // connect leaves the file stale.
    const bool answered =
        ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 || errno == EAGAIN;
    ::close(fd);
    return answered;
}

} // namespace

// Per-connection state in `connections_`, keyed by descriptor; `received` holds the bytes read so
// far. The notifier and timer are children of the listener.
struct ClaudeTurnListener::Connection {
    int fd = -1;
    QSocketNotifier *notifier = nullptr;
    QTimer *timer = nullptr;
    std::string received;
};

ClaudeTurnListener::ClaudeTurnListener(QObject *parent, uid_t uid) : QObject(parent), uid_(uid) {}

ClaudeTurnListener::~ClaudeTurnListener() {
    // The notifiers and timers are children and go with this object.
    for (auto &[fd, connection] : connections_) {
        // Disabling first keeps the notifier from watching a descriptor that is about to be
        // closed.
        connection->notifier->setEnabled(false);
        ::close(fd);
    }
    connections_.clear();
    close();
}

bool ClaudeTurnListener::listen() {
    // The `mkdir` result is ignored: an existing folder is fine, and a bad one fails the privacy
    // test as `folderNotPrivate`.
    const std::filesystem::path folder = ClaudeTurn::folder();
    ::mkdir(folder.c_str(), 0700);
    return listen(folder / ClaudeTurn::name);
}

bool ClaudeTurnListener::listen(const std::filesystem::path &socket) {
    // Any earlier socket is closed first, so calling `listen` again moves the listener.
    close();
    // `refusal_` is set before each check that can fail, so an early return leaves the reason that
    // stopped it; `failed` covers address, socket, bind, listen and lstat errors.
    refusal_ = Refusal::folderNotPrivate;
    if (!ClaudeTurn::isPrivateFolder(socket.parent_path(), ::geteuid())) return false;
    refusal_ = Refusal::failed;
    const auto address = addressOf(socket);
    if (!address) return false;

    struct stat existing {};
    if (::lstat(socket.c_str(), &existing) == 0) {
        // Only a socket nobody answers on is ours to replace.
        if (!S_ISSOCK(existing.st_mode)) {
            refusal_ = Refusal::inTheWay;
            return false;
        }
        if (someoneListens(*address)) {
            refusal_ = Refusal::taken;
            return false;
        }
        ::unlink(socket.c_str());
    }

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // The `lstat` after `bind` records which file `bind` made, for `close` to compare.
    struct stat made {};
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&*address), sizeof *address) != 0 || ::listen(fd, 16) != 0 ||
        ::lstat(socket.c_str(), &made) != 0) {
        ::close(fd);
        return false;
    }
    refusal_.reset();
    listenFd_ = fd;
    path_ = socket;
    device_ = made.st_dev;
    inode_ = made.st_ino;
    notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &ClaudeTurnListener::acceptPending);
    return true;
}

void ClaudeTurnListener::close() {
    if (listenFd_ < 0) return;
    notifier_.reset();
    ::close(listenFd_);
    listenFd_ = -1;
    // Another app may have taken the name since; its socket stays.
    struct stat now {};
    // A socket put at the path later by another app has a different device or inode, so it is left
    // alone.
    if (::lstat(path_.c_str(), &now) == 0 && now.st_dev == device_ && now.st_ino == inode_) ::unlink(path_.c_str());
}

void ClaudeTurnListener::acceptPending() {
    for (;;) {
        // Accepts until the queue is empty (EAGAIN or another error), so several waiting
        // connections are taken in one activation.
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        // A peer of another user is closed before any of its bytes is read.
        if (ClaudeTurn::peerUid(fd) != uid_) {
            ::close(fd);
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connection->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        // The lambdas capture the descriptor, not the Connection, and look it up again, so a
        // signal arriving after `drop` finds nothing and does nothing.
        connect(connection->notifier, &QSocketNotifier::activated, this, [this, fd] { readFrom(fd); });
        connection->timer = new QTimer(this);
        connection->timer->setSingleShot(true);
        connect(connection->timer, &QTimer::timeout, this, [this, fd] { drop(fd); });
        // The timer drops the connection after `connectionTimeoutMs` even if bytes are still
        // coming; a complete message drops it sooner.
        connection->timer->start(connectionTimeoutMs);
        connections_[fd] = std::move(connection);
    }
}

void ClaudeTurnListener::readFrom(int fd) {
    const auto it = connections_.find(fd);
    if (it == connections_.end()) return;
    std::string &received = it->second->received;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR) continue;
        // Nothing more to read for now; `received` is kept and the notifier calls again when more
        // arrives.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (got < 0) return drop(fd);

        const std::size_t before = received.size();
        received.append(chunk, static_cast<std::size_t>(got));
        // The search starts at `before`, since the earlier bytes were already checked for a line
        // feed.
        const std::size_t end = received.find('\n', before);
        const bool closed = got == 0;
        if (end == std::string::npos && !closed) {
            // Without a line feed or close it keeps reading, but a buffer past `maxMessageBytes`
            // drops the connection.
            if (received.size() > ClaudeTurn::maxMessageBytes) return drop(fd);
            continue;
        }
        // A connection that closes without a word (a probe) says nothing.
        if (closed && received.empty()) return drop(fd);
        // The message ends at the first line feed, and bytes after it are ignored; on close
        // without one, everything received counts.
        const std::string message = received.substr(0, end == std::string::npos ? received.size() : end);
        // The connection ends before the signal is emitted, so each connection yields at most one
        // message.
        drop(fd);
        // The final chunk can complete a line that is already over the limit, so the size is
        // checked once more.
        if (message.size() > ClaudeTurn::maxMessageBytes) return;
        emit turnFinished(ClaudeTurn::decode(message));
        return;
    }
}

void ClaudeTurnListener::drop(int fd) {
    const auto it = connections_.find(fd);
    if (it == connections_.end()) return;
    // The entry is moved out and erased first, so later lookups miss it. `deleteLater` is used
    // because the notifier or timer may be emitting right now.
    std::unique_ptr<Connection> connection = std::move(it->second);
    connections_.erase(it);
    // Either may be the sender of the signal that got us here.
    connection->notifier->setEnabled(false);
    connection->notifier->deleteLater();
    connection->timer->stop();
    connection->timer->deleteLater();
    ::close(fd);
}
