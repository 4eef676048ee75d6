// The real app used with the keyboard alone (x11/real_app.h): Tab goes through the header, the
// rows and the footer in the order they show, Return and Space press, Shift+F10 and the menu key
// open a row's menu, Escape closes it.

#include "tools/github_owner.h"
#include "x11/real_app.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace x11;
using Key = kit::XDisplay::Key;
namespace fs = std::filesystem;

class Keyboard : public RealApp {};

namespace {

/// Whether the focus ring shows around `control`: a line of the ring's colour just above it and
/// one just below it, along its straight part.
bool ringAround(const QImage &seen, const QRect &control) {
    const QColor ring = Theme::light().color(NamedColor::blue);
    const auto near = [&](int x, int y) {
        const QColor at = seen.pixelColor(x, y);
        return std::abs(at.red() - ring.red()) < 24 && std::abs(at.green() - ring.green()) < 24 &&
               std::abs(at.blue() - ring.blue()) < 24;
    };
    const auto lineAt = [&](int y) {
        if (y < 0 || y >= seen.height()) return false;
        int count = 0;
        for (int x = control.left() + 8; x <= control.right() - 8; ++x)
            count += near(x, y) ? 1 : 0;
        return count * 10 >= (control.width() - 16) * 9;
    };
    const auto lineWithin = [&](int from, int to) {
        for (int y = from; y <= to; ++y)
            if (lineAt(y)) return true;
        return false;
    };
    return lineWithin(control.top() - 4, control.top() - 1) && lineWithin(control.bottom() + 1, control.bottom() + 4);
}

} // namespace

TEST_F(Keyboard, ReachesAndPressesARowsButtonAndOpensItsMenu) {
    // Given a project behind GitHub and one only on GitHub, and the pointer far from the window,
    // we expect: Tab five times to reach the project's Pull (after the refresh and gear buttons,
    // and the Claude-settings row's Set up and menu above it) and Return to pull; Tab from the row to reach the section
    // below and Space to open it; Tab to reach the new row's Download; Shift+F10 and the menu key to open its menu and
    // Escape to close it; Return to download it.
    installFakeGh();
    fakeGitHub().signIn("alice");
    GitHub::setOwner(QStringLiteral("acme"));
    const fs::path site = makeProject("acme", "site", home() / "Documents" / "site");
    commitOnGitHub("acme", "site");
    makeGitHubRepo("acme", "blog");
    display.movePointer(QPoint(display.screenSize().width() - 1, display.screenSize().height() - 1));
    start();

    const QRgb pull = fillOf(FlatButton::Style::prominent, NamedColor::blue);
    const QRgb download = fillOf(FlatButton::Style::prominent, NamedColor::dimmed);
    const QImage first = waitFor("the row's Pull", [&](const QImage &seen) { return buttons(seen, pull).size() == 1; });
    waitForKeyboard();
    EXPECT_FALSE(ringAround(first, buttons(first, pull).front())) << "no control stands out before a key";

    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(display.type(Key::tab));
    // Return goes where the ring is: it must be on the Pull, not on a control a key too early or late.
    waitFor("the ring around the Pull", [&](const QImage &seen) {
        const auto shown = buttons(seen, pull);
        return shown.size() == 1 && ringAround(seen, shown.front());
    });
    ASSERT_TRUE(display.type(Key::enter));
    waitFor("the pull done", [&](const QImage &seen) { return buttons(seen, pull).empty(); });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // An onlooker's look takes no lock: it must not fail the app's pull.
            return kit::git(site, {"--no-optional-locks", "status", "-sb"}).find("behind") == std::string::npos;
        },
        120000))
        << "the pull brought GitHub's change";

    // The button went with the pull; the keyboard stayed on the row, at its menu.
    ASSERT_TRUE(display.type(Key::tab));
    ASSERT_TRUE(display.type(Key::space));
    waitFor("the opened section's Download", [&](const QImage &seen) { return buttons(seen, download).size() == 1; });
    ASSERT_TRUE(display.type(Key::tab));

    for (const bool menuKey : {false, true}) {
        SCOPED_TRACE(menuKey ? "the menu key" : "Shift+F10");
        ASSERT_TRUE(menuKey ? display.type(Key::menu) : display.type(Key::f10, true));
        ASSERT_TRUE(QTest::qWaitFor([&] { return display.popups().size() == 1; }, 120000)) << "the row's menu opens";
        ASSERT_TRUE(display.type(Key::escape));
        ASSERT_TRUE(QTest::qWaitFor([&] { return display.popups().empty(); }, 120000)) << "Escape closes it";
    }

    ASSERT_TRUE(display.type(Key::enter));
    EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(home() / "Documents" / "blog" / "README.md"); }, 120000))
        << "Return on Download downloads the project";
}
