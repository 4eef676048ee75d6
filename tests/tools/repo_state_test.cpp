/*
 * Tests RepoState, a value holding one case per repository condition with that case's own payload.
 * A table checks each case's plainText() form and its needsAction() answer. Counts are printed
 * with their names, and messages are quoted with quotes, backslashes, line breaks, tabs and
 * carriage returns escaped. In the table, only the counting cases (behind, unsaved, both,
 * noUpstream) need action. A second test checks that equality compares the case and each payload.
 */
#include "tools/repo_state.h"

#include <gtest/gtest.h>

struct StateCase {
    const char *name;
    RepoState state;
    const char *text;
    bool needsAction;
};

class RepoStateTable : public ::testing::TestWithParam<StateCase> {};

TEST_P(RepoStateTable, PlainTextAndNeedsAction) {
    EXPECT_EQ(GetParam().state.plainText(), QString::fromUtf8(GetParam().text));
    EXPECT_EQ(GetParam().state.needsAction(), GetParam().needsAction);
}

// noUpstream(0) still needs action, so a zero count does not clear the flag.
INSTANTIATE_TEST_SUITE_P(
    Cases, RepoStateTable,
    ::testing::Values(StateCase{"behind", RepoState::behind(2), "behind(2)", true},
                      StateCase{"unsaved", RepoState::unsaved(3, 0), "unsaved(files: 3, commits: 0)", true},
                      StateCase{"both", RepoState::both(1, 2, 0), "both(behind: 1, files: 2, commits: 0)", true},
                      StateCase{"noUpstreamZero", RepoState::noUpstream(0), "noUpstream(files: 0)", true},
                      StateCase{"attention", RepoState::attention("Say \"hi\"\\now\n\tx\r"),
                                R"(attention("Say \"hi\"\\now\n\tx\r"))", false},
                      StateCase{"working", RepoState::working("Saving…"), "working(\"Saving…\")", false},
                      StateCase{"failed", RepoState::failed("No."), "failed(\"No.\")", false},
                      StateCase{"checking", RepoState::checking(), "checking", false},
                      StateCase{"notOnMac", RepoState::notOnMac(), "notOnMac", false},
                      StateCase{"upToDate", RepoState::upToDate(), "upToDate", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RepoState, EqualityComparesCaseAndEveryPayload) {
    EXPECT_EQ(RepoState::unsaved(1, 2), RepoState::unsaved(1, 2));
    EXPECT_NE(RepoState::unsaved(1, 2), RepoState::unsaved(2, 1));
    // Equal payloads under different cases must still compare unequal, as must the same counts in
    // swapped order.
    EXPECT_NE(RepoState::behind(1), RepoState::noUpstream(1));
    EXPECT_NE(RepoState::working("a"), RepoState::failed("a"));
    // A default-constructed RepoState equals upToDate().
    EXPECT_EQ(RepoState(), RepoState::upToDate());
}
