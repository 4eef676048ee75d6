// The tray's icon: square at every size a tray asks for, the badge inside the square, and readable
// on light and dark panels, whether or not the desktop tells its colour preference.

#include "contrast.h"
#include "ui/menu_bar_label.h"
#include "ui/tray_icon.h"

#include <QPainter>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>

using ColorScheme::Preference;

namespace {

const QColor lightPanel(237, 237, 237);
const QColor darkPanel(30, 30, 30);

/// The icon as a panel of `background` shows it.
QImage onPanel(const QImage &icon, const QColor &background) {
    QImage panel(icon.size(), QImage::Format_RGB32);
    panel.fill(background);
    QPainter painter(&panel);
    painter.drawImage(0, 0, icon);
    return panel;
}

/// How many pixels of `image` inside `area` stand out from `against` by at least 4.5:1.
int readablePixels(const QImage &image, const QColor &against, QRect area = {}) {
    if (area.isNull()) area = image.rect();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (contrast::ratio(image.pixelColor(x, y), against) >= 4.5) ++count;
    return count;
}

struct PanelCase {
    const char *name;
    QColor background;
    std::optional<Preference> scheme;
};

struct TrayCase {
    PanelCase panel;
    int count;
};

class TrayIconOnPanel : public ::testing::TestWithParam<TrayCase> {};

} // namespace

TEST_P(TrayIconOnPanel, IsSquareStandsOutAndKeepsItsBadgeInside) {
    const auto &[panel, count] = GetParam();
    const TrayIcon::Look look = TrayIcon::lookFor(panel.scheme);
    for (const int side : {22, 24}) {
        SCOPED_TRACE(side);
        const QImage icon = TrayIcon::render(count, side, look);
        ASSERT_EQ(icon.size(), QSize(side, side));
        const QImage seen = onPanel(icon, panel.background);
        // The arrows and the laptop alone cover about a fifth of the square.
        EXPECT_GE(readablePixels(seen, panel.background), side * side / 8) << "the icon stands out from the panel";

        const std::optional<TrayIcon::Badge> badge = TrayIcon::badge(count, side);
        ASSERT_EQ(badge.has_value(), count > 0);
        if (!badge) continue;
        const QRectF square(0, 0, side, side);
        EXPECT_TRUE(square.contains(badge->rect)) << "the badge stays inside the square";
        EXPECT_TRUE(badge->rect.contains(badge->textRect)) << "the digits stay inside the badge";
        EXPECT_GE(badge->textRect.height(), 0.3 * side) << "digits big enough to read, not shrunk";
        // The digits stand out from the badge they are drawn on.
        EXPECT_GE(contrast::ratio(look.digits, look.glyph), 4.5);
        const int digitPixels = readablePixels(seen, look.glyph, badge->textRect.toAlignedRect());
        EXPECT_GE(digitPixels, 8) << "the digits show";
    }
}

std::vector<TrayCase> trayCases() {
    const PanelCase panels[] = {
        {"lightDesktop", lightPanel, Preference::light},       {"darkDesktop", darkPanel, Preference::dark},
        {"unknownOnLight", lightPanel, std::nullopt},          {"unknownOnDark", darkPanel, std::nullopt},
        {"noPreferenceOnLight", lightPanel, Preference::none}, {"noPreferenceOnDark", darkPanel, Preference::none}};
    std::vector<TrayCase> cases;
    for (const PanelCase &panel : panels)
        for (const int count : {0, 1, 9, 100})
            cases.push_back({panel, count});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(PanelsAndCounts, TrayIconOnPanel, ::testing::ValuesIn(trayCases()), [](const auto &info) {
    return std::string(info.param.panel.name) + "_" + std::to_string(info.param.count);
});

TEST(TrayIcon_, FollowsTheDesktopAndOutlinesWhereItIsNotKnown) {
    EXPECT_EQ(TrayIcon::lookFor(Preference::dark).glyph, QColor(Qt::white));
    EXPECT_EQ(TrayIcon::lookFor(Preference::dark).outline.alpha(), 0);
    EXPECT_LT(TrayIcon::lookFor(Preference::light).glyph.lightness(), 40);
    EXPECT_EQ(TrayIcon::lookFor(Preference::light).outline.alpha(), 0);
    for (const std::optional<Preference> unknown : {std::optional<Preference>(), std::optional(Preference::none)}) {
        const TrayIcon::Look look = TrayIcon::lookFor(unknown);
        EXPECT_GT(look.outline.alpha(), 0);
        EXPECT_GE(contrast::ratio(look.glyph, look.outline), 7) << "the outline sets the icon off on any panel";
    }
}

TEST(TrayIcon_, OnePictureForEachSquareSizeAndNothingScaled) {
    const TrayIcon::Look look = TrayIcon::lookFor(Preference::dark);
    const QIcon icon = TrayIcon::icon(100, look);
    for (const int side : TrayIcon::sides) {
        SCOPED_TRACE(side);
        EXPECT_TRUE(icon.availableSizes().contains(QSize(side, side)));
        const QImage picked = icon.pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(picked, TrayIcon::render(100, side, look).convertToFormat(QImage::Format_ARGB32))
            << "the tray gets the picture drawn for its size";
    }
    // A wide badge makes no wider icon: "99+" fits the 22-pixel square.
    const std::optional<TrayIcon::Badge> wide = TrayIcon::badge(100, 22);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->text, "99+");
    EXPECT_LE(wide->rect.width(), 22);
    EXPECT_GE(wide->textRect.height(), 7) << "the count is not squeezed to a few pixels";
    EXPECT_EQ(TrayIcon::badge(99, 22)->text, "99");
    EXPECT_FALSE(TrayIcon::badge(0, 22));
    EXPECT_FALSE(TrayIcon::badge(-3, 22));
}

TEST(TrayIcon_, TheBadgeLeavesTheArrowsInSightAndReadsAtEverySize) {
    // Given counts of one, two and three characters at every size a tray asks for, we expect the
    // badge with the clear margin around it to hide at most a quarter of the arrows beside one
    // digit and two fifths beside more (over full-size arrows it hid three fifths at 22 pixels);
    // and in a square too small for digits to read, a round mark without any.
    const TrayIcon::Look look = TrayIcon::lookFor(Preference::dark);
    for (const int side : TrayIcon::sides) {
        for (const int count : {1, 12, 100}) {
            SCOPED_TRACE(std::to_string(side) + " pixels, " + std::to_string(count));
            const std::optional<TrayIcon::Badge> badge = TrayIcon::badge(count, side);
            ASSERT_TRUE(badge);
            // The arrows where the icon puts them, drawn alone.
            const QRectF box = TrayIcon::arrowsRect(count, side);
            QImage arrows(side, side, QImage::Format_ARGB32_Premultiplied);
            arrows.fill(Qt::transparent);
            QPainter(&arrows).drawImage(box.topLeft(), TrayIcon::render(0, qRound(box.width()), look));
            const qreal margin = std::max(1.0, side / 16.0);
            const QRectF covered = badge->rect.adjusted(-margin, -margin, margin, margin);
            int shown = 0, hidden = 0;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    if (qAlpha(arrows.pixel(x, y)) >= 128)
                        covered.contains(QPointF(x + 0.5, y + 0.5)) ? ++hidden : ++shown;
            const double share = double(hidden) / (hidden + shown);
            if (side < TrayIcon::smallestWithDigits) {
                EXPECT_TRUE(badge->text.isEmpty()) << "no digits where none can be read";
                EXPECT_EQ(badge->rect.width(), badge->rect.height()) << "a round mark";
                EXPECT_LE(share, 0.35);
            } else {
                EXPECT_LE(share, count < 10 ? 0.25 : 0.40);
            }
        }
    }
}

TEST(MenuBarLabel_, PutsTheSquareIconAndItsDescriptionOnTheTray) {
    QSystemTrayIcon tray;
    const MenuBarLabel label{12, TrayIcon::lookFor(Preference::light)};
    label.show(tray);
    EXPECT_EQ(tray.toolTip(), QStringLiteral("Foldwright, 12 need attention"));
    EXPECT_EQ(tray.icon().pixmap(QSize(22, 22)).toImage().convertToFormat(QImage::Format_ARGB32),
              TrayIcon::render(12, 22, label.look).convertToFormat(QImage::Format_ARGB32));

    MenuBarLabel{0}.show(tray);
    EXPECT_EQ(tray.toolTip(), QStringLiteral("Foldwright"));
    EXPECT_EQ(tray.icon().pixmap(QSize(24, 24)).size(), QSize(24, 24));
}
