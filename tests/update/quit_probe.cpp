// Quits the application while a feed reading and an update download are still waiting for their
// servers, as the tray app does when the person quits during a refresh, and then ends as main
// returns: the application object and the servers go while both requests are open. The update
// tests run it (also built with AddressSanitizer) and expect it to end with status 0.

#include "kit/web_server.h"
#include "update/release_feed.h"
#include "update/updater.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    using Pace = kit::WebServer::Pace;
    const QByteArray feed(4096, ' ');
    const QByteArray archive(1024 * 1024, 'x');
    kit::WebServer server;
    server.serve(QStringLiteral("/feed.json"), {200, feed, Pace::Stall, 100});
    server.serve(QStringLiteral("/archive"), {200, archive, Pace::Stall, 64 * 1024});
    GitHub::Release release{QStringLiteral("v2.0"), QStringLiteral("https://example.com/r"), {}};
    release.assets.push_back({QStringLiteral("Foldwright-2.0") + GitHub::archiveSuffix(),
                              server.address(QStringLiteral("/archive")).toString()});

    QTimer::singleShot(0, &app, [&server, release] {
        // Started and let go, as the app's refresh does; neither ever finishes here.
        (void)GitHub::latestRelease(server.address(QStringLiteral("/feed.json")));
        (void)Updater::prepare(release, std::nullopt);
    });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [&server] {
        if (server.requests().size() == 2 && server.bodyBytesSent() == 100 + 64 * 1024) QCoreApplication::quit();
    });
    watch.start(10);
    const int code = QCoreApplication::exec();
    std::puts("quit with both requests open");
    return code;
}
