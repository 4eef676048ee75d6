/*
 * Gives the app one process-wide clock, made on first use, reading std::chrono::system_clock.
 */
#include "platform/clock.h"

namespace {

class SystemClock final : public Clock {
public:
    Time now() override { return std::chrono::system_clock::now(); }
};

} // namespace

Clock &Clock::system() {
    static SystemClock clock;
    return clock;
}
