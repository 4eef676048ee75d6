/*
 * Checks the row that offers to back up a folder from Documents that is not on GitHub. Each
 * parameter case gives a folder's size and state, and the status text, tone and controls the row
 * must show for it. The icon, the name label and the two-entry menu are checked the same way in
 * every case. A second test triggers the reveal entry against a fake desktop that records what it
 * was asked to reveal, and expects a name of ".." to record nothing.
 */
#include "kit/fake_desktop.h"
#include "kit/temp_home.h"
#include "rows_kit.h"
#include "store/application.h"
#include "ui/flat_button.h"
#include "ui/loose_folder_row.h"
#include "ui/spinner.h"
#include "ui/text_label.h"

#include <gtest/gtest.h>

using namespace rows;

// One row state and how it must look. red asks for the red tone on the status text instead of the
// secondary one, and button and spinner say whether each must show.
struct LooseCase {
    const char *name;
    LooseFolder folder;
    const char *status;
    bool red;
    bool button;
    bool spinner;
};

// Adds nothing of its own; TempHome provides home(), the folder the Documents path is built under.
class LooseFolderRow_ : public kit::TempHome, public ::testing::WithParamInterface<LooseCase> {};

TEST_P(LooseFolderRow_, StatusLineAndControlByState) {
    Application app;
    const LooseCase &c = GetParam();
    LooseFolderRow row(app, c.folder);
    // Asserted first, so the name check below never reads through an empty symbol.
    ASSERT_TRUE(row.mark().symbol);
    EXPECT_EQ(row.mark().symbol->name, QStringLiteral("exclamationmark.circle"));
    EXPECT_EQ(row.mark().tone, Tone::named(NamedColor::orange));
    EXPECT_EQ(row.nameLabel()->text(), c.folder.name);
    EXPECT_EQ(row.statusLabel()->text(), QString::fromUtf8(c.status));
    EXPECT_EQ(row.statusLabel()->tone(), c.red ? Tone::named(NamedColor::red) : Tone::secondary());
    EXPECT_EQ(shows(row.backUpButton()), c.button);
    EXPECT_EQ(shows(row.spinner()), c.spinner);
    if (c.button) {
        EXPECT_EQ(row.backUpButton()->text(), QStringLiteral("Back up"));
        EXPECT_EQ(row.backUpButton()->tint(), NamedColor::orange);
        EXPECT_EQ(row.backUpButton()->toolTip(),
                  QStringLiteral("Make a private GitHub repo for this folder and save it there"));
    }
    EXPECT_EQ(menuEntries(row.menu()), QStringList({"Show in File Manager", "Hide from this list"}))
        << "in every state";
}

using State = LooseFolder::State;

class LooseFolderRowMenu : public kit::TempHome {};

TEST_F(LooseFolderRowMenu, ALooseFolderWhoseNameHoldsAControlCharacterShowsInTheFileManager) {
    // Given a folder the scan found whose name holds a tab and a newline (names a backup takes),
    // we expect "Show in File Manager" to reveal it; a name leading out of the folder reveals nothing.
    kit::FakeDesktop desktop;
    const std::filesystem::path documents = home() / "Documents";
    // The folder is made on disk under the temporary home and named exactly as the row's folder,
    // including the trailing newline.
    std::filesystem::create_directories(documents / "Old\tscans\n");
    Application app;
    LooseFolderRow row(app, LooseFolder{"Old\tscans\n", false, 4, State::idle()});
    menuEntry(row.menu(), "Show in File Manager")->trigger();
    EXPECT_EQ(desktop.revealed, std::vector<std::filesystem::path>({documents / "Old\tscans\n"}));

    // ".." would lead from Documents to its parent, so the recorded list must stay at the one
    // entry from before.
    LooseFolderRow outside(app, LooseFolder{"..", false, 4, State::idle()});
    menuEntry(outside.menu(), "Show in File Manager")->trigger();
    EXPECT_EQ(desktop.revealed.size(), 1u);
}

// In these cases the button shows only when a size is known, the size is not too big and nothing
// is running. A failure turns the text red whether or not a retry is offered.
INSTANTIATE_TEST_SUITE_P(
    EveryState, LooseFolderRow_,
    ::testing::Values(
        LooseCase{"measuring",
                  {"Scans", false, std::nullopt, State::idle()},
                  "Not backed up · measuring…",
                  false,
                  false,
                  false},
        LooseCase{"measured", {"Scans", false, 2048, State::idle()}, "Not backed up · 2.1 MB", false, true, false},
        LooseCase{"tooBig",
                  {"Films", false, 2'929'688, State::idle()},
                  "3 GB · too big for GitHub (use a drive or cloud storage)",
                  false,
                  false,
                  false},
        LooseCase{"failedCanRetry",
                  {"Scans", false, 2048, State::failed("GitHub said no.")},
                  "GitHub said no.",
                  true,
                  true,
                  false},
        LooseCase{"failedUnmeasured",
                  {"Scans", false, std::nullopt, State::failed("GitHub said no.")},
                  "GitHub said no.",
                  true,
                  false,
                  false},
        LooseCase{"working", {"Scans", false, 2048, State::working()}, "Backing up to GitHub…", false, false, true}),
    [](const auto &info) { return std::string(info.param.name); });
