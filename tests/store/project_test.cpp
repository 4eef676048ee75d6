/*
 * Tests for the row model the store list shows: single projects, groups of projects that share a
 * top folder, and the settings row. A local helper builds each Project from a slash-separated
 * path, so most cases differ only in path, state and whether the folder is on this computer. The
 * per-row checks cover titles, the one primary action each state offers, button and progress
 * texts, and the urgent and needs-action flags. A parameterised suite runs path lists through
 * groupRows and compares one string per row, which checks grouping and ordering together. The last
 * test checks that a project's folder resolves only inside the projects folder.
 */
#include "kit/temp_home.h"
#include "store/store_row.h"

namespace fs = std::filesystem;

namespace {

// The key is the last path part lowercased: "Alpha/web" gets key and repo name "web" and a URL
// ending in "/web", while relativePath keeps "Alpha/web" as written. By default the state is up to
// date and the folder is on this computer.
Project project(const QString &path, RepoState state = RepoState::upToDate(), bool isLocal = true) {
    Project p;
    p.key = path.section(u'/', -1).toLower();
    p.repoName = p.key;
    p.url = "https://github.com/acme/" + p.key;
    p.relativePath = path;
    p.isLocal = isLocal;
    p.state = std::move(state);
    return p;
}

// Keeps the given order, so a whole filtered or grouped list can be compared with one expected
// list.
QStringList paths(const std::vector<Project> &projects) {
    QStringList list;
    for (const Project &p : projects)
        list << p.relativePath;
    return list;
}

TEST(ProjectTitle, FirstPartThenTheRest) {
    // Each pair is a path and its title: the first part, " › ", then the rest. "Alpha//web" drops
    // the empty part. "Alpha/" has nothing after the slash, so it stays as written.
    const std::vector<std::pair<QString, QString>> cases{
        {"Alpha", "Alpha"},
        {"Alpha/web", "Alpha › web"},
        {"Alpha/web/app", "Alpha › web/app"},
        {"Alpha//web", "Alpha › web"},
        {"Alpha/", "Alpha/"},
        {"", ""},
    };
    for (const auto &[path, title] : cases)
        EXPECT_EQ(project(path).title(), title) << path.toStdString();
    // The settings row's title is fixed and does not come from any path.
    EXPECT_EQ(ClaudeSettingsRow().title(), "Claude settings");
}

TEST(ProjectPrimaryAction, OneActionPerState) {
    // Only states with something to send or fetch offer an action: behind pulls, unsaved or
    // no-upstream saves, both-ways syncs, and absent downloads. Attention, working, failed,
    // checking and up to date offer none.
    const std::vector<std::pair<RepoState, std::optional<StoreAction>>> cases{
        {RepoState::behind(2), StoreAction::pull},      {RepoState::unsaved(1, 0), StoreAction::save},
        {RepoState::noUpstream(0), StoreAction::save},  {RepoState::both(1, 1, 0), StoreAction::sync},
        {RepoState::notOnMac(), StoreAction::download}, {RepoState::attention("x"), std::nullopt},
        {RepoState::working("x"), std::nullopt},        {RepoState::failed("x"), std::nullopt},
        {RepoState::checking(), std::nullopt},          {RepoState::upToDate(), std::nullopt},
    };
    for (const auto &[state, action] : cases)
        EXPECT_EQ(project("a", state).primaryAction(), action) << state.plainText().toStdString();

    // The settings row has to follow the same state-to-action table as an ordinary project.
    for (const auto &[state, action] : cases) {
        ClaudeSettingsRow claude;
        claude.state = state;
        EXPECT_EQ(claude.primaryAction(), action) << state.plainText().toStdString();
    }
}

TEST(StoreActionTexts, LabelsAndWorkingTexts) {
    const std::vector<std::tuple<StoreAction, const char *, const char *>> cases{
        {StoreAction::download, "Download", "Downloading…"},
        {StoreAction::pull, "Pull", "Pulling from GitHub…"},
        {StoreAction::save, "Save", "Saving to GitHub…"},
        {StoreAction::sync, "Sync", "Syncing…"},
    };
    // Each action has a short button label and a progress text shown while it runs.
    for (const auto &[action, text, work] : cases) {
        EXPECT_EQ(label(action), QString::fromUtf8(text));
        EXPECT_EQ(working(action), QString::fromUtf8(work));
    }
}

TEST(ProjectTopFolder, FirstNonEmptyPart) {
    // Empty parts are skipped, so "/a/b" still gives "a". An empty path gives an empty result
    // rather than failing.
    EXPECT_EQ(Project::topFolder("a/b/c"), "a");
    EXPECT_EQ(Project::topFolder("/a/b"), "a");
    EXPECT_EQ(Project::topFolder("a"), "a");
    EXPECT_EQ(Project::topFolder(""), "");
}

TEST(ProjectGroup_, MembersByStateAndLocation) {
    // The group holds its main folder, a part not on this computer, and a part two commits behind.
    const ProjectGroup group{"Alpha",
                             {project("Alpha"), project("Alpha/docs", RepoState::notOnMac(), false),
                              project("Alpha/web", RepoState::behind(2))}};
    EXPECT_EQ(group.id(), "group:Alpha");
    // local, missing and needing each filter the children and keep their order. The behind part
    // counts as both local and needing.
    EXPECT_EQ(paths(group.local()), (QStringList{"Alpha", "Alpha/web"}));
    EXPECT_EQ(paths(group.missing()), (QStringList{"Alpha/docs"}));
    EXPECT_EQ(paths(group.needing()), (QStringList{"Alpha/web"}));
    EXPECT_EQ(group.problem(), std::nullopt);
    EXPECT_FALSE(group.busy());
    // The child whose path equals the group name is titled "Main folder". Any other child loses
    // the group name and its slash, so "Alpha/web/app" becomes "web/app", even for a project that
    // is not a member.
    EXPECT_EQ(group.partTitle(group.children[0]), "Main folder");
    EXPECT_EQ(group.partTitle(group.children[2]), "web");
    EXPECT_EQ(group.partTitle(project("Alpha/web/app")), "web/app");

    const StoreRow row = StoreRow::group(group);
    EXPECT_EQ(row.id(), "group:Alpha");
    // One behind child is enough to make the whole group row need action and count as urgent.
    EXPECT_TRUE(row.needsAction());
    EXPECT_TRUE(row.isUrgent());
}

TEST(ProjectGroup_, ProblemsAreLocalAndBusyIsAnyChild) {
    const ProjectGroup failedPart{"A", {project("A"), project("A/b", RepoState::failed("No."))}};
    // A failed local child becomes the group's problem and makes the row urgent. The row still
    // does not need action, because a failed state offers no action.
    EXPECT_EQ(failedPart.problem(), failedPart.children[1]);
    EXPECT_TRUE(StoreRow::group(failedPart).isUrgent());
    EXPECT_FALSE(StoreRow::group(failedPart).needsAction());

    const ProjectGroup failedDownload{"A", {project("A"), project("A/b", RepoState::failed("No."), false)}};
    // The same failure on a part that is not on this computer is not counted, so the row stays
    // calm.
    EXPECT_EQ(failedDownload.problem(), std::nullopt) << "a part not on this computer is never a problem";
    EXPECT_FALSE(StoreRow::group(failedDownload).isUrgent());

    const ProjectGroup downloading{"A", {project("A"), project("A/b", RepoState::working("Downloading…"), false)}};
    // busy is true for any working or checking child, whether or not it is local.
    EXPECT_TRUE(downloading.busy());
    const ProjectGroup checking{"A", {project("A", RepoState::checking()), project("A/b")}};
    EXPECT_TRUE(checking.busy());
}

TEST(StoreRow_, SingleRows) {
    const StoreRow calm = StoreRow::single(project("Beta"));
    EXPECT_EQ(calm.id(), "beta");
    EXPECT_FALSE(calm.needsAction());
    EXPECT_FALSE(calm.isUrgent());
    // Each case is a state, then whether the single row needs action, then whether it is urgent.
    // Attention and failed are urgent with nothing to press. Working and not-on-this-computer are
    // neither.
    const std::vector<std::tuple<RepoState, bool, bool>> cases{
        {RepoState::behind(1), true, true},    {RepoState::attention("x"), false, true},
        {RepoState::failed("x"), false, true}, {RepoState::working("x"), false, false},
        {RepoState::notOnMac(), false, false}, {RepoState::noUpstream(0), true, true},
    };
    for (const auto &[state, needs, urgent] : cases) {
        const StoreRow row = StoreRow::single(project("Beta", state));
        EXPECT_EQ(row.needsAction(), needs) << state.plainText().toStdString();
        EXPECT_EQ(row.isUrgent(), urgent) << state.plainText().toStdString();
    }
}

struct GroupingCase {
    // Used as the test's name, so it must be a valid identifier.
    const char *name;
    // Given in input order; each becomes an up-to-date local project.
    std::vector<const char *> paths;
    /// One entry per row: the single project's path, or "group name: child, child".
    std::vector<const char *> rows;
};

// Prints single rows as their path and groups as "name: child, child", matching
// GroupingCase::rows.
QString describe(const StoreRow &row) {
    if (const Project *p = row.asSingle()) return p->relativePath;
    const ProjectGroup *g = row.asGroup();
    return g->name + ": " + paths(g->children).join(", ");
}

class Grouping : public ::testing::TestWithParam<GroupingCase> {};

// Every project here has the same state, so only the paths can decide grouping and order.
TEST_P(Grouping, RowsInFinderOrderOnePerTopFolder) {
    std::vector<Project> projects;
    for (const char *path : GetParam().paths)
        projects.push_back(project(QString::fromUtf8(path)));
    QStringList described;
    for (const StoreRow &row : groupRows(projects))
        described << describe(row);
    QStringList expected;
    for (const char *row : GetParam().rows)
        expected << QString::fromUtf8(row);
    EXPECT_EQ(described, expected);
}

// Numbers sort by value, so p2 comes before p10. Sorting ignores case, yet "Alpha" and "alpha/x"
// stay two rows. A main folder listed after its part still joins one group, and the group sits
// where its top folder falls in the order.
INSTANTIATE_TEST_SUITE_P(
    Cases, Grouping,
    ::testing::Values(
        GroupingCase{"Empty", {}, {}},
        GroupingCase{
            "GroupWithMainFolder", {"Alpha/web", "Alpha", "Alpha/docs"}, {"Alpha: Alpha, Alpha/docs, Alpha/web"}},
        GroupingCase{"DeepSingle", {"Beta/site"}, {"Beta/site"}},
        GroupingCase{"NumbersByValue", {"p10", "p2", "p1"}, {"p1", "p2", "p10"}},
        GroupingCase{"NumbersInsideAGroup", {"x/v10", "x/v9"}, {"x: x/v9, x/v10"}},
        GroupingCase{"CaseIgnored", {"beta", "Alpha", "alpha/x", "Gamma"}, {"Alpha", "alpha/x", "beta", "Gamma"}},
        GroupingCase{"LeadingAndDoubleSlashes", {"/a/b", "a//c"}, {"a: /a/b, a//c"}},
        GroupingCase{"TopFolderKeptInFirstMetOrder", {"b/x", "a", "b"}, {"a", "b: b, b/x"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Grouping_, PathsThatCompareEqualKeepTheirOrder) {
    // Both projects share the path "same", so they form one group, and only their keys tell them
    // apart.
    Project one = project("same"), two = project("same");
    one.key = "one";
    two.key = "two";
    const auto group = groupRows({one, two});
    ASSERT_EQ(group.size(), 1u);
    ASSERT_NE(group[0].asGroup(), nullptr);
    // The children keep their input order in either direction, so equal paths are sorted stably.
    EXPECT_EQ(group[0].asGroup()->children[0].key, "one");
    EXPECT_EQ(groupRows({two, one})[0].asGroup()->children[0].key, "two");

    // Equal but for case: the same place in the order, yet two top folders.
    const auto rows = groupRows({project("Same"), project("same")});
    // "Same" and "same" sort to one place but are two top folders, so each is a single row in
    // input order.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].asSingle()->relativePath, "Same");
    EXPECT_EQ(groupRows({project("same"), project("Same")})[0].asSingle()->relativePath, "same");
}

class ProjectDir : public kit::TempHome {};

TEST_F(ProjectDir, InsideTheProjectsFolderOnlyThroughSafePaths) {
    const fs::path documents = home() / "Documents";
    // dir joins the relative path onto the given folder. A path that climbs out with ".." or is
    // absolute yields no folder at all.
    EXPECT_EQ(project("Clients/site").dir(documents), documents / "Clients" / "site");
    EXPECT_EQ(project("../outside").dir(documents), std::nullopt);
    EXPECT_EQ(project("/etc").dir(documents), std::nullopt);
}

} // namespace
