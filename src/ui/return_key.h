#pragma once

// Return and Enter press the window's buttons as Space does: the key a person expects to use on
// the control the keyboard is on.

class QAbstractButton;
class QKeyEvent;

namespace ReturnKey {

/// Clicks `button` when `event` is Return or Enter (a menu button opens its menu); true then.
bool press(QAbstractButton &button, const QKeyEvent &event);

} // namespace ReturnKey
