// Failures print the window's values in plain words (kit/printers_ui.h).

#include <gtest/gtest.h>

TEST(UiPrinters, TonesPrintByName) {
    EXPECT_EQ(::testing::PrintToString(Tone::named(NamedColor::dimmed)), "named(dimmed)");
    EXPECT_EQ(::testing::PrintToString(Tone::secondary()), "secondary");
}
