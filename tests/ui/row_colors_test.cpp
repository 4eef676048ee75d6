/*
 * Checks, for every repository state, the named colour its row takes and whether it counts as
 * trouble; the table expects attention and failed to be the only states in trouble, both red.
 */
#include "ui/row_colors.h"

#include <gtest/gtest.h>

struct StateColorCase {
    const char *name;
    RepoState state;
    NamedColor color;
    bool isProblem;
};

class StateColor : public ::testing::TestWithParam<StateColorCase> {};

TEST_P(StateColor, ColourAndProblemFlag) {
    EXPECT_EQ(color(GetParam().state), GetParam().color);
    EXPECT_EQ(GetParam().state.inTrouble(), GetParam().isProblem);
}

// Dimmed covers working, checking and notOnMac; unsaved and noUpstream share orange, behind is
// blue, both is purple and up to date green.
INSTANTIATE_TEST_SUITE_P(
    EveryState, StateColor,
    ::testing::Values(StateColorCase{"behind", RepoState::behind(2), NamedColor::blue, false},
                      StateColorCase{"unsaved", RepoState::unsaved(1, 0), NamedColor::orange, false},
                      StateColorCase{"both", RepoState::both(1, 1, 0), NamedColor::purple, false},
                      StateColorCase{"noUpstream", RepoState::noUpstream(0), NamedColor::orange, false},
                      StateColorCase{"attention", RepoState::attention("Look."), NamedColor::red, true},
                      StateColorCase{"working", RepoState::working("Saving to GitHub…"), NamedColor::dimmed, false},
                      StateColorCase{"failed", RepoState::failed("No."), NamedColor::red, true},
                      StateColorCase{"checking", RepoState::checking(), NamedColor::dimmed, false},
                      StateColorCase{"notOnMac", RepoState::notOnMac(), NamedColor::dimmed, false},
                      StateColorCase{"upToDate", RepoState::upToDate(), NamedColor::green, false}),
    [](const auto &info) { return std::string(info.param.name); });
