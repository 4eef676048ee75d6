#pragma once

// Which remote of a clone is the owner's GitHub repository. Most clones call it "origin", but a
// person may have renamed it ("github") or added it beside another one; what counts is where it
// points. Read from the clone's own ".git/config" (no git runs), so the scan and the git layer
// agree on it.
//
//     std::optional<GitRemote> mine = ownerRemote(configText, "acme");
//     // [remote "github"] url = git@github.com:acme/Site.git  →  {"github", "git@…", "Site", "site"}

#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

namespace Git {

struct GitRemote {
    QString name;
    /// The first url line of its section, as written.
    QString url;
    /// The owner's repository it names, as the address spells it; empty when it names none.
    QString repoName;
    /// `repoName` in lower case, the key rows go by.
    QString repoKey;
};

/// Every remote section of a git config text, in the file's order, each with its first url line
/// (a section without one is left out).
std::vector<GitRemote> remotesIn(const QString &configText);

/// The repository name, as `url` spells it, when `url` is one of `owner`'s repositories on GitHub.
std::optional<QString> ownerRepoName(const QString &url, const QString &owner);

/// The owner's GitHub remote: "origin" when it is one of the owner's repositories, else the one
/// remote that is, whatever its name. None when there is none, or more than one and no origin
/// among them (which one is meant cannot be told).
std::optional<GitRemote> ownerRemote(const QString &configText, const QString &owner);

/// The remote the app fetches from and publishes to in `folder`: the current owner's GitHub
/// remote, else "origin".
QString githubRemoteName(const std::filesystem::path &folder);

} // namespace Git
