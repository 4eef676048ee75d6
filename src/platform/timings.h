#pragma once

// Timings: the app's timers that a test must be able to shorten. Other waits stay beside the work
// they bound (a child's time-out beside its command, scaled here by `childTimeoutScale`). The app
// always runs with the values below; a test puts shorter ones in place (`Timings::replace`) to
// take a timer's road without waiting it out, and puts the defaults back when it ends.
//
//     QTimer::singleShot(Timings::current().flash, Qt::PreciseTimer, this, [this] { ... });
//
// Replace them only while nothing is running that reads them (children read
// `childTimeoutScale` on worker threads).

#include <chrono>

struct Timings {
    /// How long the header's flash line stays.
    std::chrono::milliseconds flash{5000};
    /// How long the sign-in code shows as copied.
    std::chrono::milliseconds codeCopied{2000};
    /// The auto-save tick, alive while projects wait to be saved.
    std::chrono::milliseconds autoSaveTick{15'000};
    /// The automatic refresh.
    std::chrono::milliseconds refreshInterval{900'000};
    /// --snapshot lets the window settle this long, fits it to its content, and waits this long
    /// again before it draws the picture.
    std::chrono::milliseconds snapshotSettle{1500};
    std::chrono::milliseconds snapshotLayout{500};
    /// After the list moved under a still pointer, a press this soon that lands on another row
    /// than the pointer was over is the rest of a double-click, not a new aim.
    std::chrono::milliseconds aimKept{1000};
    /// Every child's time-out is multiplied by this: 1 in the app.
    double childTimeoutScale = 1;

    /// The timings in use.
    static const Timings &current();
    /// Puts `timings` in use; answers the ones they replace.
    static Timings replace(const Timings &timings);
};
