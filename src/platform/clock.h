#pragma once

// Clock: the wall-clock time that waits measured in minutes go by. Abstract so that tests move
// time on instead of waiting; the app uses `system()`.

#include <chrono>

class Clock {
public:
    using Time = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;
    virtual Time now() = 0;

    /// The system's clock.
    static Clock &system();
};
