/*
 * Drives the project list through the store: it sets projects, fields and loose folders, then
 * checks the rows, headers, hint and notice the list shows and what its controls do. The list is
 * expected to follow each store change while keeping existing row widgets in place. A section's
 * open state lives in the store, so a new list starts in it. Some tests run real git work against
 * a fixture remote and wait for the store's final state. Motion tests wait for a section's reveal
 * to end, and the last test checks the heights the list reports.
 */
#include "kit/fake_desktop.h"
#include "kit/git_fixture.h"
#include "kit/wait.h"
#include "platform/projects_folder.h"
#include "rows_kit.h"
#include "store/application.h"
#include "store/loose_folders.h"
#include "ui/disclosure.h"
#include "ui/flat_button.h"
#include "ui/group_row.h"
#include "ui/loose_folder_row.h"
#include "ui/project_list_view.h"
#include "ui/project_row.h"
#include "ui/row_view.h"
#include "ui/section_header.h"
#include "ui/spinner.h"
#include "ui/symbol_label.h"
#include "ui/symbol_view.h"
#include "ui/text_label.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace rows;
namespace fs = std::filesystem;

namespace {

// Row ids in on-screen order, so the list's rows can be compared with the store's.
QStringList idsOf(const std::vector<RowView *> &views) {
    QStringList ids;
    for (const RowView *view : views)
        ids << view->row().id();
    return ids;
}

// The same for the store's rows, in the store's own order.
QStringList idsOf(const std::vector<StoreRow> &rows) {
    QStringList ids;
    for (const StoreRow &row : rows)
        ids << row.id();
    return ids;
}

/// Waits out a section's or a group's movement.
bool waitForMotion(const Disclosure *area, bool open) {
    // Motion has ended when the shown fraction reaches its end (1 when open, 0 when closed) and
    // rows are present only when open.
    return kit::waitUntil([&] { return area->shown() == (open ? 1 : 0) && area->showsRows() == open; });
}

} // namespace

// RepoTest provides the temporary home and the git helpers. Each test gets a fresh Application
// over them and an empty Documents folder.
class ProjectList : public kit::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        app = std::make_unique<Application>();
        store = &app->store();
        documents = home() / "Documents";
        fs::create_directories(documents);
    }
    void TearDown() override {
        // Destroyed before the base teardown, the reverse of SetUp's order.
        app.reset();
        RepoTest::TearDown();
    }
    /// Shows the list at the window's width and lets it settle.
    std::unique_ptr<ProjectListView> shownList() {
        auto list = std::make_unique<ProjectListView>(*app);
        // 390 is the popup's column width.
        list->resize(390, 400);
        list->show();
        settle();
        return list;
    }

    std::unique_ptr<Application> app;
    Store *store = nullptr;
    fs::path documents;
};

TEST_F(ProjectList, NothingHereShowsTheHintAndTheClosedSectionCountingAGroupOnce) {
    // Given three parts of one group and two single projects on GitHub only, we expect the hint
    // and a closed header "Not on this computer (3)".
    store->setProjects({notHere("Alpha/a"), notHere("Alpha/b"), notHere("Alpha/c"), notHere("blog"), notHere("site")});
    auto list = shownList();
    EXPECT_TRUE(shows(list->hint()));
    EXPECT_EQ(list->hint()->text(),
              QStringLiteral("No projects on this computer yet. Download the ones you want below."));
    EXPECT_FALSE(shows(list->notice()));
    EXPECT_TRUE(list->localRows().empty());
    EXPECT_TRUE(shows(list->notOnMacHeader()));
    EXPECT_EQ(list->notOnMacHeader()->title(), QStringLiteral("Not on this computer (3)"));
    // Angle 0 is the closed chevron; an open section shows 90.
    EXPECT_EQ(list->notOnMacHeader()->chevron()->angle(), 0);
    EXPECT_FALSE(shows(list->notOnMacSection()));
    EXPECT_TRUE(list->notOnMacRows().empty());
    EXPECT_FALSE(shows(list->looseHeader())) << "no loose folders, no section";

    // During a refresh an empty list is empty only for now.
    store->set(&StoreFields::refreshing, true);
    EXPECT_FALSE(shows(list->hint()));

    // The Claude-settings row is a row here of its own: no hint beside it.
    store->set(&StoreFields::refreshing, false);
    // The settings row counts among the local rows, so the list is no longer empty of them.
    store->setClaudeSettings(claudeRow(RepoState::notOnMac()));
    settle();
    EXPECT_FALSE(shows(list->hint()));
    ASSERT_EQ(list->localRows().size(), 1u);
    ASSERT_TRUE(list->localRows()[0]->projectRow());
    EXPECT_EQ(list->localRows()[0]->projectRow()->titleLabel()->text(), QStringLiteral("Claude settings"));
    EXPECT_EQ(list->localRows()[0]->projectRow()->actionButton()->text(), QStringLiteral("Set up"));
}

TEST_F(ProjectList, TheNoticeShowsAboveTheRowsWithItsWarningSymbol) {
    store->setProjects({project("site", RepoState::upToDate())});
    auto list = shownList();
    EXPECT_FALSE(shows(list->notice()));
    EXPECT_FALSE(shows(list->hint()));
    store->set(&StoreFields::notice, QStringLiteral("Can't reach GitHub right now. Showing what's on this computer."));
    EXPECT_TRUE(shows(list->notice()));
    EXPECT_EQ(list->notice()->text(), QStringLiteral("Can't reach GitHub right now. Showing what's on this computer."));
    EXPECT_EQ(list->notice()->symbolName(), QStringLiteral("wifi.exclamationmark"));
    settle();
    const QWidget *row = list->localRows().front();
    // Compared in the list's coordinates: the notice must end above the first row's top.
    EXPECT_LT(list->notice()->geometry().bottom(), row->mapTo(list.get(), QPoint(0, 0)).y());
}

TEST_F(ProjectList, RowsFollowTheStoresOrderAndKeepTheirWidgets) {
    store->setProjects({project("blog", RepoState::upToDate()), project("Clients/a", RepoState::behind(1)),
                        project("Clients/b", RepoState::upToDate()), project("site", RepoState::unsaved(1, 0))});
    auto list = shownList();
    EXPECT_EQ(idsOf(list->localRows()), idsOf(store->localRows()));
    // Four projects give three rows, because Clients/a and Clients/b share one group row.
    ASSERT_EQ(list->localRows().size(), 3u);
    RowView *blog = nullptr;
    for (RowView *view : list->localRows())
        if (view->row().id() == "blog") blog = view;
    ASSERT_TRUE(blog && blog->projectRow());
    // Only requires the group to be one of the first two rows.
    EXPECT_TRUE(list->localRows()[0]->groupRow() || list->localRows()[1]->groupRow());

    // The blog now needs an action and moves up; its row is the same widget, brought up to date.
    store->setState(RepoState::behind(3), "blog");
    EXPECT_EQ(idsOf(list->localRows()), idsOf(store->localRows()));
    // The same widget pointer is still in the list after the store reordered it.
    EXPECT_TRUE(std::find(list->localRows().begin(), list->localRows().end(), blog) != list->localRows().end());
    EXPECT_EQ(blog->projectRow()->subtitleLabel()->text(), QStringLiteral("3 newer changes on GitHub"));
    EXPECT_EQ(blog->projectRow()->actionButton()->text(), QStringLiteral("Pull"));
}

TEST_F(ProjectList, PressingPullRunsThePullAndTheRowFollowsItToTheEnd) {
    // Given a clone two commits behind GitHub, we expect Pull to turn the row working at once
    // (spinner, no button) and to end up to date with no control.
    makeProject("acme", "site", documents / "site");
    // Two commits on the remote leave the clone behind by two, which matches the state set below.
    commitOnGitHub("acme", "site", 2);
    store->setProjects({project("site", RepoState::behind(2))});
    auto list = shownList();
    ProjectRow *row = list->localRows().front()->projectRow();
    ASSERT_TRUE(row && shows(row->actionButton()));

    row->actionButton()->click();
    // Checked right after the click, with no waiting.
    EXPECT_EQ(find(*store, "site")->state, RepoState::working("Pulling from GitHub…"));
    EXPECT_EQ(list->localRows().front()->projectRow(), row);
    EXPECT_TRUE(shows(row->spinner()));
    EXPECT_FALSE(shows(row->actionButton()));
    EXPECT_EQ(row->subtitleLabel()->text(), QStringLiteral("Pulling from GitHub…"));

    // The pull runs on its own; the test waits until the store marks the project up to date.
    ASSERT_TRUE(kit::waitUntil([&] { return find(*store, "site")->state == RepoState::upToDate(); }));
    EXPECT_FALSE(shows(row->spinner()));
    EXPECT_FALSE(shows(row->actionButton()));
    EXPECT_EQ(row->subtitleLabel()->text(), QStringLiteral("Up to date"));
}

TEST_F(ProjectList, TryAgainChecksTheFolderAgain) {
    makeProject("acme", "site", documents / "site");
    store->setProjects({project("site", RepoState::failed("The push was refused."))});
    auto list = shownList();
    ProjectRow *row = list->localRows().front()->projectRow();
    row->tryAgainButton()->click();
    // Try again first moves the project to checking with a spinner. The real check then finds the
    // clone up to date.
    EXPECT_EQ(find(*store, "site")->state, RepoState::checking());
    EXPECT_TRUE(shows(row->spinner()));
    ASSERT_TRUE(kit::waitUntil([&] { return find(*store, "site")->state == RepoState::upToDate(); }));
    // The failure's red tone goes once the failure is gone.
    EXPECT_EQ(row->subtitleLabel()->tone(), Tone::secondary());
}

TEST_F(ProjectList, RowsSpeakOfTheProjectsFolderChosenSince) {
    store->setProjects({notHere("Tools/cli")});
    store->set(&StoreFields::showNotOnMac, true);
    auto list = shownList();
    const ProjectRow *row = list->notOnMacRows().front()->projectRow();
    EXPECT_EQ(row->actionButton()->toolTip(), QStringLiteral("Download this project into ~/Documents/Tools/cli"));

    fs::create_directories(home() / "Work");
    // After the change the store is set again, and the row is taken anew from the list before its
    // texts are checked.
    ProjectsFolder::set(home() / "Work");
    store->setProjects({notHere("Tools/cli")});
    row = list->notOnMacRows().front()->projectRow();
    EXPECT_EQ(row->actionButton()->toolTip(), QStringLiteral("Download this project into ~/Work/Tools/cli"));
    EXPECT_EQ(row->subtitleLabel()->text(), QStringLiteral("Downloads to ~/Work/Tools/cli"));
}

TEST_F(ProjectList, TheSectionOpensFromItsHeaderInMotionAndStaysOpenInTheStore) {
    store->setProjects(
        {project("site", RepoState::upToDate()), notHere("Alpha/a"), notHere("Alpha/b"), notHere("blog")});
    auto list = shownList();
    list->notOnMacHeader()->click();
    // The header writes the open state to the store, not to the list.
    EXPECT_TRUE(store->fields().showNotOnMac);
    // The rows are there at once and are revealed over 0.15 seconds.
    EXPECT_EQ(idsOf(list->notOnMacRows()), idsOf(store->notOnMacRows()));
    EXPECT_EQ(idsOf(list->notOnMacRows()), QStringList({"group:Alpha", "blog"}));
    // Below 1 while the reveal runs.
    EXPECT_LT(list->notOnMacSection()->shown(), 1);
    ASSERT_TRUE(waitForMotion(list->notOnMacSection(), true));
    EXPECT_EQ(list->notOnMacHeader()->chevron()->angle(), 90);

    // A new list of the same store shows it open: the state is the store's.
    ProjectListView again(*app);
    EXPECT_TRUE(shows(again.notOnMacSection()));
    EXPECT_EQ(again.notOnMacHeader()->chevron()->angle(), 90);
    EXPECT_EQ(again.notOnMacRows().size(), 2u);

    list->notOnMacHeader()->click();
    EXPECT_FALSE(store->fields().showNotOnMac);
    EXPECT_EQ(list->notOnMacRows().size(), 2u) << "kept while they slide away";
    ASSERT_TRUE(waitForMotion(list->notOnMacSection(), false));
    EXPECT_FALSE(shows(list->notOnMacSection()));
    // Once the closing motion ends, the rows are dropped.
    EXPECT_TRUE(list->notOnMacRows().empty());
    EXPECT_EQ(list->notOnMacHeader()->chevron()->angle(), 0);
}

TEST_F(ProjectList, LooseFoldersHaveTheirOwnSectionWithItsHelpText) {
    auto list = shownList();
    EXPECT_FALSE(shows(list->looseHeader()));
    store->set(&StoreFields::looseFolders, {LooseFolder{"Old site", false, 2048, LooseFolder::State::idle()},
                                            LooseFolder{"Scans", false, std::nullopt, LooseFolder::State::idle()}});
    EXPECT_TRUE(shows(list->looseHeader()));
    // The header counts both folders, measured or not.
    EXPECT_EQ(list->looseHeader()->title(), QStringLiteral("Not on GitHub yet (2)"));
    EXPECT_EQ(list->looseHeader()->toolTip(), QStringLiteral("Folders in Documents that aren't backed up to GitHub"));
    // Rows are built only once the section is open.
    EXPECT_TRUE(list->looseRows().empty());

    store->set(&StoreFields::showLoose, true);
    ASSERT_EQ(list->looseRows().size(), 2u);
    EXPECT_EQ(list->looseRows()[0]->nameLabel()->text(), QStringLiteral("Old site"));
    EXPECT_EQ(list->looseRows()[1]->statusLabel()->text(), QStringLiteral("Not backed up · measuring…"));
    EXPECT_EQ(list->looseSection()->shown(), 1) << "opened by the store, not the header: at once";
}

TEST_F(ProjectList, ALooseRowsBackUpAndHideGoThroughTheStore) {
    // Given a folder whose name gives no repository name, we expect Back up to show the refusal
    // in red and to offer the button again; Hide removes the row at once and for good.
    kit::FakeDesktop desktop;
    // The folder exists on disk, so the reveal below points at something real.
    fs::create_directories(documents / "!!!");
    store->set(&StoreFields::looseFolders, {LooseFolder{"!!!", false, 4, LooseFolder::State::idle()},
                                            LooseFolder{"Scans", false, 4, LooseFolder::State::idle()}});
    store->set(&StoreFields::showLoose, true);
    auto list = shownList();
    LooseFolderRow *row = list->looseRows().front();
    ASSERT_TRUE(shows(row->backUpButton()));
    row->backUpButton()->click();
    // Back up fails at once, with no waiting, and the same row widget stays first.
    EXPECT_TRUE(store->fields().looseFolders.front().state.is<LooseFolder::State::Failed>());
    EXPECT_EQ(list->looseRows().front(), row);
    EXPECT_EQ(row->statusLabel()->text(), store->fields().looseFolders.front().state.failureText());
    EXPECT_EQ(row->statusLabel()->tone(), Tone::named(NamedColor::red));
    // Offered again for a retry, since the folder's size (4) is known.
    EXPECT_TRUE(shows(row->backUpButton()));

    menuEntry(row->menu(), "Show in File Manager")->trigger();
    EXPECT_EQ(desktop.revealed, std::vector<fs::path>({documents / "!!!"}));

    menuEntry(row->menu(), "Hide from this list")->trigger();
    // The hidden folder's row goes immediately, with no motion to wait for.
    ASSERT_EQ(list->looseRows().size(), 1u);
    EXPECT_EQ(list->looseRows().front()->folder().name, QStringLiteral("Scans"));
    EXPECT_EQ(list->looseHeader()->title(), QStringLiteral("Not on GitHub yet (1)"));
    // Hiding is recorded by name in the set LooseFolders keeps, apart from the store field.
    EXPECT_EQ(LooseFolders::hiddenLooseFolders(), std::set<QString>({"!!!"}));
}

TEST_F(ProjectList, ReportsItsFullPaddedHeightWheneverItChanges) {
    store->setProjects({project("site", RepoState::upToDate())});
    ProjectListView list(*app);
    QSignalSpy heights(&list, &ProjectListView::heightChanged);
    list.resize(390, 600);
    list.show();
    settle();
    ASSERT_FALSE(heights.isEmpty());
    // The height carried by the last heightChanged signal.
    const int first = heights.last().at(0).toInt();
    const QWidget *row = list.localRows().front();
    // 6 points of padding above and below the single row.
    EXPECT_EQ(first, 6 + row->height() + 6) << "the one row and the padding";
    EXPECT_EQ(first, list.measuredHeight());

    store->set(&StoreFields::notice, QStringLiteral("Can't reach GitHub right now. Showing what's on this computer."));
    settle();
    const int withNotice = heights.last().at(0).toInt();
    // One more point lies between the notice and the row.
    EXPECT_EQ(withNotice, 6 + list.notice()->height() + 1 + row->height() + 6);
    // The notice pads its text by 6 points above and below.
    EXPECT_EQ(list.notice()->height(), 6 + list.notice()->textLabel()->height() + 6);

    store->set(&StoreFields::notice, std::nullopt);
    settle();
    // Clearing the notice returns exactly to the first height.
    EXPECT_EQ(heights.last().at(0).toInt(), first);
}
