/*
 * Keeps one copy of the app per user with an exclusive, non-blocking `flock` on app.lock in a
 * folder private to the user. A local socket beside the lock takes "show" or "quit" lines. `claim`
 * takes the lock, `claimOrShow` retries it while asking the holder to show itself, and `listen`
 * opens the socket only for a holder of the lock. `acceptPending` refuses other users, long lines
 * and slow senders.
 */
#include "platform/app_instance.h"

#include "platform/byte_text.h"
#include "platform/claude_turn.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

/// The longest request line read.
constexpr qint64 maxRequest = 64;

} // namespace

AppInstance::AppInstance(fs::path folder, int lock) : folder_(std::move(folder)), lock_(lock) {}

AppInstance::~AppInstance() {
    // The socket goes before the lock: a copy that takes the lock next makes its own.
    delete server_;
    // Closing the descriptor releases the `flock`, so the next `claim` can succeed.
    if (lock_ >= 0) ::close(lock_);
}

fs::path AppInstance::lockPath(const fs::path &folder) { return folder / "app.lock"; }

fs::path AppInstance::socketPath(const fs::path &folder) { return folder / "app.socket"; }

std::unique_ptr<AppInstance> AppInstance::claim(const fs::path &folder) {
    ::mkdir(folder.c_str(), 0700);
    const auto unguarded = [&folder] { return std::unique_ptr<AppInstance>(new AppInstance(folder, -1)); };
    // Anyone who could write here could hold the lock or answer in our place.
    if (!ClaudeTurn::isPrivateFolder(folder, ::geteuid())) return unguarded();
    // `O_NOFOLLOW` makes a symbolic link at the lock's place fail to open, and the app then runs
    // unguarded.
    const int fd = ::open(lockPath(folder).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return unguarded();
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        // Only `EWOULDBLOCK` means another process holds the lock; any other `flock` error gives
        // an unguarded instance.
        if (error == EWOULDBLOCK) return nullptr;
        return unguarded();
    }
    return std::unique_ptr<AppInstance>(new AppInstance(folder, fd));
}

std::unique_ptr<AppInstance> AppInstance::claimOrShow(const fs::path &folder, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (std::unique_ptr<AppInstance> mine = claim(folder)) return mine;
        // Each round can take up to 1 s for the request plus the 100 ms pause. With 5 s of
        // patience that is roughly four to fifty rounds, and the deadline is checked only after
        // the request, so it can be overrun by about a second.
        if (ask(Request::Show, folder, std::chrono::seconds(1))) return nullptr;
        if (std::chrono::steady_clock::now() >= deadline) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

bool AppInstance::ask(Request request, const fs::path &folder, std::chrono::milliseconds timeout) {
    return ClaudeTurn::send(request == Request::Show ? "show\n" : "quit\n", socketPath(folder), timeout);
}

bool AppInstance::listen() {
    // An unguarded instance never listens and answers false; a second call answers whether the
    // first made a server.
    if (!holdsLock() || server_) return !server_.isNull();
    const QString path = ByteText::fromPath(socketPath(folder_));
    // Whatever lies there was left by a copy that has ended: the lock is ours.
    QLocalServer::removeServer(path);
    server_ = new QLocalServer(QCoreApplication::instance());
    // `UserAccessOption` limits the socket file to this user, on top of the peer check in
    // `acceptPending`.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path)) {
        // `server_` is a QPointer, so deleting the server leaves it null and a later `listen` may
        // try again.
        delete server_;
        return false;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &AppInstance::acceptPending);
    return true;
}

void AppInstance::acceptPending() {
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (ClaudeTurn::peerUid(static_cast<int>(socket->socketDescriptor())) != ::geteuid()) {
            socket->abort();
            continue;
        }
        auto *timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, [socket] { socket->abort(); });
        timer->start(requestTimeoutMs);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                // A sender that piles up more than `maxRequest` bytes without a line break is cut
                // off rather than buffered.
                if (socket->bytesAvailable() > maxRequest) socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(maxRequest).trimmed();
            // Disconnecting leads to `deleteLater` through the `disconnected` connection above,
            // which also takes the timer with it.
            socket->disconnectFromServer();
            if (line == "show") emit showRequested();
            if (line == "quit") emit quitRequested();
        });
    }
}
