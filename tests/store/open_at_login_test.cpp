// The login item: start-up's one offer of it and the "Open at Login" switch.

#include "platform/claude_turn.h"
#include "platform/defaults.h"
#include "platform/login_item.h"
#include "store/application.h"
#include "store/open_at_login.h"
#include "store/refresh_cycle.h"
#include "store/store.h"
#include "store_kit.h"

namespace fs = std::filesystem;

namespace {

// Adds nothing to storekit::GitHubTest; the last test writes into that fixture's home() before
// wiring the app.
class LoginItemSwitch : public storekit::GitHubTest {};

TEST_F(LoginItemSwitch, StartUpOffersTheLoginItemOnlyFromAnInstalledCopy) {
    std::vector<bool> hook;
    // The hook records every enabled value it is handed, in call order, so a test can see both
    // what was reported and how often.
    storekit::Wired wired(Application::Outside{.hook = [&hook](bool enabled) { hook.push_back(enabled); }});
    Application &app = wired.app;
    Store &store = app.store();
    // Turning auto-save off calls the hook once with false straight away; clearing the record
    // afterwards lets the later check see only what start-up itself adds.
    app.autoSave().setAutoSave(false);
    EXPECT_EQ(hook, std::vector<bool>{false}) << "switching auto-save brings the hook in line at once";
    hook.clear();

    EXPECT_TRUE(store.fields().installed) << "assumed until start-up looks";
    // start() finds the test program is not an installed copy, so it neither writes the login item
    // nor sets didOfferLoginItem; it still opens the turn socket and arms the refresh timer at 900
    // * 1000 ms, which is 15 minutes.
    app.startUp().start();
    EXPECT_FALSE(store.fields().installed) << "the test program is no installed copy";
    EXPECT_FALSE(fs::exists(LoginItem::file())) << "the test program is no installed copy";
    EXPECT_EQ(Defaults::boolean("didOfferLoginItem"), std::nullopt);
    EXPECT_FALSE(store.fields().launchAtLogin);
    EXPECT_TRUE(fs::exists(ClaudeTurn::socketPath())) << "listening for Claude Code's turns";
    EXPECT_EQ(hook, std::vector<bool>{false});
    const QTimer *timer = app.refreshCycle().refreshTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 900 * 1000);
    EXPECT_TRUE(timer->isActive());
    EXPECT_FALSE(store.fields().refreshing) << "the first refresh starts on a later turn";
    // settle lets the deferred first refresh run; with nobody signed in, auth ends as signed out.
    settle(store);
    EXPECT_EQ(store.fields().auth, Store::Auth::signedOut());

    // Calling offer directly with installed true writes the item and sets didOfferLoginItem; the
    // second call, made after the file was deleted, finds the flag already set and writes nothing.
    OpenAtLogin::offer(true, QString("/opt/Foldwright.app/bin/foldwright"));
    EXPECT_TRUE(LoginItem::isEnabled());
    EXPECT_EQ(Defaults::boolean("didOfferLoginItem"), true);
    fs::remove(LoginItem::file());
    OpenAtLogin::offer(true, QString("/opt/Foldwright.app/bin/foldwright"));
    EXPECT_FALSE(fs::exists(LoginItem::file())) << "offered once";
}

TEST_F(LoginItemSwitch, LaunchAtLoginFollowsTheLoginItem) {
    storekit::Wired wired;
    Store &store = wired.store;
    OpenAtLogin &login = wired.login;
    // A notice set beforehand shows that a successful change neither clears nor replaces it.
    store.set(&StoreFields::notice, QString("earlier"));
    login.setLaunchAtLogin(true);
    EXPECT_TRUE(store.fields().launchAtLogin);
    EXPECT_TRUE(fs::exists(LoginItem::file()));
    EXPECT_EQ(store.fields().notice, QString("earlier")) << "success leaves the notice alone";
    login.setLaunchAtLogin(false);
    EXPECT_FALSE(store.fields().launchAtLogin);
    EXPECT_FALSE(fs::exists(LoginItem::file()));
}

TEST_F(LoginItemSwitch, AFailedLoginItemChangeSaysSoAndShowsTheRealState) {
    // A plain file where ~/.config/autostart should be a folder makes writing the login item fail.
    kit::writeFile(home() / ".config" / "autostart", "a file where the folder belongs");
    storekit::Wired wired;
    Store &store = wired.store;
    OpenAtLogin &login = wired.login;
    // launchAtLogin starts true, so its ending false shows the failure reports the item's real
    // state rather than what was asked for.
    store.set(&StoreFields::launchAtLogin, true);
    login.setLaunchAtLogin(true);
    ASSERT_TRUE(store.fields().notice.has_value());
    EXPECT_TRUE(store.fields().notice->startsWith("Couldn't change Open at Login: "))
        << store.fields().notice->toStdString();
    EXPECT_GT(store.fields().notice->size(), QString("Couldn't change Open at Login: ").size()) << "with the reason";
    EXPECT_FALSE(store.fields().launchAtLogin);
}

} // namespace
