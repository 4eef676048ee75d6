/*
 * Drives the built app as an X client would. fillOf and buttons turn a button style into its fill
 * colour and find the areas of that colour that are as tall as a button. RealApp starts the
 * program with a controlled environment, finds its window by title, grabs what it shows, and polls
 * until a wanted picture or keyboard focus appears. start must run before window, shot or either
 * wait can find anything, and TearDown stops the process before the fixture's own teardown.
 */
#include "x11/real_app.h"

#include <QProcessEnvironment>
#include <QTest>
#include <gtest/gtest.h>

namespace x11 {

QRgb fillOf(FlatButton::Style style, NamedColor tint, const Theme &theme) {
    return FlatButton::colors(style, tint, theme).fill.rgb();
}

std::vector<QRect> buttons(const QImage &image, QRgb fill, FlatButton::Size size) {
    const int height = FlatButton::heightOf(size);
    std::vector<QRect> found;
    for (const QRect &area : kit::regionsOf(image, fill, 40))
        if (area.height() >= height - 2 && area.height() <= height) found.push_back(area);
    return found;
}

void RealApp::TearDown() {
    if (app.state() != QProcess::NotRunning) {
        app.terminate();
        // terminate asks the app to quit; after 30 seconds kill forces it, and the second wait
        // makes sure it has ended before RepoTest::TearDown runs.
        if (!app.waitForFinished(30000)) app.kill();
        app.waitForFinished();
    }
    RepoTest::TearDown();
}

void RealApp::start(bool sessionBus) {
    ASSERT_TRUE(display.connected()) << "needs an X server: run under xvfb-run";
    ASSERT_TRUE(display.canClick()) << "needs the XTEST extension";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // No session bus unless asked for: nothing is started to provide one, and every bus call
    // fails at once.
    if (!sessionBus)
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + QString::fromStdString((root() / "no-bus").string()));
    // Scaling, style and theme overrides from the outer environment are removed so the drawn sizes
    // and colours match what fillOf and heightOf compute.
    for (const char *name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
                             "QT_STYLE_OVERRIDE", "QT_QPA_PLATFORMTHEME", "QT_ACCESSIBILITY"})
        env.remove(QString::fromLatin1(name));
    app.setProcessEnvironment(env);
    app.setWorkingDirectory(QString::fromStdString(home().string()));
    // The app's stdout and stderr go straight into the test's output.
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(QStringLiteral(FOLDWRIGHT_EXECUTABLE), {});
    ASSERT_TRUE(app.waitForStarted(30000));
}

std::optional<QRect> RealApp::window() const {
    const auto found = display.findWindow("Foldwright");
    return found ? display.geometry(*found) : std::nullopt;
}

QImage RealApp::shot() const {
    const auto area = window();
    return area ? display.grab(*area) : QImage();
}

QImage RealApp::waitFor(const char *what, const std::function<bool(const QImage &)> &wanted) {
    QImage seen;
    const bool found = QTest::qWaitFor(
        [&] {
            seen = shot();
            // A null image means the window is not there yet, so wanted is never called on it.
            return !seen.isNull() && wanted(seen);
        },
        120000);
    // EXPECT rather than ASSERT, so the caller still gets the last image to check or report.
    EXPECT_TRUE(found) << "never saw " << what;
    return seen;
}

void RealApp::waitForKeyboard() {
    const bool taken = QTest::qWaitFor(
        [&] {
            const auto window = display.findWindow("Foldwright");
            return window && display.hasKeyboard(*window);
        },
        120000);
    EXPECT_TRUE(taken) << "the window never took the keyboard";
}

} // namespace x11
