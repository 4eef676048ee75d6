#pragma once

// StoreFields: the store's published fields as one plain value — what the window and the tray
// icon draw besides the project rows. The store hands it out read-only and assigns one field at a
// time through `Store::set`, which emits `changed()`.

#include "backup/loose_folder.h"
#include "store/store_auth.h"
#include "tools/github_models.h"
#include "update/release.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <set>
#include <vector>

struct StoreFields {
    /// Whether the GitHub tool holds a login.
    StoreAuth auth = StoreAuth::unknown();

    // Signing in to GitHub.

    /// A sign-in runs.
    bool signingIn = false;
    /// The one-time code the person types on GitHub's device page, once gh has printed it.
    std::optional<QString> signInCode;
    /// The code went to the clipboard a moment ago.
    bool codeCopied = false;
    /// Why the last sign-in didn't finish.
    std::optional<QString> signInError;

    // Updating the app.

    /// An update is downloaded and installed.
    bool updating = false;
    /// The newer release on offer.
    std::optional<GitHub::Release> update;
    /// Why the last update failed.
    std::optional<QString> updateError;

    // The refresh and the header.

    /// A refresh runs.
    bool refreshing = false;
    /// Sync all runs.
    bool bulkRunning = false;
    /// When the last full refresh finished (the status-only pass when the window opens does not count).
    std::optional<QDateTime> lastChecked;
    /// A sentence over the list: GitHub out of reach, a setting that was reset, a failure.
    std::optional<QString> notice;
    /// The header's passing line; `Store::showFlash` clears it after a while.
    std::optional<QString> flash;
    /// Git is not installed: the window offers to install it.
    bool gitMissing = false;

    // Choosing the owner.

    /// The accounts the person may choose as the owner: their own and their organizations.
    std::vector<GitHub::Account> accounts;
    /// No owner is chosen yet: the window asks for one.
    bool needsOwner = false;

    // The window's lists.

    /// Folders in the projects folder that no repository holds.
    std::vector<LooseFolder> looseFolders;
    /// The loose-folder section is open.
    bool showLoose = false;
    /// The section of projects not on this computer is open.
    bool showNotOnMac = false;
    /// The ids of the groups that are open.
    std::set<QString> expandedGroups;

    // Settings and their traces.

    /// The app opens at login, as the login item says.
    bool launchAtLogin = false;
    /// The app runs from its install place (~/Applications or /opt), where Claude Code's hook
    /// can start it: only then does auto-save work. Start-up looks; until then it is assumed.
    bool installed = true;
    /// What the last automatic save did, for the person to read.
    std::optional<QString> lastAutoSave;
    /// Demo data is showing; refreshes do nothing.
    bool demo = false;
};
