// The window on a small screen (x11/real_app.h), 1024 by 600 pixels with a 40-pixel panel at
// the bottom: without a tray the window is an ordinary one, and with a long list it stays within
// the part of the screen the desktop leaves for windows, its footer whole.

#include "tools/github_owner.h"
#include "x11/real_app.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace x11;

class SmallScreen : public RealApp {};

TEST_F(SmallScreen, ALongListStaysAboveThePanelWithItsFooterWhole) {
    // Given 14 projects on this computer, more than the list shows at once, we expect the window
    // no lower than the usable area's bottom, and its Quit button whole inside it.
    ASSERT_EQ(display.screenSize(), QSize(1024, 600)) << "run on a screen of 1024 by 600";
    fromTemplate("fourteen-clones", [this] {
        for (int i = 0; i < 14; ++i) {
            const std::string name = "project-" + std::to_string(10 + i);
            makeProject("acme", name, home() / "Documents" / name);
        }
    });
    const QRect usable(0, 0, 1024, 560);
    display.setWorkArea(usable);
    installFakeGh();
    fakeGitHub().signIn("alice");
    GitHub::setOwner(QStringLiteral("acme"));
    display.movePointer(QPoint(1023, 599));
    start();

    const QRgb quit = fillOf(FlatButton::Style::standard, NamedColor::blue);
    // The list is full once the window has passed 400 points; the footer's Quit ends it.
    waitFor("the whole list with the footer", [&](const QImage &seen) {
        const auto shown = buttons(seen, quit);
        return seen.height() > 400 && !shown.empty() && shown.back().bottom() > seen.height() - 20;
    });
    const QRect window = *this->window();
    EXPECT_LE(window.bottom(), usable.bottom()) << "the window reaches under the panel";
    EXPECT_GE(window.top(), usable.top());
    const QImage seen = display.grab(window);
    const auto shown = buttons(seen, quit);
    ASSERT_FALSE(shown.empty());
    EXPECT_LE(window.top() + shown.back().bottom(), usable.bottom() - 8) << "Quit is whole above the panel";
}
