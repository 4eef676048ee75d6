/*
 * Checks GitHub::isNewer and GitHub::versionParts against tables of version strings. Each
 * Comparison row is converted from UTF-8 to QString and fed to isNewer, and the failure message
 * prints both strings. The second test pins down how a string splits into signed numbers.
 */
#include "update/version.h"

#include <gtest/gtest.h>

namespace {

// One table row: whether candidate should count as newer than current.
struct Comparison {
    const char *candidate;
    const char *current;
    bool newer;
};

class VersionComparison : public ::testing::TestWithParam<Comparison> {};

// Rows show missing trailing pieces count as 0, so "1.3.0" and "1.3" compare equal both ways;
// "1..3" against "1.2" reads {1,3} against {1,2}, so it is newer.
TEST_P(VersionComparison, AnswersWhetherTheCandidateIsNewer) {
    const auto &[candidate, current, newer] = GetParam();
    EXPECT_EQ(GitHub::isNewer(QString::fromUtf8(candidate), QString::fromUtf8(current)), newer)
        << candidate << " against " << current;
}

// A number outside signed 64 bits counts 0, so "-9223372036854775809" beats "-1" and
// "9223372036854775808" does not beat "1".
INSTANTIATE_TEST_SUITE_P(
    Tags, VersionComparison,
    ::testing::Values(Comparison{"v1.3", "1.2.9", true}, Comparison{"1.3", "v1.3", false},
                      Comparison{"1.3.0", "1.3", false}, Comparison{"1.3", "1.3.0", false},
                      Comparison{"1.3.1", "1.3", true}, Comparison{"2", "1.99.99", true},
                      Comparison{"V2.0", "2", false}, Comparison{"2", "V2.0", false}, Comparison{"1.10", "1.9", true},
                      Comparison{"1.9", "1.10", false},
                      // Pieces that are not numbers count 0.
                      Comparison{"1.1", "1.2-beta", true}, Comparison{"1.2-beta", "1", false},
                      Comparison{"beta", "dev", false}, Comparison{"dev", "beta", false},
                      Comparison{"0.0.1", "dev", true}, Comparison{"0", "dev", false}, Comparison{"", "dev", false},
                      Comparison{"dev", "", false}, Comparison{"1.0", "", true},
                      // Trimming and empty pieces.
                      Comparison{"vv1.2", "1.2v", false}, Comparison{"1..3", "1.2", true},
                      Comparison{"1..2", "1.2", false}, Comparison{"v.1.2.", "1.2", false},
                      // Signed 64-bit numbers.
                      Comparison{"0", "-1", true}, Comparison{"-1", "0", false}, Comparison{"+2", "1", true},
                      Comparison{"9223372036854775807", "1", true}, Comparison{"9223372036854775808", "1", false},
                      Comparison{"0", "-9223372036854775808", true}, Comparison{"-9223372036854775809", "-1", true}),
    [](const auto &info) { return "row" + std::to_string(info.index); });

TEST(VersionParts, ReadsEachPieceAsASignedDecimalNumberOrZero) {
    // Leading and trailing v/V are trimmed, empty pieces between dots are dropped, and a piece
    // with any non-decimal character, even a space, reads 0.
    const std::vector<std::pair<QString, std::vector<std::int64_t>>> cases{
        {"vv1.2", {1, 2}},
        {"1.2v", {1, 2}},
        {"1..2", {1, 2}},
        {"", {}},
        {"...", {}},
        {"vVv", {}},
        {"dev", {0}},
        {"2-beta.rc1", {0, 0}},
        {" 1", {0}},
        {"+5.-3", {5, -3}},
        {"-.+", {0, 0}},
        {"1.v2", {1, 0}},
        {QString::fromUtf8("\u0661.2"), {0, 2}}, // an Arabic-Indic digit is not a decimal digit here
    };
    for (const auto &[text, parts] : cases)
        EXPECT_EQ(GitHub::versionParts(text), parts) << text.toStdString();
}

} // namespace
