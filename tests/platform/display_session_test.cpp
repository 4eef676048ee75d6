/*
 * Checks how DisplaySession turns three optional values (a platform chosen by hand, DISPLAY,
 * WAYLAND_DISPLAY) into a start plan, and how it words the sentence shown when the display can't
 * be reached.
 */
#include "platform/display_session.h"

#include <gtest/gtest.h>

namespace {

// A platform is forced only when WAYLAND_DISPLAY is the sole display. With both set, or with a
// platform already chosen, the plan leaves platform empty. Only when all three are empty does it
// refuse.
TEST(DisplaySession, PlanAsksForWaylandAloneAndRefusesNoDisplay) {
    using E = DisplaySession::Environment;
    const struct {
        const char *name;
        E environment;
        bool refused;
        std::optional<QByteArray> platform;
    } cases[] = {
        {"X11", E{std::nullopt, ":0", std::nullopt}, false, std::nullopt},
        {"both: Qt chooses", E{std::nullopt, ":0", "wayland-0"}, false, std::nullopt},
        {"Wayland alone", E{std::nullopt, std::nullopt, "wayland-0"}, false, QByteArray("wayland")},
        {"nothing", E{}, true, std::nullopt},
        {"a platform chosen by hand", E{"offscreen", std::nullopt, std::nullopt}, false, std::nullopt},
    };
    for (const auto &c : cases) {
        const DisplaySession::Start start = DisplaySession::plan(c.environment);
        EXPECT_EQ(start.refusal.has_value(), c.refused) << c.name;
        EXPECT_EQ(start.platform, c.platform) << c.name;
    }
    EXPECT_EQ(DisplaySession::plan(E{}).refusal,
              "Foldwright needs a desktop to show its window, and this session has none (neither DISPLAY nor "
              "WAYLAND_DISPLAY is set).");
}

TEST(DisplaySession, TheUnreachableDisplayIsNamed) {
    using E = DisplaySession::Environment;
    // The sentence names whichever of DISPLAY and WAYLAND_DISPLAY are set, joined by a comma. A
    // platform chosen by hand is not named, so with neither set the sentence says so.
    EXPECT_EQ(DisplaySession::unreachable(E{std::nullopt, ":7", std::nullopt}),
              "Foldwright can't reach the desktop's display (DISPLAY=:7), so it can't show its window.");
    EXPECT_EQ(DisplaySession::unreachable(E{std::nullopt, ":7", "wayland-1"}),
              "Foldwright can't reach the desktop's display (DISPLAY=:7, WAYLAND_DISPLAY=wayland-1), so it can't "
              "show its window.");
    EXPECT_EQ(DisplaySession::unreachable(E{"xcb", std::nullopt, std::nullopt}),
              "Foldwright can't reach the desktop's display (neither DISPLAY nor WAYLAND_DISPLAY is set), so it "
              "can't show its window.");
}

} // namespace
