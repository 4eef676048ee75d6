// The real app signs in (x11/real_app.h): the built executable starts signed out (the fake `gh`
// in a home of its own), its window appears, the pointer clicks "Sign in with GitHub", and the
// whole "Approve on GitHub" card shows; Cancel brings the first card back.

#include "x11/real_app.h"

#include <QTest>
#include <gtest/gtest.h>

#include <optional>

using namespace x11;

namespace {

/// The buttons of the cards as drawn in light, which is what the app draws with no desktop theme.
const QRgb prominent = fillOf(FlatButton::Style::prominent, NamedColor::blue);
const QRgb standard = fillOf(FlatButton::Style::standard, NamedColor::blue);

/// What the window shows, as far as the test needs to tell its cards apart.
struct Seen {
    QRect window;
    /// Areas of solid blue and of solid white as high as a whole button (corners and border aside).
    std::vector<QRect> blue;
    std::vector<QRect> white;
};

} // namespace

class SignIn : public RealApp {
protected:
    /// The window as the screen shows it now; none while it is not there.
    std::optional<Seen> look() const {
        const auto frame = window();
        if (!frame) return std::nullopt;
        const QImage image = display.grab(*frame);
        if (image.isNull()) return std::nullopt;
        return Seen{*frame, buttons(image, prominent, FlatButton::Size::regular),
                    buttons(image, standard, FlatButton::Size::regular)};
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
};

TEST_F(SignIn, SignInShowsTheWholeCodeCard) {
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
    const std::vector<QRect> quit = buttons(shown, standard);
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
