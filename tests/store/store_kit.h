#pragma once

// What the store tests read of a store's list.

#include "store/store.h"

#include <QStringList>

namespace storekit {

/// The Claude-settings row's key, when there is the row, then the projects' keys in their order.
inline QStringList keys(const Store &store) {
    QStringList list;
    if (store.claudeSettings()) list << Store::claudeKey;
    for (const Project &p : store.projects())
        list << p.key;
    return list;
}

} // namespace storekit
