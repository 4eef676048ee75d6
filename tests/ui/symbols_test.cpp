/*
 * Checks Symbols::symbol, which gives no symbol for a name it does not know and otherwise gives a
 * path with a size. That path's bounding box starts at the origin and matches the reported size.
 * The size grows with the point size, and heavier weights never narrow it. Further checks place
 * the arrows and the laptop as the menu-bar icon does, and measure the circled symbols and the
 * chevron.
 */
#include "ui/symbols.h"

#include <gtest/gtest.h>

using Symbols::Weight;

TEST(Symbols_, KnownNamesOnlyWithTheirBoxAtTheOrigin) {
    // Only the names in the known set below give a symbol; "star.fill" and the empty name both
    // give an empty result.
    EXPECT_FALSE(Symbols::symbol(u"star.fill", 13, Weight::regular));
    EXPECT_FALSE(Symbols::symbol(u"", 13, Weight::regular));
    for (const char16_t *name :
         {u"arrow.triangle.2.circlepath", u"laptopcomputer", u"ellipsis.circle", u"exclamationmark.circle",
          u"checkmark.circle", u"person.crop.circle", u"chevron.right", u"sparkles", u"wifi.exclamationmark",
          u"arrow.clockwise", u"gearshape", u"hammer", u"person.crop.circle.badge.questionmark", u"person.badge.key",
          u"building.2", u"checkmark", u"doc.on.doc"}) {
        SCOPED_TRACE(QString::fromUtf16(name).toStdString());
        const auto symbol = Symbols::symbol(name, 12, Weight::regular);
        ASSERT_TRUE(symbol);
        const QRectF box = symbol->path.boundingRect();
        // A box at the origin whose size equals `size` is what lets a caller centre a symbol by
        // moving it back half its size, as the lambda in the next test does.
        EXPECT_NEAR(box.x(), 0, 1e-9);
        EXPECT_NEAR(box.y(), 0, 1e-9);
        EXPECT_NEAR(box.width(), symbol->size.width(), 1e-9);
        EXPECT_NEAR(box.height(), symbol->size.height(), 1e-9);

        // Size follows the point size; weight thickens the strokes.
        const auto twice = Symbols::symbol(name, 24, Weight::regular);
        // Doubling the point size from 12 to 24 must at least nearly double the width, with up to
        // a tenth allowed below exact doubling.
        EXPECT_GT(twice->size.width(), 1.9 * symbol->size.width());
        const auto heavier = Symbols::symbol(name, 12, Weight::black);
        // The black weight at the same point size may not be narrower than regular.
        EXPECT_GE(heavier->size.width(), symbol->size.width());
    }
}

TEST(Symbols_, TheIconsLaptopSitsInsideItsArrowsWithoutTouching) {
    // As the menu-bar icon places them: the arrows centred on (10, 9), the laptop on (10, 9.5).
    const auto arrows = Symbols::symbol(u"arrow.triangle.2.circlepath", 15.5, Weight::semibold);
    const auto laptop = Symbols::symbol(u"laptopcomputer", 7.5, Weight::black);
    ASSERT_TRUE(arrows && laptop);
    // The arrows are centred on (10, 9), so a 20 by 18 box at most keeps them inside the area they
    // are placed in.
    EXPECT_LE(arrows->size.width(), 20);
    EXPECT_LE(arrows->size.height(), 18);
    // Moves a symbol's path so that the middle of its box lands on `centre`.
    const auto centred = [](const Symbols::Symbol &s, QPointF centre) {
        return s.path.translated(centre - QPointF(s.size.width() / 2, s.size.height() / 2));
    };
    const QPainterPath ring = centred(*arrows, {10, 9});
    const QPainterPath inside = centred(*laptop, {10, 9.5});
    // The laptop must sit within the ring's box yet share no area with the arrows' outline.
    EXPECT_FALSE(ring.intersects(inside));
    EXPECT_TRUE(ring.boundingRect().contains(inside.boundingRect()));
}

TEST(Symbols_, CircledSymbolsShareOneCircleALittleWiderThanTheirSize) {
    // A row's menu symbol at 13 points stands about 16 points wide, near the system glyph.
    for (const char16_t *name :
         {u"ellipsis.circle", u"exclamationmark.circle", u"checkmark.circle", u"person.crop.circle"}) {
        const auto symbol = Symbols::symbol(name, 13, Weight::regular);
        ASSERT_TRUE(symbol);
        // At 13 points each circled symbol comes out about 16.5 wide, within one point either way,
        // and exactly as tall as it is wide.
        EXPECT_NEAR(symbol->size.width(), 16.5, 1);
        EXPECT_NEAR(symbol->size.height(), symbol->size.width(), 1e-6);
    }
    // A chevron is taller than wide, so that turned by 90 degrees it points down.
    const auto chevron = Symbols::symbol(u"chevron.right", 10, Weight::semibold);
    // The chevron at 10 points must be more than one and a half times as tall as it is wide.
    EXPECT_GT(chevron->size.height(), 1.5 * chevron->size.width());
}
