/*
 * Sends PackageKit's InstallPackageNames for git over the session bus without waiting, and reacts
 * only when no installer took the call. requestGit either posts noInstaller at once when there is
 * no bus, or watches the pending reply and passes its error through nobodyAnswered;
 * GitInstaller::system puts the same function behind the abstract interface.
 */
#include "platform/package_installer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <climits>

namespace PackageInstaller {

bool nobodyAnswered(const QString &errorName) {
    static const QStringList names{
        QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
        QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
        QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
    };
    // Spawn.* errors come from the bus failing to start the service, which also means no installer
    // ran.
    return names.contains(errorName) || errorName.startsWith(QStringLiteral("org.freedesktop.DBus.Error.Spawn."));
}

void requestGit(QObject *context, std::function<void()> noInstaller) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Posting through the event loop keeps noInstaller from running inside the caller's own
        // call, and drops it when context is destroyed first.
        QTimer::singleShot(0, context, std::move(noInstaller));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.PackageKit"), QStringLiteral("/org/freedesktop/PackageKit"),
        QStringLiteral("org.freedesktop.PackageKit.Modify2"), QStringLiteral("InstallPackageNames"));
    // Arguments in the order the method takes them: package names, the interaction hints as one
    // comma-separated string, and an empty map of options.
    call << QStringList{QStringLiteral("git")} << QStringLiteral("show-confirm-search,hide-finished") << QVariantMap{};
    call.setAutoStartService(true);
    // The installer keeps the call open for as long as the person takes, so the reply has no
    // time limit; only an error that says nobody took the call is looked at.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, INT_MAX));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [noInstaller = std::move(noInstaller)](QDBusPendingCallWatcher *finished) {
                         const QDBusPendingReply<> reply = *finished;
                         if (reply.isError() && nobodyAnswered(reply.error().name())) noInstaller();
                     });
    // With the watcher as its own receiver, this runs even when context is gone and the handler
    // above is disconnected, so the watcher is freed once the reply arrives.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, &QObject::deleteLater);
}

} // namespace PackageInstaller

namespace {

class SystemGitInstaller final : public GitInstaller {
public:
    void requestGit(QObject *context, std::function<void()> noInstaller) override {
        PackageInstaller::requestGit(context, std::move(noInstaller));
    }
};

} // namespace

GitInstaller &GitInstaller::system() {
    static SystemGitInstaller installer;
    return installer;
}
