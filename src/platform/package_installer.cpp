#include "platform/package_installer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace PackageInstaller {

bool requestGit() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.PackageKit"), QStringLiteral("/org/freedesktop/PackageKit"),
        QStringLiteral("org.freedesktop.PackageKit.Modify2"), QStringLiteral("InstallPackageNames"));
    call << QStringList{QStringLiteral("git")} << QStringLiteral("show-confirm-search,hide-finished") << QVariantMap{};
    // The installer may keep the call open for as long as the person takes; the answer is not
    // looked at, so none is waited for.
    call.setAutoStartService(true);
    return bus.send(call);
}

} // namespace PackageInstaller

namespace {

class SystemGitInstaller final : public GitInstaller {
public:
    bool requestGit() override { return PackageInstaller::requestGit(); }
};

} // namespace

GitInstaller &GitInstaller::system() {
    static SystemGitInstaller installer;
    return installer;
}
