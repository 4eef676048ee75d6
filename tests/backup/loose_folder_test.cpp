/*
 * Checks LooseFolder's plain rules: how repoName turns a folder name into a lowercase, dash-joined
 * repository name, the "loose:" id, the inclusive size limit with its display text, and when two
 * State values compare equal.
 */
#include "backup/loose_folder.h"

#include <gtest/gtest.h>

namespace {

// One table row: label becomes the generated test's name through the lambda below, name is the
// folder name given and repo the expected result.
struct NameCase {
    const char *label;
    const char *name;
    const char *repo;
};

class RepoName : public ::testing::TestWithParam<NameCase> {};

TEST_P(RepoName, IsTheFolderNameMadeFitForGitHub) {
    // Only the name matters to repoName, so the folder is built unmeasured, without git and idle.
    const LooseFolder folder{QString::fromUtf8(GetParam().name), false, std::nullopt, LooseFolder::State::idle()};
    EXPECT_EQ(folder.repoName(), QString::fromUtf8(GetParam().repo));
}

// Traced examples: "My Project" is lowercased and its blank becomes a dash, giving "my-project";
// "..hidden-." loses the dots and dashes at both ends, giving "hidden"; a name left with nothing
// but dashes ends as the empty string.
INSTANTIATE_TEST_SUITE_P(
    Names, RepoName,
    ::testing::Values(NameCase{"BlankBecomesDash", "My Project", "my-project"},
                      NameCase{"DashRunsBecomeOne", "A  B", "a-b"},
                      NameCase{"NonAsciiLettersBecomeDashes", "Ünïcode", "n-code"},
                      NameCase{"DotsAndDashesGoFromBothEnds", "..hidden-.", "hidden"},
                      NameCase{"OneNonAsciiCharacterIsEmpty", "é", ""}, NameCase{"OnlyDashesIsEmpty", "---", ""},
                      NameCase{"KeptPunctuationStays", "Ab_c.d-e", "ab_c.d-e"},
                      NameCase{"CombiningMarkMakesTheLetterOneDash", "Cafe\xcc\x81 Menu", "caf-menu"},
                      NameCase{"EmojiIsOneCharacter", "Trip \xf0\x9f\x87\xaf\xf0\x9f\x87\xb5 2024", "trip-2024"},
                      NameCase{"LineBreakPairIsOneDash", "a\r\nb", "a-b"},
                      NameCase{"InnerDotsStay", "v1..2 (final)", "v1..2-final"},
                      NameCase{"ThreeWords", "ALPHA BRAVO CHARLIE", "alpha-bravo-charlie"}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(LooseFolder, IdAndSizeLimit) {
    LooseFolder folder{"Notes", false, std::nullopt, LooseFolder::State::idle()};
    EXPECT_EQ(folder.id(), "loose:Notes");
    EXPECT_FALSE(folder.tooBig()) << "an unmeasured folder is never too big";
    EXPECT_EQ(folder.sizeText(), std::nullopt);

    // 2,097,152 KB is 2,147,483,648 bytes, which reads as "2.15 GB" in decimal gigabytes.
    folder.sizeKB = LooseFolder::maxKB;
    EXPECT_EQ(LooseFolder::maxKB, 2'097'152);
    EXPECT_FALSE(folder.tooBig());
    EXPECT_EQ(folder.sizeText(), "2.15 GB");
    // The limit is inclusive: maxKB itself passes and one kilobyte more is too big.
    folder.sizeKB = LooseFolder::maxKB + 1;
    EXPECT_TRUE(folder.tooBig());

    folder.sizeKB = 4;
    EXPECT_EQ(folder.sizeText(), "4 KB");
    folder.sizeKB = 0;
    EXPECT_EQ(folder.sizeText(), "Zero KB");
}

TEST(LooseFolder, StatesAreEqualBySameCaseAndText) {
    using State = LooseFolder::State;
    // A default-built State is idle, and failed states are equal only when their texts match too.
    EXPECT_EQ(State(), State::idle());
    EXPECT_EQ(State::failed("a"), State::failed("a"));
    EXPECT_NE(State::failed("a"), State::failed("b"));
    EXPECT_NE(State::working(), State::idle());
    EXPECT_EQ(State::failed("why").failureText(), "why");
    EXPECT_TRUE(State::working().is<State::Working>());
}

} // namespace
