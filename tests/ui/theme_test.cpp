/*
 * Checks the Theme colours and the fonts WindowStyle installs. The colour tests compare light and
 * dark values, the theme Theme::matching picks for a palette's window colour, and the contrast of
 * label texts over the window and over a lit row. The font tests apply a style and then read the
 * face the application, menus, dialogs and tooltips end up with, including after a serif face has
 * been set over it.
 */
#include "contrast.h"
#include "ui/fonts.h"
#include "ui/menu_button.h"
#include "ui/text_label.h"
#include "ui/theme.h"
#include "ui/window_style.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontInfo>
#include <QMenu>
#include <QPalette>
#include <gtest/gtest.h>

TEST(Theme_, DimmedIsTheSecondaryTextAtHalfItsOpacity) {
    for (const Theme theme : {Theme::light(), Theme::dark()}) {
        const QColor dimmed = theme.color(NamedColor::dimmed);
        const QColor secondary = theme.secondaryLabel();
        EXPECT_EQ(dimmed.rgb(), secondary.rgb());
        // Same red, green and blue as the secondary label, with the alpha halved: a secondary
        // alpha of 0.8 would give a dimmed alpha of 0.4, within 0.01.
        EXPECT_NEAR(dimmed.alphaF(), secondary.alphaF() / 2, 0.01);
    }
}

TEST(Theme_, LightAndDarkDifferAndFollowThePalette) {
    for (NamedColor name : {NamedColor::blue, NamedColor::orange, NamedColor::purple, NamedColor::red,
                            NamedColor::green, NamedColor::dimmed})
        EXPECT_NE(Theme::light().color(name), Theme::dark().color(name));
    // Lightness 128 is the dividing line the test uses between a dark and a light window.
    EXPECT_LT(Theme::dark().windowBackground().lightness(), 128);
    EXPECT_GT(Theme::light().windowBackground().lightness(), 128);

    QPalette palette;
    palette.setColor(QPalette::Window, QColor(32, 32, 32));
    // A near-black window colour (32, 32, 32) must select the dark theme, and a near-white one
    // (240, 240, 240) the light theme.
    EXPECT_EQ(Theme::matching(palette), Theme::dark());
    palette.setColor(QPalette::Window, QColor(240, 240, 240));
    EXPECT_EQ(Theme::matching(palette), Theme::light());
}

TEST(Theme_, EveryTextReadsAtFourAndAHalfToOneOnTheWindowAndOnALitRow) {
    // Given the window's texts in light and in dark (titles, captions and status sentences, red
    // problem sentences) as a label draws them, we expect at least 4.5:1 measured against the
    // window and against a row under the pointer's light (black or white at 0.06 over it).
    for (const Theme theme : {Theme::light(), Theme::dark()}) {
        const QColor window = theme.windowBackground();
        // A lit row is 94 parts window and 6 parts ink, with integer division. On a window channel
        // of 240 under black ink this gives 240 * 94 / 100 = 225.
        const QColor ink = theme.appearance == Appearance::dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
        const QColor lit((window.red() * 94 + ink.red() * 6) / 100, (window.green() * 94 + ink.green() * 6) / 100,
                         (window.blue() * 94 + ink.blue() * 6) / 100);
        for (const auto &[name, tone] :
             {std::pair{"primary", Tone::primary()}, std::pair{"secondary", Tone::secondary()},
              std::pair{"red", Tone::named(NamedColor::red)}}) {
            // The tone becomes a colour only once the label has the theme's palette. The label's
            // WindowText colour is then taken as the colour it draws with.
            TextLabel label(Fonts::system(11), tone, TextLabel::Lines::wrapping);
            label.setPalette(WindowStyle::palette(theme));
            const QColor text = label.palette().color(QPalette::WindowText);
            for (const QColor &background : {window, lit}) {
                // Blends the text over the background by its alpha. Full alpha keeps the text
                // colour; alpha 128 of white over black gives 255 * 128 / 255 = 128 per channel.
                const QColor drawn((text.red() * text.alpha() + background.red() * (255 - text.alpha())) / 255,
                                   (text.green() * text.alpha() + background.green() * (255 - text.alpha())) / 255,
                                   (text.blue() * text.alpha() + background.blue() * (255 - text.alpha())) / 255);
                EXPECT_GE(contrast::ratio(drawn, background), 4.5)
                    << name << (theme == Theme::dark() ? " in dark on " : " in light on ")
                    << background.name().toStdString();
            }
        }
    }
    // Outside label text, the red tone resolves to exactly the theme's own red.
    EXPECT_EQ(Tone::named(NamedColor::red).resolve(Theme::light()), Theme::light().color(NamedColor::red))
        << "marks and buttons keep the platform's red";
}

TEST(WindowStyle_, InterIsTheFaceOfEveryTextMenusTooltipsAndDialogsIncluded) {
    WindowStyle::apply(Theme::light());
    // The face is checked per class name, so a style that set only the application-wide font would
    // fail for the menu, tooltip and dialog classes.
    for (const char *kind : {"QWidget", "QMenu", "QTipLabel", "QFileDialog", "QMessageBox", "QPushButton"})
        EXPECT_EQ(QFontInfo(QApplication::font(kind)).family(), "Inter") << kind;
    QMenu menu;
    menu.addAction(QStringLiteral("Open at login"));
    EXPECT_EQ(QFontInfo(menu.font()).family(), "Inter");
    QFileDialog dialog;
    EXPECT_EQ(QFontInfo(dialog.font()).family(), "Inter");
}

TEST(WindowStyle_, MenusKeepInterWhenAPlatformThemeBringsItsOwnFace) {
    // Given a platform theme (qt6ct, say) that sets a face for menus and then, after start-up,
    // the application's, we expect our menus and tooltips in Inter all the same.
    WindowStyle::apply(Theme::light());
    // Sets a serif face for menus and then for the whole application, as a platform theme might do
    // after start-up. The checks that follow expect Inter in each place all the same.
    const QFont serif(QStringLiteral("DejaVu Serif"));
    QApplication::setFont(serif, "QMenu");
    QApplication::setFont(serif);
    MenuButton button;
    EXPECT_EQ(QFontInfo(button.menu()->font()).family(), "Inter");
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), "Inter") << "the application's face comes back";
    EXPECT_EQ(QFontInfo(QApplication::font("QTipLabel")).family(), "Inter");
    // The application's fonts are shared by every test in the process, so the light style is
    // applied again before later tests run.
    WindowStyle::apply(Theme::light());
}
