#pragma once

// Backup: turns a loose folder into a repository, commits everything that is not ignored and
// hands the folder to a publish step the caller supplies (a loose folder's backup creates a private
// repository on GitHub; the self-test pushes to a local bare repository).
//
//     Outcome done = co_await Backup::run(folder, "First backup to GitHub from Desk", identity,
//                                         [](std::filesystem::path f) { return publishSomewhere(f); });
//
// Whenever a check refuses or a step fails, the folder is put back as it was: a ".git" or
// ".gitignore" the run made goes again, and in a repository that was already there the person's
// staged changes are restored exactly. Nothing the folder held before the run is ever removed.
// A run that was cut (the app killed) once it had committed is carried on by the next one, which
// publishes that commit; a ".git" it made goes only while it holds nothing but its own commit.

#include "tools/git_identity.h"
#include "tools/outcome.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Backup {

/// Written as ".gitignore" into a folder that has none: build output, dependency trees and files
/// that usually hold secrets stay out of the repository.
extern const QString ignore;

/// The most all files of a backup may hold together (2 GiB).
inline constexpr std::int64_t maxTotalBytes = 2'147'483'648;

/// Publishes the committed folder; answers whether it worked.
using Publish = std::function<QCoro::Task<Outcome>(std::filesystem::path folder)>;

/// Prepares, checks and commits `folder` under `message` (as `identity` where git knows no
/// author), then publishes it. Touches no store.
QCoro::Task<Outcome> run(std::filesystem::path folder, QString message, std::optional<Git::Identity> identity,
                         Publish publish);

/// A loose folder's publish step: creates `owner`/`name` as a private repository on GitHub from the
/// committed folder, which gets it as "origin", and pushes to it, within `timeoutSeconds`. When
/// an ended run of the same folder had begun to publish there and GitHub holds the repository
/// (`onGitHub`, or GitHub says the name is taken), it pushes to that repository instead. Both
/// names must have been checked by the caller.
Publish toGitHub(QString owner, QString name, bool onGitHub, double timeoutSeconds);

/// The GitHub repository ("owner/name") an ended run of `folder` had begun to publish to; none
/// when no such run left its mark. Blocking.
std::optional<QString> unfinishedPublish(const std::filesystem::path &folder);

/// Why the staged `paths` of `folder` may not go to GitHub, or none. Each path's own size (links
/// not followed; 0 when it cannot be read) is held to `Git::largestFileBytes`, in order, and their sum to
/// `maxTotalBytes`. Blocking.
std::optional<QString> sizeRefusal(const std::filesystem::path &folder, const std::vector<std::string> &paths);

} // namespace Backup
