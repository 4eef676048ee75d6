#pragma once

// Submodules: other repositories that a project names at one commit each. Save never saves inside
// one, so what waits there is counted and named instead of passing for saved. The commit a
// project names is only ever moved by the person: a submodule the project moved on without (a
// Pull brought a teammate's newer pointer) is brought along after Pull and Sync, and its old
// pointer is never saved back; and a pointer to a commit the submodule's GitHub lacks is never
// sent, since a fresh download could not fetch it.
//
// Only submodules set up on this computer count (a `.git` of their own in their folder); the
// looking is done with background checks in each one, so nothing its own configuration names runs.

#include "tools/outcome.h"
#include "tools/repo_state.h"
#include "tools/shell.h"

#include <QCoroTask>
#include <QString>

#include <filesystem>
#include <string>
#include <vector>

namespace Git {

struct Submodule {
    /// How the checked-out commit stands to the one the project names.
    enum class Pointer {
        /// The same commit.
        same,
        /// Behind it, or it is a commit not fetched here yet: the project moved on without the
        /// submodule, which is nobody's change.
        behind,
        /// Moved on by the person, to a commit its GitHub has.
        moved,
        /// Moved on to a commit its GitHub lacks (as of the last fetch there).
        unpublished,
    };

    /// Its path in the project, as git lists it.
    std::string path;
    /// The commit the project's last commit names (the index's for one added since).
    std::string named;
    /// Changed, staged and untracked entries inside it.
    int changes = 0;
    Pointer pointer = Pointer::same;

    /// The path as a person reads it.
    QString name() const { return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())); }
    /// Its pointer is not the person's to save now: saving would undo GitHub's or send what
    /// nobody can fetch.
    bool pointerLeftOut() const { return pointer == Pointer::behind || pointer == Pointer::unpublished; }
};

/// The project's submodules that are set up here; none without a ".gitmodules" (nothing runs then).
QCoro::Task<std::vector<Submodule>> submodulesOf(std::filesystem::path folder);

/// `state`, as a check of the project alone answered it, with what its submodules hold: changes
/// inside them count; a pointer left out of Save does not; one behind with nothing inside is
/// GitHub's newer change for Pull to bring. Where nothing is left for an action, a sentence says
/// what waits where.
RepoState withSubmodules(const RepoState &state, const std::vector<Submodule> &submodules);

/// After `add -A`: puts the pointers Save must leave out back as the last commit has them. A
/// failure (nothing may be committed then) leaves nothing staged.
QCoro::Task<Outcome> leaveOutPointers(std::filesystem::path folder, std::vector<Submodule> submodules,
                                      Shell::Environment env);

/// Save's answer when left-out pointers were all there was: a pointer to work its GitHub lacks
/// waits for the person (the check's sentence says so); one GitHub moved on is nothing to save.
Outcome nothingLeftToSave(const std::vector<Submodule> &submodules);

/// The submodules whose commit, as the commits about to be sent name it, their own GitHub lacks
/// (and GitHub's branch does not name already): sending would name work nobody can download.
QCoro::Task<QStringList> pointersGitHubLacks(std::filesystem::path folder);

/// After Pull or Sync: brings each submodule that is behind the commit the project names, and
/// has nothing of its own inside, to that commit. One with changes inside is left as it is (the
/// next check says so). A failure is git's sentence.
QCoro::Task<Outcome> bringSubmodulesAlong(std::filesystem::path folder, Shell::Environment env);

} // namespace Git
