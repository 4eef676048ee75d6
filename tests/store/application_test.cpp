#include "kit/fake_releases.h"
#include "kit/temp_home.h"
#include "kit/wait.h"
#include "store/application.h"

#include <gtest/gtest.h>

namespace {

class Application_ : public kit::TempHome {};

TEST_F(Application_, TheProcessHasOneWithOneStore) {
    Application &app = Application::shared();
    EXPECT_EQ(&app, &Application::shared());
    EXPECT_EQ(&app.store(), &Application::shared().store());
}

TEST_F(Application_, ItsStoreReachesItsOwnServices) {
    // Given an application of a test's own, we expect the refresh's update check to read that
    // application's releases, and a successful sign-in to ask for a refresh that fetches, which
    // that application's refresh cycle runs.
    installFakeGh();
    kit::FakeReleases releases;
    releases.newest = GitHub::Release{"v2.0", "https://example.com/r", {}};
    Application app(Application::Outside{.releases = &releases});
    Store &store = app.store();
    std::vector<bool> refreshes;
    QObject::connect(&app.signIn(), &GitHubSignIn::refreshRequested,
                     [&refreshes](bool fetch) { refreshes.push_back(fetch); });
    int refreshesRun = 0;
    bool wasRefreshing = false;
    QObject::connect(&store, &Store::changed, &store, [&] {
        if (store.fields().refreshing && !wasRefreshing) ++refreshesRun;
        wasRefreshing = store.fields().refreshing;
    });

    QCoro::waitFor(app.updates().checkForUpdates(false));
    EXPECT_EQ(releases.reads, 1);
    EXPECT_EQ(store.fields().update, releases.newest);

    app.signIn().beginSignIn();
    ASSERT_TRUE(kit::waitUntil([&] { return !store.fields().signingIn; }));
    EXPECT_EQ(refreshes, std::vector<bool>{true});
    ASSERT_TRUE(kit::waitUntil([&] { return refreshesRun == 1 && !store.fields().refreshing; }));

    // A finished backup asks the same cycle.
    emit app.looseFolders().refreshRequested(false);
    ASSERT_TRUE(kit::waitUntil([&] { return refreshesRun == 2 && !store.fields().refreshing; }));
}

} // namespace
