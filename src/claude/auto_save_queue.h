#pragma once

// The debounce queue of auto-save: a project is due once Claude Code has been quiet in it for
// `quiet` seconds, or `maxWait` seconds after its first unsaved turn.

struct AutoSaveQueue {
    /// Seconds without a new turn before a project is due.
    double quiet = 180;
    /// Seconds after the first unsaved turn when a project is due however busy it is.
    double maxWait = 900;

    explicit AutoSaveQueue(double quiet = 180, double maxWait = 900) : quiet(quiet), maxWait(maxWait) {}
};
