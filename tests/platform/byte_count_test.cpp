/*
 * Checks the two ways ByteCount writes a byte count as text, each driven by a table of Case rows
 * whose name also names the generated test. The fileText rows expect decimal units of 1000, with
 * more decimals as the unit grows (none for KB, one for MB, two for GB and TB), trailing zeros
 * dropped and zero written as a word. The limitText rows expect powers of 1024 with KiB, MiB and
 * GiB.
 */
#include "platform/byte_count.h"

#include <gtest/gtest.h>

namespace {

// One table row: the name becomes the test's suffix, bytes is the input and text is the expected
// UTF-8 output.
struct Case {
    const char *name;
    std::int64_t bytes;
    const char *text;
};

class ByteCountText : public ::testing::TestWithParam<Case> {};

TEST_P(ByteCountText, WritesTheFileManagersForm) {
    EXPECT_EQ(ByteCount::fileText(GetParam().bytes), QString::fromUtf8(GetParam().text));
}

// Rounding can move a value up a unit: 999'999 bytes is 999.999 KB, which rounds to 1000 KB and so
// is expected as 1 MB, while 1'024 is expected as 1 KB.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ByteCountText,
    ::testing::Values(Case{"Zero", 0, "Zero KB"}, Case{"OneByte", 1, "1 byte"}, Case{"Bytes", 999, "999 bytes"},
                      Case{"OneKB", 1'000, "1 KB"}, Case{"KibibyteRoundsToOneKB", 1'024, "1 KB"},
                      Case{"KBHasNoDecimals", 1'500, "2 KB"}, Case{"LargestKB", 999'499, "999 KB"},
                      Case{"RoundingUpMovesToMB", 999'999, "1 MB"}, Case{"OneMB", 1'000'000, "1 MB"},
                      Case{"MBHasOneDecimal", 1'540'000, "1.5 MB"}, Case{"TrailingZeroDropped", 2'000'100, "2 MB"},
                      Case{"GBHasTwoDecimals", 2'147'483'648, "2.15 GB"},
                      Case{"OneDecimalZeroDropped", 3'100'000'000, "3.1 GB"}, Case{"ThreeGB", 3'000'000'512, "3 GB"},
                      Case{"TB", 1'234'000'000'000, "1.23 TB"}, Case{"Negative", -2'048, "-2 KB"}),
    [](const auto &info) { return std::string(info.param.name); });

class LimitText : public ::testing::TestWithParam<Case> {};

TEST_P(LimitText, WritesTheLargestWholeBinaryUnit) {
    EXPECT_EQ(ByteCount::limitText(GetParam().bytes), QString::fromUtf8(GetParam().text));
}

// A limit under a mebibyte reads in KiB, not as a fraction of a MiB.
INSTANTIATE_TEST_SUITE_P(Limits, LimitText,
                         ::testing::Values(Case{"Bytes", 512, "512 bytes"}, Case{"SixtyFourKiB", 64 * 1024, "64 KiB"},
                                           Case{"FractionOfKiB", 1536, "1.5 KiB"}, Case{"OneMiB", 1024 * 1024, "1 MiB"},
                                           Case{"FiveHundredTwelveMiB", 512LL * 1024 * 1024, "512 MiB"},
                                           Case{"TwoGiB", 2LL << 30, "2 GiB"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
