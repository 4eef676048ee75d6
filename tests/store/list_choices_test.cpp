// The choices of owner and projects folder, and what they leave of the list they replace.

#include "kit/wait.h"
#include "platform/defaults.h"
#include "store/list_choices.h"
#include "store/refresh_cycle.h"
#include "store/store.h"
#include "store_kit.h"
#include "tools/github.h"
#include "tools/github_owner.h"

namespace fs = std::filesystem;

namespace {

class Choices : public storekit::GitHubTest {};

TEST_F(Choices, PickingAnOwnerDuringARefreshIsNotUndone) {
    // Given a refresh that is listing the accounts when the person picks an owner, we expect
    // the chooser not to come back and the new owner's list to follow.
    github.signIn("alice");
    github.setOrgs({"acme"});
    // The user/orgs call is given no exit and a half-second sleep, which keeps it open long enough
    // for the refresh still to be waiting on it when the owner is chosen below.
    github.failWhen({.args = {"api", "user/orgs"}, .prefix = true, .exit = std::nullopt, .sleepSeconds = 0.5});
    makeProject("acme", "site", docs() / "site");
    storekit::Wired wired;
    Store &store = wired.store;
    RefreshCycle &cycle = wired.cycle;
    ListChoices &choices = wired.choices;
    store.set(&StoreFields::needsOwner, true);

    QCoro::Task<> running = cycle.refresh(true);
    // Waiting for exactly one listing call to have started makes the choice land in the middle of
    // the refresh rather than before or after it.
    ASSERT_TRUE(kit::waitUntil([&] { return callsStartingWith({"api", "user/orgs"}) == 1; }));
    choices.chooseOwner("acme");
    // The refresh began with needsOwner true, and it finishes after the choice; it must not write
    // that stale request back.
    QCoro::waitFor(running);
    EXPECT_FALSE(store.fields().needsOwner) << "the chooser does not come back";
    // Settling lets the refresh for the new owner run, which is what brings "site" into the list.
    settle(store);

    EXPECT_FALSE(store.fields().needsOwner);
    ASSERT_NE(find(store, "site"), nullptr);
    EXPECT_EQ(find(store, "site")->state, RepoState::upToDate());
    EXPECT_FALSE(store.fields().refreshing);
}

TEST_F(Choices, ChoosingAnOwnerForgetsTheFormerOneChangingItAsksAgain) {
    github.signIn("alice");
    github.setOrgs({"acme"});
    GitHub::setOwner(QString("old"));
    storekit::Wired wired;
    Store &store = wired.store;
    RemoteRepos &remote = wired.remote;
    RefreshCycle &cycle = wired.cycle;
    ListChoices &choices = wired.choices;
    store.set(&StoreFields::demo, true); // only the choices themselves here
    // Each piece of per-owner state is filled here so the clearing done by chooseOwner can be
    // checked one field at a time.
    remote.byName = {{"x", RemoteRepo{}}};
    cycle.setManifest(GitHub::ManifestFile{});
    remote.claude = RemoteRepo{};
    store.setProjects({Project{}});
    store.setClaudeSettings(ClaudeSettingsRow());
    store.set(&StoreFields::looseFolders, {LooseFolder{}});
    store.set(&StoreFields::needsOwner, true);

    // changeOwner forgets the saved owner at once but leaves the listed repositories in place
    // until another owner is chosen.
    choices.changeOwner();
    EXPECT_EQ(GitHub::org(), "");
    EXPECT_FALSE(remote.byName.empty()) << "kept until the next choice";

    const auto before = store.generation();
    choices.chooseOwner("acme");
    EXPECT_EQ(GitHub::org(), "acme");
    // The generation rises so that work begun for the former owner can tell its results no longer
    // apply.
    EXPECT_GT(store.generation(), before);
    EXPECT_FALSE(store.fields().needsOwner);
    EXPECT_TRUE(remote.byName.empty());
    EXPECT_FALSE(cycle.manifest().has_value());
    EXPECT_FALSE(remote.claude.has_value());
    EXPECT_TRUE(store.projects().empty());
    EXPECT_FALSE(store.claudeSettings().has_value());
    EXPECT_TRUE(store.fields().looseFolders.empty());

    // With demo off, changing the owner lets a refresh run; with no owner saved it asks for one
    // again and lists two accounts, the signed-in user and its one organisation.
    store.set(&StoreFields::demo, false);
    choices.changeOwner();
    settle(store);
    EXPECT_TRUE(store.fields().needsOwner) << "the refresh after it asks for an owner";
    EXPECT_EQ(store.fields().accounts.size(), 2u);
}

TEST_F(Choices, ChoosingTheProjectsFolder) {
    storekit::Wired wired;
    Store &store = wired.store;
    ListChoices &choices = wired.choices;
    store.set(&StoreFields::demo, true);
    store.setProjects({Project{}});
    store.setClaudeSettings(ClaudeSettingsRow());

    // A folder inside ~/.claude is refused: the refusal goes to both notice and flash, and the
    // current project list is kept.
    choices.useProjectsFolder(home() / ".claude" / "x");
    const QString refusal = "That folder belongs to the system or to Claude. Pick a normal folder.";
    EXPECT_EQ(store.fields().notice, refusal);
    EXPECT_EQ(store.fields().flash, refusal);
    EXPECT_EQ(store.projects().size(), 1u);

    // An accepted folder is saved, clears the projects and Claude settings of the former folder,
    // and is flashed with the home folder shown as ~.
    choices.useProjectsFolder(home() / "Projects");
    EXPECT_EQ(Defaults::string("projectsFolder"), QString::fromStdString((home() / "Projects").string()));
    EXPECT_TRUE(store.projects().empty());
    EXPECT_FALSE(store.claudeSettings().has_value());
    EXPECT_EQ(store.fields().notice, std::nullopt);
    EXPECT_EQ(store.fields().flash, "Local projects folder: ~/Projects");

    // "Projects/../Documents" resolves to ~/Documents, which is the default, so the saved setting
    // is removed instead of being stored.
    choices.useProjectsFolder(home() / "Projects" / ".." / "Documents");
    EXPECT_EQ(Defaults::string("projectsFolder"), std::nullopt) << "the default removes the setting";
    EXPECT_EQ(store.fields().flash, "Local projects folder: ~/Documents");
}

TEST_F(Choices, ASettingThatCannotBeSavedIsSaidAndHoldsForThisRun) {
    // Given a settings folder that cannot be made, we expect choosing an owner to work for this
    // run (the chooser does not come back) and the notice to say the choice was not saved.
    github.signIn("alice");
    makeGitHubRepo("acme", "site");
    // A file is written where the settings folder should be, so saving the settings cannot create
    // that folder.
    kit::writeFile(Defaults::file().parent_path(), "in the way\n");
    storekit::Wired wired;
    Store &store = wired.store;
    ListChoices &choices = wired.choices;
    // The choice still applies for this run even though saving it fails.
    choices.chooseOwner("acme");
    settle(store);
    EXPECT_FALSE(store.fields().needsOwner);
    EXPECT_EQ(GitHub::org(), "acme");
    ASSERT_NE(find(store, "site"), nullptr);
    EXPECT_EQ(store.fields().notice, "Couldn't save your settings (part of its path is not a folder). Your last change "
                                     "lasts only until Foldwright quits.");
}

} // namespace
