// The window: which cards show for the store's state, what their buttons start, the header's
// controls and the gear menu; that it is always as high as its content and draws every button
// whole. Each test has a home of its own and a recording desktop.

#include "kit/fake_desktop.h"
#include "kit/fake_git_installer.h"
#include "kit/fake_releases.h"
#include "kit/temp_home.h"
#include "kit/wait.h"
#include "platform/defaults.h"
#include "platform/install_location.h"
#include "platform/projects_folder.h"
#include "store/application.h"
#include "store/store.h"
#include "tools/github_owner.h"
#include "ui/content_view.h"
#include "ui/disclosure.h"
#include "ui/flat_button.h"
#include "ui/plain_button.h"
#include "ui/project_list_view.h"
#include "ui/section_header.h"
#include "ui/symbol_button.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <set>
#include <unistd.h>

using nlohmann::json;

using namespace std::chrono_literals;

namespace {

// Builds a project on this computer, on branch main, whose key, repository name and relative path
// all equal name, so a row's look depends only on the given state.
Project localProject(const QString &name, RepoState state) {
    Project p;
    p.key = name;
    p.repoName = name;
    p.url = QStringLiteral("https://github.com/acme/") + name;
    p.relativePath = name;
    p.isLocal = true;
    p.branch = QStringLiteral("main");
    p.state = std::move(state);
    return p;
}

/// Runs what is posted: redraws, and layout requests travelling up the widget tree.
void settle() {
    // Thirty rounds of processEvents, because each round can post further layout requests up the
    // tree; fewer rounds can leave heights from before the change.
    for (int i = 0; i < 30; ++i)
        QCoreApplication::processEvents();
}

/// Given the window on the screen after a change, we expect its column laid out from top to bottom
/// with each part at the height it asks for at the window's width, the window exactly as high as
/// those parts together, and every button drawn in the flat look at its full size inside it.
void expectWholeWindow(const ContentView &view, const std::string &step) {
    SCOPED_TRACE(step);
    const QLayout *column = view.layout();
    int y = 0;
    for (int i = 0; i < column->count(); ++i) {
        const QWidget *part = column->itemAt(i)->widget();
        if (!part || part->isHidden()) continue;
        // A part that has height-for-width is measured at the window's width, and any other part
        // by its size hint. Either value is then clamped to the part's own minimum and maximum,
        // which is what the layout should have given it.
        const int asked = part->hasHeightForWidth() ? part->heightForWidth(view.width()) : part->sizeHint().height();
        const int wanted = std::clamp(asked, part->minimumHeight(), part->maximumHeight());
        // Visible parts must stack with no gaps or overlaps, each starting where the one above
        // ended; hidden parts are passed over.
        EXPECT_EQ(part->y(), y) << "part " << i;
        EXPECT_EQ(part->height(), wanted) << "part " << i << " " << part->objectName().toStdString();
        y += part->height();
    }
    EXPECT_EQ(view.height(), y) << "the window is as high as its content";

    for (const QAbstractButton *button : view.findChildren<QAbstractButton *>()) {
        if (!button->isVisible()) continue;
        const std::string name = button->objectName().toStdString() + " " + button->text().toStdString();
        // Only FlatButton and SymbolButton are held to their size hints. A PlainButton is allowed
        // but not measured, and any other button type fails the check.
        const bool drawn = qobject_cast<const FlatButton *>(button) || qobject_cast<const SymbolButton *>(button);
        EXPECT_TRUE(drawn || qobject_cast<const PlainButton *>(button))
            << name << " is a " << button->metaObject()->className();
        if (!drawn) continue;
        EXPECT_EQ(button->height(), button->sizeHint().height()) << name;
        EXPECT_GE(button->width(), button->minimumSizeHint().width()) << name;
        // A row scrolled out of the list's sight is not on the window, as it should be.
        const QWidget *list = view.findChild<QScrollArea *>("listArea")->viewport();
        const QWidget *frame = list->isAncestorOf(button) ? list : &view;
        const QRect place(button->mapTo(frame, QPoint()), button->size());
        if (frame == &view) {
            EXPECT_TRUE(view.rect().contains(place)) << name << " lies outside the window";
        }
    }
    // Each visible word-wrapped label must be at least as tall as its text needs at its present
    // width; a shorter one would cut lines off.
    for (const QLabel *label : view.findChildren<QLabel *>()) {
        if (!label->isVisible() || !label->wordWrap()) continue;
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
    }
}

/// A list that measures itself, as the real one does.
class MeasuredList final : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
signals:
    // Emitted by the ListAreaHeight test to report any content height it chooses.
    void heightChanged(int height);
};

} // namespace

// Each test gets a temporary home, an Application wired to the recording release feed and git
// installer, and a ContentView over it.
class ContentViewTest : public kit::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        app = std::make_unique<Application>(Application::Outside{.releases = &releases, .gitInstaller = &installer});
        store = &app->store();
        // The services' refresh requests are noted instead of refreshing.
        for (QObject *service : {static_cast<QObject *>(&app->signIn()), static_cast<QObject *>(&app->looseFolders())})
            QObject::disconnect(service, nullptr, &app->refreshCycle(), nullptr);
        // Each refresh request is stored as its bool argument, so tests could tell a fetching
        // request (true) from one that is not.
        auto note = [this](bool fetch) { refreshes.push_back(fetch); };
        QObject::connect(&app->signIn(), &GitHubSignIn::refreshRequested, note);
        QObject::connect(&app->looseFolders(), &LooseFolders::refreshRequested, note);
        view = std::make_unique<ContentView>(*app);
    }
    void TearDown() override {
        // The view goes first because it was built over *app and holds on to it; destroying app
        // first would leave the view pointing at a dead application.
        view.reset();
        app.reset();
        TempHome::TearDown();
    }

    // Returns null when no child has that name, which lets tests assert that a widget was removed
    // rather than only hidden.
    template <class W = QWidget> W *find(const char *name) const {
        return view->findChild<W *>(QString::fromLatin1(name));
    }
    QAbstractButton *button(const char *name) const { return find<QAbstractButton>(name); }
    QString text(const char *name) const {
        const QLabel *label = find<QLabel>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }
    QStringList cardTitles() const {
        QStringList titles;
        // Collects the titles of every card the view holds, in child order; it is empty when no
        // card is built.
        for (const QLabel *label : view->findChildren<QLabel *>(QStringLiteral("cardTitle")))
            titles << label->text();
        return titles;
    }
    bool shows(const char *name) const {
        const QWidget *widget = find(name);
        // isHidden rather than isVisible, so this works before the window is shown and tells a
        // hidden widget from an absent one.
        return widget && !widget->isHidden();
    }

    // Records what the view asks of the desktop: copied texts, opened URLs and folder picks. Tests
    // set pickAnswer to the folder a pick should return.
    kit::FakeDesktop desktop;
    kit::FakeReleases releases;
    kit::FakeGitInstaller installer;
    std::unique_ptr<Application> app;
    Store *store = nullptr;
    std::unique_ptr<ContentView> view;
    std::vector<bool> refreshes;
};

TEST_F(ContentViewTest, DeveloperToolsCardShowsAboveTheSignInCardAndAsksForGit) {
    // git missing while signed out builds two cards, with the git card listed first.
    store->set(&StoreFields::gitMissing, true);
    store->set(&StoreFields::auth, Store::Auth::signedOut());
    view->redraw();
    (void)view->grab(); // lays the column out without a screen

    EXPECT_EQ(cardTitles(), (QStringList{"This computer needs git", "Sign in to GitHub"}));
    // Comparing y positions checks the order in the laid-out column, not only in the child list.
    EXPECT_LT(find("gitMissingCard")->y(), find("signInCard")->y());
    EXPECT_FALSE(shows("listArea"));
    EXPECT_EQ(find("gitMissingCard")->findChild<QLabel *>("cardSymbol")->property("symbol"), "hammer");

    // The click sends exactly one request to the installer. gitMissing stays set, because only a
    // later check clears it.
    button("install")->click();
    ASSERT_TRUE(kit::waitUntil([&] { return installer.requests == 1; }));
    view->redraw();
    EXPECT_TRUE(shows("gitMissingCard")) << "the card stays until a refresh finds git";
}

TEST_F(ContentViewTest, TheGitCardSaysWhenNoInstallerAnswersAndWhichGitIsNeeded) {
    // Given git missing and no software installer taking the request, we expect the card to say
    // so under its button; given a git that is too old, which git is needed and no Install button.
    installer.answers = false;
    store->set(&StoreFields::demo, true); // opening the window starts no refresh
    store->set(&StoreFields::gitMissing, true);
    store->set(&StoreFields::auth, Store::Auth::signedIn("alice"));
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->redraw();
    // The error line is not built until an install has been tried.
    EXPECT_FALSE(find("gitInstallError"));
    button("install")->click();
    ASSERT_TRUE(kit::waitUntil([&] { return store->fields().noGitInstaller; }));
    view->redraw();
    EXPECT_EQ(text("gitInstallError"), "No software installer answered. Install the \"git\" package yourself (sudo apt "
                                       "install git); Foldwright finds it at its next check.");
    settle();
    expectWholeWindow(*view, "no installer");

    // A version in oldGit switches the card to the too-old wording, naming 2.30.2 against the
    // minimum. The Install button and any install error go away.
    store->set(&StoreFields::oldGit, QString("2.30.2"));
    view->redraw();
    EXPECT_EQ(cardTitles(), QStringList{"This computer needs a newer git"});
    EXPECT_EQ(find("gitMissingCard")->findChild<QLabel *>("cardBody")->text(),
              "Foldwright needs git 2.31 or newer to download and save projects; this computer has git 2.30.2.");
    EXPECT_FALSE(button("install"));
    EXPECT_FALSE(find("gitInstallError"));
}

TEST_F(ContentViewTest, TheSignInCardSaysWhatIsWrongWithGhAndOffersSigningInAgain) {
    // Given no gh at all, or Ubuntu 22.04's gh 2.4 (no `auth token`), a press on the card's button
    // starts no login and the card's red line says what is needed; the button stays, so a press
    // after installing gh tries again.
    struct Case {
        const char *name;
        std::optional<std::string> version; // none: no gh anywhere
        QString says;
    };
    const Case cases[] = {
        {"missing", std::nullopt,
         "Foldwright needs the GitHub CLI (gh), and it isn't installed. Install the \"gh\" package with your "
         "system's software installer (sudo apt install gh)."},
        {"too old", std::string("2.4.0"),
         "The GitHub CLI (gh) on this computer is too old (version 2.4.0). Foldwright needs 2.17 or newer."},
    };
    // Each case reads its own gh call log. Only the too-old case installs gh and makes it report
    // 2.4.0; the missing case leaves gh out entirely.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kit::FakeGitHub github = fakeGitHub();
        if (c.version) {
            installFakeGh();
            github.setVersion(*c.version);
        }
        store->set(&StoreFields::auth, Store::Auth::signedOut());
        view->redraw();
        EXPECT_FALSE(find("signInError"));
        button("signIn")->click();
        // The test waits both for ghProblem to be set and for signingIn to clear, so the redraw
        // sees the check's final state.
        ASSERT_TRUE(kit::waitUntil([&] { return store->fields().ghProblem.has_value(); }));
        ASSERT_TRUE(kit::waitUntil([&] { return !store->fields().signingIn; }));
        view->redraw();
        EXPECT_EQ(cardTitles(), QStringList{"Sign in to GitHub"});
        EXPECT_EQ(text("signInError"), c.says);
        ASSERT_TRUE(button("signIn"));
        EXPECT_TRUE(button("signIn")->isEnabled());
        // No call in gh's log may be `auth login`: the version check alone must stop the run.
        for (const kit::GhCall &call : github.calls())
            EXPECT_FALSE(call.args.size() > 1 && call.args[0] == "auth" && call.args[1] == "login")
                << "no login was started";
        // Both errors are cleared so the next case starts from a card with no red line.
        store->set(&StoreFields::signInError, std::nullopt);
        store->set(&StoreFields::ghProblem, std::nullopt);
    }

    // The last sign-in's own error comes before what is known about gh.
    store->set(&StoreFields::ghProblem, QString("The GitHub CLI (gh) on this computer is too old."));
    // With both set, the card shows signInError and leaves ghProblem unshown.
    store->set(&StoreFields::signInError, QString("Sign-in didn't finish: error: expired"));
    view->redraw();
    EXPECT_EQ(text("signInError"), "Sign-in didn't finish: error: expired");

    // Signed in, GitHub refused for a missing permission: the card offers signing in again above
    // the list, until a sign-in succeeds.
    store->set(&StoreFields::signInError, std::nullopt);
    store->set(&StoreFields::ghProblem, std::nullopt);
    store->set(&StoreFields::auth, Store::Auth::signedIn("alice"));
    // Signed in with signInAgain set, the card shows above the list while listArea stays visible.
    store->set(&StoreFields::signInAgain, true);
    view->redraw();
    EXPECT_EQ(cardTitles(), QStringList{"Sign in to GitHub again"});
    EXPECT_EQ(find("signInCard")->findChild<QLabel *>("cardBody")->text(),
              "GitHub refused something Foldwright asked for, because your sign-in doesn't allow it. Signing in "
              "again allows it.");
    EXPECT_TRUE(shows("listArea"));
    EXPECT_EQ(button("signIn")->text(), "Sign in with GitHub");
    store->set(&StoreFields::demo, true); // opening the window starts no refresh
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    settle();
    expectWholeWindow(*view, "sign in again");
    // Clearing signInAgain removes the card entirely.
    store->set(&StoreFields::signInAgain, false);
    view->redraw();
    EXPECT_TRUE(cardTitles().isEmpty());
}

TEST_F(ContentViewTest, MiddleFollowsTheSignInState) {
    // Not known yet: a spinner and nothing else.
    EXPECT_TRUE(find("authSpinner"));
    EXPECT_TRUE(cardTitles().isEmpty());
    EXPECT_FALSE(shows("listArea"));

    // Once signed in, the spinner is destroyed and the list shows with no card.
    store->set(&StoreFields::auth, Store::Auth::signedIn("alice"));
    view->redraw();
    EXPECT_FALSE(find("authSpinner"));
    EXPECT_TRUE(cardTitles().isEmpty());
    EXPECT_TRUE(shows("listArea"));

    // needsOwner swaps the list for the owner chooser's card.
    store->set(&StoreFields::needsOwner, true);
    view->redraw();
    EXPECT_EQ(cardTitles(), QStringList{"Where are your projects?"});
    EXPECT_FALSE(shows("listArea"));
}

TEST_F(ContentViewTest, SignInCardFollowsTheDeviceFlowThroughTheFakeGh) {
    installFakeGh();
    kit::FakeGitHub github = fakeGitHub();
    // gh prints the code and then sleeps, holding the run in its approval state for the rest of
    // the test.
    github.setLoginScript(json::array({{{"err", "! First copy your one-time code: ABCD-1234\n"}}, {{"sleep", 60}}}));
    store->set(&StoreFields::auth, Store::Auth::signedOut());
    view->redraw();
    EXPECT_EQ(find("signInCard")->findChild<QLabel *>("cardBody")->text(),
              "Sign in once on this computer to see your projects. Your login is kept by the GitHub CLI (gh), in the "
              "system's keyring or in gh's own settings.");
    ASSERT_TRUE(button("signIn"));
    EXPECT_EQ(button("signIn")->text(), "Sign in with GitHub");
    EXPECT_TRUE(button("signIn")->isEnabled());

    // Straight after the click, before gh has written anything, the button reads "Starting…" and
    // is disabled against a second start.
    button("signIn")->click();
    view->redraw();
    EXPECT_EQ(button("signIn")->text(), "Starting…");
    EXPECT_FALSE(button("signIn")->isEnabled());

    // The code reaches the store from the runner. The sign-in button is then gone and the code
    // card shows the code with its copy button.
    ASSERT_TRUE(kit::waitUntil([&] { return store->fields().signInCode.has_value(); }));
    view->redraw();
    EXPECT_FALSE(button("signIn"));
    EXPECT_EQ(cardTitles(), QStringList{"Approve on GitHub"});
    EXPECT_EQ(text("code"), "ABCD-1234");
    EXPECT_EQ(button("copyCode")->text(), "Copy");
    EXPECT_EQ(button("copyCode")->property("symbol"), "doc.on.doc");
    EXPECT_EQ(button("copyCode")->toolTip(), "Copy the code");

    // With codeCopied at zero the "Copied" state ends on the next turn of the event loop, so the
    // wait below returns quickly. The redraw just after the click still sees it.
    changeTimings([](Timings &timings) { timings.codeCopied = 0ms; });
    button("copyCode")->click();
    view->redraw();
    EXPECT_EQ(desktop.copied, std::vector<QString>{"ABCD-1234"});
    EXPECT_EQ(button("copyCode")->text(), "Copied");
    EXPECT_EQ(button("copyCode")->property("symbol"), "checkmark");
    ASSERT_TRUE(kit::waitUntil([&] { return !store->fields().codeCopied; }));
    view->redraw();
    EXPECT_EQ(button("copyCode")->text(), "Copy");

    // Only the opened URL's host is checked.
    button("openGitHub")->click();
    ASSERT_EQ(desktop.opened.size(), 1u);
    EXPECT_EQ(desktop.opened[0].host(), "github.com");

    // Cancelling returns to the first card with an enabled "Sign in with GitHub" button and no
    // error line.
    button("cancelSignIn")->click();
    view->redraw();
    ASSERT_TRUE(button("signIn"));
    EXPECT_EQ(button("signIn")->text(), "Sign in with GitHub");
    EXPECT_TRUE(button("signIn")->isEnabled());
    EXPECT_FALSE(find("signInError"));

    // A signInError set in the store appears under the button on the next redraw.
    store->set(&StoreFields::signInError, QStringLiteral("Sign-in didn't finish: error: authorization expired"));
    view->redraw();
    EXPECT_EQ(text("signInError"), "Sign-in didn't finish: error: authorization expired");
}

TEST_F(ContentViewTest, OwnerChooserWaitsForAccountsThenOffersOneButtonEach) {
    store->set(&StoreFields::auth, Store::Auth::signedIn("alice"));
    store->set(&StoreFields::needsOwner, true);
    view->redraw();
    // Until accounts arrive, a spinner shows and no account buttons exist. The folder line and its
    // change button are there already.
    EXPECT_TRUE(find("accountsSpinner"));
    EXPECT_EQ(text("folderLine"), "Local projects folder: " + ProjectsFolder::displayName());
    EXPECT_TRUE(view->findChildren<QAbstractButton *>("account").isEmpty());

    button("changeFolder")->click();
    EXPECT_EQ(desktop.picks.size(), 1u);

    // Buttons follow the accounts' order. The account marked true gets the person symbol and
    // "(your own account)"; each other one gets the building symbol and its bare name.
    store->set(&StoreFields::accounts, {{"alice", true}, {"acme", false}});
    view->redraw();
    EXPECT_FALSE(find("accountsSpinner"));
    const QList<QAbstractButton *> accounts = view->findChildren<QAbstractButton *>("account");
    ASSERT_EQ(accounts.size(), 2);
    EXPECT_EQ(accounts[0]->text(), "alice (your own account)");
    EXPECT_EQ(accounts[0]->property("symbol"), "person.crop.circle");
    EXPECT_EQ(accounts[1]->text(), "acme");
    EXPECT_EQ(accounts[1]->property("symbol"), "building.2");

    // Clicking an account stores it as the GitHub owner and clears needsOwner.
    accounts[1]->click();
    EXPECT_EQ(GitHub::org(), "acme");
    EXPECT_FALSE(store->fields().needsOwner);
}

TEST_F(ContentViewTest, ChangeFolderHandsAPickedFolderOnAndACancelledPickChangesNothing) {
    store->set(&StoreFields::demo, true); // keeps the refresh the choice asks for out of this test
    store->set(&StoreFields::auth, Store::Auth::signedIn("alice"));
    store->set(&StoreFields::needsOwner, true);
    // One empty project lets the test see whether a folder change clears the list.
    store->setProjects({Project{}});
    view->redraw();

    // With no pickAnswer the pick comes back cancelled, leaving projects and flash untouched.
    button("changeFolder")->click();
    EXPECT_EQ(desktop.picks.size(), 1u);
    EXPECT_EQ(store->projects().size(), 1u) << "cancelled: nothing changes";
    EXPECT_EQ(store->fields().flash, std::nullopt);

    std::filesystem::create_directories(home() / "Projects");
    // A pick that names an existing folder sets it as the projects folder, empties the project
    // list and flashes the folder shortened to ~/Projects.
    desktop.pickAnswer = home() / "Projects";
    button("changeFolder")->click();
    EXPECT_EQ(ProjectsFolder::path(), home() / "Projects");
    EXPECT_TRUE(store->projects().empty());
    EXPECT_EQ(store->fields().flash, "Local projects folder: ~/Projects");
}

TEST_F(ContentViewTest, LongBodyTextWrapsAndPushesTheActionsDown) {
    store->set(&StoreFields::auth, Store::Auth::signedIn("alice"));
    store->set(&StoreFields::needsOwner, true);
    view->redraw();
    (void)view->grab(); // lays the column out without a screen
    const QLabel *body = find("ownerChooser")->findChild<QLabel *>("cardBody");
    const QWidget *change = button("changeFolder");
    EXPECT_TRUE(body->wordWrap());
    // The body must end within columnWidth and, being word-wrapped, run over more than two lines
    // of its font.
    EXPECT_LE(body->geometry().right(), ContentView::columnWidth);
    EXPECT_GT(body->height(), 2 * body->fontMetrics().height()) << "the body runs over more than two lines";
    // The change-folder button's top lies below the body's bottom, so growing text moves the
    // actions down instead of overlapping them.
    EXPECT_GT(change->mapTo(view.get(), QPoint()).y(), body->mapTo(view.get(), QPoint(0, body->height())).y());
}

TEST_F(ContentViewTest, SyncAllShowsFromTwoRowsAndWaitsWhileABulkSyncRuns) {
    store->set(&StoreFields::auth, Store::Auth::signedIn("alice"));
    // Only one row needs a sync here, so Sync all stays hidden; it shows from two rows, as "Sync
    // all (2)".
    store->setProjects({localProject("one", RepoState::behind(1)), localProject("two", RepoState::upToDate())});
    view->redraw();
    EXPECT_FALSE(shows("syncAll"));

    store->setProjects({localProject("one", RepoState::behind(1)), localProject("two", RepoState::unsaved(1, 0))});
    view->redraw();
    ASSERT_TRUE(shows("syncAll"));
    EXPECT_EQ(button("syncAll")->text(), "Sync all (2)");
    EXPECT_TRUE(button("syncAll")->isEnabled());

    // A running bulk sync disables Sync all but not refresh. refreshing then disables refresh as
    // well and sets the status to "Syncing…".
    store->set(&StoreFields::bulkRunning, true);
    view->redraw();
    EXPECT_FALSE(button("syncAll")->isEnabled());

    EXPECT_TRUE(find<QToolButton>("refresh")->isEnabled());
    store->set(&StoreFields::refreshing, true);
    view->redraw();
    EXPECT_FALSE(find<QToolButton>("refresh")->isEnabled());
    EXPECT_EQ(text("status"), "Syncing…");
}

TEST_F(ContentViewTest, TheWindowRedrawsOnItsOwnWhenTheStoreChanges) {
    store->set(&StoreFields::flash, QStringLiteral("Saved 3 projects"));
    // The redraw is posted rather than run inside set, so the label changes only once the event
    // loop runs.
    EXPECT_NE(text("status"), "Saved 3 projects") << "never while a control is still reacting";
    QCoreApplication::processEvents();
    EXPECT_EQ(text("status"), "Saved 3 projects");
}

TEST_F(ContentViewTest, TheWindowIsAsHighAsItsContentThroughEverySignInState) {
    store->set(&StoreFields::demo, true); // opening the window starts no refresh: the test sets every state
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // Each step lets the layout settle, checks the whole window and returns its height for
    // comparison across states.
    const auto step = [this](const std::string &name) {
        settle();
        expectWholeWindow(*view, name);
        return view->height();
    };

    store->set(&StoreFields::auth, Store::Auth::signedOut());
    const int ready = step("signed out");
    // Starting keeps the same card, only with a disabled button, so the height must not move.
    store->set(&StoreFields::signingIn, true);
    EXPECT_EQ(step("starting"), ready);
    // The code card replaces the first one and is taller than it.
    store->set(&StoreFields::signInCode, QStringLiteral("ABCD-1234"));
    const int waiting = step("the code arrived");
    EXPECT_GT(waiting, ready) << "the code card is the taller one";
    ASSERT_TRUE(button("openGitHub"));
    // Copying only changes the copy button's text, so the height stays at the code card's.
    button("copyCode")->click();
    EXPECT_EQ(step("copied"), waiting);

    // The run ended in a failure: the first card again, its error under the button.
    store->set(&StoreFields::signingIn, false);
    store->set(&StoreFields::signInCode, std::nullopt);
    // A long error wraps under the button, making the first card taller than in its ready state.
    store->set(&StoreFields::signInError,
               QStringLiteral("Sign-in didn't finish: error: the code expired after 15 minutes of "
                              "waiting; start again to get a new one"));
    EXPECT_GT(step("failed"), ready);
    EXPECT_TRUE(find("signInError")->isVisible());

    // A new run, cancelled while it waits for approval.
    store->set(&StoreFields::signInError, std::nullopt);
    store->set(&StoreFields::signingIn, true);
    store->set(&StoreFields::signInCode, QStringLiteral("WXYZ-9876"));
    EXPECT_EQ(step("a second code"), waiting);
    // Cancelling from the code card brings back the first card, and the window shrinks back to
    // exactly its ready height.
    button("cancelSignIn")->click();
    EXPECT_EQ(step("cancelled"), ready) << "the window shrinks back with the card";
    EXPECT_TRUE(button("signIn")->isEnabled());

    // The git card adds height above the sign-in card, and removing it restores the ready height
    // exactly.
    store->set(&StoreFields::gitMissing, true);
    EXPECT_GT(step("developer tools missing"), ready);
    store->set(&StoreFields::gitMissing, false);
    EXPECT_EQ(step("developer tools found"), ready);
}

TEST_F(ContentViewTest, TheWindowIsAsHighAsItsContentThroughTheOwnerChoiceAndTheList) {
    store->set(&StoreFields::demo, true); // opening the window starts no refresh: the test sets every state
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    const auto step = [this](const std::string &name) {
        settle();
        expectWholeWindow(*view, name);
        return view->height();
    };
    // With sign-in not known yet, the spinner alone still gives the window a positive height.
    EXPECT_GT(step("not known yet"), 0);

    store->set(&StoreFields::auth, Store::Auth::signedIn("alice"));
    store->set(&StoreFields::needsOwner, true);
    const int asking = step("owner chooser, accounts on their way");
    store->set(&StoreFields::accounts, {{"alice", true}, {"northwind-labs", false}, {"paper-lantern-studio", false}});
    EXPECT_GT(step("owner chooser with accounts"), asking);

    // Picking the second account (index 1) ends the owner choice, so the list shows.
    view->findChildren<QAbstractButton *>("account").at(1)->click();
    store->setProjects({localProject("one", RepoState::behind(1)), localProject("two", RepoState::upToDate())});
    const int shortList = step("a short list");
    std::vector<Project> many;
    // Forty rows are more than the list's maximum of 520 can show, so the window grows while the
    // list area stops at 520.
    for (int i = 0; i < 40; ++i)
        many.push_back(localProject(QStringLiteral("project-%1").arg(i, 2, 10, QChar(u'0')), RepoState::upToDate()));
    store->setProjects(many);
    EXPECT_GT(step("a long list"), shortList);
    EXPECT_EQ(find("listArea")->height(), 520);
    // Going back to two rows must restore the short height exactly, so the window shrinks as well
    // as grows.
    store->setProjects({localProject("one", RepoState::behind(1)), localProject("two", RepoState::upToDate())});
    EXPECT_EQ(step("short again"), shortList);
}

TEST_F(ContentViewTest, TheScrollBarIsThinHasNoArrowsAndShowsOnlyWhenTheListScrolls) {
    store->set(&StoreFields::demo, true);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    store->set(&StoreFields::auth, Store::Auth::signedIn("alice"));
    store->setProjects({localProject("one", RepoState::upToDate())});
    settle();
    auto *area = find<QScrollArea>("listArea");
    QScrollBar *bar = area->verticalScrollBar();
    EXPECT_FALSE(bar->isVisible());
    // With one row no bar shows, and the rows' widget takes the whole columnWidth.
    EXPECT_EQ(area->widget()->width(), ContentView::columnWidth) << "the rows have the whole width";

    std::vector<Project> many;
    for (int i = 0; i < 40; ++i)
        many.push_back(localProject(QStringLiteral("project-%1").arg(i, 2, 10, QChar(u'0')), RepoState::upToDate()));
    store->setProjects(many);
    settle();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->width(), ContentView::scrollBarWidth);
    // When the bar shows, the rows' widget narrows by scrollBarWidth, so rows sit beside the bar
    // and not under it.
    EXPECT_EQ(area->widget()->width(), ContentView::columnWidth - ContentView::scrollBarWidth);
    // A style option built from the bar's range and value asks the style for the arrow
    // sub-controls. A height of zero or less means no arrow is drawn.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.pageStep = bar->pageStep();
    option.sliderPosition = option.sliderValue = bar->value();
    for (const QStyle::SubControl arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine})
        EXPECT_LE(bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar).height(), 0);

    // Back at one row, the bar hides and the rows get their full width again.
    store->setProjects({localProject("one", RepoState::upToDate())});
    settle();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(area->widget()->width(), ContentView::columnWidth);
}

TEST_F(ContentViewTest, AHeightLimitShortensTheListAreaNotTheRest) {
    store->set(&StoreFields::auth, Store::Auth::signedIn("alice"));
    std::vector<Project> many;
    for (int i = 0; i < 40; ++i)
        many.push_back(localProject(QStringLiteral("project-%1").arg(i, 2, 10, QChar(u'0')), RepoState::upToDate()));
    store->setProjects(many);
    store->set(&StoreFields::demo, true);
    view->show();
    settle();
    const int full = view->height();
    const int area = find("listArea")->height();
    ASSERT_EQ(area, 520);

    // A limit 200 under the full height takes all 200 from the list area, 520 → 320; every other
    // part keeps its height.
    view->setHeightLimit(full - 200);
    settle();
    EXPECT_EQ(view->height(), full - 200);
    EXPECT_EQ(find("listArea")->height(), 320);
    expectWholeWindow(*view, "limited");

    // A limit of 100 would push the list area below its floor, so it stops at 60 and the window
    // may exceed the limit.
    view->setHeightLimit(100);
    settle();
    EXPECT_EQ(find("listArea")->height(), 60) << "never below 60 points";
    // A limit of 0 means none, and the window returns to its full height.
    view->setHeightLimit(0);
    settle();
    EXPECT_EQ(view->height(), full);
}

TEST_F(ContentViewTest, LongNamesNeverPushARowsButtonOrMenuOffTheWindow) {
    // Given 60-character names without a break (a repository, a group, a loose folder) in a
    // projects folder with a long name, every section open and a long message in the header, we
    // expect every row's button and menu whole inside the list's width, the list no wider than
    // its area, and the header's message cut short instead of pushing the gear out.
    const QString longName = QStringLiteral("university_thesis_experiments_2024_final_version_b_%1");
    // longName has 51 characters before %1, and the number is zero-padded to 9 digits: named(1)
    // ends "_000000001", 60 characters in all.
    const auto named = [&](int i) { return longName.arg(i, 9, 10, QChar(u'0')); };
    ASSERT_EQ(named(1).size(), 60);
    const auto folder = home() / "Documents" / "projects_kept_for_the_research_group_archive_2019_2024";
    std::filesystem::create_directories(folder);
    ProjectsFolder::set(folder);
    store->set(&StoreFields::demo, true);
    store->set(&StoreFields::auth, Store::Auth::signedIn("alice"));
    // notHere is a repository not on this computer. part and missingPart are parts of the group
    // named(3), one local and behind and one absent with key "docs".
    Project notHere = localProject(named(2), RepoState::notOnMac());
    notHere.isLocal = false;
    Project part = localProject(named(3) + "/web", RepoState::behind(2));
    Project missingPart = localProject(named(3) + "/docs", RepoState::notOnMac());
    missingPart.key = "docs";
    missingPart.isLocal = false;
    store->setProjects({localProject(named(1), RepoState::unsaved(1, 0)), part, missingPart, notHere});
    // Opening the group's key shows both parts, so the parts' rows are checked too.
    store->set(&StoreFields::expandedGroups, std::set<QString>{"group:" + named(3)});
    LooseFolder loose;
    loose.name = named(4);
    loose.sizeKB = 12;
    store->set(&StoreFields::looseFolders, {loose});
    store->set(&StoreFields::showNotOnMac, true);
    store->set(&StoreFields::showLoose, true);
    // Two long names in the flash make the header message far wider than the column.
    store->set(&StoreFields::flash, "Local projects folder: ~/" + named(5) + named(6));
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    settle();

    const auto *area = find<QScrollArea>("listArea");
    const QWidget *viewport = area->viewport();
    EXPECT_LE(area->widget()->width(), viewport->width()) << "nothing to scroll sideways";
    int buttons = 0, menus = 0;
    for (const QAbstractButton *button : area->widget()->findChildren<QAbstractButton *>()) {
        if (!button->isVisible() || qobject_cast<const PlainButton *>(button)) continue;
        const QRect place(button->mapTo(viewport, QPoint()), button->size());
        const std::string name = button->text().toStdString() + " " + button->toolTip().toStdString();
        EXPECT_GE(place.left(), 0) << name;
        // Each button must end at least 10 points inside the viewport's right edge, not merely
        // inside it.
        EXPECT_LE(place.right(), viewport->width() - 1 - 10) << name << " is cut off or crowds the edge";
        EXPECT_EQ(button->size(), button->sizeHint()) << name << " is squeezed";
        // SymbolButtons are counted as row menus and every other non-plain button as an action;
        // PlainButtons were skipped above.
        qobject_cast<const SymbolButton *>(button) ? ++menus : ++buttons;
    }
    EXPECT_EQ(buttons, 6) << "Save, the group's Pull, Pull and Download of its parts, Download, Back up";
    EXPECT_EQ(menus, 6) << "one menu a row";
    for (const QLabel *label : area->widget()->findChildren<QLabel *>()) {
        if (!label->isVisible()) continue;
        EXPECT_LE(label->mapTo(viewport, QPoint(label->width(), 0)).x(), viewport->width())
            << label->text().toStdString();
    }

    const QLabel *status = find<QLabel>("status");
    // The status label is narrower than its text's advance, which shows the message is cut short
    // and not widening the header.
    EXPECT_LT(status->width(), status->fontMetrics().horizontalAdvance(status->text()));
    const QWidget *gear = find("gear");
    // The gear's right edge stays at least 14 points inside the column.
    EXPECT_LE(gear->mapTo(view.get(), QPoint(gear->width(), 0)).x(), ContentView::columnWidth - 14);
}

TEST_F(ContentViewTest, OpeningASectionGrowsTheListAreaAndTheWindowAtEveryStep) {
    // Given a short list whose section of five projects opens with its movement, we expect at
    // every new height of the list, before anything else happens, the list area exactly as high
    // and no scroll bar, and the window growing all along.
    store->set(&StoreFields::demo, true);
    store->set(&StoreFields::auth, Store::Auth::signedIn("alice"));
    std::vector<Project> projects{localProject("alpha", RepoState::upToDate())};
    for (int i = 0; i < 5; ++i) {
        // Five projects that are not on this computer fill the section, which starts closed, so
        // opening it has height to grow.
        Project elsewhere = localProject(QStringLiteral("elsewhere-%1").arg(i), RepoState::notOnMac());
        elsewhere.isLocal = false;
        projects.push_back(elsewhere);
    }
    store->setProjects(projects);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    settle();

    auto *area = find<QScrollArea>("listArea");
    std::vector<int> windowHeights{view->height()};
    int steps = 0;
    auto *list = qobject_cast<ProjectListView *>(area->widget());
    ASSERT_TRUE(list);
    // Runs on every heightChanged during the opening movement. Each time, the area must already
    // equal listAreaHeight for the new height with no scroll bar, and the window's height is
    // recorded.
    const auto connection = QObject::connect(list, &ProjectListView::heightChanged, view.get(), [&](int h) {
        ++steps;
        EXPECT_EQ(area->height(), ContentView::listAreaHeight(view->listMaxHeight(), h)) << "at step " << steps;
        EXPECT_FALSE(area->verticalScrollBar()->isVisible()) << "at step " << steps;
        windowHeights.push_back(view->height());
    });
    // The header click starts the movement. The wait ends once all five rows exist and the
    // section's shown() reaches 1, meaning fully open.
    list->notOnMacHeader()->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return list->notOnMacRows().size() == 5 && list->notOnMacSection()->shown() == 1; }));
    settle();
    // Disconnected before the lambda's captured locals go out of scope.
    QObject::disconnect(connection);
    EXPECT_GT(steps, 2) << "it moved";
    EXPECT_TRUE(std::is_sorted(windowHeights.begin(), windowHeights.end())) << "the window only grows";
    EXPECT_GT(windowHeights.back(), windowHeights.front());
}

// maxHeight goes to setListMaxHeight, content is the height the list reports, and area is the list
// area's expected height.
struct HeightCase {
    double maxHeight;
    int content;
    int area;
};

class ListAreaHeight : public ContentViewTest, public ::testing::WithParamInterface<HeightCase> {};

TEST_P(ListAreaHeight, FollowsTheMeasuredListBetween60AndTheMaximum) {
    // The view is rebuilt with a list factory that returns a MeasuredList, so the test decides the
    // content height; list is set while the factory runs.
    view.reset();
    MeasuredList *list = nullptr;
    view = std::make_unique<ContentView>(
        *app,
        [&list](Application &, QWidget *parent) {
            list = new MeasuredList(parent);
            return list;
        },
        ContentView::standardFooter);
    store->set(&StoreFields::auth, Store::Auth::signedIn("alice"));
    // The default maximum is 520 until setListMaxHeight changes it.
    EXPECT_EQ(view->listMaxHeight(), 520) << "until told otherwise";
    view->setListMaxHeight(GetParam().maxHeight);
    view->redraw();
    // Before the list reports any height, the area takes 120.
    EXPECT_EQ(find("listArea")->height(), 120) << "before the first measurement";

    emit list->heightChanged(GetParam().content);
    view->redraw();
    EXPECT_EQ(find("listArea")->height(), GetParam().area);
    // The static listAreaHeight must agree with what the live view chose for the same inputs.
    EXPECT_EQ(ContentView::listAreaHeight(GetParam().maxHeight, GetParam().content), GetParam().area);
}

// 30 is raised to the floor of 60; 300 fits under 520; 900 is capped at 520; with a maximum of
// 2000, 900 fits whole.
INSTANTIATE_TEST_SUITE_P(Heights, ListAreaHeight,
                         ::testing::Values(HeightCase{520, 30, 60}, HeightCase{520, 300, 300},
                                           HeightCase{520, 900, 520}, HeightCase{2000, 900, 900}));

class GearMenu : public ContentViewTest {
protected:
    /// The entries' texts, dividers as "—".
    QStringList entries() {
        // A new menu on each call, because fillGearMenu builds its entries from the store's
        // present state. The old menu and its actions are destroyed, so a pointer from entry()
        // lasts only until the next call.
        menu = std::make_unique<QMenu>();
        view->fillGearMenu(*menu);
        QStringList texts;
        for (const QAction *action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("—") : action->text());
        return texts;
    }
    QAction *entry(const QString &text) {
        entries();
        for (QAction *action : menu->actions())
            if (action->text() == text) return action;
        // On a missing entry this records a failure and returns null, so callers ASSERT on it
        // before use.
        ADD_FAILURE() << "no entry " << text.toStdString();
        return nullptr;
    }

    std::unique_ptr<QMenu> menu;
};

TEST_F(GearMenu, ListsItsEntriesInOrderAndNamesTheOwnerOnlyOnceChosen) {
    // The folder line is built from displayName, so it matches whatever the temporary home's
    // folder shows as.
    const QString folder = "Local projects folder: " + ProjectsFolder::displayName() + " (change…)";
    const QString note = "Auto-save waits for 3 quiet minutes and only saves changed projects. It never pulls.";
    const QString version = "Foldwright " + InstallLocation::version();
    EXPECT_EQ(entries(), (QStringList{"Auto-save work done with Claude", "Sync Claude settings automatically",
                                      "Open at login", "—", folder, "No auto-saves yet", note, "—", version,
                                      "You're on the latest version", "Check for updates"}));
    // Status lines are disabled entries: the person reads them but cannot trigger them.
    EXPECT_FALSE(entry("No auto-saves yet")->isEnabled());
    EXPECT_FALSE(entry("You're on the latest version")->isEnabled());

    // With an owner set, an organization line appears above the folder line, and a recorded
    // auto-save replaces "No auto-saves yet".
    GitHub::setOwner(QStringLiteral("acme"));
    store->set(&StoreFields::lastAutoSave, QStringLiteral("site, 4:12 PM"));
    EXPECT_EQ(entries(),
              (QStringList{"Auto-save work done with Claude", "Sync Claude settings automatically", "Open at login",
                           "—", "GitHub organization: acme (change…)", folder, "Last auto-save: site, 4:12 PM", note,
                           "—", version, "You're on the latest version", "Check for updates"}));

    // Triggering the organization entry clears the owner to "", and the folder entry asks the
    // desktop for one pick.
    entry("GitHub organization: acme (change…)")->trigger();
    EXPECT_EQ(GitHub::org(), "");
    entry(folder)->trigger();
    EXPECT_EQ(desktop.picks.size(), 1u);
}

TEST_F(GearMenu, ShowsAnAmpersandInAFolderPathAsItIs) {
    const auto folder = home() / "Work & Play";
    std::filesystem::create_directories(folder);
    ProjectsFolder::set(folder);
    const QString shown = "Local projects folder: ~/Work & Play (change…)";
    QAction *entry = nullptr;
    entries();
    for (QAction *action : menu->actions())
        if (action->text().startsWith("Local projects folder: ")) entry = action;
    ASSERT_TRUE(entry);
    // A menu reads "&" as the mark of a shortcut letter and "&&" as the character itself.
    EXPECT_EQ(entry->text(), QString(shown).replace("&", "&&"));
    // With every "&" doubled no mnemonic remains, so Alt plus a letter is not captured by this
    // entry.
    EXPECT_TRUE(QKeySequence::mnemonic(entry->text()).isEmpty()) << "no letter is taken for a shortcut";
}

TEST_F(GearMenu, TogglesWriteTheOppositeValue) {
    const bool autoSave = store->autoSave();
    // The check state is read back through a new entry() call, since the menu is rebuilt from the
    // store.
    QAction *toggle = entry("Auto-save work done with Claude");
    EXPECT_TRUE(toggle->isCheckable());
    EXPECT_EQ(toggle->isChecked(), autoSave);
    toggle->trigger();
    EXPECT_EQ(store->autoSave(), !autoSave);
    EXPECT_EQ(entry("Auto-save work done with Claude")->isChecked(), !autoSave);

    const bool autoSync = store->autoSyncClaude();
    entry("Sync Claude settings automatically")->trigger();
    EXPECT_EQ(store->autoSyncClaude(), !autoSync);
    // finishWrites waits for pending settings writes, so a new Store reads the value from the file
    // rather than from memory.
    Defaults::finishWrites();
    EXPECT_EQ(Store().autoSyncClaude(), !autoSync) << "kept in the settings file";

    EXPECT_FALSE(store->fields().launchAtLogin);
    QAction *login = entry("Open at login");
    login->trigger();
    // The checkmark follows launchAtLogin as read back afterwards, not the value the trigger asked
    // for.
    EXPECT_EQ(login->isChecked(), store->fields().launchAtLogin) << "the check shows the login item's real state";
}

TEST_F(GearMenu, AToggleShowsAtOnceAndTheSettingsFileIsWrittenOffTheMainThread) {
    // Given a settings file that cannot be written (a folder where its new copy goes), we expect
    // the switch to show its new state at once, and the failed write to be told from the thread
    // that wrote: not the main one, which a write and its fsync would hold.
    const std::filesystem::path file = Defaults::file();
    // A folder where the settings file's temporary copy goes, named "." + file name + "." + pid +
    // ".tmp", makes the next write fail. For a file "s.json" and pid 42 that is ".s.json.42.tmp".
    std::filesystem::create_directories(file.parent_path() /
                                        ("." + file.filename().string() + "." + std::to_string(::getpid()) + ".tmp"));
    QObject context;
    int told = 0;
    bool toldOnMain = false;
    // DirectConnection runs the lambda on the emitting thread, so currentThread names the thread
    // that wrote.
    QObject::connect(
        &Defaults::shared(), &Defaults::File::troubleChanged, &context,
        [&] {
            ++told;
            toldOnMain = toldOnMain || QThread::currentThread() == qApp->thread();
        },
        Qt::DirectConnection);

    const bool autoSave = store->autoSave();
    entry("Auto-save work done with Claude")->trigger();
    EXPECT_EQ(store->autoSave(), !autoSave);
    EXPECT_EQ(entry("Auto-save work done with Claude")->isChecked(), !autoSave);
    // After the writes finish, exactly one trouble signal has come from a non-main thread and
    // writeFailure is set, while the switch changed at once.
    Defaults::finishWrites();
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(toldOnMain);
    EXPECT_TRUE(Defaults::shared().trouble().writeFailure);
}

TEST_F(GearMenu, AutoSaveFromACopyThatIsNotInstalledSaysItNeedsTheInstalledApp) {
    // Given auto-save on in the settings and the app run from elsewhere, we expect the entry not
    // to claim it is on, and not to offer a switch that would do nothing.
    store->setAutoSave(true);
    // Running from a copy that is not installed changes the entry's text and shows it unchecked
    // and disabled, while the stored autoSave stays true.
    store->set(&StoreFields::installed, false);
    QAction *toggle = entry("Auto-save work done with Claude (needs the installed app)");
    ASSERT_TRUE(toggle);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_FALSE(entries().contains("Auto-save work done with Claude"));
    EXPECT_TRUE(store->autoSave()) << "the setting itself stays for the installed app";
}

TEST_F(GearMenu, OffersANewerReleaseWithItsTagTrimmed) {
    GitHub::Release release;
    // The tag "v2.1.0" shows as "Update to 2.1.0", with its leading "v" trimmed, and replaces the
    // up-to-date line.
    release.tag_name = QStringLiteral("v2.1.0");
    store->set(&StoreFields::update, release);
    QAction *update = entry("Update to 2.1.0");
    ASSERT_TRUE(update);
    EXPECT_TRUE(update->isEnabled());
    EXPECT_FALSE(entries().contains("You're on the latest version"));

    // While an update runs, the entry stays but is disabled.
    store->set(&StoreFields::updating, true);
    EXPECT_FALSE(entry("Update to 2.1.0")->isEnabled());
}

TEST_F(GearMenu, CheckForUpdatesReadsTheFeedAndSaysWhatCameOfIt) {
    GitHub::Release same;
    // A newest release tagged v0.0.0 is not treated as newer, so the check reports the latest
    // version with the installed version in brackets.
    same.tag_name = QStringLiteral("v0.0.0");
    releases.newest = same;
    changeTimings([](Timings &timings) { timings.flash = 1h; }); // the answer stays to be read
    entry("Check for updates")->trigger();
    // The wait passes the interim "Checking for updates…" flash and ends on the check's answer.
    ASSERT_TRUE(kit::waitUntil([&] { return store->fields().flash != "Checking for updates…"; }));
    EXPECT_EQ(store->fields().flash, "You're on the latest version (" + InstallLocation::version() + ")");
}

class LaunchWindow : public kit::TempHome {};

TEST_F(LaunchWindow, TheWindowShownAtLaunchLeavesTheOneRefreshToStartUp) {
    // Given the window shown at launch as the app shows it without a tray, and start-up's work,
    // we expect GitHub's list asked for once: no second, fetching refresh follows the first.
    installFakeGh();
    kit::FakeGitHub github = fakeGitHub();
    // A signed-in account, a repository and an owner give start-up's refresh something to list.
    github.signIn("alice");
    github.addRepo("acme", "site", {.files = {{"README.md", "# site\n"}}});
    GitHub::setOwner(QString("acme"));
    kit::FakeDesktop desktop;
    // No hook change, and the refresh hands nothing on.
    Application app(Application::Outside{.hook = [](bool) {}, .partners = RefreshPartners{}});
    Store &store = app.store();
    ContentView window(app);
    window.show();
    // Start-up's work begins after the window is shown, as at launch; showing the window must not
    // start a refresh of its own.
    app.startUp().start();

    // Waits up to 120000 ms for a refresh to have finished, that is lastChecked set and refreshing
    // clear.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return store.fields().lastChecked.has_value() && !store.fields().refreshing; }, 120000));
    // A refresh queued behind the first starts on the next turns of the event loop.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(store.fields().refreshing);
    int lists = 0;
    for (const kit::GhCall &call : github.calls())
        if (call.args.size() >= 2 && call.args[0] == "repo" && call.args[1] == "list") ++lists;
    // Exactly one `repo list` call in gh's log shows that no second refresh asked GitHub for the
    // list.
    EXPECT_EQ(lists, 1);
}

#include "content_view_test.moc"
