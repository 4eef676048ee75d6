/*
 * Checks Store's own update check and install. Function members stand in for the outside world:
 * readReleaseFeed answers after 10ms, and prepareUpdate and installPreparedUpdate replace
 * preparation and installation. The fixture records each distinct flash value seen on changed, so
 * a test can compare the whole sequence of flash lines, with "(none)" standing for a cleared
 * flash.
 */
#include "kit/temp_home.h"
#include "kit/wait.h"
#include "store/store.h"

#include <QCoroTimer>

#include <chrono>

namespace {

using namespace std::chrono_literals;

GitHub::Release release(const QString &tag) { return GitHub::Release{tag, "https://example.com/r", {}}; }

// Sleeping 10ms before answering makes the check suspend, so the "Checking…" flash is seen before
// the result.
QCoro::Task<std::optional<GitHub::Release>> answer(std::optional<GitHub::Release> latest) {
    co_await QCoro::sleepFor(10ms);
    co_return latest;
}

class StoreUpdates : public kit::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // Flash lines stay until a test says otherwise, however slowly the machine runs.
        changeTimings([](Timings &timings) { timings.flash = 1h; });
        // A value is recorded only when the flash differs from the last one seen, so unrelated
        // changed signals add nothing.
        QObject::connect(&store, &Store::changed, [this] {
            if (store.flash() != lastFlash) flashes.push_back(store.flash().value_or("(none)"));
            lastFlash = store.flash();
        });
    }

    void feedAnswers(std::optional<GitHub::Release> latest) {
        // latest is captured by value, so each call of readReleaseFeed hands out the same answer.
        store.readReleaseFeed = [latest] { return answer(latest); };
    }

    Store store;
    std::optional<QString> lastFlash;
    QStringList flashes;
};

struct Check {
    const char *name;
    std::optional<GitHub::Release> latest;
    QString flash;
    bool offered;
};

class StoreUpdateCheck : public StoreUpdates, public ::testing::WithParamInterface<Check> {};

TEST_P(StoreUpdateCheck, ManualSaysWhatCameOfIt) {
    // An earlier v0.5 offer is set first, so the check must replace or withdraw it.
    store.setUpdate(release("v0.5"));
    feedAnswers(GetParam().latest);
    QCoro::waitFor(store.checkForUpdates(true));
    EXPECT_EQ(flashes, QStringList({"Checking for updates…", GetParam().flash}));
    // An answer that is not newer, or no answer at all, clears the offer.
    EXPECT_EQ(store.update(), GetParam().offered ? GetParam().latest : std::nullopt);
}

// The test program has no Info.ini, so its version is "dev", which reads as 0.
INSTANTIATE_TEST_SUITE_P(
    Answers, StoreUpdateCheck,
    ::testing::Values(Check{"Newer", release("v2.0"), "Version 2.0 is available", true},
                      Check{"VsTrimmed", release("vV2.0v"), "Version 2.0 is available", true},
                      Check{"Same", release("dev"), "You're on the latest version (dev)", false},
                      Check{"NotNewer", release("v0"), "You're on the latest version (dev)", false},
                      // Offline: an offer made earlier disappears.
                      Check{"NoAnswer", std::nullopt, "Couldn't check for updates right now", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StoreUpdates, AnAutomaticCheckNeverTouchesTheFlash) {
    // "Saved" is set, then the record is emptied, so any flash change made by the checks would
    // show up in flashes.
    store.setFlash("Saved");
    flashes.clear();
    feedAnswers(release("v2.0"));
    QCoro::waitFor(store.checkForUpdates(false));
    EXPECT_EQ(store.update(), release("v2.0"));
    feedAnswers(std::nullopt);
    QCoro::waitFor(store.checkForUpdates(false));
    EXPECT_EQ(store.update(), std::nullopt);
    EXPECT_EQ(store.flash(), "Saved");
    EXPECT_TRUE(flashes.isEmpty());
}

TEST_F(StoreUpdates, TheAnswerIsAFlashThatGoesWhenItsTimeIsUp) {
    // With a 0ms flash the answer's line is cleared on the next turn of the loop.
    changeTimings([](Timings &timings) { timings.flash = 0ms; });
    feedAnswers(std::nullopt);
    QCoro::waitFor(store.checkForUpdates(true));
    ASSERT_TRUE(kit::waitUntil([&] { return !store.flash().has_value(); }));
    // The last two records must be the answer and then "(none)".
    ASSERT_GE(flashes.size(), 2);
    EXPECT_EQ(flashes.mid(flashes.size() - 2), QStringList({"Couldn't check for updates right now", "(none)"}));
}

// The 100ms delay keeps the first installation busy while the second press arrives.
QCoro::Task<Updater::Preparation> slowFailure(GitHub::Release) {
    co_await QCoro::sleepFor(100ms);
    co_return Updater::Preparation{UpdateError("It broke.")};
}

TEST_F(StoreUpdates, ASecondPressWhilePreparingDoesNothing) {
    int preparations = 0;
    store.prepareUpdate = [&preparations](GitHub::Release offered) {
        ++preparations;
        return slowFailure(std::move(offered));
    };
    store.setUpdate(release("v2.0"));
    store.setUpdateError("Earlier failure.");
    // The first installation is kept unawaited so it is still preparing when the second call runs.
    auto first = store.installUpdate();
    EXPECT_TRUE(store.updating());
    EXPECT_EQ(store.updateError(), std::nullopt) << "cleared when an installation starts";
    // The second press finds updating set and returns without preparing, so preparations stays 1.
    QCoro::waitFor(store.installUpdate());
    QCoro::waitFor(std::move(first));
    EXPECT_EQ(preparations, 1);
    EXPECT_FALSE(store.updating());
    EXPECT_EQ(store.updateError(), "It broke.");
}

TEST_F(StoreUpdates, TheRealUpdaterRefusesAReleaseWithoutDownload) {
    // No prepareUpdate is given, so the store's own updater runs, and the release's asset list is
    // empty.
    store.setUpdate(release("v2.0"));
    QCoro::waitFor(store.installUpdate());
    EXPECT_EQ(store.updateError(), "That release has no download.");
    EXPECT_FALSE(store.updating());
}

QCoro::Task<Updater::Preparation> prepared(GitHub::Release) {
    // Preparation succeeds at once with an app path and no delay.
    co_return Updater::Preparation{std::filesystem::path("/tmp/foldwright-update-X/Foldwright.app")};
}

QCoro::Task<> noInstall() { co_return; }

TEST_F(StoreUpdates, APreparedAppIsInstalled) {
    std::vector<std::filesystem::path> installed;
    store.prepareUpdate = [](GitHub::Release offered) { return prepared(std::move(offered)); };
    store.installPreparedUpdate = [&installed](std::filesystem::path app) {
        installed.push_back(app);
        return noInstall();
    };
    // With no update on offer, installUpdate returns before preparing anything.
    QCoro::waitFor(store.installUpdate());
    EXPECT_TRUE(installed.empty()) << "nothing on offer";

    store.setUpdate(release("v2.0"));
    QCoro::waitFor(store.installUpdate());
    EXPECT_EQ(installed, std::vector<std::filesystem::path>({"/tmp/foldwright-update-X/Foldwright.app"}));
    // An installation that returns (no installed app) leaves the button usable again.
    EXPECT_FALSE(store.updating());
    EXPECT_EQ(store.updateError(), std::nullopt);
}

} // namespace
