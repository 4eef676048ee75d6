/*
 * Builds the header's status text. text() shows the first of these that the store holds: a flash
 * message, an update, a bulk sync, a refresh, or else "Checked" plus relative(). relative() turns
 * the gap between two times into words by taking the first fitting unit in a table ordered from
 * largest to smallest.
 */
#include "ui/status_line.h"

#include "store/store.h"

#include <cstdlib>

namespace StatusLine {
namespace {

struct Unit {
    qint64 seconds;
    const char *name;
    /// Said for exactly one unit in the past and in the future, when there is a word for it.
    const char *last;
    const char *next;
};

// Ordered largest first, since relative() takes the first unit that fits whole into the gap;
// months count as 30 days and years as 365.
const Unit units[] = {
    {365 * 86400, "year", "last year", "next year"},
    {30 * 86400, "month", "last month", "next month"},
    {7 * 86400, "week", "last week", "next week"},
    {86400, "day", "yesterday", "tomorrow"},
    {3600, "hour", nullptr, nullptr},
    {60, "minute", nullptr, nullptr},
    {1, "second", nullptr, nullptr},
};

} // namespace

QString relative(const QDateTime &when, const QDateTime &now) {
    const qint64 difference = now.secsTo(when);
    // The sign stays in difference: negative means `when` lies before `now`, which selects the
    // past wording.
    const qint64 size = std::llabs(difference);
    if (size < 1) return QStringLiteral("now");
    for (const Unit &unit : units) {
        // Skips units larger than the gap; for 90000 seconds, year, month and week are skipped and
        // day fits with count 1, giving "yesterday" or "tomorrow".
        if (size < unit.seconds) continue;
        // Truncates, so 7199 seconds is 1 hour; hour has no word of its own, so that gives "1 hour
        // ago".
        const qint64 count = size / unit.seconds;
        if (count == 1 && unit.last) return QString::fromLatin1(difference < 0 ? unit.last : unit.next);
        const QString amount = QString::number(count) + u' ' + QString::fromLatin1(unit.name) + (count == 1 ? "" : "s");
        return difference < 0 ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
    }
    return QStringLiteral("now");
}

// The order of checks is a priority: a flash message hides any busy state, and a busy state hides
// the last-checked time.
QString text(const Store &store, const QDateTime &now) {
    if (store.fields().flash) return *store.fields().flash;
    if (store.fields().updating) return QStringLiteral("Updating…");
    if (store.fields().bulkRunning) return QStringLiteral("Syncing…");
    if (store.fields().refreshing) return QStringLiteral("Checking GitHub…");
    if (store.fields().lastChecked) return QStringLiteral("Checked ") + relative(*store.fields().lastChecked, now);
    return QStringLiteral(" ");
}

} // namespace StatusLine
