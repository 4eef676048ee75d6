#include "platform/timings.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

// Tests run the timers' roads with short timings; these are the ones the app runs with.
TEST(Timings_, TheAppWaitsItsOwnTimes) {
    const Timings app;
    EXPECT_EQ(app.flash, 5s);
    EXPECT_EQ(app.codeCopied, 2s);
    EXPECT_EQ(app.autoSaveTick, 15s);
    EXPECT_EQ(app.refreshInterval, 900s);
    EXPECT_EQ(app.snapshotSettle, 1500ms);
    EXPECT_EQ(app.snapshotLayout, 500ms);
    EXPECT_EQ(app.aimKept, 1s);
    EXPECT_EQ(app.childTimeoutScale, 1);
    EXPECT_EQ(Timings::current().flash, 5s) << "nothing replaced them yet";
}
