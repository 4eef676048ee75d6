// Where the window opens under the tray icon: next to the icon, away from its panel, wholly on
// the screen; and placed again as it grows while open.

#include "kit/temp_home.h"
#include "store/application.h"
#include "store/store.h"
#include "ui/content_view.h"
#include "ui/plain_window.h"
#include "ui/popup_placement.h"
#include "ui/theme.h"
#include "ui/tray_popup.h"

#include <QCursor>
#include <QTest>
#include <gtest/gtest.h>

using PopupPlacement::Edge;

namespace {

struct PlacementCase {
    const char *name;
    /// The screen's usable area (panels left out) and the icon on it.
    QRect available;
    QRect icon;
    QSize popup;
    Edge edge;
    /// The window's expected top left corner.
    QPoint corner;
};

// A 1920 × 1080 screen with a 32-point panel along one edge, icons 24 points square, and a
// second screen to the right of the first.
const PlacementCase placementCases[] = {
    {"topPanelRightEnd", {0, 32, 1920, 1048}, {1880, 4, 24, 24}, {390, 300}, Edge::top, QPoint(1530, 32)},
    {"topPanelMiddle", {0, 32, 1920, 1048}, {900, 4, 24, 24}, {390, 300}, Edge::top, QPoint(716, 32)},
    {"topPanelLeftEnd", {0, 32, 1920, 1048}, {8, 4, 24, 24}, {390, 300}, Edge::top, QPoint(0, 32)},
    {"bottomPanelRightEnd", {0, 0, 1920, 1048}, {1880, 1052, 24, 24}, {390, 600}, Edge::bottom, QPoint(1530, 448)},
    {"bottomPanelMiddle", {0, 0, 1920, 1048}, {900, 1052, 24, 24}, {390, 300}, Edge::bottom, QPoint(716, 748)},
    {"leftPanelBottom", {32, 0, 1888, 1080}, {4, 1040, 24, 24}, {390, 600}, Edge::left, QPoint(32, 480)},
    {"leftPanelTop", {32, 0, 1888, 1080}, {4, 8, 24, 24}, {390, 600}, Edge::left, QPoint(32, 0)},
    {"rightPanelMiddle", {0, 0, 1888, 1080}, {1892, 520, 24, 24}, {390, 300}, Edge::right, QPoint(1498, 381)},
    {"secondScreenTopPanel", {1920, 32, 1280, 992}, {3160, 4, 24, 24}, {390, 300}, Edge::top, QPoint(2810, 32)},
    {"secondScreenBottomPanel", {1920, 0, 1280, 992}, {1930, 996, 24, 24}, {390, 700}, Edge::bottom, QPoint(1920, 292)},
    // A panel the desktop does not keep free: the icon lies inside the usable area.
    {"unreservedTopPanel", {0, 0, 1920, 1080}, {1880, 4, 24, 24}, {390, 300}, Edge::top, QPoint(1530, 32)},
    {"unreservedBottomPanel", {0, 0, 1920, 1080}, {1880, 1052, 24, 24}, {390, 300}, Edge::bottom, QPoint(1530, 748)},
    // Exactly as high as the usable area.
    {"tallOnASmallScreen", {0, 32, 1024, 736}, {990, 4, 24, 24}, {390, 736}, Edge::top, QPoint(634, 32)},
    // Taller than the screen: its top stays on the screen.
    {"tallerThanTheScreen", {0, 0, 1280, 690}, {1250, 694, 24, 24}, {390, 900}, Edge::bottom, QPoint(890, 0)},
};

class Placement : public ::testing::TestWithParam<PlacementCase> {};

} // namespace

TEST_P(Placement, NextToTheIconAwayFromThePanelAndOnTheScreen) {
    const PlacementCase &c = GetParam();
    EXPECT_EQ(PopupPlacement::panelEdge(c.icon, c.available), c.edge);
    const QPoint corner = PopupPlacement::place(c.icon, c.available, c.popup);
    const QRect window(corner, c.popup);
    EXPECT_EQ(corner, c.corner);

    if (c.popup.height() <= c.available.height()) {
        EXPECT_TRUE(c.available.contains(window)) << "wholly on the screen";
        EXPECT_FALSE(window.intersects(c.icon)) << "the icon stays in sight";
    } else {
        EXPECT_EQ(window.top(), c.available.top());
    }
    // Beside the icon on the side away from the panel, as near as the screen allows.
    switch (c.edge) {
    case Edge::top: EXPECT_GT(window.top(), c.icon.bottom()); break;
    case Edge::bottom:
        if (c.popup.height() <= c.available.height()) {
            EXPECT_LT(window.bottom(), c.icon.top());
        }
        break;
    case Edge::left: EXPECT_GT(window.left(), c.icon.right()); break;
    case Edge::right: EXPECT_LT(window.right(), c.icon.left()); break;
    }
}

INSTANTIATE_TEST_SUITE_P(ScreensAndIcons, Placement, ::testing::ValuesIn(placementCases),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {

Project localProject(const QString &name) {
    Project p;
    p.key = name;
    p.repoName = name;
    p.url = QStringLiteral("https://github.com/acme/") + name;
    p.relativePath = name;
    p.isLocal = true;
    p.state = RepoState::upToDate();
    return p;
}

Project notHere(const QString &name) {
    Project p = localProject(name);
    p.isLocal = false;
    p.state = RepoState::notOnMac();
    return p;
}

void settle() {
    for (int i = 0; i < 30; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class PopupWindow : public kit::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        app = std::make_unique<Application>();
        store = &app->store();
        store->set(&StoreFields::demo, true); // opening the window starts no refresh
        store->set(&StoreFields::auth, Store::Auth::signedIn("alice"));
        std::vector<Project> projects{localProject("one"), localProject("two")};
        for (int i = 0; i < 12; ++i)
            projects.push_back(notHere(QStringLiteral("elsewhere-%1").arg(i, 2, 10, QChar(u'0'))));
        store->setProjects(projects);
        view = std::make_unique<ContentView>(*app);
    }
    void TearDown() override {
        view.reset();
        app.reset();
        TempHome::TearDown();
    }
    std::unique_ptr<Application> app;
    Store *store = nullptr;
    std::unique_ptr<ContentView> view;
};

TEST_F(PopupWindow, StaysAboveABottomPanelAsItGrowsWhileOpen) {
    const QRect screen(0, 0, 1280, 1000); // a 32-point panel below
    const QRect icon(1240, 1004, 24, 24);
    TrayPopup popup(*view, [screen](QPoint) { return screen; });
    popup.open(icon);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    settle();
    const int closedHeight = view->height();
    EXPECT_TRUE(screen.contains(view->geometry()));
    EXPECT_EQ(view->geometry().bottom(), icon.top() - 1 - PopupPlacement::gap) << "right above the icon";

    // "Not on this Mac" opens: the window grows, and moves up to keep its bottom above the icon.
    store->set(&StoreFields::showNotOnMac, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->height() > closedHeight; }));
    settle();
    EXPECT_TRUE(screen.contains(view->geometry())) << "still wholly on the screen";
    EXPECT_EQ(view->geometry().bottom(), icon.top() - 1 - PopupPlacement::gap);
    EXPECT_EQ(view->geometry(), QRect(PopupPlacement::place(icon, screen, view->size()), view->size()));
}

TEST_F(PopupWindow, AHairlineEdgesItOnAnyDesktop) {
    // Given the popup open, we expect a one-point edge around the 390-point column, darker than
    // the window's background, so that it does not melt into a light desktop.
    TrayPopup popup(*view, [](QPoint) { return QRect(0, 0, 1280, 1000); });
    popup.open(QRect(1240, 1004, 24, 24));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    settle();
    EXPECT_EQ(view->width(), ContentView::columnWidth + 2);
    const QImage seen = view->grab().toImage();
    const QColor background = Theme::light().windowBackground();
    for (const QPoint edge : {QPoint(0, seen.height() / 2), QPoint(seen.width() - 1, seen.height() / 2),
                              QPoint(seen.width() / 2, 0), QPoint(seen.width() / 2, seen.height() - 1)})
        EXPECT_LT(seen.pixelColor(edge).lightness(), background.lightness() - 40) << edge.x() << "," << edge.y();
}

TEST_F(PopupWindow, NeverHigherThanTheScreen) {
    const QRect screen(0, 28, 1024, 500); // a small screen below a top panel
    const QRect icon(1000, 2, 24, 24);
    TrayPopup popup(*view, [screen](QPoint) { return screen; });
    store->set(&StoreFields::showNotOnMac, true);
    popup.open(icon);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    settle();
    EXPECT_LE(view->height(), screen.height());
    EXPECT_TRUE(screen.contains(view->geometry()));
    EXPECT_GT(view->geometry().top(), icon.bottom());
}

TEST_F(PopupWindow, AnOrdinaryWindowKeepsItsPlaceAsItGrows) {
    // Without a tray the desktop places the window; growing moves nothing.
    view->move(200, 150);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    settle();
    const QPoint place = view->pos();
    const int height = view->height();
    store->set(&StoreFields::showNotOnMac, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->height() > height; }));
    EXPECT_EQ(view->pos(), place);
}

TEST_F(PopupWindow, AnOrdinaryWindowFitsTheUsableAreaOfItsScreen) {
    // Given a screen whose usable area is 1024 by 560 (a panel below) and a long list, we expect
    // the window no higher than the area, and one the desktop put too low moved up into it.
    const QRect usable(0, 0, 1024, 560);
    PlainWindow plain(*view, [usable](const QWidget &) { return usable; });
    store->set(&StoreFields::showNotOnMac, true);
    view->move(200, 300);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    settle();
    EXPECT_LE(view->height(), usable.height());
    EXPECT_GT(view->height(), 400) << "the list takes what the area leaves";
    EXPECT_TRUE(usable.contains(view->frameGeometry())) << "moved up into the area";
}

TEST_F(PopupWindow, ATrayThatDoesNotTellWhereItsIconIsOpensItAtTheClick) {
    const QRect screen(0, 32, 1280, 992);
    TrayPopup popup(*view, [screen](QPoint) { return screen; });
    QCursor::setPos(1200, 12); // the click on the icon, in a top panel
    popup.open(QRect());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    settle();
    EXPECT_EQ(popup.icon(), QRect(1200, 12, 1, 1));
    EXPECT_EQ(view->pos(), PopupPlacement::place(QRect(1200, 12, 1, 1), screen, view->size()));
    EXPECT_GT(view->y(), 12);
}
