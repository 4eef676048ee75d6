#pragma once

// How parts of the list open and close: an ease-in-out movement of 0.15 seconds.

#include <QEasingCurve>

namespace Motion {

constexpr int durationMs = 150;

/// The standard ease-in-out timing curve (control points 0.42, 0 and 0.58, 1).
QEasingCurve easeInOut();

} // namespace Motion
