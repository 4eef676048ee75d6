/*
 * Keeps one process-wide Timings in a function-local static; `replace` copies the old values
 * before overwriting.
 */
#include "platform/timings.h"

namespace {

Timings &inUse() {
    static Timings timings;
    return timings;
}

} // namespace

const Timings &Timings::current() { return inUse(); }

Timings Timings::replace(const Timings &timings) {
    const Timings previous = inUse();
    inUse() = timings;
    return previous;
}
