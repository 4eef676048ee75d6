#pragma once

// The window's controls in the order a person reads them: from top to bottom and, along a line,
// from left to right, as the layouts place them, whatever order they were made in (a row that
// moves down the list is reached where it shows now). Tab and Shift+Tab follow this order.

#include <QWidget>

#include <vector>

namespace FocusOrder {

/// The controls under `root` that the keyboard reaches (shown, enabled, taking focus from Tab),
/// in reading order. `keep` stays in its place even while hidden: the control that had the focus
/// when it went away, so that the focus moves on from where it was.
std::vector<QWidget *> controls(QWidget *root, const QWidget *keep = nullptr);

/// The control Tab (`forward`) or Shift+Tab moves to from `from` under `root`; the first (or last)
/// when `from` is none, and the next one below its place when it is no longer among them. None
/// when there is no control to go to.
QWidget *next(QWidget *root, const QWidget *from, bool forward);

} // namespace FocusOrder
