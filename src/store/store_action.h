#pragma once

// The one button a project row offers.

#include <QString>

enum class StoreAction { download, pull, save, sync };

/// The button's text: "Download", "Pull", "Save", "Sync".
QString label(StoreAction action);
/// The row's text while the action runs, such as "Saving to GitHub…".
QString working(StoreAction action);
