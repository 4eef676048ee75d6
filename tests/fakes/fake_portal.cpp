// A stand-in for the desktop's settings portal on a test's private session bus, for the tests
// that follow the desktop's light or dark preference. It answers ReadOne and Read of the setting
// "color-scheme" in "org.freedesktop.appearance" with its value (0 none, 1 dark, 2 light), and
// announces SettingChanged with each new value it reads from standard input, one number a line.
// It prints "ready" once its name is on the bus and ends when its input does.
//
//     fake_portal 2          starts with light
//     fake_portal --old 1    an older portal: dark, and no ReadOne
//
// It starts nothing and touches no file.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSocketNotifier>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString key = QStringLiteral("color-scheme");

class Portal final : public QDBusVirtualObject {
public:
    Portal(uint value, bool old) : value_(value), old_(old) {}

    void announce(uint value) {
        value_ = value;
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, QStringLiteral("SettingChanged"));
        signal << appearance << key << QVariant::fromValue(QDBusVariant(QVariant(value)));
        QDBusConnection::sessionBus().send(signal);
    }

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override {
        if (message.interface() != interface) return false;
        const QList<QVariant> args = message.arguments();
        const bool ours = args.size() == 2 && args[0].toString() == appearance && args[1].toString() == key;
        const QVariant value = QVariant::fromValue(QDBusVariant(QVariant(value_)));
        if (message.member() == QStringLiteral("ReadOne") && !old_ && ours) {
            connection.send(message.createReply(value));
        } else if (message.member() == QStringLiteral("Read") && ours) {
            // Read wraps the value in one more variant.
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
        } else if (message.member() == QStringLiteral("ReadOne") || message.member() == QStringLiteral("Read")) {
            connection.send(message.createErrorReply(old_ && message.member() == QStringLiteral("ReadOne")
                                                         ? QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod")
                                                         : QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                     QStringLiteral("no such setting")));
        } else {
            return false;
        }
        return true;
    }

private:
    uint value_;
    bool old_;
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    const bool old = args.removeAll(QStringLiteral("--old")) > 0;
    Portal portal(args.isEmpty() ? 0u : args.first().toUInt(), old);

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.registerVirtualObject(path, &portal) || !bus.registerService(service)) {
        std::fprintf(stderr, "fake_portal: no session bus, or the portal's name is taken\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, size_t(got));
        for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            portal.announce(uint(std::stoul(pending.substr(0, end))));
            pending.erase(0, end + 1);
        }
    });
    return QCoreApplication::exec();
}
