#pragma once

// The debounce queue of auto-save: a project is due once Claude Code has been quiet in it for
// `quiet` seconds, or `maxWait` seconds after its first unsaved turn, whichever comes first. It
// only keeps times and answers which keys are due; it runs nothing and touches no file.
//
//     AutoSaveQueue q;                      // quiet 180, maxWait 900
//     q.note("site", t);
//     q.takeDue(t + 179s);                  // {}
//     q.takeDue(t + 180s);                  // {"site"}, and "site" is gone

#include <QString>
#include <QStringList>

#include <chrono>
#include <map>

struct AutoSaveQueue {
    using Clock = std::chrono::system_clock;
    using Time = Clock::time_point;

    /// Seconds without a new turn before a project is due.
    double quiet = 180;
    /// Seconds after the first unsaved turn when a project is due however busy it is.
    double maxWait = 900;

    explicit AutoSaveQueue(double quiet = 180, double maxWait = 900) : quiet(quiet), maxWait(maxWait) {}

    /// A turn in project `key` at `at`: a new entry starts with both times at `at`; an existing
    /// one keeps its first time and moves its last.
    void note(const QString &key, Time at);
    /// The keys due at `now`, in ascending order; their entries are removed.
    QStringList takeDue(Time now);
    bool isEmpty() const { return pending_.empty(); }
    /// The pending keys in ascending order.
    QStringList keys() const;

private:
    struct Turns {
        Time first;
        Time last;
    };
    /// Ordered, so due keys come out sorted.
    std::map<QString, Turns> pending_;
};
