#include "main/update_mode.h"

#include "platform/app_instance.h"
#include "platform/claude_turn.h"
#include "platform/install_location.h"
#include "platform/start_environment.h"
#include "tools/plain_text.h"
#include "update/release_feed.h"
#include "update/updater.h"
#include "update/version.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace UpdateMode {
namespace {

using namespace std::chrono_literals;

const QString stillRunning = QStringLiteral(
    "Foldwright is still running and didn't quit, so the update wasn't installed. Quit Foldwright and try again.");

/// How long a running app has to take the request to quit, and then to end.
constexpr auto answerPatience = 5s;
constexpr auto quitPatience = 30s;

/// One line; text from the feed or a server in it cannot break it or steer the terminal.
void say(const QString &line) {
    const QByteArray bytes = (PlainText::printable(line) + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

/// The app's lock, once no copy of the app runs any more: a running copy is asked to quit. None
/// when a copy does not take the request, or does not end, in time.
QCoro::Task<std::unique_ptr<AppInstance>> takeOver(std::filesystem::path folder) {
    const auto start = std::chrono::steady_clock::now();
    bool asked = false;
    for (;;) {
        if (std::unique_ptr<AppInstance> mine = AppInstance::claim(folder)) co_return mine;
        // A copy that is still starting listens a moment later.
        if (!asked) asked = AppInstance::ask(AppInstance::Request::Quit, folder, 1s);
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited >= (asked ? quitPatience : answerPatience)) co_return std::unique_ptr<AppInstance>();
        co_await QCoro::sleepFor(100ms);
    }
}

QCoro::Task<int> update() {
    // Where this program is now: once another update has moved it aside, it is no longer there.
    const std::optional<std::filesystem::path> installed = Updater::runningBundle();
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
    const Updater::Preparation prepared = co_await Updater::prepare(*release, installed);
    if (const UpdateError *error = prepared.error()) {
        say(QStringLiteral("FAILED: ") + error->message);
        co_return 1;
    }
    // Another update installed it while this one waited its turn.
    if (const Updater::UpToDate *current = prepared.upToDate()) {
        say(QStringLiteral("Already up to date (") + current->version + u')');
        co_return 0;
    }
    const std::filesystem::path app = *prepared.app();
    if (!installed) co_return 2; // nothing to swap
    // No copy of the old app runs on, or starts, while the new one moves in; the lock goes with us.
    const std::unique_ptr<AppInstance> instance = co_await takeOver(ClaudeTurn::folder());
    if (!instance) {
        Updater::discard(app);
        say(QStringLiteral("FAILED: ") + stillRunning);
        co_return 1;
    }
    if (const std::optional<UpdateError> refused = Updater::swapIn(*installed, app)) {
        Updater::discard(app);
        say(QStringLiteral("FAILED: ") + refused->message);
        co_return 1;
    }
    say(QStringLiteral("Checked OK, installing"));
    const bool relaunched =
        co_await Updater::startRelaunch(*installed, app, QCoreApplication::applicationPid(), StartEnvironment::get());
    Q_UNUSED(relaunched); // the new version is in place all the same
    co_return 0;
}

} // namespace

int run(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTimer::singleShot(0, &app, [] { QCoro::connect(update(), qApp, [](int code) { QCoreApplication::exit(code); }); });
    return QCoreApplication::exec();
}

} // namespace UpdateMode
