/*
 * Tests how ShellResult picks a single message line from a finished command's status and output,
 * and checks its ok() and trimmedOut() helpers.
 */
#include "tools/shell_result.h"

#include <gtest/gtest.h>

struct MessageCase {
    const char *name;
    ShellResult result;
    QString expected;
};

class MessageTable : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageTable, PicksTheMostTellingLine) { EXPECT_EQ(GetParam().result.message(), GetParam().expected); }

// These rows pin down the rules. A blank err falls back to out, and when both are blank the
// message is "Exit code N". Otherwise the last line starting with fatal or error, in any case,
// wins, and warning does not count. If no line qualifies, the last non-blank line is used,
// trimmed. A timed-out result ignores the output entirely.
INSTANTIATE_TEST_SUITE_P(
    Rules, MessageTable,
    ::testing::Values(
        MessageCase{"nothing", {3, "", ""}, "Exit code 3"},
        MessageCase{"status128", {128, " \n", "\n\t\n"}, "Exit code 128"},
        MessageCase{"lastFatalWins", {1, "", "fatal: one\nhint: x\nError: two\nwarning: y\n"}, "Error: two"},
        MessageCase{"anyCase", {1, "", "ERROR something\nhint: later"}, "ERROR something"},
        MessageCase{"noneQualifies", {1, "", "  first  \n  second\t \n"}, "second"},
        MessageCase{"errBeatsOut", {1, "fatal: from out", "plain err"}, "plain err"},
        MessageCase{"blankErrUsesOut", {1, "hello\nfatal: from out\nbye", " \n "}, "fatal: from out"},
        MessageCase{"warningDoesNotQualify", {1, "", "warning: a\nhint: b"}, "hint: b"},
        // Neither the last words of a child that was stopped nor the signal say why.
        MessageCase{
            "afterATimeOut", {15, "", "fatal: still working\n", "", true}, "It took too long and was stopped."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ShellResult, OkAndTrimmedOut) {
    // ok() depends on the status alone: 0 is ok even with a fatal line on err, and -1 is not.
    EXPECT_TRUE((ShellResult{0, "", "fatal: x"}.ok()));
    EXPECT_FALSE((ShellResult{-1, "", ""}.ok()));
    EXPECT_EQ((ShellResult{0, "\n  main \t\n", ""}.trimmedOut()), "main");
}
