#pragma once

// The header's one-line status under the app's name: what the store is busy with, else when
// GitHub was last checked.

#include <QDateTime>
#include <QString>

class Store;

namespace StatusLine {

/// The line for the store's state as of `now`. Never empty: a single blank keeps its height.
QString text(const Store &store, const QDateTime &now);

/// `when` relative to `now` in words: "now", "40 seconds ago", "yesterday", "in 2 hours"...
QString relative(const QDateTime &when, const QDateTime &now);

} // namespace StatusLine
