#include "platform/finder_order.h"

#include <QCollator>

namespace FinderOrder {

QLocale collationLocale(const QLocale &system) {
    if (system.language() == QLocale::C) return QLocale(QLocale::English, QLocale::UnitedStates);
    return system;
}

int compare(const QString &a, const QString &b) {
    // A collator is not meant to be shared between threads; each gets its own.
    thread_local const QCollator collator = [] {
        QCollator c(collationLocale(QLocale::system()));
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(a, b);
}

} // namespace FinderOrder
