#include "kit/temp_home.h"
#include "kit/wait.h"
#include "platform/package_installer.h"

#include <QObject>

class PackageInstaller_ : public kit::TempHome {};

TEST_F(PackageInstaller_, WithoutASessionBusTheRequestSaysNoInstallerAnswered) {
    // Given a session bus address where nothing listens, we expect the request to report that no
    // installer took it, instead of nothing at all.
    setEnv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root() / "no-bus").string());
    QObject context;
    bool told = false;
    PackageInstaller::requestGit(&context, [&] { told = true; });
    EXPECT_TRUE(kit::waitUntil([&] { return told; }));
}

TEST(PackageInstallerAnswers, OnlyErrorsThatNameNobodyMeanNoInstaller) {
    for (const char *name :
         {"org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner",
          "org.freedesktop.DBus.Error.UnknownMethod", "org.freedesktop.DBus.Error.Spawn.ChildExited"})
        EXPECT_TRUE(PackageInstaller::nobodyAnswered(QString::fromLatin1(name))) << name;
    // The person closed the installer's window, or it is still open when the bus gives up waiting.
    for (const char *name : {"org.freedesktop.PackageKit.Modify.Cancelled", "org.freedesktop.DBus.Error.NoReply",
                             "org.freedesktop.PackageKit.Modify.Failed"})
        EXPECT_FALSE(PackageInstaller::nobodyAnswered(QString::fromLatin1(name))) << name;
}
