#pragma once

// One copy of the app per user session. The running app holds a lock for as long as it lives
// (app.lock in the user's private runtime folder, ClaudeTurn::folder()) and listens beside it
// (app.socket) for one-line requests of its own user: "show" opens its window, "quit" ends it. A
// second start finds the lock held, asks the first copy to show its window and ends; an update
// asks the running copy to quit, then holds the lock itself until it ends, so that no copy starts
// half-way through the swap. The command-line modes other than --update-now take no part.
//
//     std::unique_ptr<AppInstance> instance = AppInstance::claimOrShow(folder, 5s);
//     if (!instance) return 0; // the running copy shows its window
//     instance->listen();
//     connect(instance.get(), &AppInstance::showRequested, window, ...);

#include <QObject>
#include <QPointer>

#include <chrono>
#include <filesystem>
#include <memory>

class QLocalServer;

class AppInstance : public QObject {
    Q_OBJECT

public:
    enum class Request { Show, Quit };

    /// The lock and the socket in `folder`.
    static std::filesystem::path lockPath(const std::filesystem::path &folder);
    static std::filesystem::path socketPath(const std::filesystem::path &folder);

    /// Takes the lock in `folder` (made, private to this user, when missing); none while another
    /// process holds it. Where no lock can be made (a folder that is not private to this user),
    /// the instance holds none and the app runs unguarded rather than not at all.
    static std::unique_ptr<AppInstance> claim(const std::filesystem::path &folder);

    /// For a start of the app: the lock when no other copy runs; otherwise the running copy is
    /// asked to show its window and the answer is none. A copy that is still starting, or just
    /// ending, is given `patience` to listen or to go.
    static std::unique_ptr<AppInstance> claimOrShow(const std::filesystem::path &folder,
                                                    std::chrono::milliseconds patience);

    /// Hands `request` to the copy listening in `folder`; false when none took it within `timeout`.
    static bool ask(Request request, const std::filesystem::path &folder, std::chrono::milliseconds timeout);

    ~AppInstance() override;

    /// Listens for requests beside the lock; false when the socket cannot be made.
    bool listen();
    /// False when the app runs unguarded (see `claim`).
    bool holdsLock() const { return lock_ >= 0; }

    /// How long a connection may take to send its request.
    static constexpr int requestTimeoutMs = 5000;

signals:
    void showRequested();
    void quitRequested();

private:
    AppInstance(std::filesystem::path folder, int lock);
    void acceptPending();

    std::filesystem::path folder_;
    /// The lock file, open and locked; -1 when unguarded.
    int lock_ = -1;
    /// A child of the application object, which may go first.
    QPointer<QLocalServer> server_;
};
