/*
 * Tests LooseFolders, which lists the top folders of the projects folder (Documents here) that no
 * project covers, measures each one's size in turn, lets names be hidden for good, and backs a
 * folder up by making it a clone of a new private GitHub repository. LooseWatch records the
 * store's loose-folder list on every change so tests can check the order of updates, and snapshot
 * captures a folder's files to prove that a refused or failed backup changed nothing. BackUp adds
 * a fake gh signed in as alice with owner acme and a single row for "My Project". When the store's
 * generation advances during a scan, that scan's results are dropped.
 */
#include "backup/backup.h"
#include "backup/loose_scanner.h"
#include "kit/git_fixture.h"
#include "platform/defaults.h"
#include "store/loose_folders.h"
#include "store/store.h"
#include "tools/github.h"
#include "tools/github_owner.h"

#include <QCoroTask>

#include <map>

using kit::git;
namespace fs = std::filesystem;

namespace {

using State = LooseFolder::State;

// Defaults to an idle row with no size and no git, so expectations spell out only what differs;
// note that the struct's field order (name, hasGit, sizeKB, state) is not the argument order.
LooseFolder row(const QString &name, std::optional<std::int64_t> sizeKB = std::nullopt, State state = State::idle(),
                bool hasGit = false) {
    return LooseFolder{name, hasGit, sizeKB, std::move(state)};
}

/// Every list the store showed, one entry per change.
class LooseWatch {
public:
    // Every Store::changed appends a copy of the list at that moment; the destructor disconnects
    // so that no handler outlives the watch.
    explicit LooseWatch(Store &store) : store_(store) {
        connection_ =
            QObject::connect(&store, &Store::changed, [this] { lists.push_back(store_.fields().looseFolders); });
    }
    ~LooseWatch() { QObject::disconnect(connection_); }
    // Copying is deleted because the connected lambda captures this, so a copy would leave the
    // handler writing into the original.
    LooseWatch(const LooseWatch &) = delete;
    LooseWatch &operator=(const LooseWatch &) = delete;

    /// The states the row named `name` went through, absent rows as none, repeats dropped.
    std::vector<std::optional<State>> states(const QString &name) const {
        std::vector<std::optional<State>> seen;
        for (const auto &list : lists) {
            std::optional<State> state;
            for (const LooseFolder &f : list)
                if (f.name == name) {
                    state = f.state;
                    break;
                }
            // Runs of equal states collapse into one entry; for example, lists showing the row
            // working, working, then missing give {working, none}.
            if (seen.empty() || seen.back() != state) seen.push_back(state);
        }
        return seen;
    }

    std::vector<std::vector<LooseFolder>> lists;

private:
    Store &store_;
    QMetaObject::Connection connection_;
};

// Maps each path relative to the folder to its file contents, or to "<folder>" for a directory, so
// comparing two snapshots catches any file that was added, removed or changed, including inside
// .git.
std::map<std::string, std::string> snapshot(const fs::path &folder) {
    std::map<std::string, std::string> items;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
        items[fs::relative(it->path(), folder).string()] = it->is_directory() ? "<folder>" : kit::readFile(it->path());
    return items;
}

// The exact gh command line a backup is expected to run: a private repository created from the
// folder, added as the remote origin, and pushed.
std::vector<std::string> repoCreate(const fs::path &folder, const std::string &repo) {
    return {"repo", "create", repo, "--private", "--source", folder.string(), "--remote", "origin", "--push"};
}

} // namespace

class Loose : public kit::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        documents = home() / "Documents";
        fs::create_directories(documents);
    }

    // Expected sizes come from the scanner's own measurement, not from fixed kilobyte counts, so
    // they match whatever the code under test computes.
    std::optional<std::int64_t> measured(const fs::path &folder) {
        return QCoro::waitFor(LooseScanner::sizeKB(folder));
    }

    fs::path documents;
    /// The owner's repositories as GitHub last listed them: none unless a test says so.
    RemoteRepos remote;
};

TEST_F(Loose, RefreshListsTheFoldersNoProjectCoversAndMeasuresEach) {
    // Given a nested project at web/app, a project at site and a hidden folder, we expect only
    // the two plain folders, shown first without sizes and then measured one after the other.
    kit::writeFile(documents / "Notes" / "a.txt", std::string(50'000, 'a'));
    kit::writeFile(documents / "Photos" / "b.jpg", "b");
    kit::writeFile(documents / "web" / "app" / "index.html", "x");
    kit::writeFile(documents / "site" / "index.html", "x");
    kit::writeFile(documents / "Private" / "c.txt", "c");
    Store store;
    LooseFolders loose(store, remote);
    // Private is hidden before the scan, so it is left out even though no project covers it.
    LooseFolders::insertHiddenLooseFolder("Private");
    LooseWatch watch(store);

    // Each project path is relative to Documents; web/app covers the whole top folder web, and
    // site covers site.
    QCoro::waitFor(loose.refreshLooseFolders(store.scope(), {{"app", "web/app"}, {"site", "site"}}));

    const std::vector<LooseFolder> expected{row("Notes", measured(documents / "Notes")),
                                            row("Photos", measured(documents / "Photos"))};
    ASSERT_TRUE(expected[0].sizeKB && expected[1].sizeKB);
    EXPECT_EQ(store.fields().looseFolders, expected);
    // Three changes: the list with no sizes, then Notes measured, then Photos measured, which
    // shows that sizes come in list order, one at a time.
    ASSERT_EQ(watch.lists.size(), 3u) << "the list, then each size as it comes";
    EXPECT_EQ(watch.lists[0], (std::vector<LooseFolder>{row("Notes"), row("Photos")}));
    EXPECT_EQ(watch.lists[1], (std::vector<LooseFolder>{expected[0], row("Photos")}));
}

TEST_F(Loose, AProjectPathWithALeadingSlashCoversItsTopFolderAsTheRowsDo) {
    // Given projects at "/web/app" and "site//", we expect web and site covered, as the list
    // groups them under those top folders, and only Notes listed.
    for (const char *name : {"web/app", "site", "Notes"})
        kit::writeFile(documents / name / "a.txt", "a");
    Store store;
    LooseFolders loose(store, remote);

    // The leading slash and the trailing slashes are stripped before the top folder is taken, so
    // "/web/app" covers web and "site//" covers site.
    QCoro::waitFor(loose.refreshLooseFolders(store.scope(), {{"app", "/web/app"}, {"site", "site//"}}));

    EXPECT_EQ(store.fields().looseFolders, (std::vector<LooseFolder>{row("Notes", measured(documents / "Notes"))}));
}

TEST_F(Loose, RefreshKeepsSizesAndRunningBackupsClearsFailuresAndDropsWhatIsGone) {
    for (const char *name : {"Failed", "Running", "Unmeasured"})
        kit::writeFile(documents / name / "a.txt", "a");
    kit::writeFile(documents / "Failed" / ".git" / "config", "[core]\n");
    Store store;
    LooseFolders loose(store, remote);
    // The earlier list holds a failed row, a running backup, a row whose folder has since been
    // deleted, and a failed row with no size.
    store.set(&StoreFields::looseFolders,
              {row("Failed", 10, State::failed("Too big")), row("Running", 20, State::working()), row("Gone", 30),
               row("Unmeasured", std::nullopt, State::failed("x"))});

    QCoro::waitFor(loose.refreshLooseFolders(store.scope(), {}));

    // Failed keeps its size, goes back to idle and gains hasGit from its .git folder; Running is
    // kept as it was; Gone is dropped; Unmeasured is cleared and measured now.
    EXPECT_EQ(store.fields().looseFolders,
              (std::vector<LooseFolder>{row("Failed", 10, State::idle(), true), row("Running", 20, State::working()),
                                        row("Unmeasured", measured(documents / "Unmeasured"))}));
}

TEST_F(Loose, ARowHiddenWhileSizesAreMeasuredNeverComesBack) {
    kit::writeFile(documents / "A" / "a.txt", "a");
    kit::writeFile(documents / "B" / "b.txt", "b");
    Store store;
    LooseFolders loose(store, remote);
    bool hid = false;
    // B is hidden on the first change that shows two rows, which is before any size is measured;
    // the hid flag keeps this from running again.
    QObject::connect(&store, &Store::changed, [&] {
        if (hid || store.fields().looseFolders.size() != 2) return;
        hid = true;
        loose.hideLooseFolder(store.fields().looseFolders[1]);
    });
    // The watch connects after the hiding handler, and Qt calls slots in the order they were
    // connected, so on that change the watch reads the list only after B is gone.
    LooseWatch watch(store);

    QCoro::waitFor(loose.refreshLooseFolders(store.scope(), {}));

    EXPECT_EQ(store.fields().looseFolders, (std::vector<LooseFolder>{row("A", measured(documents / "A"))}));
    for (const auto &list : watch.lists)
        for (const LooseFolder &f : list)
            EXPECT_NE(f.name, "B");
}

TEST_F(Loose, WhatIsFoundForAFormerOwnerOrFolderNeverReachesTheNewList) {
    // Given a rescan whose owner or projects folder changes while it lists the folder, and one
    // where that happens while it measures (the new list has a folder of the same name), we expect
    // neither the listing nor a size to reach the new list.
    kit::writeFile(documents / "A" / "a.txt", "a");
    kit::writeFile(documents / "B" / "b.txt", "b");
    Store store;
    LooseFolders loose(store, remote);
    LooseWatch watch(store);

    // The scan starts with the current scope, but the generation advances and the list is emptied
    // before the scan finishes, so what it lists belongs to a former owner or folder.
    QCoro::Task<> listing = loose.refreshLooseFolders(store.scope(), {});
    store.advanceGeneration();
    store.set(&StoreFields::looseFolders, {});
    QCoro::waitFor(std::move(listing));
    EXPECT_TRUE(store.fields().looseFolders.empty()) << "changed while listing";

    bool changed = false;
    // As soon as two rows appear, the generation advances and the list becomes a single unmeasured
    // A, standing in for a new list that has a folder of the same name.
    QObject::connect(&store, &Store::changed, [&] {
        if (changed || store.fields().looseFolders.size() != 2) return;
        changed = true;
        store.advanceGeneration();
        store.set(&StoreFields::looseFolders, {row("A")});
    });
    QCoro::waitFor(loose.refreshLooseFolders(store.scope(), {}));
    ASSERT_TRUE(changed);
    EXPECT_EQ(store.fields().looseFolders, (std::vector<LooseFolder>{row("A")})) << "changed while measuring";
    // No recorded list ever had a size, so neither measurement from the old scan was written, not
    // even to the A of the same name.
    for (const auto &list : watch.lists)
        for (const LooseFolder &f : list)
            EXPECT_FALSE(f.sizeKB.has_value()) << "no size of the former list was written";
}

TEST_F(Loose, HidingTakesEveryRowOfTheNameAwayForGood) {
    kit::writeFile(documents / "A" / "a.txt", "a");
    kit::writeFile(documents / "B" / "b.txt", "b");
    {
        Store store;
        LooseFolders loose(store, remote);
        // Two rows are named A; hiding goes by name, so both go whatever their sizes.
        store.set(&StoreFields::looseFolders, {row("A", 4), row("B", 4), row("A", 8)});
        loose.hideLooseFolder(row("A"));
        EXPECT_EQ(store.fields().looseFolders, (std::vector<LooseFolder>{row("B", 4)}));
        EXPECT_EQ(LooseFolders::hiddenLooseFolders(), (std::set<QString>{"A"}));
    }
    // A new store and a new LooseFolders still leave A out, because the hidden names are read back
    // from the saved settings.
    Store restarted;
    LooseFolders loose(restarted, remote);
    QCoro::waitFor(loose.refreshLooseFolders(restarted.scope(), {}));
    ASSERT_EQ(restarted.fields().looseFolders.size(), 1u);
    EXPECT_EQ(restarted.fields().looseFolders[0].name, "B");
}

TEST_F(Loose, HiddenNamesAreStoredInPlainTextOrder) {
    LooseFolders::insertHiddenLooseFolder("b");
    LooseFolders::insertHiddenLooseFolder("a");
    // The names are saved sorted; inserting "a" again adds no second entry.
    EXPECT_EQ(Defaults::stringList("hiddenLooseFolders"), (QStringList{"a", "b"}));
    LooseFolders::insertHiddenLooseFolder("B");
    LooseFolders::insertHiddenLooseFolder("a");
    EXPECT_EQ(Defaults::stringList("hiddenLooseFolders"), (QStringList{"B", "a", "b"}))
        << "capitals first: a plain comparison, not the Finder's";
    // setHiddenLooseFolders replaces the whole set and saves it sorted.
    LooseFolders::setHiddenLooseFolders({"z", "y"});
    EXPECT_EQ(Defaults::stringList("hiddenLooseFolders"), (QStringList{"y", "z"}));
    EXPECT_EQ(LooseFolders::hiddenLooseFolders(), (std::set<QString>{"y", "z"}));
}

class BackUp : public Loose {
protected:
    void SetUp() override {
        Loose::SetUp();
        installFakeGh();
        github = fakeGitHub();
        github.signIn("alice", 42);
        github.setOrgs({"acme"});
        // Setup stops here if the owner cannot be set, since every backup below creates its
        // repository under acme.
        ASSERT_TRUE(GitHub::setOwner(QString("acme")));
        folder = documents / "My Project";
        kit::writeFile(folder / "note.txt", "hello\n");
        // build/out.o must stay out of the pushed repository; the first test checks this against
        // Backup::ignore.
        kit::writeFile(folder / "build" / "out.o", "binary");
        store.set(&StoreFields::looseFolders, {row("My Project", 8)});
        QObject::connect(&loose, &LooseFolders::refreshRequested, [this](bool fetch) { refreshes.push_back(fetch); });
    }

    kit::FakeGitHub github{{}, {}};
    fs::path folder;
    Store store;
    // store is declared before loose, so it is built first and destroyed after the LooseFolders
    // that refers to it.
    LooseFolders loose{store, remote};
    std::vector<bool> refreshes;
};

TEST_F(BackUp, TheFolderBecomesACloneOfANewPrivateRepository) {
    // Given a loose folder "My Project", we expect acme/my-project created private from it with
    // the exact command line, the folder a clone of it with one commit, the row gone and a
    // refresh without fetching asked for.
    LooseWatch watch(store);
    // The first backup starts and is awaited only after the second press has been handled.
    QCoro::Task<> first = loose.backUp(row("My Project", 8));
    // A second press while the first backup runs does nothing.
    QCoro::waitFor(loose.backUp(row("My Project", 8)));
    QCoro::waitFor(std::move(first));

    // The row goes from working straight to absent, with no idle or failed state in between.
    EXPECT_EQ(watch.states("My Project"), (std::vector<std::optional<State>>{State::working(), std::nullopt}));
    EXPECT_TRUE(store.fields().looseFolders.empty());
    EXPECT_EQ(refreshes, (std::vector<bool>{false}));
    ASSERT_FALSE(github.calls().empty());
    int creations = 0;
    for (const kit::GhCall &call : github.calls())
        creations += call.args.size() > 1 && call.args[1] == "create";
    EXPECT_EQ(creations, 1);
    // The repository name is the folder name lowercased with the space turned into a hyphen: "My
    // Project" gives my-project.
    EXPECT_EQ(github.calls().back().args, repoCreate(folder, "acme/my-project"));
    ASSERT_TRUE(github.hasRepo("acme", "my-project"));
    EXPECT_TRUE(github.isPrivate("acme", "my-project"));
    EXPECT_EQ(github.description("acme", "my-project"), "") << "no description is given";
    EXPECT_EQ(github.file("acme", "my-project", "note.txt"), "hello\n");
    EXPECT_EQ(github.file("acme", "my-project", ".gitignore"), Backup::ignore.toStdString());
    EXPECT_EQ(github.file("acme", "my-project", "build/out.o"), std::nullopt);
    EXPECT_EQ(github.commitCount("acme", "my-project"), 1);
    EXPECT_EQ(git(folder, {"config", "remote.origin.url"}), "https://github.com/acme/my-project");
    EXPECT_EQ(git(folder, {"log", "-1", "--format=%s"}),
              ("First backup to GitHub from " + store.macName()).toStdString());
    // The local branch main tracks origin/main with nothing left to commit or push.
    EXPECT_EQ(git(folder, {"status", "--porcelain", "--branch"}), "## main...origin/main");
}

TEST_F(BackUp, RefusalsBeforeAnythingRunsLeaveTheFolderAlone) {
    kit::writeFile(documents / "---" / "a.txt", "a");
    const auto before = snapshot(folder);
    store.set(&StoreFields::looseFolders, {row("---", 4), row("My Project", 8), row("Busy", 4, State::working())});
    // The remote listing's key matches the name this folder would get, so the backup is refused as
    // a clash before anything runs.
    remote.byName["my-project"] = RemoteRepo{"My-Project", false, "https://github.com/acme/My-Project", std::nullopt};
    github.clearCalls();

    QCoro::waitFor(loose.backUp(row("---")));
    QCoro::waitFor(loose.backUp(row("My Project")));
    QCoro::waitFor(loose.backUp(row("Busy")));
    // A row that is not in the list leaves the list as it was and adds no row.
    QCoro::waitFor(loose.backUp(row("Not listed")));

    EXPECT_EQ(
        store.fields().looseFolders,
        (std::vector<LooseFolder>{
            row("---", 4, State::failed("This folder's name can't be used on GitHub.")),
            row("My Project", 8,
                State::failed("A project called \"my-project\" is already on GitHub, maybe from another computer. "
                              "Nothing was changed. Open it in Claude to merge them.")),
            row("Busy", 4, State::working())}));
    // Each refusal comes before any gh call, since none was recorded after clearCalls.
    EXPECT_TRUE(github.calls().empty());
    EXPECT_EQ(snapshot(folder), before);
    EXPECT_FALSE(fs::exists(documents / "---" / ".gitignore"));
    EXPECT_TRUE(refreshes.empty());
}

TEST_F(BackUp, AFailedRepositoryCreationPutsTheFolderBackAndMayBeTriedAgain) {
    const auto before = snapshot(folder);
    // Only the first create fails; the later tries reach the fake.
    github.failWhen(
        {.args = {"repo", "create"}, .prefix = true, .exit = 1, .err = "HTTP 500: server error\n", .times = 1});

    QCoro::waitFor(loose.backUp(row("My Project")));
    EXPECT_EQ(store.fields().looseFolders,
              (std::vector<LooseFolder>{row("My Project", 8, State::failed("HTTP 500: server error"))}));
    EXPECT_EQ(snapshot(folder), before);
    EXPECT_TRUE(refreshes.empty());

    // GitHub already holds a repository of that name that `remote` does not list yet.
    github.addRepo("acme", "my-project");
    QCoro::waitFor(loose.backUp(row("My Project")));
    EXPECT_EQ(store.fields().looseFolders,
              (std::vector<LooseFolder>{row(
                  "My Project", 8, State::failed("GraphQL: Name already exists on this account (createRepository)"))}));
    EXPECT_EQ(snapshot(folder), before);

    // Deleting the repository that clashed lets the third try succeed, which shows that a failed
    // attempt leaves nothing behind to block a retry.
    fs::remove_all(github.repoPath("acme", "my-project"));
    QCoro::waitFor(loose.backUp(row("My Project")));
    EXPECT_TRUE(store.fields().looseFolders.empty());
    EXPECT_EQ(refreshes, (std::vector<bool>{false}));
}

TEST_F(BackUp, AMissingPermissionIsSaidPlainlyAndTheWindowOffersSigningInAgain) {
    // Given a login without the "repo" scope, we expect the row to say so in plain words instead
    // of gh's hint, the store to offer signing in again, and the folder to be as it was.
    const auto before = snapshot(folder);
    github.failWhen({.args = {"repo", "create"},
                     .prefix = true,
                     .exit = 1,
                     .err = "HTTP 403: Resource not accessible (https://api.github.com/user/repos)\nThis API operation "
                            "needs the \"repo\" scope. To request it, run:  gh auth refresh -h github.com -s repo\n"});
    QCoro::waitFor(loose.backUp(row("My Project")));
    EXPECT_EQ(store.fields().looseFolders,
              (std::vector<LooseFolder>{
                  row("My Project", 8,
                      State::failed("GitHub refused: your sign-in doesn't allow Foldwright to do this (it lacks the "
                                    "\"repo\" permission). Sign in to GitHub again to allow it."))}));
    // The missing permission also sets signInAgain, so the window offers signing in again.
    EXPECT_TRUE(store.fields().signInAgain);
    EXPECT_EQ(snapshot(folder), before);
}

TEST_F(BackUp, WithoutTheGitHubToolTheRowSaysSoAndTheFolderIsAsItWas) {
    std::error_code ec;
    // The error_code overload keeps this call from throwing if the fake gh is already gone.
    fs::remove(home() / ".local" / "bin" / "gh", ec);
    const auto before = snapshot(folder);
    QCoro::waitFor(loose.backUp(row("My Project")));
    EXPECT_EQ(
        store.fields().looseFolders,
        (std::vector<LooseFolder>{row("My Project", 8, State::failed(QString::fromUtf8(GitHub::missingToolText)))}));
    EXPECT_EQ(snapshot(folder), before);
}

TEST_F(BackUp, AFolderLinkedOutOfTheProjectsFolderIsRefused) {
    kit::writeFile(home() / "elsewhere" / "a.txt", "a");
    // Linked sits in Documents but is a link to a folder outside it.
    fs::create_directory_symlink(home() / "elsewhere", documents / "Linked");
    store.set(&StoreFields::looseFolders, {row("Linked", 4)});
    github.clearCalls();
    QCoro::waitFor(loose.backUp(row("Linked")));
    EXPECT_EQ(store.fields().looseFolders,
              (std::vector<LooseFolder>{row(
                  "Linked", 4, State::failed("This folder is outside your projects folder. Nothing was changed."))}));
    // Nothing is started in the link's target folder.
    EXPECT_FALSE(fs::exists(home() / "elsewhere" / ".git"));
    EXPECT_TRUE(github.calls().empty());
}

TEST_F(BackUp, AFolderWhoseNameHoldsATabIsMeasuredAndBackedUpLikeAnyOther) {
    // Given a folder named with a tab (a name only this computer's own listing can bring), we
    // expect its size measured and its backup made, never a refusal that calls it outside.
    const QString name = QStringLiteral("Tab\tName");
    kit::writeFile(documents / "Tab\tName" / "a.txt", std::string(10'000, 'a'));
    store.set(&StoreFields::looseFolders, {});

    // The project "mine" covers My Project, so the only row listed is the folder whose name holds
    // the tab.
    QCoro::waitFor(loose.refreshLooseFolders(store.scope(), {{"mine", "My Project"}}));
    ASSERT_EQ(store.fields().looseFolders.size(), 1u);
    EXPECT_EQ(store.fields().looseFolders[0].name, name);
    EXPECT_TRUE(store.fields().looseFolders[0].sizeKB.has_value()) << "measured";

    QCoro::waitFor(loose.backUp(store.fields().looseFolders[0]));

    // Any row that remains is a failure, and its text is reported.
    for (const LooseFolder &left : store.fields().looseFolders)
        ADD_FAILURE() << left.state.failureText().toStdString();
    // "Tab\tName" becomes the repository tab-name, and the file's contents arrive whole.
    EXPECT_EQ(github.file("acme", "tab-name", "a.txt"), std::string(10'000, 'a'));
}
