#pragma once

// The Claude-settings row: the settings clone in the home folder and the repository it keeps in
// step with. It always stands first in the list and is never part of a group; unlike a project it
// has no place in the projects folder. A plain value.
//
//     ClaudeSettingsRow row{.repoName = "foldwright-claude", .clone = home / ".claude-config",
//                           .state = RepoState::behind(1)};
//     row.title()          // "Claude settings"
//     row.primaryAction()  // StoreAction::pull

#include "store/store_action.h"
#include "tools/repo_state.h"

#include <QString>

#include <filesystem>
#include <optional>

struct ClaudeSettingsRow {
    /// The row's key among the project keys. The blank keeps it apart from every repository's:
    /// GitHub's names hold only letters, digits, ".", "_" and "-".
    static inline const QString key = QStringLiteral("claude settings");

    /// The settings repository's name as GitHub spells it.
    QString repoName;
    /// The repository's web address.
    QString url;
    std::optional<QString> defaultBranch;
    /// The settings clone.
    std::filesystem::path clone;
    /// The checked-out branch as the last status check saw it.
    std::optional<QString> branch;
    RepoState state;

    QString id() const { return key; }
    QString title() const { return QStringLiteral("Claude settings"); }
    /// The one action the state offers, if any.
    std::optional<StoreAction> primaryAction() const;

    bool operator==(const ClaudeSettingsRow &) const = default;
};
