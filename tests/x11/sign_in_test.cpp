// The real app on a real X server, used as a person uses it: the built executable starts signed
// out (the fake `gh` in a home of its own), its window appears, the pointer clicks "Sign in with
// GitHub", and the whole "Approve on GitHub" card shows; Cancel brings the first card back.
//
// It runs under `xvfb-run`. The app is our own program, unchanged, on Qt's X11 platform; the test
// is another client of the same X server. It finds the window by its title, reads what the
// screen shows there and clicks through XTEST, exactly as a mouse would, so the window, its
// layout, its resizing and the server's idea of its size are all the real ones. The buttons are
// found by their fill colours: a prominent button is the one area of its solid blue, a standard
// button an area of solid white on the window's grey.

#include "kit/temp_home.h"
#include "kit/x_display.h"
#include "ui/flat_button.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;

/// The buttons of the cards as drawn in light, which is what the app draws with no desktop theme.
const QRgb prominent = FlatButton::colors(FlatButton::Style::prominent, NamedColor::blue, Theme::light()).fill.rgb();
const QRgb standard = FlatButton::colors(FlatButton::Style::standard, NamedColor::blue, Theme::light()).fill.rgb();
const int cardButton = FlatButton::heightOf(FlatButton::Size::regular);
const int smallButton = FlatButton::heightOf(FlatButton::Size::small);

/// What the window shows, as far as the test needs to tell its cards apart.
struct Seen {
    QRect window;
    /// Areas of solid blue and of solid white as high as a whole button (corners and border aside).
    std::vector<QRect> blue;
    std::vector<QRect> white;
};

std::vector<QRect> buttons(const QImage &image, QRgb fill, int height) {
    std::vector<QRect> found;
    for (const QRect &area : kit::regionsOf(image, fill, 40))
        if (area.height() >= height - 2 && area.height() <= height) found.push_back(area);
    return found;
}

} // namespace

class RealApp : public kit::TempHome {
protected:
    void TearDown() override {
        if (app.state() != QProcess::NotRunning) {
            app.terminate();
            if (!app.waitForFinished(30000)) app.kill();
            app.waitForFinished();
        }
        TempHome::TearDown();
    }

    void start() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // No session bus: nothing is started to provide one, and every bus call fails at once.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + QString::fromStdString((root() / "no-bus").string()));
        for (const char *name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
                                 "QT_STYLE_OVERRIDE", "QT_QPA_PLATFORMTHEME"})
            env.remove(QString::fromLatin1(name));
        app.setProcessEnvironment(env);
        app.setWorkingDirectory(QString::fromStdString(home().string()));
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(QStringLiteral(FOLDWRIGHT_EXECUTABLE), {});
        ASSERT_TRUE(app.waitForStarted(30000));
    }

    /// The window as the screen shows it now; none while it is not there.
    std::optional<Seen> look() const {
        const auto window = display.findWindow("Foldwright");
        if (!window) return std::nullopt;
        const auto frame = display.geometry(*window);
        if (!frame) return std::nullopt;
        const QImage image = display.grab(*frame);
        if (image.isNull()) return std::nullopt;
        return Seen{*frame, buttons(image, prominent, cardButton), buttons(image, standard, cardButton)};
    }

    /// Waits until the window shows what `wanted` looks for; fails the test if it never does.
    Seen waitFor(const char *what, const std::function<bool(const Seen &)> &wanted) {
        std::optional<Seen> seen;
        const bool found = QTest::qWaitFor(
            [&] {
                seen = look();
                return seen && wanted(*seen);
            },
            120000);
        EXPECT_TRUE(found) << "never saw " << what;
        return seen.value_or(Seen{});
    }

    kit::XDisplay display;
    QProcess app;
};

TEST_F(RealApp, SignInShowsTheWholeCodeCard) {
    ASSERT_TRUE(display.connected()) << "needs an X server: run under xvfb-run";
    ASSERT_TRUE(display.canClick()) << "needs the XTEST extension";
    installFakeGh();
    fakeGitHub().setLoginScript(
        nlohmann::json::array({{{"err", "! First copy your one-time code: ABCD-1234\n"}}, {{"sleep", 600}}}));
    start();

    // Signed out: one blue button, "Sign in with GitHub".
    const Seen signedOut = waitFor("the sign-in card", [](const Seen &s) { return s.blue.size() == 1; });
    ASSERT_EQ(signedOut.blue.size(), 1u);
    const QRect signIn = signedOut.blue.front();
    display.click(signedOut.window.topLeft() + signIn.center());

    // The code card: "Open GitHub" blue, "Copy" above "Cancel", both white, all whole, and
    // the window grown to hold the card down to its last line, with the footer below.
    const Seen approve = waitFor("the code card", [&](const Seen &s) {
        return s.blue.size() == 1 && s.white.size() >= 2 && s.window.height() > signedOut.window.height();
    });
    ASSERT_EQ(approve.blue.size(), 1u);
    ASSERT_GE(approve.white.size(), 2u);
    const QRect open = approve.blue.front();
    const QRect copy = approve.white[0];
    const QRect cancel = approve.white[1];
    EXPECT_LT(copy.bottom(), open.top()) << "the code and Copy above the buttons";
    EXPECT_NEAR(cancel.center().y(), open.center().y(), 1) << "Cancel beside Open GitHub";
    EXPECT_GT(cancel.left(), open.right());
    const QRect inside(QPoint(0, 0), approve.window.size());
    for (const QRect &button : {open, copy, cancel})
        EXPECT_TRUE(inside.contains(button)) << "a button of the card runs off the window";
    // Below the buttons: "Waiting for you to approve…", the card's padding, a divider and the
    // footer with its Quit button, which ends 8 points above the window's bottom.
    const QImage shown = display.grab(approve.window);
    const std::vector<QRect> quit = buttons(shown, standard, smallButton);
    ASSERT_FALSE(quit.empty()) << "the footer's Quit button is whole";
    EXPECT_NEAR(quit.back().bottom(), approve.window.height() - 1 - 8, 2);
    EXPECT_GT(quit.back().top(), open.bottom() + 10 + 12 + 14) << "room for the waiting line and the padding";

    // Cancel: back to the first card, and to its height.
    display.click(approve.window.topLeft() + cancel.center());
    const Seen again = waitFor("the sign-in card again", [&](const Seen &s) {
        return s.blue.size() == 1 && s.white.empty() && s.window.height() == signedOut.window.height();
    });
    EXPECT_EQ(again.blue.front(), signIn);
}
