/*
 * Keeps, for each key, its first and last turn times. `note` keeps or starts an entry, and
 * `takeDue` sweeps the ordered map, removing and returning every key past either limit.
 */
#include "claude/auto_save_queue.h"

namespace {

double secondsBetween(AutoSaveQueue::Time from, AutoSaveQueue::Time to) {
    return std::chrono::duration<double>(to - from).count();
}

} // namespace

void AutoSaveQueue::note(const QString &key, Time at) {
    auto [it, added] = pending_.try_emplace(key, Turns{at, at});
    if (!added) it->second.last = at;
}

QStringList AutoSaveQueue::takeDue(Time now) {
    QStringList due;
    for (auto it = pending_.begin(); it != pending_.end();) {
        // With the defaults, a first turn at t and a last at t+100s are due at t+280s (180s
        // quiet), or at t+900s whatever the last turn.
        const bool isDue =
            secondsBetween(it->second.last, now) >= quiet || secondsBetween(it->second.first, now) >= maxWait;
        if (isDue) {
            due << it->first;
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    return due;
}

QStringList AutoSaveQueue::keys() const {
    QStringList list;
    for (const auto &entry : pending_)
        list << entry.first;
    return list;
}
