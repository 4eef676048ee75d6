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
        EXPECT_NEAR(dimmed.alphaF(), secondary.alphaF() / 2, 0.01);
    }
}

TEST(Theme_, LightAndDarkDifferAndFollowThePalette) {
    for (NamedColor name : {NamedColor::blue, NamedColor::orange, NamedColor::purple, NamedColor::red,
                            NamedColor::green, NamedColor::dimmed})
        EXPECT_NE(Theme::light().color(name), Theme::dark().color(name));
    EXPECT_LT(Theme::dark().windowBackground().lightness(), 128);
    EXPECT_GT(Theme::light().windowBackground().lightness(), 128);

    QPalette palette;
    palette.setColor(QPalette::Window, QColor(32, 32, 32));
    EXPECT_EQ(Theme::matching(palette), Theme::dark());
    palette.setColor(QPalette::Window, QColor(240, 240, 240));
    EXPECT_EQ(Theme::matching(palette), Theme::light());
}

TEST(WindowStyle_, InterIsTheFaceOfEveryTextMenusTooltipsAndDialogsIncluded) {
    WindowStyle::apply(Theme::light());
    for (const char *kind : {"QWidget", "QMenu", "QTipLabel", "QFileDialog", "QMessageBox", "QPushButton"})
        EXPECT_EQ(QFontInfo(QApplication::font(kind)).family(), "Inter") << kind;
    QMenu menu;
    menu.addAction(QStringLiteral("Open at login"));
    EXPECT_EQ(QFontInfo(menu.font()).family(), "Inter");
    QFileDialog dialog;
    EXPECT_EQ(QFontInfo(dialog.font()).family(), "Inter");
}
