#include "main/dispatch.h"

#include <gtest/gtest.h>

using Dispatch::Choice;
using Dispatch::Mode;

struct DispatchCase {
    const char *name;
    QStringList args; // without the program path
    Choice expected;
};

class DispatchTable : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(DispatchTable, ChoosesTheFirstRuleThatApplies) {
    QStringList args = GetParam().args;
    args.prepend(QStringLiteral("/opt/Foldwright.app/bin/foldwright"));
    EXPECT_EQ(Dispatch::decide(args), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, DispatchTable,
    ::testing::Values(
        DispatchCase{"nothing", {}, {Mode::App, {}, true}},
        DispatchCase{"unknown", {"--verbose", "x"}, {Mode::App, {}, true}},
        DispatchCase{"icon", {"--menubar-icon", "/tmp/i.png"}, {Mode::MenubarIcon, "/tmp/i.png", true}},
        DispatchCase{
            "iconBeforeHook", {"--autosave-hook", "--menubar-icon", "p.png"}, {Mode::MenubarIcon, "p.png", true}},
        DispatchCase{"iconLastFallsToStatus", {"--status", "--menubar-icon"}, {Mode::Status, {}, true}},
        DispatchCase{
            "iconFirstOccurrenceOnly", {"--menubar-icon", "a", "--menubar-icon", "b"}, {Mode::MenubarIcon, "a", true}},
        DispatchCase{"iconTakesAnOptionAsPath", {"--menubar-icon", "--status"}, {Mode::MenubarIcon, "--status", true}},
        DispatchCase{"hook", {"x", "--autosave-hook"}, {Mode::AutosaveHook, {}, true}},
        DispatchCase{"hookBeforeUpdate", {"--update-now", "--autosave-hook"}, {Mode::AutosaveHook, {}, true}},
        DispatchCase{"updateBeforeSelftest", {"--selftest", "--update-now"}, {Mode::UpdateNow, {}, true}},
        DispatchCase{"selftestBeforeStatus", {"--status", "--selftest"}, {Mode::SelfTest, {}, true}},
        DispatchCase{"snapshot", {"--snapshot", "w.png", "--demo"}, {Mode::Snapshot, "w.png", true}},
        DispatchCase{"snapshotBeforeStatus", {"--status", "--snapshot", "w.png"}, {Mode::Snapshot, "w.png", true}},
        DispatchCase{"snapshotLastStartsApp", {"--demo", "--snapshot"}, {Mode::App, {}, true}},
        DispatchCase{"snapshotLastWithStatus", {"--status", "--snapshot"}, {Mode::Status, {}, true}},
        DispatchCase{"status", {"--status"}, {Mode::Status, {}, true}},
        DispatchCase{"statusNoFetch", {"--no-fetch", "--status"}, {Mode::Status, {}, false}},
        DispatchCase{"uninstall", {"--uninstall"}, {Mode::Uninstall, {}, true}},
        DispatchCase{"statusBeforeUninstall", {"--uninstall", "--status"}, {Mode::Status, {}, true}},
        DispatchCase{"caseSensitive", {"--STATUS", "--Selftest"}, {Mode::App, {}, true}},
        DispatchCase{"noEqualsForm", {"--snapshot=w.png"}, {Mode::App, {}, true}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Dispatch, TheProgramPathIsNeverAnOption) {
    EXPECT_EQ(Dispatch::decide({"--status"}).mode, Mode::App);
    EXPECT_EQ(Dispatch::decide({}).mode, Mode::App);
}
