#pragma once

// The app's end of the Claude-turn notice (see claude_turn.h): a listening socket on the main
// thread, watched by a QSocketNotifier. Each connection of a peer of this user may send one
// message of at most ClaudeTurn::maxMessageBytes, ended by a line feed or by closing; its folders
// arrive through `turnFinished`. Other users' connections, longer messages and connections that
// stay silent are dropped.
//
//     ClaudeTurnListener listener;
//     QObject::connect(&listener, &ClaudeTurnListener::turnFinished, store, ...);
//     listener.listen();

#include <QObject>
#include <QStringList>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <unistd.h>

class QSocketNotifier;

class ClaudeTurnListener : public QObject {
    Q_OBJECT
public:
    /// Accepts peers of `uid` only; tests pass another user to see a peer refused.
    explicit ClaudeTurnListener(QObject *parent = nullptr, uid_t uid = ::geteuid());
    ~ClaudeTurnListener() override;

    /// Listens at ClaudeTurn::socketPath(), making its folder (mode 0700) when missing.
    bool listen();
    /// Listens at `socket`. False when its folder is not private to the user, another app
    /// already listens there, something else is in its place, or the socket cannot be made. A
    /// stale socket file is replaced.
    bool listen(const std::filesystem::path &socket);
    bool isListening() const { return listenFd_ >= 0; }

    /// Why the last `listen` did not listen.
    enum class Refusal {
        /// The socket's folder is not a private folder of the user's.
        folderNotPrivate,
        /// Something that is not a socket is at the socket's path; it is left there.
        inTheWay,
        /// Another app already listens there.
        taken,
        /// The socket could not be made.
        failed,
    };
    /// None while listening, or before any `listen`.
    std::optional<Refusal> refusal() const { return refusal_; }

    /// How long a connection may stay before its message is complete.
    static constexpr int connectionTimeoutMs = 5000;

signals:
    /// The folders of one message; empty when the message had no list of texts under "dirs".
    void turnFinished(const QStringList &dirs);

private:
    struct Connection;

    void close();
    void acceptPending();
    void readFrom(int fd);
    void drop(int fd);

    uid_t uid_;
    int listenFd_ = -1;
    std::optional<Refusal> refusal_;
    std::filesystem::path path_;
    /// The socket file this listener made, to remove only that one at the end.
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::map<int, std::unique_ptr<Connection>> connections_;
};
