/*
 * Checks Store's settings and published fields, both through Application and through a bare Store.
 * The tests cover the defaults when no settings file exists, typed reading that ignores wrongly
 * typed values, and a changed signal for every assignment. They also cover the two switches
 * written to Defaults, machine values, Auth's text form, flash lines that expire by timer, and
 * settings files that are unreadable, too deep or too large. Tests that check what was written
 * call Defaults::finishWrites before reading the file back.
 */
#include "kit/temp_home.h"
#include "kit/wait.h"
#include "platform/defaults.h"
#include "platform/projects_folder.h"
#include "platform/timings.h"
#include "store/application.h"
#include "store/loose_folders.h"
#include "store/refresh_cycle.h"
#include "store/status_report.h"
#include "store/store.h"
#include "store_kit.h"

#include <QDate>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <functional>

using namespace std::chrono_literals;

namespace {

class Store_ : public kit::TempHome {};

TEST_F(Store_, WithoutSettingsEverythingHasItsDefault) {
    // Precondition: the temporary home starts with no settings file, so every value below is a
    // default.
    ASSERT_FALSE(std::filesystem::exists(Defaults::file()));
    Application app;
    Store &store = app.store();
    EXPECT_TRUE(store.autoSave());
    EXPECT_TRUE(store.autoSyncClaude());
    // Defaults of the auto-save queue: 180 seconds quiet and 900 seconds maximum wait.
    EXPECT_EQ(app.autoSave().autoSaveQueue().quiet, 180);
    EXPECT_EQ(app.autoSave().autoSaveQueue().maxWait, 900);
    EXPECT_TRUE(LooseFolders::hiddenLooseFolders().empty());
    EXPECT_EQ(store.fields().auth, Store::Auth::unknown());
    EXPECT_TRUE(store.projects().empty());
    EXPECT_FALSE(store.fields().launchAtLogin);
    EXPECT_FALSE(store.fields().demo);
    EXPECT_EQ(app.autoSave().autoSaveTimer(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(Defaults::file())) << "reading the settings writes nothing";
}

TEST_F(Store_, StoredSettingsAreReadAndWrongTypesIgnored) {
    // The array ["x", "a"] comes back as the ordered set {"a", "x"}, and a fractional 1200.5 is
    // accepted for the wait.
    kit::writeFile(Defaults::file(), R"({"autoSave": false, "autoSyncClaude": false,
        "autoSaveQuietSeconds": 60, "autoSaveMaxWaitSeconds": 1200.5, "hiddenLooseFolders": ["x", "a"]})");
    {
        Application app;
        Store &store = app.store();
        EXPECT_FALSE(store.autoSave());
        EXPECT_FALSE(store.autoSyncClaude());
        EXPECT_EQ(app.autoSave().autoSaveQueue().quiet, 60);
        EXPECT_EQ(app.autoSave().autoSaveQueue().maxWait, 1200.5);
        EXPECT_EQ(LooseFolders::hiddenLooseFolders(), (std::set<QString>{"a", "x"}));
    }
    // Every key has the wrong type: a string or a 0 for a boolean, a string or a true for a
    // number. A list with one non-string member is dropped whole, so each value falls back to its
    // default.
    kit::writeFile(Defaults::file(), R"({"autoSave": "no", "autoSyncClaude": 0,
        "autoSaveQuietSeconds": "60", "autoSaveMaxWaitSeconds": true, "hiddenLooseFolders": ["a", 1]})");
    Application app;
    Store &store = app.store();
    EXPECT_TRUE(store.autoSave());
    EXPECT_TRUE(store.autoSyncClaude());
    EXPECT_EQ(app.autoSave().autoSaveQueue().quiet, 180);
    EXPECT_EQ(app.autoSave().autoSaveQueue().maxWait, 900);
    EXPECT_TRUE(LooseFolders::hiddenLooseFolders().empty());
}

TEST_F(Store_, EveryPublishedFieldAnnouncesEveryAssignmentAlsoOfAnEqualValue) {
    Store store;
    // One setter per published field, each assigning a value equal to the one a fresh store
    // already holds.
    const std::vector<std::pair<const char *, std::function<void()>>> setters{
        {"projects", [&] { store.setProjects({}); }},
        {"auth", [&] { store.set(&StoreFields::auth, Store::Auth::unknown()); }},
        {"signingIn", [&] { store.set(&StoreFields::signingIn, false); }},
        {"signInCode", [&] { store.set(&StoreFields::signInCode, std::nullopt); }},
        {"codeCopied", [&] { store.set(&StoreFields::codeCopied, false); }},
        {"updating", [&] { store.set(&StoreFields::updating, false); }},
        {"looseFolders", [&] { store.set(&StoreFields::looseFolders, {}); }},
        {"showLoose", [&] { store.set(&StoreFields::showLoose, false); }},
        {"updateError", [&] { store.set(&StoreFields::updateError, std::nullopt); }},
        {"signInError", [&] { store.set(&StoreFields::signInError, std::nullopt); }},
        {"gitMissing", [&] { store.set(&StoreFields::gitMissing, false); }},
        {"refreshing", [&] { store.set(&StoreFields::refreshing, false); }},
        {"bulkRunning", [&] { store.set(&StoreFields::bulkRunning, false); }},
        {"lastChecked", [&] { store.set(&StoreFields::lastChecked, std::nullopt); }},
        {"notice", [&] { store.set(&StoreFields::notice, std::nullopt); }},
        {"update", [&] { store.set(&StoreFields::update, std::nullopt); }},
        {"flash", [&] { store.set(&StoreFields::flash, std::nullopt); }},
        {"showNotOnMac", [&] { store.set(&StoreFields::showNotOnMac, false); }},
        {"expandedGroups", [&] { store.set(&StoreFields::expandedGroups, {}); }},
        {"launchAtLogin", [&] { store.set(&StoreFields::launchAtLogin, false); }},
        {"autoSyncClaude", [&] { store.setAutoSyncClaude(true); }},
        {"accounts", [&] { store.set(&StoreFields::accounts, {}); }},
        {"needsOwner", [&] { store.set(&StoreFields::needsOwner, false); }},
        {"autoSave", [&] { store.setAutoSave(true); }},
        {"lastAutoSave", [&] { store.set(&StoreFields::lastAutoSave, std::nullopt); }},
    };
    // Each setter runs twice with an equal value, and both runs must emit changed, so no
    // assignment is suppressed as redundant.
    for (const auto &[name, assign] : setters) {
        QSignalSpy spy(&store, &Store::changed);
        assign();
        assign();
        EXPECT_EQ(spy.count(), 2) << name;
    }
}

TEST_F(Store_, TheTwoSwitchesAreStoredAtEveryAssignment) {
    Store store;
    store.setAutoSave(false);
    store.setAutoSyncClaude(false);
    Defaults::finishWrites();
    EXPECT_EQ(Defaults::boolean("autoSave"), false);
    EXPECT_EQ(Defaults::boolean("autoSyncClaude"), false);
    EXPECT_FALSE(Store().autoSave()) << "a new store reads what the last one stored";

    // After the key is removed, setting the unchanged value false writes it back, which proves the
    // write is not skipped.
    Defaults::remove("autoSave");
    store.setAutoSave(false);
    Defaults::finishWrites();
    EXPECT_EQ(Defaults::boolean("autoSave"), false) << "an equal value is written again";
    store.setAutoSave(true);
    Defaults::finishWrites();
    EXPECT_EQ(Defaults::boolean("autoSave"), true);
}

TEST_F(Store_, MachineValues) {
    Store store;
    // With no folder chosen the projects folder is home()/Documents, and a later
    // ProjectsFolder::set shows up on the same store.
    EXPECT_FALSE(store.macName().isEmpty());
    EXPECT_EQ(store.projectsFolder(), home() / "Documents");
    ProjectsFolder::set(home() / "Code");
    EXPECT_EQ(store.projectsFolder(), home() / "Code") << "read again at every use";
}

TEST(StoreAuth_, TextForm) {
    // A quote inside the user name is escaped with a backslash, so a"b prints as signedIn("a\"b").
    EXPECT_EQ(Store::Auth::signedIn("ann").plainText(), "signedIn(\"ann\")");
    EXPECT_EQ(Store::Auth::signedIn("a\"b").plainText(), "signedIn(\"a\\\"b\")");
    EXPECT_EQ(Store::Auth::unknown().plainText(), "unknown");
    EXPECT_EQ(Store::Auth::signedOut().plainText(), "signedOut");
    EXPECT_EQ(Store::Auth::signedIn("ann"), Store::Auth::signedIn("ann"));
    EXPECT_NE(Store::Auth::signedIn("ann"), Store::Auth::signedIn("bob"));
    EXPECT_NE(Store::Auth::signedOut(), Store::Auth::unknown());
}

// The flash's timer is given a length per line: a line shown with a zero-length timer goes on
// the next turn of the main loop, one shown with an hour-long timer stays through the test.
class StoreFlash : public kit::TempHome {
protected:
    // The timing is changed before showFlash, so the timer started by this call gets that length.
    void showFlash(Store &store, const QString &text, std::chrono::milliseconds stays) {
        changeTimings([stays](Timings &timings) { timings.flash = stays; });
        store.showFlash(text);
    }
};

TEST_F(StoreFlash, AFlashGoesWhenItsTimeIsUp) {
    Store store;
    // A 50ms flash must clear by itself within waitUntil's limit.
    showFlash(store, "Saved", 50ms);
    EXPECT_EQ(store.fields().flash, QString("Saved"));
    ASSERT_TRUE(kit::waitUntil([&] { return !store.fields().flash.has_value(); }));
}

TEST_F(StoreFlash, ANewerFlashOutlivesTheOlderOnesTimer) {
    Store store;
    // A's 0ms timer fires while the flash shows B; B stays, so a timer clears the flash only when
    // the text still matches its own.
    showFlash(store, "A", 0ms);
    showFlash(store, "B", 1h);
    kit::afterTimersOf(0ms);
    EXPECT_EQ(store.fields().flash, QString("B")) << "A's timer found B and left it";
}

TEST_F(StoreFlash, TheSameTextTwiceGoesWithTheFirstTimer) {
    Store store;
    // Both calls show "Saved", so the first call's 0ms timer still finds its text and clears it
    // despite the later 1h timer.
    showFlash(store, "Saved", 0ms);
    showFlash(store, "Saved", 1h);
    kit::afterTimersOf(0ms);
    EXPECT_EQ(store.fields().flash, std::nullopt) << "the first call's timer cleared it, not the second's";
}

TEST_F(StoreFlash, AFlashSetDirectlyIsClearedOnlyByATimerWithItsText) {
    Store store;
    showFlash(store, "A", 0ms);
    // Setting the field directly starts no timer, and A's timer leaves the text "direct" because
    // it no longer matches.
    store.set(&StoreFields::flash, QString("direct"));
    kit::afterTimersOf(0ms);
    EXPECT_EQ(store.fields().flash, QString("direct"));
}

TEST_F(Store_, SettingsThatCannotBeReadAreKeptAsideAtTheFirstChangeAndTheNoticeSaysWhere) {
    // Given a settings file with a stray comma, we expect the store to start on its defaults and
    // say so at once, and its first setting change to keep the file byte for byte under the
    // aside name and say so in the notice.
    const std::string broken =
        "{\"projectsFolder\": \"/home/ann/Projects\", \"autoSave\": false, \"hiddenLooseFolders\": [\"x\"],}\n";
    kit::writeFile(Defaults::file(), broken);
    storekit::Wired wired; // keeps the notice
    Store &store = wired.store;
    // The stored false for autoSave is not applied; the default true stands.
    EXPECT_TRUE(store.autoSave());
    EXPECT_EQ(store.fields().notice,
              "Your settings file ~/.config/foldwright/defaults.json can't be used (it is not valid JSON), so "
              "Foldwright uses its standard settings until you change one; your file stays as it is.");

    store.setAutoSyncClaude(false);
    Defaults::finishWrites();
    kit::runPosted(); // the writer's word on the set-aside file

    // The aside file is named by today's ISO date, e.g. defaults.json.unreadable-<yyyy-mm-dd>.
    const std::string date = QDate::currentDate().toString(Qt::ISODate).toStdString();
    const std::filesystem::path aside = Defaults::file().parent_path() / ("defaults.json.unreadable-" + date);
    EXPECT_EQ(kit::readFile(aside), broken);
    // The rewritten file holds only the setting that was changed, not the unreadable file's other
    // keys.
    EXPECT_EQ(kit::readFile(Defaults::file()), "{\n  \"autoSyncClaude\": false\n}\n");
    EXPECT_EQ(store.fields().notice,
              QString::fromStdString("Your settings file could not be read, so Foldwright started again with its "
                                     "standard settings. The old file is kept at "
                                     "~/.config/foldwright/defaults.json.unreadable-" +
                                     date + "."));

    // A second change writes the settings again but must leave the aside copy as it was.
    store.setAutoSave(true);
    Defaults::finishWrites();
    EXPECT_EQ(kit::readFile(aside), broken) << "set aside once, never touched again";
}

TEST_F(Store_, ASettingsFileNestedTooDeepOrTooLargeLeavesEveryDefault) {
    // Two inputs, 100000 nested brackets and a 2 MiB padding string, must each leave every default
    // in place and the sign-in state unknown.
    for (const std::string &text : {std::string(100000, '[') + std::string(100000, ']'),
                                    "{\"autoSave\": false, \"pad\": \"" + std::string(2 * 1024 * 1024, ' ') + "\"}"}) {
        kit::writeFile(Defaults::file(), text);
        Application app;
        Store &store = app.store();
        EXPECT_TRUE(store.autoSave());
        EXPECT_TRUE(store.autoSyncClaude());
        EXPECT_EQ(app.autoSave().autoSaveQueue().quiet, 180);
        EXPECT_TRUE(LooseFolders::hiddenLooseFolders().empty());
        EXPECT_EQ(StatusReport(store).report().split(u'\n').first(), "Signed in: unknown");
    }
}

} // namespace
