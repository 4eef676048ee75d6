/*
 * These tests cover group rows, the heads of a folder's projects, on a real Application within a
 * fixture that supplies a temporary home and git repositories. Rows are built directly from
 * ProjectGroup values, or taken from a ProjectListView fed through store->setProjects when the
 * list's own behaviour matters. The checks cover the texts that name the download folder, the
 * head's mark, button and menu according to the parts' states, opening and closing the parts with
 * the chevron, and a group download that moves the group from the not-on-this-Mac section into the
 * main list.
 */
#include "kit/fake_desktop.h"
#include "kit/git_fixture.h"
#include "kit/wait.h"
#include "platform/projects_folder.h"
#include "rows_kit.h"
#include "store/application.h"
#include "ui/disclosure.h"
#include "ui/flat_button.h"
#include "ui/group_row.h"
#include "ui/plain_button.h"
#include "ui/project_list_view.h"
#include "ui/project_row.h"
#include "ui/row_colors.h"
#include "ui/row_frame.h"
#include "ui/row_texts.h"
#include "ui/row_view.h"
#include "ui/spinner.h"
#include "ui/symbol_view.h"
#include "ui/text_label.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace rows;
namespace fs = std::filesystem;

class GroupRow_ : public kit::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        app = std::make_unique<Application>();
        store = &app->store();
        // Documents is created up front because the expected texts and download paths lead into
        // ~/Documents when no other projects folder is chosen.
        documents = home() / "Documents";
        fs::create_directories(documents);
    }
    void TearDown() override {
        app.reset();
        RepoTest::TearDown();
    }
    /// The group row of the list's first row.
    static GroupRow *firstGroup(const ProjectListView &list) { return list.localRows().front()->groupRow(); }

    std::unique_ptr<Application> app;
    Store *store = nullptr;
    fs::path documents;
};

TEST_F(GroupRow_, RowsNotOnThisMacSpeakOfTheChosenProjectsFolder) {
    // Choosing ~/Code as the projects folder changes every text that names a destination; the "2
    // parts" count comes from the group's two children.
    ProjectsFolder::set(home() / "Code");
    GroupRow group(*app, ProjectGroup{"Clients", {notHere("Clients/app"), notHere("Clients/site")}});
    EXPECT_EQ(group.subtitleLabel()->text(), QStringLiteral("2 parts · downloads to ~/Code/Clients"));
    EXPECT_EQ(group.actionButton()->toolTip(), QStringLiteral("Download all 2 parts into ~/Code/Clients"));
    // A single part's row names its full folder, including its own name, while the group's row
    // names only the group folder.
    ProjectRow part(*app, notHere("Clients/site"));
    EXPECT_EQ(part.subtitleLabel()->text(), QStringLiteral("Downloads to ~/Code/Clients/site"));
    EXPECT_EQ(part.actionButton()->toolTip(), QStringLiteral("Download this project into ~/Code/Clients/site"));
}

TEST_F(GroupRow_, AGroupNotOnThisMacOffersToDownloadAllItsParts) {
    const ProjectGroup group{"Alpha", {notHere("Alpha"), notHere("Alpha/b"), notHere("Alpha/c")}};
    GroupRow row(*app, group);
    // With no part here, the mark and the button both take the dimmed tint.
    EXPECT_EQ(row.head()->mark().tone, Tone::named(NamedColor::dimmed));
    EXPECT_EQ(row.nameLabel()->text(), QStringLiteral("Alpha"));
    EXPECT_EQ(row.subtitleLabel()->text(), QStringLiteral("3 parts · downloads to ~/Documents/Alpha"));
    ASSERT_TRUE(shows(row.actionButton()));
    EXPECT_EQ(row.actionButton()->text(), QStringLiteral("Download"));
    EXPECT_EQ(row.actionButton()->tint(), NamedColor::dimmed);
    EXPECT_EQ(row.actionButton()->toolTip(), QStringLiteral("Download all 3 parts into ~/Documents/Alpha"));
    EXPECT_EQ(row.expandButton()->toolTip(), QStringLiteral("Show the 3 parts"));
    // The menu has no "Show in File Manager" entry here, since no folder is on disk to show.
    EXPECT_EQ(menuEntries(row.head()->menu()), QStringList({"Show the parts"}));
    EXPECT_FALSE(shows(row.partsArea()));
}

TEST_F(GroupRow_, AGroupHereWithAWorkingPartSpinsAndItsMenuReachesTheFolder) {
    kit::FakeDesktop desktop;
    // Creating Alpha/a puts the group on disk, and a part in a working state shows the spinner in
    // place of the action button.
    fs::create_directories(documents / "Alpha" / "a");
    ProjectGroup group{"Alpha", {project("Alpha/a", RepoState::working("Saving to GitHub…")), notHere("Alpha/b")}};
    GroupRow row(*app, group);
    EXPECT_TRUE(shows(row.spinner()));
    EXPECT_FALSE(shows(row.actionButton()));
    EXPECT_EQ(menuEntries(row.head()->menu()), QStringList({"Show in File Manager", "Check again", "Show the parts"}));
    menuEntry(row.head()->menu(), "Show in File Manager")->trigger();
    // The reveal goes to the group's folder, not to the folder of one of its parts.
    EXPECT_EQ(desktop.revealed, std::vector<fs::path>({documents / "Alpha"}));
    // A top folder from a manifest written elsewhere never leads out of the projects folder.
    GroupRow outside(
        *app, ProjectGroup{"..", {project("../a", RepoState::upToDate()), project("../b", RepoState::upToDate())}});
    menuEntry(outside.head()->menu(), "Show in File Manager")->trigger();
    EXPECT_EQ(desktop.revealed.size(), 1u);

    // The same row is updated through setGroup: with no part working the spinner goes, and a part
    // behind makes the action Pull.
    group.children[0].state = RepoState::behind(1);
    row.setGroup(group);
    EXPECT_FALSE(shows(row.spinner()));
    EXPECT_EQ(row.actionButton()->text(), QStringLiteral("Pull"));
    EXPECT_EQ(row.actionButton()->toolTip(), QStringLiteral("Pull, Save or Sync every part that needs it"));
    // While bulk work is running, the group's button is disabled.
    store->set(&StoreFields::bulkRunning, true);
    EXPECT_FALSE(row.actionButton()->isEnabled());
}

TEST_F(GroupRow_, TheChevronOpensThePartsInMotionAndTheMenuClosesThemAtOnce) {
    // Given a group of a main folder and a deeper part, we expect the chevron to open it turning
    // by 90 degrees, its parts 18 points further in, titled within the group.
    store->setProjects({project("Alpha", RepoState::upToDate()), project("Alpha/tools/cli", RepoState::behind(1)),
                        project("site", RepoState::upToDate())});
    ProjectListView list(*app);
    list.resize(390, 400);
    list.show();
    settle();
    GroupRow *row = firstGroup(list);
    ASSERT_TRUE(row);
    // Parts are built only when the group opens, and they are cleared again when it closes.
    EXPECT_TRUE(row->parts().empty());

    row->expandButton()->click();
    EXPECT_TRUE(row->isOpen());
    // The open state is recorded in the store under the id "group:Alpha". firstGroup returning the
    // same pointer shows that the list kept the row instead of rebuilding it.
    EXPECT_EQ(store->fields().expandedGroups, std::set<QString>({"group:Alpha"}));
    EXPECT_EQ(firstGroup(list), row);
    ASSERT_EQ(row->parts().size(), 2u);
    // Right after the click the chevron is still turning; waitUntil polls until the parts area is
    // fully shown and the angle has reached 90.
    EXPECT_LT(row->chevron()->angle(), 90) << "it turns over 0.15 seconds";
    ASSERT_TRUE(kit::waitUntil([&] { return row->partsArea()->shown() == 1 && row->chevron()->angle() == 90; }));
    settle();
    EXPECT_EQ(row->parts()[0]->titleLabel()->text(), QStringLiteral("Main folder"));
    EXPECT_EQ(row->parts()[1]->titleLabel()->text(), QStringLiteral("tools/cli"));
    EXPECT_EQ(row->parts()[1]->actionButton()->text(), QStringLiteral("Pull"));
    // Both marks are mapped into the row's coordinates so that their horizontal offsets can be
    // compared directly.
    const QPoint partMark = row->parts()[0]->mapTo(row, row->parts()[0]->markRect().topLeft());
    const QPoint headMark = row->head()->mapTo(row, row->head()->markRect().topLeft());
    EXPECT_EQ(partMark.x() - headMark.x(), 18);
    EXPECT_EQ(row->expandButton()->toolTip(), QStringLiteral("Hide the parts"));
    EXPECT_EQ(menuEntries(row->head()->menu()), QStringList({"Show in File Manager", "Check again", "Hide the parts"}));

    // Closing from the menu is immediate: the angle is 0 and the parts area is hidden without
    // waiting for any animation.
    menuEntry(row->head()->menu(), "Hide the parts")->trigger();
    EXPECT_FALSE(row->isOpen());
    EXPECT_EQ(row->chevron()->angle(), 0);
    EXPECT_FALSE(shows(row->partsArea()));
    EXPECT_TRUE(row->parts().empty());
}

TEST_F(GroupRow_, TheGroupButtonDownloadsEveryPart) {
    // The remote repositories acme/a and acme/b give the download something real to clone.
    for (const char *name : {"a", "b"})
        makeGitHubRepo("acme", name);
    store->setProjects({notHere("Alpha/a"), notHere("Alpha/b")});
    // The not-on-this-Mac section is built only when this flag is on.
    store->set(&StoreFields::showNotOnMac, true);
    ProjectListView list(*app);
    list.show();
    GroupRow *row = list.notOnMacRows().front()->groupRow();
    ASSERT_TRUE(row);
    row->actionButton()->click();
    // The click marks each part as working synchronously, before any clone has finished.
    EXPECT_EQ(find(*store, "a")->state, RepoState::working("Downloading…"));
    EXPECT_TRUE(shows(row->spinner()));

    ASSERT_TRUE(kit::waitUntil([&] {
        return find(*store, "a")->state == RepoState::upToDate() && find(*store, "b")->state == RepoState::upToDate();
    }));
    EXPECT_TRUE(fs::exists(documents / "Alpha" / "a" / "README.md"));
    EXPECT_TRUE(fs::exists(documents / "Alpha" / "b" / "README.md"));
    // Now here, the group has left the section for the main list.
    EXPECT_TRUE(list.notOnMacRows().empty());
    ASSERT_EQ(list.localRows().size(), 1u);
    // After the download the list is rebuilt, so the row is looked up again by its id.
    EXPECT_EQ(list.localRows().front()->row().id(), QStringLiteral("group:Alpha"));
}
