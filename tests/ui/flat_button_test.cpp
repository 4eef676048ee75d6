// The window's one button look: solid fills, labels that stand out from them by at least 4.5:1
// in every tint and in light and dark, drawn as the colours say, at the height of their size.

#include "contrast.h"
#include "ui/flat_button.h"
#include "ui/window_style.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// One row of the parameter table: the stem of the test's name, the button style, and the tint it
// is drawn in. The standard style appears only once, in blue, while the prominent style is tried
// in every tint.
struct ButtonCase {
    const char *name;
    FlatButton::Style style;
    NamedColor tint;
};

// These seven cases are crossed with the two appearances below to make fourteen instantiations.
// The names become gtest test-name suffixes, so each one must be unique and made only of letters,
// digits or underscores.
const ButtonCase buttonCases[] = {
    {"standard", FlatButton::Style::standard, NamedColor::blue},
    {"blue", FlatButton::Style::prominent, NamedColor::blue},
    {"orange", FlatButton::Style::prominent, NamedColor::orange},
    {"purple", FlatButton::Style::prominent, NamedColor::purple},
    {"red", FlatButton::Style::prominent, NamedColor::red},
    {"green", FlatButton::Style::prominent, NamedColor::green},
    {"dimmed", FlatButton::Style::prominent, NamedColor::dimmed},
};

// Each parameter is a (case, appearance) pair. The test applies its theme to the whole window
// style, so TearDown puts the light theme back; otherwise a dark instantiation would leak into the
// next test.
class FlatButtonLook : public ::testing::TestWithParam<std::tuple<ButtonCase, Appearance>> {
protected:
    void TearDown() override { WindowStyle::apply(Theme::light()); }
};

} // namespace

// The colours are checked on their own first, then a real button is drawn and its pixels are
// compared against those same colours. That way a palette that passes contrast but is drawn
// differently still fails.
TEST_P(FlatButtonLook, SolidFillAndReadableLabelAsDrawn) {
    const auto &[c, appearance] = GetParam();
    const Theme theme{appearance};
    const FlatButton::Colors colors = FlatButton::colors(c.style, c.tint, theme);
    // Full alpha matters because contrast::ratio reads only red, green and blue. A translucent
    // fill would show whatever lies beneath it, and the ratio computed here would not describe
    // that.
    EXPECT_EQ(colors.fill.alpha(), 255) << "a solid fill";
    EXPECT_EQ(colors.text.alpha(), 255);
    EXPECT_GE(contrast::ratio(colors.text, colors.fill), 4.5);

    // What is drawn is what the colours say: the fill inside, the label in its colour.
    WindowStyle::apply(theme);
    FlatButton button(QStringLiteral("Download"), c.style, FlatButton::Size::regular);
    button.setTint(c.tint);
    button.resize(button.sizeHint());
    EXPECT_EQ(button.height(), FlatButton::heightOf(FlatButton::Size::regular));
    // grab renders the widget into a pixmap. The point (3, middle) lies just inside the left edge
    // and away from the label, so it should be pure fill.
    const QImage drawn = button.grab().toImage();
    EXPECT_EQ(drawn.pixelColor(3, drawn.height() / 2).rgb(), colors.fill.rgb());
    // Anti-aliased glyph edges blend into the fill, so only the solid cores of the letters match
    // the text colour exactly. Twenty such pixels is a low floor that a drawn word clears easily,
    // but a label drawn in another colour would not.
    int label = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (drawn.pixelColor(x, y).rgb() == colors.text.rgb()) ++label;
    EXPECT_GE(label, 20) << "the label is drawn in its colour";
}

// Combine yields every (case, appearance) pair. The name generator joins the stem and the
// appearance, so orange in dark becomes "orange_dark".
INSTANTIATE_TEST_SUITE_P(TintsAndAppearances, FlatButtonLook,
                         ::testing::Combine(::testing::ValuesIn(buttonCases),
                                            ::testing::Values(Appearance::light, Appearance::dark)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Appearance::light ? "_light" : "_dark");
                         });

TEST(FlatButton_, SizesHaveTheirHeightsAndAWideButtonKeepsItsLabelAtTheLeft) {
    for (const auto size : {FlatButton::Size::small, FlatButton::Size::regular, FlatButton::Size::large}) {
        FlatButton button(QStringLiteral("Sync all (3)"), FlatButton::Style::standard, size);
        EXPECT_EQ(button.sizeHint().height(), FlatButton::heightOf(size));
        // The hint must be wider than the text's advance alone, leaving room for padding, so the
        // label is never elided at its own size.
        EXPECT_GT(button.sizeHint().width(), button.fontMetrics().horizontalAdvance(button.text()));
    }
    EXPECT_LT(FlatButton::heightOf(FlatButton::Size::small), FlatButton::heightOf(FlatButton::Size::regular));
    EXPECT_LT(FlatButton::heightOf(FlatButton::Size::regular), FlatButton::heightOf(FlatButton::Size::large));

    FlatButton wide(QStringLiteral("sam-rivera (your own account)"), FlatButton::Style::standard,
                    FlatButton::Size::large);
    wide.setSymbol(QStringLiteral("person.crop.circle"));
    EXPECT_EQ(wide.property("symbol"), "person.crop.circle");
    EXPECT_EQ(wide.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    // At 320 pixels wide, far beyond the hint, a centred label would start about (320 − its
    // width)/2 from the left, which is well past the 12-pixel bound checked below.
    wide.resize(320, wide.sizeHint().height());
    const QImage drawn = wide.grab().toImage();
    // The ink is measured against the standard style in blue under the light theme. The wide
    // button is never tinted, so this relies on those being its default colours.
    const FlatButton::Colors colors = FlatButton::colors(FlatButton::Style::standard, NamedColor::blue, Theme::light());
    // firstInk starts at the image width, meaning "none found". The scan stays 2 pixels inside
    // each edge to skip the border. Any pixel at 3:1 or more against the fill counts as ink,
    // whether it belongs to the symbol or the label.
    int firstInk = drawn.width();
    for (int y = 2; y < drawn.height() - 2; ++y)
        for (int x = 2; x < drawn.width() - 2; ++x)
            if (contrast::ratio(drawn.pixelColor(x, y), colors.fill) >= 3) firstInk = std::min(firstInk, x);
    EXPECT_LE(firstInk, 12) << "the symbol and the label start at the left, not in the middle";
}

TEST(FlatButton_, ItsOwnSizeShowsTheWholeLabel) {
    // A label measured in whole pixels may be a fraction too narrow and end in "…"; drawn at its
    // own size, the label shows the same ink as in a much wider button.
    const FlatButton::Colors colors = FlatButton::colors(FlatButton::Style::standard, NamedColor::blue, Theme::light());
    // Counts the pixels that stand out at 2:1 or more against the fill. This threshold is lower
    // than the one above so that faint anti-aliased edges count too, and a missing letter shows up
    // as a drop.
    const auto ink = [&colors](FlatButton &button) {
        const QImage drawn = button.grab().toImage();
        int count = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (contrast::ratio(drawn.pixelColor(x, y), colors.fill) >= 2) ++count;
        return count;
    };
    for (const QString &text :
         {QStringLiteral("Quit"), QStringLiteral("Sign in with GitHub"), QStringLiteral("Copy")}) {
        for (const auto size : {FlatButton::Size::small, FlatButton::Size::regular}) {
            FlatButton own(text, FlatButton::Style::standard, size);
            own.resize(own.sizeHint());
            FlatButton roomy(text, FlatButton::Style::standard, size);
            // The roomy button is 60 pixels wider, so its label cannot be elided. The tolerance of
            // 6 absorbs small differences from sub-pixel placement but not the loss of letters to
            // an ellipsis.
            roomy.resize(own.sizeHint() + QSize(60, 0));
            EXPECT_NEAR(ink(own), ink(roomy), 6) << text.toStdString();
        }
    }
}
