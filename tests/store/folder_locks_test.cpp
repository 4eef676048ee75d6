/*
 * Tests that FolderLocks lets only one coroutine at a time hold a given folder, in the order they
 * asked, while a different folder proceeds at once. Spellings of one folder ("/p/site",
 * "/p/site/", "/p/./site") share a single lock. A Guard holds the lock until it is released or
 * destroyed, and moving it moves the hold.
 */
#include "store/folder_locks.h"

#include <QCoroTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>

namespace {

QCoro::Task<> work(FolderLocks *locks, std::filesystem::path folder, QString name, QStringList *log) {
    FolderLocks::Guard turn = co_await locks->acquire(folder);
    log->append(name + QString(" in"));
    // The sleep keeps the lock held across turns of the event loop, so a second holder of the same
    // folder would log "in" before "out" if the lock did not make it wait.
    co_await QCoro::sleepFor(std::chrono::milliseconds(30));
    log->append(name + QString(" out"));
}

QCoro::Task<> all(FolderLocks *locks, QStringList *log) {
    auto a = work(locks, "/p/site", "a", log);
    auto b = work(locks, "/p/site/", "b", log); // the same folder, spelled differently
    auto c = work(locks, "/p/other", "c", log);
    auto d = work(locks, "/p/./site", "d", log);
    co_await a;
    co_await b;
    co_await c;
    co_await d;
}

} // namespace

TEST(FolderLocks, OneAtATimePerFolderInArrivalOrderOthersRunAlongside) {
    FolderLocks locks;
    QStringList log;
    QCoro::waitFor(all(&locks, &log));
    // Four tasks each log "in" and "out", so eight entries means every task finished.
    ASSERT_EQ(log.size(), 8);
    auto at = [&](const char *entry) { return log.indexOf(QString(entry)); };
    // The same folder: one after another, in the order they asked.
    EXPECT_LT(at("a out"), at("b in"));
    EXPECT_LT(at("b out"), at("d in"));
    // Another folder does not wait.
    EXPECT_LT(at("c in"), at("a out"));
    EXPECT_FALSE(locks.busy("/p/site"));
}

TEST(FolderLocks, AGuardReleasesWhenItGoesAndCanBeReleasedEarly) {
    FolderLocks locks;
    {
        FolderLocks::Guard g = QCoro::waitFor(locks.acquire("/x"));
        EXPECT_TRUE(locks.busy("/x"));
        FolderLocks::Guard moved = std::move(g);
        g.release(); // a moved-from guard holds nothing
        EXPECT_TRUE(locks.busy("/x"));
        moved.release();
        EXPECT_FALSE(locks.busy("/x"));
    }
    FolderLocks::Guard again = QCoro::waitFor(locks.acquire("/x"));
    EXPECT_TRUE(locks.busy("/x"));
}
