/*
 * Exercises the project row widget against a real Application in a temporary home. One
 * parameterised test walks every repository state through the row's mark, subtitle tone and single
 * visible control. The fixed tests cover the context menu and what it asks the desktop to do, the
 * Claude settings row with its auto-sync switch, button enabling during a bulk sync, layout
 * geometry, and the hover light around an open menu. Several tests change the store directly and
 * watch the row react without calling it.
 */
#include "kit/fake_desktop.h"
#include "kit/temp_home.h"
#include "kit/wait.h"
#include "rows_kit.h"
#include "store/application.h"
#include "ui/flat_button.h"
#include "ui/menu_button.h"
#include "ui/project_row.h"
#include "ui/row_colors.h"
#include "ui/row_texts.h"
#include "ui/spinner.h"
#include "ui/text_label.h"

#include <QCursor>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

using namespace rows;

namespace {

// The outcomes of the row's trailing control slot; attention and up-to-date rows expect none.
enum class Control { none, spinner, tryAgain, action };

// Summing the three bools counts the visible controls, so two at once fails the check, yet the
// answer still follows the priority spinner, then Try again, then action.
Control controlOf(const ProjectRow &row) {
    const bool spinner = shows(row.spinner()), tryAgain = shows(row.tryAgainButton()),
               action = shows(row.actionButton());
    EXPECT_LE(spinner + tryAgain + action, 1) << "one control at most";
    if (spinner) return Control::spinner;
    if (tryAgain) return Control::tryAgain;
    if (action) return Control::action;
    return Control::none;
}

} // namespace

// SetUp starts TempHome before creating the Application, and TearDown destroys the Application
// before TempHome cleans up, so the application is only ever alive inside the temporary home.
class ProjectRow_ : public kit::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        app = std::make_unique<Application>();
        store = &app->store();
    }
    void TearDown() override {
        app.reset();
        TempHome::TearDown();
    }
    std::unique_ptr<Application> app;
    // Points into app; valid only between SetUp and the app.reset() in TearDown.
    Store *store = nullptr;
};

// One row of the state table: label and help are checked only when control is action, and
// redSentence selects a red subtitle instead of the secondary tone.
struct RowCase {
    const char *name;
    Project project;
    Control control;
    const char *label;
    const char *help;
    bool redSentence;
};

class ProjectRowByState : public ProjectRow_, public ::testing::WithParamInterface<RowCase> {};

TEST_P(ProjectRowByState, MarkSentenceAndTheOneControl) {
    const RowCase &c = GetParam();
    ProjectRow row(*app, c.project);
    EXPECT_EQ(row.mark().tone, Tone::named(color(c.project.state)));
    EXPECT_FALSE(row.mark().symbol) << "a filled circle";
    EXPECT_EQ(row.titleLabel()->text(), c.project.title());
    // The expected subtitle comes from the same row_texts function, with the projects folder shown
    // as ~/Documents, so this checks the row's wiring rather than the wording.
    EXPECT_EQ(row.subtitleLabel()->text(), subtitle(c.project, QStringLiteral("~/Documents")));
    EXPECT_EQ(row.subtitleLabel()->tone(), c.redSentence ? Tone::named(NamedColor::red) : Tone::secondary());
    EXPECT_EQ(controlOf(row), c.control);
    if (c.control == Control::action) {
        EXPECT_EQ(row.actionButton()->text(), QString::fromUtf8(c.label));
        EXPECT_EQ(row.actionButton()->toolTip(), QString::fromUtf8(c.help));
        EXPECT_EQ(row.actionButton()->style(), FlatButton::Style::prominent);
        EXPECT_EQ(row.actionButton()->tint(), color(c.project.state)) << "tinted like the mark";
    }
    if (c.control == Control::tryAgain) {
        EXPECT_EQ(row.tryAgainButton()->text(), QStringLiteral("Try again"));
    }
}

// Unsaved and noUpstream share Save; working and checking both show the spinner; failed shows Try
// again under a red sentence; attention is red with no control; notOnMac comes from notHere, and
// its tooltip names ~/Documents plus the relative path.
INSTANTIATE_TEST_SUITE_P(
    EveryState, ProjectRowByState,
    ::testing::Values(
        RowCase{"behind", project("site", RepoState::behind(2)), Control::action, "Pull",
                "Bring this computer up to date with GitHub", false},
        RowCase{"unsaved", project("site", RepoState::unsaved(1, 0)), Control::action, "Save",
                "Save this computer's changes to GitHub", false},
        RowCase{"noUpstream", project("site", RepoState::noUpstream(0)), Control::action, "Save",
                "Save this computer's changes to GitHub", false},
        RowCase{"both", project("site", RepoState::both(1, 1, 0)), Control::action, "Sync",
                "Save this computer's changes and bring in GitHub's", false},
        RowCase{"notOnMac", notHere("Tools/cli"), Control::action, "Download",
                "Download this project into ~/Documents/Tools/cli", false},
        RowCase{"working", project("site", RepoState::working("Saving to GitHub…")), Control::spinner, "", "", false},
        RowCase{"checking", project("site", RepoState::checking()), Control::spinner, "", "", false},
        RowCase{"failed", project("site", RepoState::failed("The push was refused.")), Control::tryAgain, "", "", true},
        RowCase{"attention", project("site", RepoState::attention("Finish the merge first.")), Control::none, "", "",
                true},
        RowCase{"upToDate", project("site", RepoState::upToDate()), Control::none, "", "", false}),
    [](const auto &info) { return std::string(info.param.name); });

// The folder is created on disk first so the project is present here, and the fake desktop records
// what the row reveals and opens; even a row busy saving keeps all three entries.
TEST_F(ProjectRow_, MenuOffersFolderEntriesOnlyForAProjectOnThisMac) {
    kit::FakeDesktop desktop;
    std::filesystem::create_directories(home() / "Documents" / "site");
    ProjectRow saving(*app, project("site", RepoState::working("Saving to GitHub…")));
    EXPECT_EQ(menuEntries(saving.menu()), QStringList({"Show in File Manager", "Check again", "Open on GitHub"}));

    menuEntry(saving.menu(), "Show in File Manager")->trigger();
    menuEntry(saving.menu(), "Open on GitHub")->trigger();
    EXPECT_EQ(desktop.revealed, std::vector<std::filesystem::path>({home() / "Documents" / "site"}));
    EXPECT_EQ(desktop.opened, std::vector<QUrl>({QUrl("https://github.com/acme/site")}));

    // A project missing from this computer keeps only the web entry.
    ProjectRow missing(*app, notHere("Tools/cli"));
    EXPECT_EQ(menuEntries(missing.menu()), QStringList({"Open on GitHub"}));
}

// Auto-sync is switched off before the row is built so the switch starts unchecked. Unlike an
// ordinary behind project, the Claude row's behind state reads Sync, and once the clone exists the
// folder entries appear before the "-" and the switch.
TEST_F(ProjectRow_, TheClaudeRowHasSparklesItsOwnButtonsAndTheSyncSwitch) {
    store->setAutoSyncClaude(false);
    ProjectRow row(*app, claudeRow(RepoState::notOnMac()));
    ASSERT_TRUE(row.mark().symbol);
    EXPECT_EQ(row.mark().symbol->name, QStringLiteral("sparkles"));
    EXPECT_EQ(row.actionButton()->text(), QStringLiteral("Set up"));
    EXPECT_EQ(row.actionButton()->toolTip(),
              QStringLiteral("Share Claude's instructions, skills and memory with your other computers"));
    EXPECT_EQ(menuEntries(row.menu()), QStringList({"Open on GitHub", "-", "Sync automatically"}));

    row.setProject(claudeRow(RepoState::behind(1)));
    EXPECT_EQ(row.actionButton()->text(), QStringLiteral("Sync"));
    EXPECT_EQ(row.actionButton()->toolTip(),
              QStringLiteral("Save this computer's Claude changes and bring in the other computers'"));
    EXPECT_EQ(menuEntries(row.menu()),
              QStringList({"Show in File Manager", "Check again", "Open on GitHub", "-", "Sync automatically"}));

    // The switch shows the store's setting and writes its opposite.
    QAction *automatic = menuEntry(row.menu(), "Sync automatically");
    EXPECT_TRUE(automatic->isCheckable());
    EXPECT_FALSE(automatic->isChecked());
    // Each trigger flips the store setting and the check mark together, false to true and back.
    automatic->trigger();
    EXPECT_TRUE(store->autoSyncClaude());
    EXPECT_TRUE(automatic->isChecked());
    automatic->trigger();
    EXPECT_FALSE(store->autoSyncClaude());
    EXPECT_FALSE(automatic->isChecked());
}

TEST_F(ProjectRow_, TheClaudeRowsButtonStartsTheApplicationsClaudeSettingsAction) {
    // Given the Claude-settings row not on this computer, we expect its "Set up" to reach the
    // application's Claude settings: the row says so at once, and settles when the work ends.
    store->setClaudeSettings(claudeRow(RepoState::notOnMac()));
    // The row is built from the store's own Claude settings and the checks read the store, so the
    // click must reach the application's action rather than only redraw the row.
    ProjectRow row(*app, *store->claudeSettings());
    row.actionButton()->click();
    EXPECT_EQ(store->claudeSettings()->state, RepoState::working("Setting up Claude settings…"));
    // The state must leave both Working and Checking; the ASSERT ends the test if kit::waitUntil
    // never sees that.
    ASSERT_TRUE(kit::waitUntil([this] {
        const RepoState &state = store->claudeSettings()->state;
        return !state.is<RepoState::Working>() && !state.is<RepoState::Checking>();
    }));
}

// Only the store's bulkRunning flag changes, with no call on either row; clearing it enables the
// action button again.
TEST_F(ProjectRow_, ABulkSyncDisablesTheActionButtonButNotTryAgain) {
    ProjectRow pull(*app, project("site", RepoState::behind(1)));
    ProjectRow failed(*app, project("blog", RepoState::failed("No.")));
    store->set(&StoreFields::bulkRunning, true);
    EXPECT_FALSE(pull.actionButton()->isEnabled());
    EXPECT_TRUE(failed.tryAgainButton()->isEnabled());
    store->set(&StoreFields::bulkRunning, false);
    EXPECT_TRUE(pull.actionButton()->isEnabled());
}

TEST_F(ProjectRow_, FrameMarkAndHoverLight) {
    // Given a green up-to-date row shown on the light theme, we expect its 9-point dot 10 points
    // in, vertically centred, and a faint light under the pointer.
    ProjectRow row(*app, project("site", RepoState::upToDate()));
    // Sizing to heightForWidth and showing, then settle(), gives the real layout before any
    // geometry is read.
    row.resize(370, row.heightForWidth(370));
    row.show();
    settle();
    // Worked example: in a 40-point row the 9-point dot's top is (40 - 9) / 2 = 15 with integer
    // division; the title starts at 10 + 9 + 10 = 29, and because QRect::right() is inclusive the
    // menu button ends 10 points inside the right edge.
    EXPECT_EQ(row.markRect(), QRect(10, (row.height() - 9) / 2, 9, 9));
    EXPECT_EQ(row.titleLabel()->mapTo(&row, QPoint(0, 0)).x(), 10 + 9 + 10);
    EXPECT_EQ(row.menuButton()->geometry().right(), row.width() - 1 - 10);
    // 6 points of top padding, the title, a 1-point gap, the subtitle and 6 points of bottom
    // padding.
    EXPECT_EQ(row.height(), 6 + row.titleLabel()->height() + 1 + row.subtitleLabel()->height() + 6);

    const Theme theme = Theme::light();
    EXPECT_EQ(pixel(&row, row.markRect().center()), theme.color(NamedColor::green));
    // x 4 lies left of the dot, in padding where only background and hover light are drawn.
    const QPoint padding(4, row.height() / 2);
    unhover(&row);
    EXPECT_FALSE(row.hovering());
    const QColor plain = pixel(&row, padding);
    hover(&row);
    EXPECT_TRUE(row.hovering());
    const QColor lit = pixel(&row, padding);
    // Black at opacity 0.06 scales each channel by 0.94, so a red channel of 1.0 should read about
    // 0.94 when lit.
    EXPECT_NEAR(lit.redF(), plain.redF() * 0.94, 0.01) << "black at opacity 0.06 over the background";
}

TEST_F(ProjectRow_, TheLightGoesOutWhenTheMenuClosesWithThePointerElsewhere) {
    // Given a lit row whose menu opens, we expect the light to stay while the menu is open and to
    // go out when it closes with the pointer away from the row, and when the row is hidden.
    ProjectRow row(*app, project("site", RepoState::upToDate()));
    row.resize(370, row.heightForWidth(370));
    row.move(100, 100);
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    // The real pointer is placed over the row, since the row's state after the menu closes is
    // expected to follow where the pointer is.
    QCursor::setPos(row.mapToGlobal(QPoint(20, 10)));
    hover(&row);
    row.menu()->popup(row.menuButton()->mapToGlobal(QPoint(0, row.menuButton()->height())));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(row.menu()));
    EXPECT_TRUE(row.hovering());

    // The pointer went over the menu and away; the row heard no leave while the menu was open.
    QCursor::setPos(row.mapToGlobal(QPoint(20, 400)));
    // Only the menu closing is left to switch the light off here.
    row.menu()->hide();
    settle();
    EXPECT_FALSE(row.hovering());

    // Closed with the pointer back over the row, it stays lit.
    QCursor::setPos(row.mapToGlobal(QPoint(20, 10)));
    hover(&row);
    row.menu()->popup(row.menuButton()->mapToGlobal(QPoint(0, row.menuButton()->height())));
    row.menu()->hide();
    settle();
    EXPECT_TRUE(row.hovering());

    // Hiding the row clears the light at once, without a settle().
    row.hide();
    EXPECT_FALSE(row.hovering()) << "an open window never shows a row lit from before";
}
