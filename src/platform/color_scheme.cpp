/*
 * Reads and watches the desktop's colour-scheme preference through the portal Settings interface
 * on the session bus. `readFromPortal` makes an asynchronous ReadOne call, retries with Read when
 * the method is unknown, and answers `done` later, with nullopt when there is no bus, an error or
 * an unknown value. `watchPortal` subscribes a Watcher to SettingChanged. Both paths reduce the
 * bus value to a Preference through `fromPortalValue`.
 */
#include "platform/color_scheme.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>
#include <QTimer>

namespace ColorScheme {
namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString key = QStringLiteral("color-scheme");
// A reply slower than 500 ms counts as a failed call.
constexpr int timeoutMs = 500;

/// Listens for the portal's SettingChanged signal.
class Watcher : public QObject {
    Q_OBJECT
public:
    Watcher(QObject *context, std::function<void(Preference)> changed)
        : QObject(context), changed_(std::move(changed)) {}

public slots:
    void settingChanged(const QString &group, const QString &name, const QDBusVariant &value) {
        if (group != appearance || name != key) return;
        // Values of another type, or numbers other than 0, 1 and 2, are ignored, so `changed_`
        // sees only recognised schemes.
        if (const std::optional<Preference> scheme = fromPortalValue(QVariant::fromValue(value))) changed_(*scheme);
    }

private:
    std::function<void(Preference)> changed_;
};

/// Asks with `method` ("ReadOne", else the older "Read") and answers `done`.
void ask(const QString &method, QObject *context, Answer done) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call << appearance << key;
    // The watcher is a child of `context`, and the handler is connected with `context`, so neither
    // outlives it.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, timeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [method, context, done = std::move(done)](QDBusPendingCallWatcher *finished) {
                         // The watcher is emitting `finished` right now, so it is deleted later
                         // rather than at once.
                         finished->deleteLater();
                         const QDBusMessage reply = finished->reply();
                         if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                             done(fromPortalValue(reply.arguments().constFirst()));
                             return;
                         }
                         // A portal older than ReadOne still has Read.
                         if (method == QStringLiteral("ReadOne") &&
                             reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod")) {
                             // Only ReadOne falls back; a failed Read ends with nullopt.
                             ask(QStringLiteral("Read"), context, done);
                             return;
                         }
                         done(std::nullopt);
                     });
}

} // namespace

std::optional<Preference> fromPortalValue(const QVariant &value) {
    // Up to three wrapping layers are peeled; a value still wrapped after that fails the uint
    // check below.
    QVariant inner = value;
    // Read wraps the value once more than ReadOne; a bus argument may hold the variant too.
    for (int depth = 0; depth < 3; ++depth) {
        if (inner.metaType() == QMetaType::fromType<QDBusVariant>()) {
            inner = qvariant_cast<QDBusVariant>(inner).variant();
        } else if (inner.metaType() == QMetaType::fromType<QDBusArgument>()) {
            const QDBusArgument argument = qvariant_cast<QDBusArgument>(inner);
            // A bus argument that does not hold a variant is not a colour-scheme value.
            if (argument.currentType() != QDBusArgument::VariantType) return std::nullopt;
            QDBusVariant unpacked;
            argument >> unpacked;
            inner = unpacked.variant();
        } else {
            break;
        }
    }
    // Only an unsigned 32-bit value counts.
    if (inner.metaType() != QMetaType::fromType<uint>()) return std::nullopt;
    switch (inner.toUInt()) {
    case 0: return Preference::none;
    case 1: return Preference::dark;
    case 2: return Preference::light;
    default: return std::nullopt;
    }
}

void readFromPortal(QObject *context, Answer done) {
    if (!QDBusConnection::sessionBus().isConnected()) {
        // Even without a bus the answer comes on a later event-loop pass, so `done` never runs
        // inside this call.
        QTimer::singleShot(0, context, [done = std::move(done)] { done(std::nullopt); });
        return;
    }
    ask(QStringLiteral("ReadOne"), context, std::move(done));
}

bool watchPortal(QObject *context, std::function<void(Preference)> changed) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    // The slot's argument type is looked up by name, which Qt knows only once it is registered.
    qRegisterMetaType<QDBusVariant>();
    // The Watcher lives as long as `context`; the result says whether the bus accepted the
    // subscription.
    auto *watcher = new Watcher(context, std::move(changed));
    return bus.connect(service, path, interface, QStringLiteral("SettingChanged"), watcher,
                       SLOT(settingChanged(QString, QString, QDBusVariant)));
}

} // namespace ColorScheme

#include "color_scheme.moc"
