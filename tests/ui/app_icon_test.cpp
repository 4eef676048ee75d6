/*
 * Checks that AppIcon draws a white figure on a rounded blue square with transparent margins at
 * 256 pixels. It also checks that writeThemeFiles writes one PNG per entry of AppIcon::sizes, each
 * at its size, into a hicolor tree under the temporary root.
 */
#include "kit/temp_home.h"
#include "ui/app_icon.h"
#include "ui/theme.h"

#include <gtest/gtest.h>

namespace {

class AppIcon_ : public kit::TempHome {};

TEST_F(AppIcon_, TheTrayDrawingInWhiteOnABlueSquareAtEverySize) {
    const QImage icon = AppIcon::image(256);
    ASSERT_EQ(icon.size(), QSize(256, 256));
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << "a margin round the square";
    EXPECT_EQ(qAlpha(icon.pixel(20, 20)), 0) << "rounded corners";
    EXPECT_EQ(icon.pixelColor(24, 128), Theme::light().color(NamedColor::blue));
    // More than 1000 pure-white pixels among the 16384 of the central 128×128 square show the
    // figure is drawn, without fixing its exact shape.
    int white = 0;
    for (int y = 64; y < 192; ++y)
        for (int x = 64; x < 192; ++x)
            white += icon.pixel(x, y) == qRgb(255, 255, 255);
    EXPECT_GT(white, 1000) << "the arrows and the laptop";

    ASSERT_TRUE(AppIcon::writeThemeFiles(root() / "icons"));
    for (const int size : AppIcon::sizes) {
        const std::string side = std::to_string(size);
        const QImage file(QString::fromStdString(
            (root() / "icons" / "hicolor" / (side + "x" + side) / "apps" / "foldwright.png").string()));
        EXPECT_EQ(file.size(), QSize(size, size)) << size;
    }
}

} // namespace
