#pragma once

// One row of the project list: a GitHub repository of the owner with what this computer knows
// about it. A plain value; the store finds a project by its `key`.
//
//     Project p{.key = "site", .repoName = "Site", .url = "https://github.com/acme/Site",
//               .relativePath = "Clients/site", .isLocal = true, .state = RepoState::behind(2)};
//     p.title()          // "Clients › site"
//     p.primaryAction()  // StoreAction::pull

#include "store/store_action.h"
#include "tools/repo_state.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

struct Project {
    /// The repository name in lower case.
    QString key;
    /// The name as GitHub spells it.
    QString repoName;
    /// The repository's web address.
    QString url;
    std::optional<QString> defaultBranch;
    /// The folder relative to the projects folder, "/" between parts (for a project not on this
    /// computer, where it will be downloaded to).
    QString relativePath;
    bool isLocal = false;
    /// The checked-out branch as the last status check saw it.
    std::optional<QString> branch;
    RepoState state;
    /// A clone of the owner's whose repository is not in GitHub's list (renamed or removed on
    /// GitHub): shown with a sentence, never checked or acted on.
    bool missingOnGitHub = false;

    QString id() const { return key; }

    /// The path's first part, " › ", and the rest joined by "/" (a path of fewer than two parts
    /// as it stands).
    QString title() const;
    /// The one action the state offers, if any.
    std::optional<StoreAction> primaryAction() const { return actionFor(state); }
    /// The one action `state` offers, if any.
    static std::optional<StoreAction> actionFor(const RepoState &state);
    /// The project's folder inside `projectsFolder`; none when `relativePath` is not a safe path inside it. A local
    /// row's path was found by the scan, so its names may hold control characters; no other path's may.
    std::optional<std::filesystem::path> dir(const std::filesystem::path &projectsFolder) const;

    /// The first non-empty "/"-separated part of `relativePath` (the whole path when there is none).
    static QString topFolder(const QString &relativePath);

    bool operator==(const Project &) const = default;
};

/// The project with `key`, as a copy: a wait later, the list may hold another version or none.
std::optional<Project> findProject(const std::vector<Project> &projects, const QString &key);
