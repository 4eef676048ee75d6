#include "main/update_mode.h"

#include "platform/install_location.h"
#include "tools/plain_text.h"
#include "update/release_feed.h"
#include "update/updater.h"
#include "update/version.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace UpdateMode {
namespace {

/// One line; text from the feed or a server in it cannot break it, steer the terminal or hide
/// from the eye.
void say(const QString &line) {
    const QByteArray bytes = (PlainText::escaped(line) + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

QCoro::Task<int> update() {
    const QString version = InstallLocation::version();
    const QString upToDate = QStringLiteral("Already up to date (") + version + u')';
    // A build without a feed has nothing to check.
    const std::optional<QUrl> feed = GitHub::updateFeed();
    if (!feed) {
        say(upToDate);
        co_return 0;
    }
    const GitHub::FeedReading reading = co_await GitHub::readFeed(*feed);
    if (const QString *failure = reading.failure()) {
        say(QStringLiteral("Couldn't check for updates: ") + *failure);
        co_return 1;
    }
    const GitHub::Release *release = reading.release();
    if (!GitHub::isNewer(release->tag_name, version)) {
        say(upToDate);
        co_return 0;
    }
    say(QStringLiteral("Updating ") + version + QStringLiteral(" → ") + release->tag_name);
    const Updater::Preparation prepared = co_await Updater::prepare(*release);
    if (const UpdateError *error = prepared.error()) {
        say(QStringLiteral("FAILED: ") + error->message);
        co_return 1;
    }
    say(QStringLiteral("Checked OK, installing"));
    const std::filesystem::path app = *prepared.app();
    // Ends the process when this program is an installed app; otherwise there is nothing to swap.
    co_await Updater::installAndRelaunch(app);
    co_return 2;
}

} // namespace

int run(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTimer::singleShot(0, &app, [] { QCoro::connect(update(), qApp, [](int code) { QCoreApplication::exit(code); }); });
    return QCoreApplication::exec();
}

} // namespace UpdateMode
