/*
 * Maps each `StoreAction` to its button label and to the row text shown while the action runs.
 */
#include "store/store_action.h"

QString label(StoreAction action) {
    switch (action) {
    case StoreAction::download: return QStringLiteral("Download");
    case StoreAction::pull: return QStringLiteral("Pull");
    case StoreAction::save: return QStringLiteral("Save");
    case StoreAction::sync: return QStringLiteral("Sync");
    }
    // A value outside the four cases yields an empty string.
    return QString();
}

QString working(StoreAction action) {
    switch (action) {
    case StoreAction::download: return QStringLiteral("Downloading…");
    case StoreAction::pull: return QStringLiteral("Pulling from GitHub…");
    case StoreAction::save: return QStringLiteral("Saving to GitHub…");
    case StoreAction::sync: return QStringLiteral("Syncing…");
    }
    return QString();
}
