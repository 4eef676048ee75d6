// A double-click acts on the project it was aimed at (x11/real_app.h). The first click of a
// double-click on a project's Save starts the save; the row, busy now, moves below the rows that
// still need an action, and another project's Sync slides under the still pointer. The second
// click must not sync that project.

#include "tools/github_owner.h"
#include "x11/real_app.h"

#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace x11;
namespace fs = std::filesystem;

class DoubleClick : public RealApp {};

TEST_F(DoubleClick, TheSecondClickNeverActsOnTheRowThatSlidUnderThePointer) {
    // Given Field Notes with a changed file (Save) above Orchard, changed here and on GitHub
    // (Sync), we expect a click on Save and a second click at the same place, once Orchard's
    // Sync is there, to leave Orchard as it was; and a click on its Sync after the pointer moved
    // to sync it.
    installFakeGh();
    fakeGitHub().signIn("alice");
    GitHub::setOwner(QStringLiteral("acme"));
    const fs::path notes = makeProject("acme", "field-notes", home() / "Documents" / "field-notes");
    std::ofstream(notes / "notes.txt") << "first notes\n";
    const fs::path orchardBare = makeGitHubRepo("acme", "orchard");
    const fs::path orchard = cloneFromGitHub("acme", "orchard", home() / "Documents" / "orchard");
    commitOnGitHub("acme", "orchard");
    std::ofstream(orchard / "plan.txt") << "rows of trees\n";
    const std::string orchardOnGitHub = kit::git(orchardBare, {"rev-parse", "HEAD"});
    display.movePointer(QPoint(display.screenSize().width() - 1, display.screenSize().height() - 1));
    start();

    const QRgb save = fillOf(FlatButton::Style::prominent, NamedColor::orange);
    const QRgb sync = fillOf(FlatButton::Style::prominent, NamedColor::purple);
    const QImage before = waitFor("Save above Sync", [&](const QImage &seen) {
        const auto saves = buttons(seen, save), syncs = buttons(seen, sync);
        return saves.size() == 1 && syncs.size() == 1 && saves[0].bottom() < syncs[0].top();
    });
    const QRect window = *this->window();
    const QRect saveButton = buttons(before, save).at(0);
    const QRect syncButton = buttons(before, sync).at(0);
    const QPoint aim = window.topLeft() + saveButton.center();

    display.click(aim);
    waitFor("Orchard's Sync under the pointer", [&](const QImage &seen) {
        const auto syncs = buttons(seen, sync);
        return syncs.size() == 1 && syncs[0].contains(saveButton.center());
    });
    display.clickHere();

    // The pointer moves on to the row below: once it is lit, the second click has been handled.
    const QPoint rowBelow = window.topLeft() + QPoint(8, syncButton.center().y());
    const QColor plain = before.pixelColor(rowBelow - window.topLeft());
    display.movePointer(rowBelow);
    const QImage after = waitFor(
        "the row below lit", [&](const QImage &seen) { return seen.pixelColor(rowBelow - window.topLeft()) != plain; });
    const auto syncs = buttons(after, sync);
    ASSERT_EQ(syncs.size(), 1u) << "Orchard still offers Sync";
    EXPECT_TRUE(syncs[0].contains(saveButton.center()));
    EXPECT_EQ(kit::git(orchardBare, {"rev-parse", "HEAD"}), orchardOnGitHub) << "nothing was pushed to Orchard";
    EXPECT_FALSE(kit::git(orchard, {"status", "--porcelain"}).empty()) << "Orchard's change is not saved";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return kit::git(notes, {"status", "--porcelain"}).empty();
        },
        120000))
        << "Field Notes was saved";

    // Aimed anew, a click on Orchard's Sync syncs it.
    display.click(window.topLeft() + syncs[0].center());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return kit::git(orchardBare, {"rev-parse", "HEAD"}) != orchardOnGitHub;
        },
        120000));
}
