#include "claude/auto_save_queue.h"

#include <gtest/gtest.h>

namespace {

using Time = AutoSaveQueue::Time;

const Time T = Time(std::chrono::seconds(1'700'000'000));

Time at(double seconds) {
    return T + std::chrono::duration_cast<AutoSaveQueue::Clock::duration>(std::chrono::duration<double>(seconds));
}

/// One call on the queue: a note of `key`, or (with `key` empty) a takeDue that gives `due`.
struct Step {
    QString key;
    double seconds;
    QStringList due = {};
};

Step note(const char *key, double seconds) { return {key, seconds}; }
Step take(double seconds, QStringList due) { return {{}, seconds, std::move(due)}; }

struct QueueCase {
    const char *name;
    double quiet;
    double maxWait;
    std::vector<Step> steps;
    /// What is still pending at the end.
    QStringList left;
};

class AutoSaveQueueTable : public ::testing::TestWithParam<QueueCase> {};

TEST_P(AutoSaveQueueTable, GivesDueKeysOnceInOrder) {
    AutoSaveQueue queue(GetParam().quiet, GetParam().maxWait);
    int i = 0;
    for (const Step &step : GetParam().steps) {
        if (!step.key.isEmpty())
            queue.note(step.key, at(step.seconds));
        else
            EXPECT_EQ(queue.takeDue(at(step.seconds)), step.due) << "step " << i << " at T+" << step.seconds;
        ++i;
    }
    EXPECT_EQ(queue.keys(), GetParam().left);
    EXPECT_EQ(queue.isEmpty(), GetParam().left.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AutoSaveQueueTable,
    ::testing::Values(
        QueueCase{
            "quietCountsEqualityAsDue", 180, 900, {note("a", 0), take(179.9, {}), take(180, {"a"}), take(180, {})}, {}},
        QueueCase{"quietCountsFromTheLastTurn",
                  180,
                  900,
                  {note("burst", 0), note("burst", 60), note("burst", 120), take(200, {}), take(299.9, {}),
                   take(301, {"burst"})},
                  {}},
        QueueCase{"maxWaitCountsFromTheFirstTurn",
                  180,
                  300,
                  {note("a", 0), note("a", 100), note("a", 200), take(299, {}), take(300, {"a"})},
                  {}},
        QueueCase{"aNoteAfterTakingStartsAFreshFirst",
                  1000,
                  300,
                  {note("a", 0), take(300, {"a"}), note("a", 400), take(650, {}), take(700, {"a"})},
                  {}},
        QueueCase{
            "dueKeysComeSorted", 180, 900, {note("b", 0), note("a", 0), note("c", 0), take(180, {"a", "b", "c"})}, {}},
        QueueCase{"eachKeyHasItsOwnTimes", 180, 900, {note("a", 0), note("b", 170), take(181, {"a"})}, {"b"}},
        QueueCase{"keysAreCaseSensitiveText",
                  180,
                  900,
                  {note("b", 0), note("B", 0), note("a", 0), take(180, {"B", "a", "b"})},
                  {}},
        QueueCase{"quietZeroIsDueFromTheTurnOn", 0, 900, {note("a", 10), take(9.999, {}), take(10, {"a"})}, {}},
        QueueCase{"aTurnLaterThanNowIsNotDue", 180, 0, {note("a", 500), take(400, {})}, {"a"}},
        // The self-test looks at one queue at a time earlier than turns it noted before: a
        // negative elapsed time is "not due" by both tests, and the other keys are not held up.
        QueueCase{"timeRunningBackwardsIsNotDue",
                  180,
                  900,
                  {note("nonstop", 1920), note("nonstop", 2400), note("a", 0), note("b", 170), take(181, {"a"})},
                  {"b", "nonstop"}}),
    [](const auto &info) { return info.param.name; });

TEST(AutoSaveQueue, StartsEmptyWithThreeAndFifteenMinutes) {
    AutoSaveQueue queue;
    EXPECT_EQ(queue.quiet, 180);
    EXPECT_EQ(queue.maxWait, 900);
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_TRUE(queue.keys().isEmpty());
    EXPECT_TRUE(queue.takeDue(at(100000)).isEmpty());
}

TEST(AutoSaveQueue, NonstopTurnsAreSavedEveryMaxWaitNotEveryTurn) {
    // Given a turn every 60 seconds for 40 minutes and a tick 30 seconds after each, we expect one
    // save at the first tick past 900 seconds from the first turn, and one 900 seconds after the next.
    AutoSaveQueue queue(180, 900);
    std::vector<double> saves;
    for (int i = 0; i <= 40; ++i) {
        queue.note("nonstop", at(60.0 * i));
        const double now = 60.0 * i + 30;
        if (!queue.takeDue(at(now)).isEmpty()) saves.push_back(now);
    }
    EXPECT_EQ(saves, (std::vector<double>{930, 1890}));
    EXPECT_EQ(queue.keys(), QStringList{"nonstop"});
}

TEST(AutoSaveQueue, CopiesAreIndependent) {
    AutoSaveQueue queue;
    queue.note("a", at(0));
    AutoSaveQueue copy = queue;
    EXPECT_EQ(copy.takeDue(at(180)), QStringList{"a"});
    EXPECT_EQ(queue.keys(), QStringList{"a"});
}

} // namespace
