/*
 * Checks how Store applies a per-key status. apply updates the first project with a matching key,
 * but leaves a row in the working state alone. setState overrides any state. An unknown key
 * changes nothing and emits no changed signal.
 */
#include "kit/temp_home.h"
#include "store/store.h"

class StoreState : public kit::TempHome {
protected:
    // Designated initializers must name every field in declaration order, so the empty
    // defaultBranch and branch are spelled out.
    static Project row(const QString &key, RepoState state) {
        return Project{.key = key,
                       .repoName = key,
                       .url = "https://github.com/acme/" + key,
                       .defaultBranch = {},
                       .relativePath = key,
                       .isLocal = true,
                       .branch = {},
                       .state = std::move(state)};
    }
};

TEST_F(StoreState, ApplyLeavesARowThatAnActionOwnsSetStateDoesNot) {
    Store store;
    // Two rows share key "a", so the test can show which one apply picks.
    store.setProjects({row("a", RepoState::checking()), row("b", RepoState::working("Saving to GitHub…")),
                       row("a", RepoState::checking())});
    int announced = 0;
    QObject::connect(&store, &Store::changed, [&] { ++announced; });

    store.apply(LocalStatus{RepoState::behind(2), "main", true}, "a");
    EXPECT_EQ(store.projects()[0].state, RepoState::behind(2));
    EXPECT_EQ(store.projects()[0].branch, "main");
    EXPECT_EQ(store.projects()[2].state, RepoState::checking()) << "only the first row with the key";

    // Row b is working, so apply leaves both its state and its still-unset branch untouched.
    store.apply(LocalStatus{RepoState::upToDate(), "main", false}, "b");
    EXPECT_EQ(store.projects()[1].state, RepoState::working("Saving to GitHub…"));
    EXPECT_EQ(store.projects()[1].branch, std::nullopt);

    // setState replaces even a working state.
    store.setState(RepoState::failed("No."), "b");
    EXPECT_EQ(store.projects()[1].state, RepoState::failed("No."));

    const int before = announced;
    store.apply(LocalStatus{RepoState::upToDate(), {}, false}, "gone");
    store.setState(RepoState::upToDate(), "gone");
    EXPECT_EQ(announced, before) << "an unknown key changes nothing";
    // Here a is behind(2) and counts, b is failed and does not, and the second a is checking, so
    // the count is 1.
    EXPECT_EQ(store.needsCount(), 1) << "the row lists follow every change";
}

TEST_F(StoreState, IdentityNeedsAUser) {
    Store store;
    EXPECT_EQ(store.identity(), std::nullopt);
}
