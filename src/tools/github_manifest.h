#pragma once

// Reading and writing projects.json in the owner's manifest repository through GitHub's contents
// interface (`gh api`).
//
// The file lives in "foldwright-sync"; earlier versions kept it in "sync-manifest", which is
// still read and, once found there, written to. Where the last successful read found it is the
// one process-wide value `manifestRepo()`, which the writer follows. It changes only when a read
// answers (with the file, or with "not found" from both repositories): a read that fails for
// another reason leaves it alone, so a write can never create a second repository because GitHub
// was slow once. The writer creates the repository only when the last read for the same owner
// answered.
//
//     std::optional<GitHub::ManifestFile> file = co_await GitHub::readManifest(owner);
//     if (file) {
//         file->manifest.projects["site"] = "Work/site";
//         bool stored = co_await GitHub::writeManifest(owner, *file, message);
//     }

#include "tools/manifest.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace GitHub {

/// The manifest repository's name.
inline constexpr const char *manifestRepoName = "foldwright-sync";
/// The name earlier versions used.
inline constexpr const char *legacyManifestRepoName = "sync-manifest";
/// The description of a manifest repository the app creates.
inline constexpr const char *manifestRepoDescription = "Where each project lives in ~/Documents (used by Foldwright)";

/// The app's own repositories, never shown as projects.
const QStringList &bookkeepingRepos();

/// Where the last successful read found the manifest (the current name when it found none, and
/// before any read).
QString manifestRepo();
/// Back to the state at launch, as if no read had answered yet.
void forgetManifestRepo();

/// `owner`'s manifest; an empty one without `sha` when the owner has none yet; no value when
/// `owner` is no login (none chosen), GitHub cannot be asked, or the stored file does not decode.
QCoro::Task<std::optional<ManifestFile>> readManifest(QString owner);

/// Stores `file.manifest` as `owner`'s projects.json with `message`; `file.sha` must be the one
/// the last read of it gave (none when it did not exist). True when GitHub accepted it.
QCoro::Task<bool> writeManifest(QString owner, ManifestFile file, QString message);

} // namespace GitHub
