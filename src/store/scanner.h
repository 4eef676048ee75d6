#pragma once

// Finds the owner's project clones below a folder by reading each folder's .git/config. Blocking
// file-system work: run it off the main thread, with the owner the work began under (the settings
// are read on the main thread, once; see list_scope.h).
//
//     std::map<QString, QString> found = Scanner::scan(scope.folder, scope.owner);
//     // found["site"] == "Clients/site"

#include <QString>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace Scanner {

/// A clone the scan passed over for a clone of the same project key whose repository name is
/// spelt with other capital letters: two names to the person, one project here.
struct SpellingClash {
    /// The clone passed over, relative to the root, and its repository name as its address spells it.
    QString folder;
    QString name;
    /// The clone reported for the key instead, likewise.
    QString keptFolder;
    QString keptName;

    bool operator==(const SpellingClash &) const = default;
};

/// What a scan found below the projects folder.
struct Findings {
    /// Project key → the clone's folder relative to the root, as `scan` answers.
    std::map<QString, QString> found;
    /// Folders relative to the root that hold git data which could not be read: clones of
    /// something, but of what cannot be told. In the order the walk met them.
    std::vector<QString> unreadable;
    /// Why the root itself could not be listed (an errno value); none when it could, or when it
    /// is not there at all.
    std::optional<int> rootError;
    /// The clones passed over for a clone whose name differs only in capital letters, in the
    /// order the walk met them. Further clones of the same spelling are passed over silently.
    std::vector<SpellingClash> spellingClashes;
};

/// Folder names the scan never enters (build output and dependency trees).
const std::set<QString> &skipNames();

/// Project key (the repository name in lower case) → the clone's folder relative to `root`, "/"
/// between parts. Clones are looked for 1 to `maxDepth` levels below `root`, also inside other
/// clones; hidden folders, folders named "_…" or in `skipNames`, and symbolic links are neither
/// reported nor entered. When a repository has several clones the shallowest wins, and of equal
/// ones the first met. `owner`: whose clones count; none do while it is empty.
std::map<QString, QString> scan(const std::filesystem::path &root, const QString &owner, int maxDepth = 4);
/// `scan` with what it could not read.
Findings scanFolder(const std::filesystem::path &root, const QString &owner, int maxDepth = 4);

/// The lower-cased repository name of the clone in `dir` when its GitHub remote (its "origin",
/// or the one remote that is `owner`'s, whatever its name) is one of `owner`'s repositories on
/// GitHub, else none.
std::optional<QString> repoName(const std::filesystem::path &dir, const QString &owner);

} // namespace Scanner
