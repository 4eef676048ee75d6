/*
 * Checks the Updates class, which runs the update check and install against a Store and a
 * kit::FakeReleases. Updates reads the offer from the store's fields and writes back the offer,
 * the updating flag, the error and the flash. The fake answers after a delay with newest, counts
 * reads, records prepared releases and installed paths, and hands out the configured preparation
 * and installation results. The fixture records distinct flash values as in the Store-based tests.
 */
#include "kit/fake_releases.h"
#include "kit/temp_home.h"
#include "kit/wait.h"
#include "store/store.h"
#include "store/updates.h"

#include <chrono>

namespace {

using namespace std::chrono_literals;

GitHub::Release release(const QString &tag) { return GitHub::Release{tag, "https://example.com/r", {}}; }

class Updates_ : public kit::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // Flash lines stay until a test says otherwise, however slowly the machine runs.
        changeTimings([](Timings &timings) { timings.flash = 1h; });
        // Every fake answer arrives 10ms late, so checks and installs always suspend.
        releases.delay = 10ms;
        QObject::connect(&store, &Store::changed, [this] {
            if (store.fields().flash != lastFlash) flashes.push_back(store.fields().flash.value_or("(none)"));
            lastFlash = store.fields().flash;
        });
    }

    Store store;
    kit::FakeReleases releases;
    // Members are built in declaration order, so store and releases exist before updates takes
    // references to them.
    Updates updates{store, releases};
    std::optional<QString> lastFlash;
    QStringList flashes;
};

struct Check {
    const char *name;
    std::optional<GitHub::Release> latest;
    QString flash;
    bool offered;
};

class UpdateCheck : public Updates_, public ::testing::WithParamInterface<Check> {};

TEST_P(UpdateCheck, ManualSaysWhatCameOfIt) {
    store.set(&StoreFields::update, release("v0.5"));
    releases.newest = GetParam().latest;
    QCoro::waitFor(updates.checkForUpdates(true));
    // Exactly one read per manual check.
    EXPECT_EQ(releases.reads, 1);
    EXPECT_EQ(flashes, QStringList({"Checking for updates…", GetParam().flash}));
    EXPECT_EQ(store.fields().update, GetParam().offered ? GetParam().latest : std::nullopt);
}

// The test program has no Info.ini, so its version is "dev", which reads as 0.
INSTANTIATE_TEST_SUITE_P(
    Answers, UpdateCheck,
    ::testing::Values(Check{"Newer", release("v2.0"), "Version 2.0 is available", true},
                      Check{"VsTrimmed", release("vV2.0v"), "Version 2.0 is available", true},
                      Check{"Same", release("dev"), "You're on the latest version (dev)", false},
                      Check{"NotNewer", release("v0"), "You're on the latest version (dev)", false},
                      // Offline: an offer made earlier disappears.
                      Check{"NoAnswer", std::nullopt, "Couldn't check for updates right now", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Updates_, AnAutomaticCheckNeverTouchesTheFlash) {
    store.set(&StoreFields::flash, "Saved");
    flashes.clear();
    releases.newest = release("v2.0");
    QCoro::waitFor(updates.checkForUpdates(false));
    EXPECT_EQ(store.fields().update, release("v2.0"));
    releases.newest = std::nullopt;
    QCoro::waitFor(updates.checkForUpdates(false));
    EXPECT_EQ(store.fields().update, std::nullopt);
    EXPECT_EQ(store.fields().flash, "Saved");
    EXPECT_TRUE(flashes.isEmpty());
}

TEST_F(Updates_, TheAnswerIsAFlashThatGoesWhenItsTimeIsUp) {
    changeTimings([](Timings &timings) { timings.flash = 0ms; });
    QCoro::waitFor(updates.checkForUpdates(true));
    ASSERT_TRUE(kit::waitUntil([&] { return !store.fields().flash.has_value(); }));
    ASSERT_GE(flashes.size(), 2);
    EXPECT_EQ(flashes.mid(flashes.size() - 2), QStringList({"Couldn't check for updates right now", "(none)"}));
}

TEST_F(Updates_, ASecondPressWhilePreparingDoesNothing) {
    // The 100ms delay lets the second installUpdate overlap the first.
    releases.delay = 100ms;
    releases.preparation = Updater::Preparation{UpdateError("It broke.")};
    store.set(&StoreFields::update, release("v2.0"));
    store.set(&StoreFields::updateError, "Earlier failure.");
    auto first = updates.installUpdate();
    EXPECT_TRUE(store.fields().updating);
    EXPECT_EQ(store.fields().updateError, std::nullopt) << "cleared when an installation starts";
    QCoro::waitFor(updates.installUpdate());
    QCoro::waitFor(std::move(first));
    // Only the first press prepared, and only for v2.0; the failure stops before anything is
    // installed.
    EXPECT_EQ(releases.prepared, std::vector<GitHub::Release>({release("v2.0")}));
    EXPECT_FALSE(store.fields().updating);
    EXPECT_EQ(store.fields().updateError, "It broke.");
    EXPECT_TRUE(releases.installed.empty());
}

TEST_F(Updates_, TheRealUpdaterRefusesAReleaseWithoutDownload) {
    // The system releases source is used, and the offered release has an empty asset list.
    Updates real(store, Releases::system());
    store.set(&StoreFields::update, release("v2.0"));
    QCoro::waitFor(real.installUpdate());
    EXPECT_EQ(store.fields().updateError, "That release has no download.");
    EXPECT_FALSE(store.fields().updating);
}

TEST_F(Updates_, APreparedAppIsInstalled) {
    releases.preparation = Updater::Preparation{std::filesystem::path("/tmp/foldwright-update-X/Foldwright.app")};
    QCoro::waitFor(updates.installUpdate());
    // With no offer, nothing is prepared and nothing is installed.
    EXPECT_TRUE(releases.prepared.empty()) << "nothing on offer";
    EXPECT_TRUE(releases.installed.empty());

    store.set(&StoreFields::update, release("v2.0"));
    // The prepared path is handed on unchanged to installation.
    QCoro::waitFor(updates.installUpdate());
    EXPECT_EQ(releases.installed, std::vector<std::filesystem::path>({"/tmp/foldwright-update-X/Foldwright.app"}));
    // An installation that returns (no installed app) leaves the button usable again.
    EXPECT_FALSE(store.fields().updating);
    EXPECT_EQ(store.fields().updateError, std::nullopt);
}

TEST_F(Updates_, WhenAnotherUpdateGotThereFirstNothingIsInstalled) {
    // Given an update that, once its turn came, found the new version already in place, we expect
    // no installation, the offer withdrawn and a word on what to do.
    releases.preparation = Updater::Preparation{Updater::UpToDate{"2.0"}};
    // The preparation result UpToDate{"2.0"} withdraws the offer, leaves no error, and puts the
    // restart hint in the flash.
    store.set(&StoreFields::update, release("v2.0"));
    QCoro::waitFor(updates.installUpdate());
    EXPECT_TRUE(releases.installed.empty());
    EXPECT_EQ(store.fields().update, std::nullopt);
    EXPECT_FALSE(store.fields().updating);
    EXPECT_EQ(store.fields().updateError, std::nullopt);
    EXPECT_EQ(store.fields().flash, "Version 2.0 is installed. Quit Foldwright and open it again to use it.");
}

TEST_F(Updates_, AnInstallationThatCannotPutTheAppInPlaceSaysWhy) {
    // The installation error text is copied unchanged into updateError, and updating is reset.
    releases.preparation = Updater::Preparation{std::filesystem::path("/opt/.foldwright-update-0123ABCD")};
    releases.installation =
        UpdateError("Couldn't install the update: the app in /opt can't be replaced (permission denied).");
    store.set(&StoreFields::update, release("v2.0"));
    QCoro::waitFor(updates.installUpdate());
    EXPECT_EQ(store.fields().updateError,
              "Couldn't install the update: the app in /opt can't be replaced (permission denied).");
    EXPECT_FALSE(store.fields().updating);
}

} // namespace
