/*
 * These tests cover the window's footer on a live Application whose releases come from a fake,
 * with the store driven directly. Each test builds the footer first and only then sets store
 * fields, so every check also shows that the footer follows store changes without being rebuilt.
 * The tests look at which parts show, their texts and tooltips, and, once shown and settled, where
 * they sit and how many lines they take. A FakeDesktop records quits, revealed folders and opened
 * addresses, so clicks can be counted instead of acted on.
 */
#include "kit/fake_desktop.h"
#include "kit/fake_releases.h"
#include "kit/temp_home.h"
#include "rows_kit.h"
#include "store/application.h"
#include "ui/flat_button.h"
#include "ui/footer.h"
#include "ui/spinner.h"
#include "ui/symbol_label.h"
#include "ui/text_label.h"

#include <gtest/gtest.h>

using namespace rows;

namespace {

// Builds a release from a tag and a page address, leaving its third member empty.
GitHub::Release release(const QString &tag, const QString &page) { return GitHub::Release{tag, page, {}}; }

} // namespace

class Footer_ : public kit::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // Outside hands the fake releases to the application. Tests set the fake's preparation
        // result beforehand and later read its prepared list to see what was asked of it.
        app = std::make_unique<Application>(Application::Outside{.releases = &releases});
        store = &app->store();
        // Auto-save starts off so that each test begins from the smallest footer; the tests switch
        // it on where they need it.
        store->setAutoSave(false);
    }
    void TearDown() override {
        // The application is destroyed while the temporary home it was built in still exists, and
        // only then is the home torn down.
        app.reset();
        TempHome::TearDown();
    }
    kit::FakeReleases releases;
    std::unique_ptr<Application> app;
    Store *store = nullptr;
};

TEST_F(Footer_, SignedOutWithAutoSaveOffHoldsOnlyQuit) {
    kit::FakeDesktop desktop;
    Footer footer(*app);
    EXPECT_FALSE(shows(footer.login()));
    EXPECT_FALSE(shows(footer.autoSave()));
    EXPECT_FALSE(shows(footer.autoSaveNeedsInstall()));
    EXPECT_FALSE(shows(footer.updateButton()));
    EXPECT_FALSE(shows(footer.spinner()));
    ASSERT_TRUE(shows(footer.quitButton()));
    EXPECT_EQ(footer.quitButton()->text(), QStringLiteral("Quit"));
    // The fake desktop counts the quit, so the click is observed without ending the test process.
    footer.quitButton()->click();
    EXPECT_EQ(desktop.quits, 1);
}

TEST_F(Footer_, TheLoginAndAutoSaveWithTheirHelp) {
    Footer footer(*app);
    // The footer already exists when these fields change, so every check below also shows that it
    // updates live.
    store->set(&StoreFields::auth, Store::Auth::signedIn("ann"));
    store->setAutoSave(true);
    ASSERT_TRUE(shows(footer.login()));
    EXPECT_EQ(footer.login()->text(), QStringLiteral("ann"));
    EXPECT_EQ(footer.login()->symbolName(), QStringLiteral("person.crop.circle"));
    EXPECT_EQ(footer.login()->toolTip(), QStringLiteral("Signed in to GitHub as ann"));
    ASSERT_TRUE(shows(footer.autoSave()));
    EXPECT_EQ(footer.autoSave()->text(), QStringLiteral("Auto-save on"));
    EXPECT_EQ(footer.autoSave()->symbolName(), QStringLiteral("checkmark.circle"));
    EXPECT_EQ(footer.autoSave()->toolTip(), QStringLiteral("Saves projects Claude changed, after 3 quiet minutes"));
    // Once a last auto-save is recorded, the tooltip switches from the general help text to naming
    // that save.
    store->set(&StoreFields::lastAutoSave, QStringLiteral("site at 10:42"));
    EXPECT_EQ(footer.autoSave()->toolTip(), QStringLiteral("Last auto-save: site at 10:42"));
}

TEST_F(Footer_, AutoSaveIsNotClaimedByACopyThatIsNotInstalled) {
    // Given auto-save on and the app run from elsewhere (where Claude Code's hook cannot start
    // it), we expect no "Auto-save on" but a label that says what it needs.
    Footer footer(*app);
    store->setAutoSave(true);
    // A copy that is not installed turns the auto-save claim into a label that says what is
    // needed.
    store->set(&StoreFields::installed, false);
    EXPECT_FALSE(shows(footer.autoSave()));
    ASSERT_TRUE(shows(footer.autoSaveNeedsInstall()));
    EXPECT_EQ(footer.autoSaveNeedsInstall()->text(), QStringLiteral("Auto-save needs the installed app"));
    EXPECT_EQ(footer.autoSaveNeedsInstall()->toolTip(),
              QStringLiteral("Claude Code can start Foldwright only from ~/Applications/Foldwright.app. Install it "
                             "with scripts/install.sh, then open it from there."));

    // The label appears only while auto-save is on; with both conditions back, the plain
    // "Auto-save on" returns.
    store->setAutoSave(false);
    EXPECT_FALSE(shows(footer.autoSaveNeedsInstall())) << "with auto-save off there is nothing to say";
    store->setAutoSave(true);
    store->set(&StoreFields::installed, true);
    EXPECT_TRUE(shows(footer.autoSave()));
    EXPECT_FALSE(shows(footer.autoSaveNeedsInstall()));
}

TEST_F(Footer_, TheUpdateOfferItsProgressAndItsFailure) {
    // Given a release tagged v2.1.0, we expect the button to keep the "v"; while it is being
    // prepared, a spinner and "Updating…"; after a failure the failure as its help text and
    // "Get it on GitHub" opening the release page.
    kit::FakeDesktop desktop;
    // The failure is set before the footer is built, so clicking Update below ends in the error
    // state and never succeeds.
    releases.preparation = Updater::Preparation{UpdateError(QStringLiteral("The download failed. Try again later."))};
    Footer footer(*app);
    store->set(&StoreFields::update, release("v2.1.0", "https://github.com/acme/foldwright/releases/tag/v2.1.0"));
    ASSERT_TRUE(shows(footer.updateButton()));
    EXPECT_EQ(footer.updateButton()->text(), QStringLiteral("Update to v2.1.0"));
    EXPECT_EQ(footer.updateButton()->style(), FlatButton::Style::prominent);
    EXPECT_EQ(footer.updateButton()->toolTip(),
              QStringLiteral("Download, check and install the new version, then reopen"));
    EXPECT_FALSE(shows(footer.getItButton()));

    // While an update is running, the button gives way to a spinner and an "Updating…" label.
    // Resetting the flag before the click brings the button back so it can be pressed.
    store->set(&StoreFields::updating, true);
    EXPECT_TRUE(shows(footer.spinner()));
    EXPECT_TRUE(shows(footer.updating()));
    EXPECT_EQ(footer.updating()->text(), QStringLiteral("Updating…"));
    EXPECT_FALSE(shows(footer.updateButton()));
    store->set(&StoreFields::updating, false);

    // Checks made right after the click show that the fake's failure has already been handled by
    // the time click returns: one preparation was asked for, no spinner is left, and the error has
    // become both buttons' help text.
    footer.updateButton()->click();
    EXPECT_EQ(releases.prepared.size(), 1u);
    EXPECT_FALSE(shows(footer.spinner()));
    ASSERT_TRUE(shows(footer.updateButton()));
    EXPECT_EQ(footer.updateButton()->toolTip(), QStringLiteral("The download failed. Try again later."));
    ASSERT_TRUE(shows(footer.getItButton()));
    EXPECT_EQ(footer.getItButton()->toolTip(), QStringLiteral("The download failed. Try again later."));
    footer.getItButton()->click();
    EXPECT_EQ(desktop.opened, std::vector<QUrl>({QUrl("https://github.com/acme/foldwright/releases/tag/v2.1.0")}));

    // A page address that does not parse opens nothing.
    store->set(&StoreFields::update, release("v2.1.0", "https://exa mple.com/%%"));
    footer.getItButton()->click();
    EXPECT_EQ(desktop.opened.size(), 1u);
}

TEST_F(Footer_, ItsLineIsPaddedAndCentred) {
    Footer footer(*app);
    // The footer is resized to its own hint height; show and settle let the layout run before any
    // geometry is read.
    footer.resize(390, footer.sizeHint().height());
    footer.show();
    settle();
    // QRect::right() is left + width − 1, so a right edge of 390 − 1 − 14 = 375 means exactly 14
    // pixels of right padding. The height is the small button's height with 8 above and 8 below.
    EXPECT_EQ(footer.height(), 8 + FlatButton::heightOf(FlatButton::Size::small) + 8);
    EXPECT_EQ(footer.quitButton()->geometry().right(), 390 - 1 - 14);
    EXPECT_EQ(footer.quitButton()->geometry().top(), 8);
}

TEST_F(Footer_, AnOfferThatDoesNotFitBesideTheRestTakesALineAboveIt) {
    // Given the login, a failed update (its button and "Get it on GitHub") and auto-save at the
    // window's width, we expect every part whole inside it: the offer on a line above the rest.
    Footer footer(*app);
    store->set(&StoreFields::auth, Store::Auth::signedIn("sam-rivera"));
    store->setAutoSave(true);
    footer.resize(390, footer.sizeHint().height());
    footer.show();
    settle();
    // This height, with the login and auto-save on a single line, is the baseline that the wrapped
    // layout must exceed and later return to.
    const int oneLine = footer.sizeHint().height();

    store->set(&StoreFields::update, release("v2.1.0", "https://github.com/acme/foldwright/releases/tag/v2.1.0"));
    store->set(&StoreFields::updateError, QStringLiteral("The download failed. Try again later."));
    settle();
    // The footer does not resize itself: the test sets the new hint height, and the settle calls
    // before and after let the store change and then the resize be laid out.
    footer.resize(390, footer.sizeHint().height());
    settle();
    EXPECT_GT(footer.height(), oneLine);
    // Each entry is cast to QWidget* so the braced list has one element type.
    for (const QWidget *part : {static_cast<QWidget *>(footer.login()), static_cast<QWidget *>(footer.updateButton()),
                                static_cast<QWidget *>(footer.getItButton()), static_cast<QWidget *>(footer.autoSave()),
                                static_cast<QWidget *>(footer.quitButton())}) {
        ASSERT_TRUE(shows(part));
        // A width below the hint catches a part that has been squeezed and cut; the contains check
        // catches a part pushed outside the footer.
        EXPECT_GE(part->width(), part->sizeHint().width()) << part->metaObject()->className() << " is cut";
        EXPECT_TRUE(footer.rect().contains(part->geometry())) << part->metaObject()->className();
    }
    // The update button ending above the top of Quit places the offer on an earlier line.
    EXPECT_LT(footer.updateButton()->geometry().bottom(), footer.quitButton()->geometry().top());
    EXPECT_NEAR(footer.login()->geometry().center().y(), footer.quitButton()->geometry().center().y(), 1)
        << "the login stays on the line of Quit";

    // The offer gone, one line again.
    store->set(&StoreFields::update, std::nullopt);
    settle();
    footer.resize(390, footer.sizeHint().height());
    settle();
    EXPECT_EQ(footer.height(), oneLine);
}
