/*
 * Checks how Store turns a flat list of Project values into display rows. localRows gathers a
 * local project and the projects whose paths sit beneath it into one group row. notOnMacRows lists
 * non-local projects that have no local neighbour, and needsCount counts only some of the rows
 * that need action. Each setProjects call rebuilds all three, and the helpers let a test describe
 * a project by its path alone.
 */
#include "kit/temp_home.h"
#include "store/store.h"

namespace {

// The key is the lower-cased path and repoName the last path segment, so "Alpha/web" gets key
// "alpha/web" and repoName "web"; by default the project is local and up to date.
Project project(const QString &path, RepoState state = RepoState::upToDate(), bool isLocal = true) {
    Project p;
    p.key = path.toLower();
    p.repoName = path.section(u'/', -1);
    p.url = "https://github.com/acme/" + p.repoName;
    p.relativePath = path;
    p.isLocal = isLocal;
    p.state = std::move(state);
    return p;
}

// A non-local project, by default in the notOnMac state, built through project() so its key and
// name follow the same rules.
Project notHere(const QString &path, RepoState state = RepoState::notOnMac()) {
    return project(path, std::move(state), false);
}

ClaudeSettingsRow claude(RepoState state) {
    ClaudeSettingsRow row;
    row.clone = "/home/ann/.foldwright-claude";
    row.state = std::move(state);
    return row;
}

// Flattens rows to their ids; group rows carry a "group:" prefix (see "group:b" below), while
// single rows use the project key.
QStringList ids(const std::vector<StoreRow> &rows) {
    QStringList list;
    for (const StoreRow &row : rows)
        list << row.id();
    return list;
}

QStringList keys(const std::vector<Project> &projects) {
    QStringList list;
    for (const Project &p : projects)
        list << p.key;
    return list;
}

// The store reads the settings file when made: it is made once the test's home is in place.
class StoreRows : public kit::TempHome {
protected:
    // The base home comes first, and TearDown undoes it in reverse: the store is destroyed before
    // TempHome::TearDown runs.
    void SetUp() override {
        TempHome::SetUp();
        store = std::make_unique<Store>();
    }
    void TearDown() override {
        store.reset();
        TempHome::TearDown();
    }
    std::unique_ptr<Store> store;
};

TEST_F(StoreRows, AGroupHoldsItsPartsThatAreNotHere) {
    // "Alpha" is local, "Alpha/docs" is not and "Alpha/web" is behind by 2, so all three collapse
    // into one urgent group row counted once; the non-local child is reported through missing()
    // instead of notOnMacRows.
    store->setProjects({project("Alpha"), notHere("Alpha/docs"), project("Alpha/web", RepoState::behind(2))});
    ASSERT_EQ(store->localRows().size(), 1u);
    const ProjectGroup *group = store->localRows()[0].asGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->name, "Alpha");
    EXPECT_EQ(keys(group->children), (QStringList{"alpha", "alpha/docs", "alpha/web"}));
    EXPECT_TRUE(store->localRows()[0].isUrgent());
    EXPECT_TRUE(store->localRows()[0].needsAction());
    EXPECT_EQ(keys(group->missing()), (QStringList{"alpha/docs"}));
    EXPECT_TRUE(store->notOnMacRows().empty());
    EXPECT_EQ(store->needsCount(), 1);
}

TEST_F(StoreRows, AProjectWithNoLocalNeighbourIsListedAsNotHere) {
    // "Beta/site" shares no top folder with a local project, so it stands alone in notOnMacRows
    // and its title joins the path parts with " › ".
    store->setProjects({project("Alpha"), notHere("Beta/site")});
    EXPECT_EQ(ids(store->localRows()), (QStringList{"alpha"}));
    ASSERT_EQ(store->notOnMacRows().size(), 1u);
    EXPECT_EQ(store->notOnMacRows()[0].asSingle()->title(), "Beta › site");
    EXPECT_EQ(store->needsCount(), 0);
}

TEST_F(StoreRows, UrgentRowsComeFirstButOnlyNeedsCount) {
    // Expected order: group b (its child failed) and c (attention) are urgent and lead, then d
    // (unsaved), then a and e; of these only d adds to needsCount.
    store->setProjects({project("a"), project("b"), project("b/x", RepoState::failed("No.")),
                        project("c", RepoState::attention("Look.")), project("d", RepoState::unsaved(1, 0)),
                        project("e")});
    EXPECT_EQ(ids(store->localRows()), (QStringList{"group:b", "c", "d", "a", "e"}));
    EXPECT_EQ(store->needsCount(), 1) << "failed and attention rows are urgent but not counted";
}

TEST_F(StoreRows, AFailedDownloadInAGroupIsNoProblem) {
    // A failed state on a child that is not here is not treated as the group's problem, so the
    // group is neither urgent nor counted.
    store->setProjects({project("Alpha"), notHere("Alpha/docs", RepoState::failed("Couldn't download."))});
    ASSERT_EQ(store->localRows().size(), 1u);
    EXPECT_EQ(store->localRows()[0].asGroup()->problem(), std::nullopt);
    EXPECT_FALSE(store->localRows()[0].isUrgent());
    EXPECT_EQ(store->needsCount(), 0);
}

TEST_F(StoreRows, TheClaudeRowCountsOnlyWhileItsAutomaticSyncIsOff) {
    // The row from claude() is unsaved with 2 changes; it adds 1 to needsCount only once automatic
    // syncing is switched off.
    store->setClaudeSettings(claude(RepoState::unsaved(2, 0)));
    store->setProjects({project("a")});
    store->setAutoSyncClaude(true);
    EXPECT_EQ(store->needsCount(), 0);
    store->setAutoSyncClaude(false);
    EXPECT_EQ(store->needsCount(), 1);
}

TEST_F(StoreRows, TheClaudeRowIsAlwaysFirstAndNeverGrouped) {
    // The settings row sits in localRows even in the notOnMac state, and in that state its primary
    // action is download.
    store->setClaudeSettings(claude(RepoState::notOnMac()));
    store->setProjects({project("a", RepoState::behind(1)), notHere("z")});
    EXPECT_EQ(ids(store->localRows()), (QStringList{Store::claudeKey, "a"}));
    EXPECT_EQ(ids(store->notOnMacRows()), (QStringList{"z"}));
    EXPECT_EQ(store->localRows()[0].asClaudeSettings()->primaryAction(), StoreAction::download);

    store->setProjects({});
    EXPECT_EQ(ids(store->localRows()), (QStringList{Store::claudeKey})) << "the row stands without projects too";
    store->setClaudeSettings(std::nullopt);
    EXPECT_TRUE(store->localRows().empty());
}

TEST_F(StoreRows, LocalListsTroubleBeforeTheRest) {
    // local() holds only projects: f (failed) before b (behind) before u, with the non-local n and
    // the settings row both left out.
    store->setClaudeSettings(claude(RepoState::upToDate()));
    store->setProjects(
        {project("f", RepoState::failed("No.")), project("b", RepoState::behind(1)), project("u"), notHere("n")});
    EXPECT_EQ(keys(store->local()), (QStringList{"f", "b", "u"})) << "the Claude-settings row is no project";
}

TEST_F(StoreRows, RowsAreInFinderOrder) {
    // Numbers inside names compare by value and case is ignored, so p2 precedes p10 and key "q2"
    // (from "Q2") precedes "q10".
    store->setProjects({project("p10"), project("p2"), notHere("q10"), notHere("Q2")});
    EXPECT_EQ(ids(store->localRows()), (QStringList{"p2", "p10"}));
    EXPECT_EQ(ids(store->notOnMacRows()), (QStringList{"q2", "q10"}));
}

TEST_F(StoreRows, TheListsFollowEveryChangeOfTheProjects) {
    // A fresh store starts with empty lists and a zero count.
    EXPECT_TRUE(store->localRows().empty());
    EXPECT_EQ(store->needsCount(), 0);
    store->setProjects({project("a", RepoState::behind(1))});
    EXPECT_EQ(ids(store->localRows()), (QStringList{"a"}));
    EXPECT_EQ(store->needsCount(), 1);
    store->setProjects({project("a"), notHere("b")});
    EXPECT_EQ(store->needsCount(), 0);
    EXPECT_EQ(ids(store->notOnMacRows()), (QStringList{"b"}));
    store->setProjects({});
    EXPECT_TRUE(store->local().empty());
    EXPECT_TRUE(store->localRows().empty());
    EXPECT_TRUE(store->notOnMacRows().empty());
}

} // namespace
