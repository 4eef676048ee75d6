/*
 * Checks the tray icon picture built from a count of items that need attention: its measures,
 * badge text and accessible description, the pixels it renders at a given scale and tint, a
 * preview sheet written to disk, and two golden pictures. Pixel checks work in points: each pixel
 * is sampled at its centre divided by the scale, so a path given in points selects the same area
 * at any density. Golden comparisons allow small edge differences, and setting
 * FOLDWRIGHT_UPDATE_GOLDEN to 1 rewrites the pictures instead of comparing them.
 */
#include "ui/menu_bar_icon.h"

#include "kit/temp_home.h"

#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

// One count with the badge text and description it must give; an empty badge text means no badge
// at all.
struct ImageCase {
    const char *name;
    int count;
    const char *badge;
    const char *description;
};

class IconImage : public ::testing::TestWithParam<ImageCase> {};

TEST_P(IconImage, SizeBadgeAndDescription) {
    const MenuBarIcon::Image icon = MenuBarIcon::image(GetParam().count);
    EXPECT_TRUE(icon.isTemplate);
    EXPECT_EQ(icon.badgeText, QString::fromUtf8(GetParam().badge));
    EXPECT_EQ(icon.accessibilityDescription, QString::fromUtf8(GetParam().description));
    EXPECT_EQ(icon.size.height(), MenuBarIcon::height);
    // Without a badge the icon is the 20-point symbol alone. With one, the badge is its text width
    // plus 5, at least 11, and it overlaps the symbol by 5 points: for "1" the badge is 11 wide,
    // so 20 + 11 − 5 = 26.
    if (icon.badgeText.isEmpty()) {
        EXPECT_EQ(icon.size.width(), 20);
        EXPECT_EQ(icon.badgeWidth, 0);
    } else {
        EXPECT_GT(icon.badgeTextSize.width(), 0);
        EXPECT_DOUBLE_EQ(icon.badgeWidth, std::max(icon.badgeTextSize.width() + 5, 11.0));
        EXPECT_DOUBLE_EQ(icon.size.width(), 20 + icon.badgeWidth - 5);
    }
}

// Counts at or below zero give no badge. From 100 up the badge stays "99+" while the description
// keeps the exact count.
INSTANTIATE_TEST_SUITE_P(Counts, IconImage,
                         ::testing::Values(ImageCase{"zero", 0, "", "Foldwright"},
                                           ImageCase{"negative", -4, "", "Foldwright"},
                                           ImageCase{"one", 1, "1", "Foldwright, 1 need attention"},
                                           ImageCase{"twelve", 12, "12", "Foldwright, 12 need attention"},
                                           ImageCase{"ninetyNine", 99, "99", "Foldwright, 99 need attention"},
                                           ImageCase{"hundred", 100, "99+", "Foldwright, 100 need attention"},
                                           ImageCase{"large", 12345, "99+", "Foldwright, 12345 need attention"}),
                         [](const auto &info) { return std::string(info.param.name); });

// A single digit measures at most 6, so 6 + 5 stays at the 11-point floor and every one-digit
// count gives the same 26-point icon.
TEST(IconImage_, OneDigitGetsTheSmallestBadgeAndLargeCountsOneWidth) {
    for (int count : {1, 3, 9}) {
        const MenuBarIcon::Image icon = MenuBarIcon::image(count);
        EXPECT_LE(icon.badgeTextSize.width(), 6) << count;
        EXPECT_EQ(icon.badgeWidth, 11) << count;
        EXPECT_EQ(icon.size.width(), 26) << count;
    }
    // Two-digit badges may still differ, since "99" is expected wider than "12". Every count from
    // 100 shares the width of "99+".
    EXPECT_GT(MenuBarIcon::image(99).size.width(), MenuBarIcon::image(12).size.width());
    EXPECT_GT(MenuBarIcon::image(100).size.width(), MenuBarIcon::image(99).size.width());
    EXPECT_EQ(MenuBarIcon::image(100).size, MenuBarIcon::image(100000).size);
}

/// Pixels of `image` (at `scale` pixels per point) whose centres lie in `area` (in points).
int countPixels(const QImage &image, qreal scale, const QPainterPath &area, const std::function<bool(QRgb)> &keep) {
    // Counts pixels whose centre, converted to points, lies inside the path and whose colour
    // passes keep.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (area.contains(QPointF(x + 0.5, y + 0.5) / scale) && keep(image.pixel(x, y))) ++n;
    return n;
}

QPainterPath roundedRect(const QRectF &rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

const auto opaque = [](QRgb p) { return qAlpha(p) == 255; };
const auto clear = [](QRgb p) { return qAlpha(p) == 0; };

TEST(IconRender, PixelsAreTintedAndSizedByScale) {
    // Count 3 at scale 2: the icon is 26 × 18 points, so 52 × 36 pixels.
    const QImage pixels = MenuBarIcon::image(3).render(2, QColor(10, 200, 30)).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(pixels.size(), QSize(52, 36));
    int ink = 0;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) {
            const QRgb p = pixels.pixel(x, y);
            if (qAlpha(p) != 255) continue; // edges: the tint at partial coverage
            ++ink;
            EXPECT_EQ(p, qRgb(10, 200, 30)) << x << "," << y;
        }
    // Over 200 fully covered pixels, so the tint check above ran on a real drawing and not on an
    // empty picture.
    EXPECT_GT(ink, 200);
    // Count 0 at scale 1 is the bare 20 × 18 symbol.
    EXPECT_EQ(MenuBarIcon::image(0).render(1, Qt::black).size(), QSize(20, 18));
}

TEST(IconRender, TheBadgeClearsItsMarginAndItsDigitsAreHoles) {
    // At 8 pixels per point, each square point holds 64 pixels.
    constexpr qreal scale = 8;
    const MenuBarIcon::Image plain = MenuBarIcon::image(0);
    const MenuBarIcon::Image badged = MenuBarIcon::image(3);
    // The badge: 11 × 11 at the top right; its margin reaches 1.5 points further.
    const QRectF badge(26 - 11, 0, 11, 11);
    // The ring between a rounded rectangle 1.3 points outside the badge and one 0.2 points outside
    // it.
    const QPainterPath margin =
        roundedRect(badge.adjusted(-1.3, -1.3, 1.3, 1.3), 7) - roundedRect(badge.adjusted(-0.2, -0.2, 0.2, 0.2), 5.5);
    const QPainterPath symbolArea = [] {
        QPainterPath p;
        p.addRect(0, 0, 20, 18);
        return p;
    }();

    // Without a badge the arrows pass where the margin will be; with it nothing is left there.
    const QImage withoutBadge = plain.render(scale, Qt::black);
    const QImage withBadge = badged.render(scale, Qt::black);
    // Only the ring's part over the 20 × 18 symbol can hold pixels of the plain icon.
    EXPECT_GT(countPixels(withoutBadge, scale, margin & symbolArea, opaque), 20);
    // Any coverage at all in the ring fails here, not only opaque pixels.
    EXPECT_EQ(countPixels(withBadge, scale, margin, [](QRgb p) { return qAlpha(p) != 0; }), 0);

    // The pill is solid around the digit, the digit itself is cut out.
    const QPainterPath pill = roundedRect(badge.adjusted(0.3, 0.3, -0.3, -0.3), 5.2);
    const int solid = countPixels(withBadge, scale, pill, opaque);
    const int holes = countPixels(withBadge, scale, pill, clear);
    EXPECT_GT(holes, 150);
    // More than 150 holes show that a digit was cut out. Solid pixels over three times that show
    // the pill is still mostly filled.
    EXPECT_GT(solid, 3 * holes);
    // No badge, no pill: the top right corner of a plain icon is empty.
    EXPECT_EQ(withoutBadge.pixel(int(19.5 * scale), int(0.5 * scale)), 0u);
}

/// Fraction of pixels that differ by more than `tolerance` in some channel; 1 when the sizes differ.
double differingShare(const QImage &a, const QImage &b, int tolerance) {
    if (a.size() != b.size()) return 1;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            // A pixel counts once, however many of its channels exceed the tolerance.
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance || std::abs(qAlpha(p) - qAlpha(q)) > tolerance)
                ++differing;
        }
    // Divided by the pixel count, giving a share from 0 to 1.
    return double(differing) / (double(x.width()) * x.height());
}

/// Compares with the picture kept in the source tree; FOLDWRIGHT_UPDATE_GOLDEN=1 rewrites it.
void expectLikeGolden(const QImage &image, const char *name) {
    const QString golden = QStringLiteral(FOLDWRIGHT_GOLDEN_DIR "/") + QString::fromUtf8(name);
    // With the variable at 1, the picture is saved over the golden one and nothing is compared in
    // that run.
    if (qEnvironmentVariableIntValue("FOLDWRIGHT_UPDATE_GOLDEN") == 1) {
        ASSERT_TRUE(image.save(golden, "PNG"));
        return;
    }
    const QImage expected(golden);
    // A missing or unreadable golden picture fails with the path it looked for and returns before
    // comparing.
    ASSERT_FALSE(expected.isNull()) << golden.toStdString();
    // Anti-aliasing and font versions move edges a little; the drawing itself must not change.
    EXPECT_LT(differingShare(image, expected, 64), 0.005) << name;
}

class IconPreview : public kit::TempHome {
protected:
    // Writes the sheet into the temporary home and reads it back, so the tests see what reached
    // disk. A file that does not load gives a null picture.
    QImage writeSheet() {
        const QString path = QString::fromStdString((home() / "sheet.png").string());
        MenuBarIcon::preview(path);
        return QImage(path);
    }
};

TEST_F(IconPreview, LightRowOnTopThreeCountsEightTimesLarger) {
    const QImage sheet = writeSheet();
    // Three tiles 272 pixels wide, each split into a light top half and a dark bottom half of 208
    // rows.
    ASSERT_EQ(sheet.size(), QSize(816, 416));
    const QRgb light = qRgb(237, 237, 237);
    const QRgb dark = qRgb(41, 41, 41);
    for (int tile = 0; tile < 3; ++tile) {
        const int x = tile * 272;
        // Points one pixel inside each half's corners must hold only its background.
        for (QPoint corner : {QPoint(x + 1, 1), QPoint(x + 270, 206)})
            EXPECT_EQ(sheet.pixel(corner), light);
        for (QPoint corner : {QPoint(x + 1, 209), QPoint(x + 270, 414)})
            EXPECT_EQ(sheet.pixel(corner), dark);
    }
    // Count 0: a 160 × 144 icon at (56, 32). The arrows cross the top of their circle at
    // (10, 2.3) points; inside it, above the laptop, is empty.
    EXPECT_EQ(sheet.pixel(56 + 80, 32 + 19), qRgb(0, 0, 0));
    EXPECT_EQ(sheet.pixel(56 + 80, 32 + 40), light);
    // In the dark half the same spot is drawn white instead of black.
    EXPECT_EQ(sheet.pixel(56 + 80, 208 + 32 + 19), qRgb(255, 255, 255));
    EXPECT_EQ(sheet.pixel(56 + 80, 208 + 32 + 40), dark);
    // Nothing of the icon reaches beyond its 160 × 144 box.
    for (int y = 0; y < 208; ++y) {
        // The box spans columns 56 to 215, so 55 and 216 are the first columns outside it, checked
        // over the whole light half.
        EXPECT_EQ(sheet.pixel(55, y), light);
        EXPECT_EQ(sheet.pixel(216, y), light);
    }
    // Count 3: a 208 × 144 icon at (272 + 32, 32); its badge's left edge is solid.
    EXPECT_EQ(sheet.pixel(272 + 32 + 8 * 15 + 6, 32 + 8 * 5 + 4), qRgb(0, 0, 0));
    // The point lies 15.75 points in, just inside the badge's left edge at 15, and 5.5 points
    // down; in the dark half it is white.
    EXPECT_EQ(sheet.pixel(272 + 32 + 8 * 15 + 6, 208 + 32 + 8 * 5 + 4), qRgb(255, 255, 255));

    expectLikeGolden(sheet, "menubar-preview.png");
}

TEST_F(IconPreview, TheLargestBadgeAtDoubleDensity) {
    // The widest badge at scale 2, compared with its own golden picture.
    expectLikeGolden(MenuBarIcon::image(100).render(2, Qt::black), "menubar-icon-99plus@2x.png");
}

TEST_F(IconPreview, ReplacesAnOldFileAndSaysWhenItCannotWrite) {
    // A file that is not a picture already sits at the path; the preview must overwrite it with a
    // full sheet.
    kit::writeFile(home() / "sheet.png", "not a picture");
    EXPECT_EQ(writeSheet().size(), QSize(816, 416));

    const auto nowhere = home() / "missing" / "sheet.png";
    // The parent folder does not exist, so preview returns false and leaves no file behind.
    EXPECT_FALSE(MenuBarIcon::preview(QString::fromStdString(nowhere.string())));
    std::error_code ec;
    EXPECT_FALSE(std::filesystem::exists(nowhere, ec));
}

} // namespace
