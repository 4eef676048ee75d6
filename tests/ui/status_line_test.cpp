// The header's status line: what the store is busy with, else when GitHub was last checked.

#include "kit/temp_home.h"
#include "store/store.h"
#include "ui/status_line.h"

#include <functional>

namespace {

// A fixed instant that both the status-line cases and the relative-time checks measure against, so
// that every expected "ago" text stays the same from run to run.
const QDateTime now = QDateTime(QDate(2026, 3, 4), QTime(12, 0));

// One row of the table. `name` becomes the suffix of the test's name, `set` puts a fresh store
// into the case's state, and `line` is the exact text expected, including the single space when
// nothing is known.
struct LineCase {
    const char *name;
    std::function<void(Store &)> set;
    QString line;
};

} // namespace

class StatusLineTest : public kit::TempHome, public ::testing::WithParamInterface<LineCase> {};

// Each case starts from a Store of its own, so no flag set by an earlier case can leak in. The
// text is read against `now`, so lastChecked values 40 seconds back read as "40 seconds".
TEST_P(StatusLineTest, FirstRuleThatAppliesGivesTheText) {
    Store store;
    GetParam().set(store);
    EXPECT_EQ(StatusLine::text(store, now), GetParam().line);
}

// Read together, the cases fix the order of precedence: flash over updating, updating over
// bulkRunning ("Syncing…"), bulkRunning over refreshing ("Checking GitHub…"), and refreshing over
// a lastChecked time. With none of these set, the line is a single space.
INSTANTIATE_TEST_SUITE_P(
    Rules, StatusLineTest,
    ::testing::Values(LineCase{"nothingYet", [](Store &) {}, " "},
                      LineCase{"flashWhileRefreshing",
                               [](Store &s) {
                                   s.set(&StoreFields::refreshing, true);
                                   s.set(&StoreFields::updating, true);
                                   s.set(&StoreFields::flash, QStringLiteral("Saved site"));
                               },
                               "Saved site"},
                      LineCase{"updatingWhileRefreshing",
                               [](Store &s) {
                                   s.set(&StoreFields::refreshing, true);
                                   s.set(&StoreFields::bulkRunning, true);
                                   s.set(&StoreFields::updating, true);
                               },
                               "Updating…"},
                      LineCase{"bulkOverlappingRefresh",
                               [](Store &s) {
                                   s.set(&StoreFields::refreshing, true);
                                   s.set(&StoreFields::bulkRunning, true);
                               },
                               "Syncing…"},
                      LineCase{"refreshing",
                               [](Store &s) {
                                   s.set(&StoreFields::refreshing, true);
                                   s.set(&StoreFields::lastChecked, now.addSecs(-40));
                               },
                               "Checking GitHub…"},
                      LineCase{"checked", [](Store &s) { s.set(&StoreFields::lastChecked, now.addSecs(-40)); },
                               "Checked 40 seconds ago"},
                      LineCase{"flashCleared",
                               [](Store &s) {
                                   s.set(&StoreFields::flash, QStringLiteral("Saved site"));
                                   s.set(&StoreFields::lastChecked, now.addSecs(-3 * 60));
                                   // Clearing the flash must bring back the checked time that was
                                   // set while the flash showed; the flash only covers lastChecked
                                   // and does not discard it.
                                   s.set(&StoreFields::flash, std::nullopt);
                               },
                               "Checked 3 minutes ago"}),
    [](const auto &info) { return std::string(info.param.name); });

// Each unit is counted down to whole numbers: 61 seconds reads "1 minute", and two hours and five
// seconds reads "2 hours". One day back is named "yesterday", seven days back "last week", and a
// time after `now` reads forward as "in …".
TEST(RelativeTime, NamesTheNearDaysAndCountsTheRest) {
    EXPECT_EQ(StatusLine::relative(now, now), "now");
    EXPECT_EQ(StatusLine::relative(now.addSecs(-1), now), "1 second ago");
    EXPECT_EQ(StatusLine::relative(now.addSecs(-61), now), "1 minute ago");
    EXPECT_EQ(StatusLine::relative(now.addSecs(-2 * 3600 - 5), now), "2 hours ago");
    EXPECT_EQ(StatusLine::relative(now.addDays(-1), now), "yesterday");
    EXPECT_EQ(StatusLine::relative(now.addDays(-3), now), "3 days ago");
    EXPECT_EQ(StatusLine::relative(now.addDays(-7), now), "last week");
    EXPECT_EQ(StatusLine::relative(now.addSecs(2 * 3600), now), "in 2 hours");
}
