#pragma once

// GitHub: every call to GitHub goes through its command-line tool `gh`, run as a child process by
// `Shell::run`. The app never holds a token: `gh` keeps the login and answers for it.
//
// The calls never throw and show nothing; failure is their result: `false`, no value, or a
// shorter list. A missing `gh` starts no process and reads as a failed run whose message says
// that the GitHub CLI is needed and how to install it (`missingToolText`).
//
//     if (!co_await GitHub::hasToken()) co_return signedOut();
//     std::optional<GitHubUser> me = co_await GitHub::user();
//     std::optional<std::vector<RemoteRepo>> repos = co_await GitHub::repos(owner);
//     if (!repos) showOffline();          // an empty list is a real answer: no repositories
//
// The owner (`GitHub::org`) goes into command lines and API paths; only a valid GitHub login is
// ever used, so a stored value can never turn into an option or another path.

#include "tools/github_models.h"
#include "tools/github_owner.h"
#include "tools/outcome.h"
#include "tools/shell.h"
#include "tools/tool_version.h"

#include <QCoroTask>
#include <QStringList>

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace GitHub {

/// GitHub's host, for `gh auth` commands.
inline constexpr const char *host = "github.com";
/// What a call answers when there is no `gh` to run.
inline constexpr const char *missingToolText =
    "Foldwright needs the GitHub CLI (gh), and it isn't installed. Install the \"gh\" package with your "
    "system's software installer (sudo apt install gh).";
/// The oldest `gh` that has every command the app runs (`gh auth token` came with 2.17).
inline constexpr ToolVersion minimumGh{2, 17, 0};
/// The most one call's answer may be: the repository list, the largest, is well under a megabyte.
inline constexpr std::size_t outputLimit = 16u << 20;
/// The most repositories the app ever lists for an owner.
inline constexpr int maxRepos = 1000;

/// The result of a call made without a `gh`: status -1 and the missing-tool text.
ShellResult missingTool();

/// Runs `gh` with `args`, no working folder, the fixed child environment plus `env`, and `input`
/// on standard input.
QCoro::Task<ShellResult> gh(QStringList args, std::optional<QString> input, Shell::Environment env = {},
                            double timeoutSeconds = 60);

/// Why `gh` cannot serve the app, as a sentence for the person: it is missing, or older than
/// `minimumGh` (then `gh auth token` is an unknown command and no sign-in ever sticks). None when
/// it can. `gh --version` is asked once per `gh` program: again only when the file changed.
QCoro::Task<std::optional<QString>> toolProblem();
/// The sentence for a `gh` of `version`, older than `minimumGh`.
QString tooOldText(const ToolVersion &version);

/// The failure of a `gh` call as the person reads it: a permission the login lacks ("This API
/// operation needs the "repo" scope…") becomes a plain sentence of kind `signInAgain`; any other
/// failure is the call's message.
Outcome failureOf(const ShellResult &failed);
/// The permissions ("scopes") GitHub said the login lacks, joined by ", "; none when the failure
/// is of another kind.
std::optional<QString> missingScopes(const ShellResult &failed);

/// True when `gh` has a login for GitHub. The token it prints is looked at and dropped.
QCoro::Task<bool> hasToken();

/// The signed-in person; no value when the call fails or the reply does not decode.
QCoro::Task<std::optional<GitHubUser>> user();

/// The owners the person may choose: their own account first (when `me` is given), then their
/// organizations in GitHub's order. A failed listing adds no organizations.
QCoro::Task<std::vector<Account>> accounts(std::optional<GitHubUser> me);

/// `owner`'s repositories (the first `maxRepos`, archived ones included, also when `gh` lists
/// more) in GitHub's order. No value when `owner` is no login (none chosen), the call fails, or
/// any of those entries does not decode.
QCoro::Task<std::optional<std::vector<RemoteRepo>>> repos(QString owner);

/// True for a text GitHub could have as a repository name: letters, digits, ".", "-" and "_", at
/// most 100 characters, neither "." nor "..". Nothing that could change an API path.
bool isValidRepoName(const QString &name);

/// Where the owner's repository `name` is now: GitHub answers an old address with the repository
/// it was renamed (or transferred) to. No value when `name` is not a valid name (no process
/// starts), there is no owner, the call fails (no such repository, offline) or the answer does
/// not decode.
QCoro::Task<std::optional<RepoAddress>> currentAddress(QString name);

/// The repositories of `list` that are not archived, by lower-cased name; of two names that
/// differ only in case, the first in the list wins.
std::map<QString, RemoteRepo> activeByName(const std::vector<RemoteRepo> &list);
/// The lower-cased names of the archived repositories of `list`.
std::set<QString> archivedNames(const std::vector<RemoteRepo> &list);

/// Creates `owner`/`name` as a private repository (described by `description` when given) from
/// the committed working copy `source`, adds it there as the remote "origin" and pushes the
/// current branch to it, within `timeoutSeconds`. Both names must have been checked.
QCoro::Task<ShellResult> createRepository(QString owner, QString name, std::optional<QString> description,
                                          std::filesystem::path source, double timeoutSeconds);

/// The sentence for a failed `gh` call: after its time-out, that GitHub's tool took too long;
/// else its most telling line (`ShellResult::message`).
QString failureText(const ShellResult &result);

/// True when a repository creation failed because the owner has a repository of that name.
bool nameTaken(const ShellResult &created);

} // namespace GitHub
