// The window: which cards show for the store's state, what their buttons start, the header's
// controls and the gear menu. Each test has a home of its own and a recording desktop.

#include "kit/fake_desktop.h"
#include "kit/temp_home.h"
#include "store/projects_folder.h"
#include "store/store.h"
#include "tools/github_owner.h"
#include "ui/content_view.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

using nlohmann::json;

namespace {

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

/// A list that measures itself, as the real one does.
class MeasuredList final : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
signals:
    void heightChanged(int height);
};

} // namespace

class ContentViewTest : public kit::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        store = std::make_unique<Store>();
        store->onRefreshRequested = [this](bool fetch) { refreshes.push_back(fetch); };
        store->requestGitTools = [this] {
            ++gitRequests;
            return true;
        };
        view = std::make_unique<ContentView>(*store);
    }
    void TearDown() override {
        view.reset();
        store.reset();
        TempHome::TearDown();
    }

    template <class W = QWidget> W *find(const char *name) const {
        return view->findChild<W *>(QString::fromLatin1(name));
    }
    QPushButton *button(const char *name) const { return find<QPushButton>(name); }
    QString text(const char *name) const {
        const QLabel *label = find<QLabel>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }
    QStringList cardTitles() const {
        QStringList titles;
        for (const QLabel *label : view->findChildren<QLabel *>(QStringLiteral("cardTitle")))
            titles << label->text();
        return titles;
    }
    bool shows(const char *name) const {
        const QWidget *widget = find(name);
        return widget && !widget->isHidden();
    }

    kit::FakeDesktop desktop;
    std::unique_ptr<Store> store;
    std::unique_ptr<ContentView> view;
    std::vector<bool> refreshes;
    int gitRequests = 0;
};

TEST_F(ContentViewTest, DeveloperToolsCardShowsAboveTheSignInCardAndAsksForGit) {
    store->setGitMissing(true);
    store->setAuth(Store::Auth::signedOut());
    view->redraw();
    (void)view->grab(); // lays the column out without a screen

    EXPECT_EQ(cardTitles(), (QStringList{"This Mac needs Apple's developer tools", "Sign in to GitHub"}));
    EXPECT_LT(find("gitMissingCard")->y(), find("signInCard")->y());
    EXPECT_FALSE(shows("listArea"));
    EXPECT_EQ(find("gitMissingCard")->findChild<QLabel *>("cardSymbol")->property("symbol"), "hammer");

    button("install")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gitRequests == 1; }, 5000));
    view->redraw();
    EXPECT_TRUE(shows("gitMissingCard")) << "the card stays until a refresh finds git";
}

TEST_F(ContentViewTest, MiddleFollowsTheSignInState) {
    // Not known yet: a spinner and nothing else.
    EXPECT_TRUE(find("authSpinner"));
    EXPECT_TRUE(cardTitles().isEmpty());
    EXPECT_FALSE(shows("listArea"));

    store->setAuth(Store::Auth::signedIn("alice"));
    view->redraw();
    EXPECT_FALSE(find("authSpinner"));
    EXPECT_TRUE(cardTitles().isEmpty());
    EXPECT_TRUE(shows("listArea"));

    store->setNeedsOwner(true);
    view->redraw();
    EXPECT_EQ(cardTitles(), QStringList{"Where are your projects?"});
    EXPECT_FALSE(shows("listArea"));
}

TEST_F(ContentViewTest, SignInCardFollowsTheDeviceFlowThroughTheFakeGh) {
    installFakeGh();
    kit::FakeGitHub github = fakeGitHub();
    github.setLoginScript(json::array({{{"err", "! First copy your one-time code: ABCD-1234\n"}}, {{"sleep", 60}}}));
    store->setAuth(Store::Auth::signedOut());
    view->redraw();
    EXPECT_EQ(find("signInCard")->findChild<QLabel *>("cardBody")->text(),
              "Sign in once on this Mac to see your projects. Your login is kept in the Mac's Keychain.");
    ASSERT_TRUE(button("signIn"));
    EXPECT_EQ(button("signIn")->text(), "Sign in with GitHub");
    EXPECT_TRUE(button("signIn")->isEnabled());

    button("signIn")->click();
    view->redraw();
    EXPECT_EQ(button("signIn")->text(), "Starting…");
    EXPECT_FALSE(button("signIn")->isEnabled());

    ASSERT_TRUE(QTest::qWaitFor([&] { return store->signInCode().has_value(); }, 10000));
    view->redraw();
    EXPECT_FALSE(button("signIn"));
    EXPECT_EQ(cardTitles(), QStringList{"Approve on GitHub"});
    EXPECT_EQ(text("code"), "ABCD-1234");
    EXPECT_EQ(button("copyCode")->text(), "Copy");
    EXPECT_EQ(button("copyCode")->property("symbol"), "doc.on.doc");
    EXPECT_EQ(button("copyCode")->toolTip(), "Copy the code");

    button("copyCode")->click();
    view->redraw();
    EXPECT_EQ(desktop.copied, std::vector<QString>{"ABCD-1234"});
    EXPECT_EQ(button("copyCode")->text(), "Copied");
    EXPECT_EQ(button("copyCode")->property("symbol"), "checkmark");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->codeCopied(); }, 5000));
    view->redraw();
    EXPECT_EQ(button("copyCode")->text(), "Copy");

    button("openGitHub")->click();
    ASSERT_EQ(desktop.opened.size(), 1u);
    EXPECT_EQ(desktop.opened[0].host(), "github.com");

    button("cancelSignIn")->click();
    view->redraw();
    ASSERT_TRUE(button("signIn"));
    EXPECT_EQ(button("signIn")->text(), "Sign in with GitHub");
    EXPECT_TRUE(button("signIn")->isEnabled());
    EXPECT_FALSE(find("signInError"));

    store->setSignInError(QStringLiteral("Sign-in didn't finish: error: authorization expired"));
    view->redraw();
    EXPECT_EQ(text("signInError"), "Sign-in didn't finish: error: authorization expired");
}

TEST_F(ContentViewTest, OwnerChooserWaitsForAccountsThenOffersOneButtonEach) {
    store->setAuth(Store::Auth::signedIn("alice"));
    store->setNeedsOwner(true);
    view->redraw();
    EXPECT_TRUE(find("accountsSpinner"));
    EXPECT_EQ(text("folderLine"), "Local projects folder: " + ProjectsFolder::displayName());
    EXPECT_TRUE(view->findChildren<QPushButton *>("account").isEmpty());

    button("changeFolder")->click();
    EXPECT_EQ(desktop.picks.size(), 1u);

    store->setAccounts({{"alice", true}, {"acme", false}});
    view->redraw();
    EXPECT_FALSE(find("accountsSpinner"));
    const QList<QPushButton *> accounts = view->findChildren<QPushButton *>("account");
    ASSERT_EQ(accounts.size(), 2);
    EXPECT_EQ(accounts[0]->text(), "alice (your own account)");
    EXPECT_EQ(accounts[0]->property("symbol"), "person.crop.circle");
    EXPECT_EQ(accounts[1]->text(), "acme");
    EXPECT_EQ(accounts[1]->property("symbol"), "building.2");

    accounts[1]->click();
    EXPECT_EQ(GitHub::org(), "acme");
    EXPECT_FALSE(store->needsOwner());
}

TEST_F(ContentViewTest, LongBodyTextWrapsAndPushesTheActionsDown) {
    store->setAuth(Store::Auth::signedIn("alice"));
    store->setNeedsOwner(true);
    view->redraw();
    (void)view->grab(); // lays the column out without a screen
    const QLabel *body = find("ownerChooser")->findChild<QLabel *>("cardBody");
    const QWidget *change = button("changeFolder");
    EXPECT_TRUE(body->wordWrap());
    EXPECT_LE(body->geometry().right(), ContentView::columnWidth);
    EXPECT_GT(body->height(), 2 * body->fontMetrics().height()) << "the body runs over more than two lines";
    EXPECT_GT(change->mapTo(view.get(), QPoint()).y(), body->mapTo(view.get(), QPoint(0, body->height())).y());
}

TEST_F(ContentViewTest, SyncAllShowsFromTwoRowsAndWaitsWhileABulkSyncRuns) {
    store->setAuth(Store::Auth::signedIn("alice"));
    store->setProjects({localProject("one", RepoState::behind(1)), localProject("two", RepoState::upToDate())});
    view->redraw();
    EXPECT_FALSE(shows("syncAll"));

    store->setProjects({localProject("one", RepoState::behind(1)), localProject("two", RepoState::unsaved(1, 0))});
    view->redraw();
    ASSERT_TRUE(shows("syncAll"));
    EXPECT_EQ(button("syncAll")->text(), "Sync all (2)");
    EXPECT_TRUE(button("syncAll")->isEnabled());

    store->setBulkRunning(true);
    view->redraw();
    EXPECT_FALSE(button("syncAll")->isEnabled());

    EXPECT_TRUE(find<QToolButton>("refresh")->isEnabled());
    store->setRefreshing(true);
    view->redraw();
    EXPECT_FALSE(find<QToolButton>("refresh")->isEnabled());
    EXPECT_EQ(text("status"), "Syncing…");
}

TEST_F(ContentViewTest, TheWindowRedrawsOnItsOwnWhenTheStoreChanges) {
    store->setFlash(QStringLiteral("Saved 3 projects"));
    EXPECT_NE(text("status"), "Saved 3 projects") << "never while a control is still reacting";
    QCoreApplication::processEvents();
    EXPECT_EQ(text("status"), "Saved 3 projects");
}

struct HeightCase {
    double maxHeight;
    int content;
    int area;
};

class ListAreaHeight : public ContentViewTest, public ::testing::WithParamInterface<HeightCase> {};

TEST_P(ListAreaHeight, FollowsTheMeasuredListBetween60AndTheMaximum) {
    view.reset();
    MeasuredList *list = nullptr;
    view = std::make_unique<ContentView>(
        *store,
        [&list](Store &, QWidget *parent) {
            list = new MeasuredList(parent);
            return list;
        },
        ContentView::standardFooter);
    store->setAuth(Store::Auth::signedIn("alice"));
    store->listMaxHeight = GetParam().maxHeight;
    view->redraw();
    EXPECT_EQ(find("listArea")->height(), 120) << "before the first measurement";

    emit list->heightChanged(GetParam().content);
    view->redraw();
    EXPECT_EQ(find("listArea")->height(), GetParam().area);
    EXPECT_EQ(ContentView::listAreaHeight(GetParam().maxHeight, GetParam().content), GetParam().area);
}

INSTANTIATE_TEST_SUITE_P(Heights, ListAreaHeight,
                         ::testing::Values(HeightCase{520, 30, 60}, HeightCase{520, 300, 300},
                                           HeightCase{520, 900, 520}, HeightCase{2000, 900, 900}));

class GearMenu : public ContentViewTest {
protected:
    /// The entries' texts, dividers as "—".
    QStringList entries() {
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
        ADD_FAILURE() << "no entry " << text.toStdString();
        return nullptr;
    }

    std::unique_ptr<QMenu> menu;
};

TEST_F(GearMenu, ListsItsEntriesInOrderAndNamesTheOwnerOnlyOnceChosen) {
    const QString folder = "Local projects folder: " + ProjectsFolder::displayName() + " (change…)";
    const QString note = "Auto-save waits for 3 quiet minutes and only saves changed projects. It never pulls.";
    const QString version = "Foldwright " + Store::version();
    EXPECT_EQ(entries(), (QStringList{"Auto-save work done with Claude", "Sync Claude settings automatically",
                                      "Open at login", "—", folder, "No auto-saves yet", note, "—", version,
                                      "You're on the latest version", "Check for updates"}));
    EXPECT_FALSE(entry("No auto-saves yet")->isEnabled());
    EXPECT_FALSE(entry("You're on the latest version")->isEnabled());

    GitHub::setOwner(QStringLiteral("acme"));
    store->setLastAutoSave(QStringLiteral("site, 4:12 PM"));
    EXPECT_EQ(entries(),
              (QStringList{"Auto-save work done with Claude", "Sync Claude settings automatically", "Open at login",
                           "—", "GitHub organization: acme (change…)", folder, "Last auto-save: site, 4:12 PM", note,
                           "—", version, "You're on the latest version", "Check for updates"}));

    entry("GitHub organization: acme (change…)")->trigger();
    EXPECT_EQ(GitHub::org(), "");
    entry(folder)->trigger();
    EXPECT_EQ(desktop.picks.size(), 1u);
}

TEST_F(GearMenu, TogglesWriteTheOppositeValue) {
    const bool autoSave = store->autoSave();
    QAction *toggle = entry("Auto-save work done with Claude");
    EXPECT_TRUE(toggle->isCheckable());
    EXPECT_EQ(toggle->isChecked(), autoSave);
    toggle->trigger();
    EXPECT_EQ(store->autoSave(), !autoSave);
    EXPECT_EQ(entry("Auto-save work done with Claude")->isChecked(), !autoSave);

    const bool autoSync = store->autoSyncClaude();
    entry("Sync Claude settings automatically")->trigger();
    EXPECT_EQ(store->autoSyncClaude(), !autoSync);
    EXPECT_EQ(Store().autoSyncClaude(), !autoSync) << "kept in the settings file";

    EXPECT_FALSE(store->launchAtLogin());
    QAction *login = entry("Open at login");
    login->trigger();
    EXPECT_EQ(login->isChecked(), store->launchAtLogin()) << "the check shows the login item's real state";
}

TEST_F(GearMenu, OffersANewerReleaseWithItsTagTrimmed) {
    GitHub::Release release;
    release.tag_name = QStringLiteral("v2.1.0");
    store->setUpdate(release);
    QAction *update = entry("Update to 2.1.0");
    ASSERT_TRUE(update);
    EXPECT_TRUE(update->isEnabled());
    EXPECT_FALSE(entries().contains("You're on the latest version"));

    store->setUpdating(true);
    EXPECT_FALSE(entry("Update to 2.1.0")->isEnabled());
}

TEST_F(GearMenu, CheckForUpdatesReadsTheFeedAndSaysWhatCameOfIt) {
    store->readReleaseFeed = []() -> QCoro::Task<std::optional<GitHub::Release>> {
        GitHub::Release same;
        same.tag_name = QStringLiteral("v0.0.0");
        co_return same;
    };
    entry("Check for updates")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->flash() != "Checking for updates…"; }, 5000));
    EXPECT_EQ(store->flash(), "You're on the latest version (" + Store::version() + ")");
}

class LaunchWindow : public kit::TempHome {};

TEST_F(LaunchWindow, TheWindowShownAtLaunchLeavesTheOneRefreshToStartUp) {
    // Given the window shown at launch as the app shows it without a tray, and start-up's work,
    // we expect GitHub's list asked for once: no second, fetching refresh follows the first.
    installFakeGh();
    kit::FakeGitHub github = fakeGitHub();
    github.signIn("alice");
    github.addRepo("acme", "site", {.files = {{"README.md", "# site\n"}}});
    GitHub::setOwner(QString("acme"));
    kit::FakeDesktop desktop;
    Store store;
    store.hooks.listenForClaude = nullptr;
    store.hooks.installHook = nullptr;
    ContentView window(store);
    window.show();
    store.start();

    ASSERT_TRUE(QTest::qWaitFor([&] { return store.lastChecked().has_value() && !store.refreshing(); }, 120000));
    // A refresh queued behind the first starts on the next turns of the event loop.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(store.refreshing());
    int lists = 0;
    for (const kit::GhCall &call : github.calls())
        if (call.args.size() >= 2 && call.args[0] == "repo" && call.args[1] == "list") ++lists;
    EXPECT_EQ(lists, 1);
}

#include "content_view_test.moc"
