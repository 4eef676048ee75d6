// Light and dark as the desktop's settings portal says, followed live: a stand-in portal of ours
// (fakes/fake_portal.cpp) on the private session bus these tests run on answers the preference
// and announces its changes. First the pieces in this process, then the real app's window.

#include "platform/color_scheme.h"
#include "tools/github_owner.h"
#include "ui/desktop_theme.h"
#include "x11/real_app.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace x11;
using ColorScheme::Preference;

class Portal : public RealApp {
protected:
    void TearDown() override {
        if (portal.state() != QProcess::NotRunning) {
            portal.closeWriteChannel();
            if (!portal.waitForFinished(30000)) portal.kill();
            portal.waitForFinished();
        }
        RealApp::TearDown();
    }

    /// Starts the stand-in portal with `args` (its value: 1 dark, 2 light) and waits until it is
    /// on the bus.
    void startPortal(const QStringList &args) {
        portal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        portal.start(QStringLiteral(FOLDWRIGHT_FAKE_PORTAL), args);
        ASSERT_TRUE(portal.waitForStarted(30000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return portal.canReadLine(); }, 30000)) << "needs a session bus";
        EXPECT_EQ(portal.readLine().trimmed(), "ready");
    }
    /// The portal announces `value` as the new preference.
    void announce(int value) { portal.write(QByteArray::number(value) + '\n'); }

    QProcess portal;
};

TEST_F(Portal, ChangesAreHeardOnTheBus) {
    // Given the portal announcing dark and then light, we expect the listener set up and told both.
    startPortal({"2"});
    QObject context;
    std::vector<Preference> heard;
    ASSERT_TRUE(ColorScheme::watchPortal(&context, [&](Preference p) { heard.push_back(p); }));
    announce(1);
    announce(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() == 2; }, 30000));
    EXPECT_EQ(heard, (std::vector<Preference>{Preference::dark, Preference::light}));
}

TEST_F(Portal, TheThemeFollowsTheFirstAnswerAndEveryChange) {
    // Given a desktop whose Qt theme is light and a portal that says dark, then light, then
    // nothing, we expect dark when ready, then light, then the desktop's own theme again.
    startPortal({"1"});
    DesktopTheme appearance(Theme::light());
    bool ready = false;
    EXPECT_TRUE(appearance.start([&] { ready = true; })) << "changes can be followed";
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready; }, 30000));
    EXPECT_EQ(appearance.preference(), Preference::dark);
    EXPECT_EQ(appearance.theme(), Theme::dark());

    QSignalSpy changed(&appearance, &DesktopTheme::changed);
    announce(2);
    ASSERT_TRUE(changed.wait(30000));
    EXPECT_EQ(appearance.theme(), Theme::light());
    announce(1);
    ASSERT_TRUE(changed.wait(30000));
    EXPECT_EQ(appearance.theme(), Theme::dark());
    announce(0);
    ASSERT_TRUE(changed.wait(30000));
    EXPECT_EQ(appearance.preference(), Preference::none);
    EXPECT_EQ(appearance.theme(), Theme::light()) << "the desktop's Qt theme";
}

TEST_F(Portal, AnOlderPortalIsAskedWithRead) {
    startPortal({"--old", "1"});
    DesktopTheme appearance(Theme::light());
    bool ready = false;
    appearance.start([&] { ready = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready; }, 30000));
    EXPECT_EQ(appearance.theme(), Theme::dark());
}

TEST_F(Portal, TheWindowTurnsDarkAndLightWithTheDesktop) {
    // Given the real app signed out (its sign-in card) on a desktop whose portal says light, we
    // expect the window in the light theme's background, then, as the portal announces dark and
    // light again, in each one's background while it runs.
    startPortal({"2"});
    installFakeGh();
    start(true);
    const auto background = [](const QImage &seen) { return seen.pixelColor(4, 4).rgb(); };
    const QRgb light = Theme::light().windowBackground().rgb();
    const QRgb dark = Theme::dark().windowBackground().rgb();
    waitFor("the window in light", [&](const QImage &seen) { return background(seen) == light; });
    announce(1);
    waitFor("the window in dark", [&](const QImage &seen) { return background(seen) == dark; });
    announce(2);
    waitFor("the window in light again", [&](const QImage &seen) { return background(seen) == light; });
}
