#pragma once

// What the git layer tells the person, word for word, in one place. The texts are the app's own
// (written for people who do not know git); where none fits, git's own line is shown instead.

#include <QString>

namespace GitSentences {

// Status.
inline const QString halfDoneMerge =
    QStringLiteral("A merge was left half-done. Open this project in Claude to finish it.");
inline const QString notOnBranch = QStringLiteral("Not on a branch. Open this project in Claude to sort it out.");
inline const QString unreadableGitData =
    QStringLiteral("Can't read this project's git data. Check the permissions of its .git folder.");

// Actions.
inline const QString noRepositoryOfItsOwn =
    QStringLiteral("This folder has no git data of its own, so nothing was changed. Open it in Claude to sort it out.");
inline const QString alreadyOtherProject = QStringLiteral("That folder is already a different project.");
inline const QString pullWouldOverwrite =
    QStringLiteral("Files you changed here were also changed on GitHub. Use Sync, or open it in Claude.");
inline const QString newerOnGitHub = QStringLiteral("GitHub has newer changes. Use Sync.");
inline const QString syncConflict = QStringLiteral("The same files changed here and on GitHub. Your work is saved on "
                                                   "this computer. Open the project in Claude to merge it.");

/// A staged file GitHub would refuse; `path` is relative to the project, as git lists it.
inline QString tooBig(const QString &path) {
    return u'"' + path +
           QStringLiteral(
               "\" is over GitHub's 100 MB limit. Nothing was saved. Move it out of the project or open it in "
               "Claude.");
}

} // namespace GitSentences
