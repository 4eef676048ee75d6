#pragma once

// RemoteRepos: the owner's repositories as GitHub last listed them. The refresh writes it when
// GitHub's list comes back, and so does the Claude-settings set-up once it has published its
// repository; the services beside it read it (which names GitHub holds, where the Claude settings
// live). A choice of another owner empties it.

#include "tools/github_models.h"

#include <QString>

#include <map>
#include <optional>
#include <set>

struct RemoteRepos {
    /// The repositories that are not archived, by lower-cased name.
    std::map<QString, RemoteRepo> byName;
    /// The archived ones, by lower-cased name: GitHub still has them, so a clone of one is not
    /// a repository GitHub lost.
    std::set<QString> archived;
    /// Clones' repositories that the list lacks but GitHub answers for under another name it
    /// lists (renamed on GitHub): the name the clone's address uses → the listed one, both
    /// lower-cased.
    std::map<QString, QString> renamed;
    /// The Claude-settings repository among them.
    std::optional<RemoteRepo> claude;
};
