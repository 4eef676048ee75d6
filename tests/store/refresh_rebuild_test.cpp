/*
 * Tests how RefreshCycle::rebuild combines GitHub's repository list (RemoteRepos), a scan of
 * clones (key to folder), the manifest's recorded folders and the rows already in the Store into a
 * new list of project rows plus the settings row. The Rebuild fixture sets the GitHub owner,
 * creates Documents and a link Documents/Out that points outside the home. The RebuildRow cases
 * follow one repository through each source and check its folder, local flag and state. The
 * RebuildFolders cases check that no two rows end up sharing a folder. The single tests cover
 * ordering, a missing GitHub list, archived and renamed repositories, the settings row and
 * duplicate old rows.
 */
#include "claude/claude_config.h"
#include "kit/temp_home.h"
#include "store/refresh_cycle.h"
#include "store/store.h"
#include "store_kit.h"
#include "tools/github_owner.h"

namespace fs = std::filesystem;
using storekit::keys;

namespace {

RemoteRepo repo(const QString &name, std::optional<QString> branch = QString("main")) {
    RemoteRepo r;
    r.name = name;
    r.url = "https://github.com/acme/" + name;
    if (branch) r.defaultBranchRef = RemoteRepo::Branch{*branch};
    return r;
}

// Builds an old row whose repoName and url both come from the key, so a test can see rebuild
// replace them with GitHub's spelling, such as "Site" for key "site".
Project row(const QString &key, const QString &path, bool local, RepoState state,
            std::optional<QString> branch = std::nullopt) {
    Project p;
    p.key = key;
    p.repoName = key;
    p.url = "https://github.com/acme/" + key;
    p.relativePath = path;
    p.isLocal = local;
    p.branch = std::move(branch);
    p.state = std::move(state);
    return p;
}

class Rebuild : public kit::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        GitHub::setOwner(QString("acme"));
        fs::create_directories(home() / "Documents");
        fs::create_directories(root() / "outside");
        // "Out/site" reads as a path inside Documents but resolves to root()/outside/site; the
        // case ManifestPathThroughALinkOutsideIsNotUsed relies on this link.
        fs::create_symlink(root() / "outside", home() / "Documents" / "Out");
    }

    // Searches the rows one by one; when the key is missing it records a failure and returns a
    // static empty Project, so the caller's EXPECTs still read a valid object.
    const Project &find(const Store &store, const QString &key) {
        for (const Project &p : store.projects())
            if (p.key == key) return p;
        ADD_FAILURE() << "no row " << key.toStdString();
        static const Project none;
        return none;
    }
};

/// One repository "Site" (key "site"), what was known of it, and where it is found.
struct RowCase {
    // The test-name suffix, used by the name generator at the end of INSTANTIATE_TEST_SUITE_P.
    const char *name;
    // The row in the store before the rebuild; empty means the store starts with no row for site.
    std::optional<Project> old;
    // The folder where the scan found site; empty means the scan did not find it.
    std::optional<QString> scanned;
    std::optional<QString> manifestPath;
    // The expected relativePath, isLocal and state after the rebuild.
    QString path;
    bool local;
    RepoState state;
};

class RebuildRow : public Rebuild, public ::testing::WithParamInterface<RowCase> {};

TEST_P(RebuildRow, KeepsWhatStillHolds) {
    const RowCase &c = GetParam();
    storekit::Wired wired;
    Store &store = wired.store;
    RemoteRepos &remote = wired.remote;
    RefreshCycle &cycle = wired.cycle;
    remote.byName = {{"site", repo("Site")}};
    // The manifest is set only for cases that record a path, so the other cases run with no
    // manifest entry for site.
    if (c.manifestPath) cycle.setManifest(GitHub::ManifestFile{Manifest{1, {{"site", *c.manifestPath}}}, "abc"});
    if (c.old) store.setProjects({*c.old});
    std::map<QString, QString> scan;
    if (c.scanned) scan["site"] = *c.scanned;

    cycle.rebuild(store.scope(), scan);

    const Project &p = find(store, "site");
    EXPECT_EQ(p.relativePath, c.path);
    EXPECT_EQ(p.isLocal, c.local);
    EXPECT_EQ(p.state, c.state) << p.state.plainText().toStdString();
    // The name, address and default branch always come from GitHub's entry ("Site"), whatever the
    // old row held.
    EXPECT_EQ(p.repoName, "Site");
    EXPECT_EQ(p.url, "https://github.com/acme/Site");
    EXPECT_EQ(p.defaultBranch, "main");
    // The branch is carried over from the old row and stays empty without one, because neither the
    // scan nor GitHub supplies it.
    EXPECT_EQ(p.branch, c.old ? c.old->branch : std::nullopt);
}

// Shared so that the old row's working state and the expected state compare equal.
const RepoState downloading = RepoState::working("Downloading…");
const RepoState saving = RepoState::working("Saving to GitHub…");

// Traced cases: with no scan and no old row, a relative manifest path that stays under Documents
// is used, and otherwise GitHub's spelling "Site" is used. A path with "..", an absolute path, a
// path through Out or a path inside a .git folder falls back to "Site". A scan result wins over
// the manifest and starts in checking. A local old row keeps its state, while a row found again
// starts checking. A working state keeps its folder and state, found or not. A local row whose
// folder is gone becomes notOnMac at "Site".
INSTANTIATE_TEST_SUITE_P(
    Cases, RebuildRow,
    ::testing::Values(
        RowCase{"NotHereGoesWhereTheManifestSays", {}, {}, "Work/site", "Work/site", false, RepoState::notOnMac()},
        RowCase{"NotHereWithoutManifestEntryUsesGitHubsSpelling", {}, {}, {}, "Site", false, RepoState::notOnMac()},
        RowCase{"ManifestPathUpAndOutIsNotUsed", {}, {}, "../elsewhere/site", "Site", false, RepoState::notOnMac()},
        RowCase{"AbsoluteManifestPathIsNotUsed", {}, {}, "/etc/site", "Site", false, RepoState::notOnMac()},
        RowCase{"ManifestPathThroughALinkOutsideIsNotUsed", {}, {}, "Out/site", "Site", false, RepoState::notOnMac()},
        // Downloaded there, its files (a hook among them) would run at alpha's next save.
        RowCase{
            "ManifestPathIntoAGitFolderIsNotUsed", {}, {}, "alpha/.git/hooks", "Site", false, RepoState::notOnMac()},
        RowCase{"ScanBeatsManifest", {}, "Here/site", "Work/site", "Here/site", true, RepoState::checking()},
        RowCase{"LocalRowKeepsItsState",
                row("site", "site", true, RepoState::behind(2), "main"),
                "site",
                {},
                "site",
                true,
                RepoState::behind(2)},
        RowCase{"FoundAgainStartsChecking",
                row("site", "Site", false, RepoState::notOnMac()),
                "site",
                {},
                "site",
                true,
                RepoState::checking()},
        RowCase{"DownloadUnderWayKeepsWorkingOnceFound",
                row("site", "Work/site", false, downloading),
                "Work/site",
                {},
                "Work/site",
                true,
                downloading},
        RowCase{"DownloadUnderWayKeepsWorkingBeforeItsFolderExists",
                row("site", "Work/site", false, downloading),
                {},
                "Other/site",
                "Work/site",
                false,
                downloading},
        RowCase{"SaveUnderWayKeepsWorkingWhenTheFolderIsGone",
                row("site", "site", true, saving, "main"),
                {},
                {},
                "site",
                false,
                saving},
        RowCase{"LocalRowWhoseFolderIsGoneIsNotOnMac",
                row("site", "site", true, RepoState::upToDate(), "main"),
                {},
                {},
                "Site",
                false,
                RepoState::notOnMac()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Rebuild, ListsGitHubsRepositoriesInFinderOrderAfterTheSettingsRow) {
    // Given repositories on GitHub, bookkeeping and settings repositories among them, we expect
    // one row per project in Finder order, and the settings repository only as the first row.
    storekit::Wired wired;
    Store &store = wired.store;
    RemoteRepos &remote = wired.remote;
    RefreshCycle &cycle = wired.cycle;
    remote.byName = {{"p10", repo("p10")},
                     {"p2", repo("p2")},
                     {"beta", repo("Beta", std::nullopt)},
                     {"alpha", repo("alpha")},
                     {"foldwright-sync", repo("foldwright-sync")},
                     {"sync-manifest", repo("sync-manifest")},
                     {"my-claude", repo("My-Claude")}};
    remote.claude = repo("My-Claude");
    // Only beta, p2 and p10 are scanned; alpha is listed but not scanned, yet it still gets a row.
    cycle.rebuild(store.scope(), {{"beta", "Beta"}, {"p2", "p2"}, {"p10", "p10"}});

    // Finder order compares numbers by value, so p2 comes before p10. The settings key leads the
    // list.
    EXPECT_EQ(keys(store), (QStringList{Store::claudeKey, "alpha", "beta", "p2", "p10"}));
    ASSERT_TRUE(store.claudeSettings());
    const ClaudeSettingsRow &settings = *store.claudeSettings();
    EXPECT_EQ(settings.repoName, "My-Claude");
    EXPECT_EQ(settings.url, "https://github.com/acme/My-Claude");
    EXPECT_EQ(settings.defaultBranch, "main");
    // The settings clone is always home()/.foldwright-claude, not a folder named after the
    // repository.
    EXPECT_EQ(settings.clone, home() / ".foldwright-claude");
    EXPECT_EQ(settings.state, RepoState::notOnMac()) << "not set up on this computer";
    EXPECT_EQ(find(store, "beta").defaultBranch, std::nullopt);
}

TEST_F(Rebuild, WithoutRepositoriesOnGitHubTheScanIsTheList) {
    // Given no list from GitHub, we expect every scanned clone, with fallback names and addresses.
    storekit::Wired wired;
    Store &store = wired.store;
    RefreshCycle &cycle = wired.cycle;
    cycle.rebuild(store.scope(), {{"site", "Work/site"}, {"foldwright-sync", "foldwright-sync"}});

    EXPECT_EQ(keys(store), (QStringList{Store::claudeKey, "site"}));
    const Project &site = find(store, "site");
    EXPECT_EQ(site.repoName, "site");
    EXPECT_EQ(site.url, "https://github.com/acme/site");
    EXPECT_EQ(site.state, RepoState::checking());
    ASSERT_TRUE(store.claudeSettings());
    const ClaudeSettingsRow &settings = *store.claudeSettings();
    // Without GitHub's list, the settings row falls back to the name foldwright-claude and has no
    // default branch.
    EXPECT_EQ(settings.repoName, "foldwright-claude");
    EXPECT_EQ(settings.url, "https://github.com/acme/foldwright-claude");
    EXPECT_EQ(settings.defaultBranch, std::nullopt);
}

TEST_F(Rebuild, AClonedRepositoryThatIsArchivedIsLeftOut) {
    // Given an archived repository (kept out of `remote.byName`) cloned here, we expect no row for it.
    storekit::Wired wired;
    Store &store = wired.store;
    RemoteRepos &remote = wired.remote;
    RefreshCycle &cycle = wired.cycle;
    remote.byName = {{"site", repo("site")}};
    remote.archived = {"old"};
    cycle.rebuild(store.scope(), {{"site", "site"}, {"old", "old"}});
    EXPECT_EQ(keys(store), (QStringList{Store::claudeKey, "site"}));
}

TEST_F(Rebuild, AClonedRepositoryGitHubNoLongerListsIsShownWithASentence) {
    // Renamed on GitHub: the clone still names "old", GitHub lists "new".
    storekit::Wired wired;
    Store &store = wired.store;
    RemoteRepos &remote = wired.remote;
    RefreshCycle &cycle = wired.cycle;
    remote.byName = {{"new", repo("New")}};
    const RepoState sentence =
        RepoState::attention("This folder's GitHub repository \"old\" was renamed or removed, so nothing is sent "
                             "there. Your files here are safe. Open it in Claude to point it at the right repository.");
    // The second pass starts from the rows the first pass left, so the sentence has to survive
    // rebuilding its own output.
    for (int pass = 0; pass < 2; ++pass) { // a rebuild keeps it so
        cycle.rebuild(store.scope(), {{"old", "Work/old"}});
        EXPECT_EQ(keys(store), (QStringList{Store::claudeKey, "new", "old"}));
        const Project &old = find(store, "old");
        EXPECT_TRUE(old.isLocal);
        EXPECT_EQ(old.relativePath, "Work/old");
        EXPECT_EQ(old.state, sentence);
        // The row offers no primary action while GitHub has no repository for it.
        EXPECT_FALSE(old.primaryAction());
        EXPECT_EQ(find(store, "new").state, RepoState::notOnMac());
    }
    // A check cannot say where the repository went: its sentence stays.
    store.apply(LocalStatus{RepoState::unsaved(2, 0), QString("main"), false}, "old");
    EXPECT_EQ(find(store, "old").state, sentence);

    // Listed again (renamed back): an ordinary row to check.
    remote.byName = {{"old", repo("old")}};
    cycle.rebuild(store.scope(), {{"old", "Work/old"}});
    // A rebuild clears missingOnGitHub once GitHub lists the name again.
    EXPECT_FALSE(find(store, "old").missingOnGitHub);
    EXPECT_EQ(find(store, "old").state, RepoState::checking());
}

TEST_F(Rebuild, TheSettingsRowFollowsTheSetUp) {
    storekit::Wired wired;
    Store &store = wired.store;
    RefreshCycle &cycle = wired.cycle;
    ClaudeSettingsRow settings;
    settings.clone = "x";
    settings.branch = QString("main");
    settings.state = RepoState::upToDate();

    store.setClaudeSettings(settings);
    // No clone exists at home()/.foldwright-claude, so the stored upToDate becomes notOnMac; the
    // branch is kept.
    cycle.rebuild(store.scope(), {});
    EXPECT_EQ(store.claudeSettings()->state, RepoState::notOnMac()) << "not set up: notOnMac, even after upToDate";
    EXPECT_EQ(store.claudeSettings()->branch, "main");

    settings.state = RepoState::working("Setting up…");
    store.setClaudeSettings(settings);
    cycle.rebuild(store.scope(), {});
    EXPECT_EQ(store.claudeSettings()->state, settings.state) << "a set-up under way keeps the row";

    fs::create_directories(home() / ".foldwright-claude" / ".git");
    settings.state = RepoState::notOnMac();
    store.setClaudeSettings(settings);
    cycle.rebuild(store.scope(), {});
    EXPECT_EQ(store.claudeSettings()->state, RepoState::notOnMac()) << "a clone whose set-up was cut off";
    ClaudeConfig::markSetUp(home() / ".foldwright-claude");
    cycle.rebuild(store.scope(), {});
    EXPECT_EQ(store.claudeSettings()->state, RepoState::checking());
    // Once the clone is set up, a later rebuild keeps whatever state the row holds, here
    // behind(1).
    store.setState(RepoState::behind(1), Store::claudeKey);
    cycle.rebuild(store.scope(), {});
    EXPECT_EQ(store.claudeSettings()->state, RepoState::behind(1));
}

TEST_F(Rebuild, OfTwoOldRowsWithOneKeyTheFirstCounts) {
    storekit::Wired wired;
    Store &store = wired.store;
    RemoteRepos &remote = wired.remote;
    RefreshCycle &cycle = wired.cycle;
    remote.byName = {{"site", repo("site")}};
    // Two old rows share the key "site"; the rebuild keeps the first row's behind(1) and makes a
    // single row.
    store.setProjects(
        {row("site", "site", true, RepoState::behind(1)), row("site", "site", true, RepoState::upToDate())});
    cycle.rebuild(store.scope(), {{"site", "site"}});
    EXPECT_EQ(find(store, "site").state, RepoState::behind(1));
    EXPECT_EQ(keys(store), (QStringList{Store::claudeKey, "site"}));
}

/// Repositories a, b and c on GitHub; where the scan finds them, where the manifest records
/// them, an action under way; the folder each row ends in.
struct FolderCase {
    const char *name;
    // Key to folder for the scan.
    std::map<QString, QString> scanned;
    // Key to folder for the manifest.
    std::map<QString, QString> recorded;
    // An optional row already in the store, used for an action under way.
    std::optional<Project> old;
    // The expected folder for each key listed; keys left out are not checked.
    std::map<QString, QString> paths;
};

class RebuildFolders : public Rebuild, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(RebuildFolders, NoTwoRowsShareAFolder) {
    // Two rows in one folder show two "Main folder" parts in a group and download into each other.
    const FolderCase &c = GetParam();
    storekit::Wired wired;
    Store &store = wired.store;
    RemoteRepos &remote = wired.remote;
    RefreshCycle &cycle = wired.cycle;
    remote.byName = {{"a", repo("a")}, {"b", repo("b")}, {"c", repo("c")}};
    // The manifest is always set, even when it records nothing.
    cycle.setManifest(GitHub::ManifestFile{Manifest{1, c.recorded}, "abc"});
    if (c.old) store.setProjects({*c.old});

    cycle.rebuild(store.scope(), c.scanned);

    std::map<QString, QString> paths;
    // Only the keys a case names are compared, so NameWhereAnotherIsHere checks only a.
    for (const Project &p : store.projects())
        if (c.paths.count(p.key)) paths[p.key] = p.relativePath;
    EXPECT_EQ(paths, c.paths);
    // Looks at each group in both lists and fails if a group has more than one child titled "Main
    // folder".
    for (const std::vector<Store::Row> &rows : {store.localRows(), store.notOnMacRows()})
        for (const Store::Row &r : rows)
            if (const ProjectGroup *group = r.asGroup()) {
                int mains = 0;
                for (const Project &child : group->children)
                    if (group->partTitle(child) == "Main folder") ++mains;
                EXPECT_LE(mains, 1) << group->name.toStdString();
            }
}

// Traced cases: a and b both recorded at X, so a keeps X and b falls back to "b". a is scanned at
// X, so b, recorded at X, gets "b" while c stays at X/web. b is recorded at "a", so a takes "a 2".
// b is scanned at "a" and c at "a 2", so a takes "a 3". c is downloading into X, so a, recorded at
// X, gets "a".
INSTANTIATE_TEST_SUITE_P(
    Cases, RebuildFolders,
    ::testing::Values(FolderCase{"TwoRecordedInOneFolder", {}, {{"a", "X"}, {"b", "X"}}, {}, {{"a", "X"}, {"b", "b"}}},
                      FolderCase{"RecordedWhereAnotherIsHere",
                                 {{"a", "X"}, {"c", "X/web"}},
                                 {{"b", "X"}},
                                 {},
                                 {{"a", "X"}, {"b", "b"}, {"c", "X/web"}}},
                      FolderCase{
                          "RecordedGoesBeforeAName", {}, {{"b", "a"}}, {}, {{"a", "a 2"}, {"b", "a"}, {"c", "c"}}},
                      FolderCase{"NameWhereAnotherIsHere", {{"b", "a"}, {"c", "a 2"}}, {}, {}, {{"a", "a 3"}}},
                      FolderCase{"FolderOfADownloadUnderWay",
                                 {},
                                 {{"a", "X"}},
                                 row("c", "X", false, RepoState::working("Downloading…")),
                                 {{"a", "a"}, {"c", "X"}}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
