#pragma once

// What the git layer tells the person, word for word, in one place. The texts are the app's own
// (written for people who do not know git); where none fits, git's own line is shown instead.

#include <QString>
#include <QStringList>

#include <optional>

namespace GitSentences {

// Status.
inline const QString halfDoneMerge =
    QStringLiteral("A merge was left half-done. Open this project in Claude to finish it.");
inline const QString notOnBranch = QStringLiteral("Not on a branch. Open this project in Claude to sort it out.");
inline const QString unreadableGitData =
    QStringLiteral("Can't read this project's git data. Check the permissions of its .git folder.");
inline const QString damagedGitData =
    QStringLiteral("This project's git data is damaged, so nothing is done here. Open it in Claude to sort it out.");
inline const QString gitDataLeadsElsewhere = QStringLiteral(
    "This project's git settings lead outside its folder, so nothing is done here. Open it in Claude to sort it out.");
inline const QString ownedByAnotherUser =
    QStringLiteral("This folder belongs to another user, so git won't work in it. Make it yours (or ask whoever set "
                   "up this computer), then check again.");

// Actions.
inline const QString noRepositoryOfItsOwn =
    QStringLiteral("This folder has no git data of its own, so nothing was changed. Open it in Claude to sort it out.");
inline const QString alreadyOtherProject = QStringLiteral("That folder is already a different project.");
inline const QString pullWouldOverwrite =
    QStringLiteral("Files you changed here were also changed on GitHub. Use Sync, or open it in Claude.");
inline const QString newerOnGitHub = QStringLiteral("GitHub has newer changes. Use Sync.");
inline const QString cannotSign =
    QStringLiteral("Git couldn't sign the commit, so nothing was saved. Check the signing key git is set to use, or "
                   "turn commit signing off for this project.");
inline const QString gitBusy = QStringLiteral(
    "Another program is using git in this project right now, so nothing was changed. Try again once it has finished.");
inline const QString tookTooLong = QStringLiteral("Git took too long and was stopped.");
inline const QString saveTookTooLong =
    QStringLiteral("Saving took too long and was stopped, so nothing was saved. Something git runs while saving (a "
                   "hook or a signing program) may be waiting; open the project in Claude to look into it.");
inline const QString syncTookTooLong =
    QStringLiteral("Taking in GitHub's changes took too long and was stopped. Your work is saved on this computer "
                   "and GitHub is unchanged; try Sync again later.");
inline const QString syncConflict = QStringLiteral("The same files changed here and on GitHub. Your work is saved on "
                                                   "this computer. Open the project in Claude to merge it.");

/// `name` between double quotes.
inline QString quoted(const QString &name) { return u'"' + name + u'"'; }

/// The folder's history and GitHub's have nothing in common (the repository was made on GitHub
/// with a README, then `git init` here): neither Save nor Pull can bring them together.
inline QString startedSeparately(const std::optional<QString> &githubBranch) {
    const QString holds =
        githubBranch ? QStringLiteral(" (GitHub's ") + quoted(*githubBranch) + QStringLiteral(" holds other work)")
                     : QString();
    return QStringLiteral("This folder and its GitHub repository started separately") + holds +
           QStringLiteral(", so Save can't send this work there. Open it in Claude to join them.");
}

/// Publishing `branch` would put an unrelated second branch beside GitHub's own.
inline QString secondBranch(const QString &branch, const std::optional<QString> &githubBranch) {
    const QString beside = githubBranch ? QStringLiteral("beside GitHub's ") + quoted(*githubBranch)
                                        : QStringLiteral("beside GitHub's own work");
    return QStringLiteral("This folder and its GitHub repository started separately: Save would put ") +
           quoted(branch) + QStringLiteral(" on GitHub as a second branch ") + beside +
           QStringLiteral(". Open it in Claude to join them.");
}

/// The branch this folder follows was deleted on GitHub; `githubDefault` is GitHub's main branch.
inline QString branchGone(const QString &gone, const std::optional<QString> &githubDefault) {
    if (githubDefault && *githubDefault != gone)
        return QStringLiteral("GitHub's main branch is now ") + quoted(*githubDefault) + QStringLiteral(", and ") +
               quoted(gone) +
               QStringLiteral(", which this folder follows, is gone from GitHub. Open this project in Claude to move "
                              "its work to ") +
               quoted(*githubDefault) + u'.';
    return QStringLiteral("The branch ") + quoted(gone) +
           QStringLiteral(" this folder follows is gone from GitHub, so nothing is sent there. Open this project in "
                          "Claude to sort it out.");
}

/// GitHub has a branch of this name that went its own way, and this folder's does not follow it.
inline QString notFollowing(const QString &branch) {
    return QStringLiteral("GitHub's ") + quoted(branch) + QStringLiteral(" and this folder's ") + quoted(branch) +
           QStringLiteral(" have each moved on, and this folder doesn't follow GitHub's. Open it in Claude to join "
                          "them.");
}

/// A staged file GitHub would refuse; `path` is relative to the project, as git lists it.
inline QString tooBig(const QString &path) {
    return u'"' + path +
           QStringLiteral(
               "\" is over GitHub's 100 MB limit. Nothing was saved. Move it out of the project or open it in "
               "Claude.");
}

/// Submodule paths between double quotes: "lib", "lib" and "docs", "a", "b" and "c".
inline QString quotedList(const QStringList &names) {
    QStringList quotedNames;
    for (const QString &name : names)
        quotedNames << quoted(name);
    if (quotedNames.size() < 2) return quotedNames.value(0);
    const QString last = quotedNames.takeLast();
    return quotedNames.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

/// `count` changed files inside submodules, which Save does not save.
inline QString changesInside(int count, const QStringList &places) {
    const bool one = places.size() == 1;
    return QString::number(count) + (count == 1 ? QStringLiteral(" changed file") : QStringLiteral(" changed files")) +
           QStringLiteral(" inside ") + quotedList(places) +
           (one ? QStringLiteral(", a separate project inside this one")
                : QStringLiteral(", separate projects inside "
                                 "this one")) +
           QStringLiteral(": Save doesn't save there. Open ") + (one ? quotedList(places) : QStringLiteral("them")) +
           QStringLiteral(" in Claude to save them.");
}

/// Submodules with changes of their own were not brought to the version the project now names.
inline QString leftBehindWithChanges(const QStringList &places) {
    const bool one = places.size() == 1;
    return quotedList(places) +
           (one ? QStringLiteral(" has changes of its own, so it was left as it was")
                : QStringLiteral(" have changes of their own, so they were left as they were")) +
           QStringLiteral(", not brought to the version this project now uses. Open ") +
           (one ? QStringLiteral("it") : QStringLiteral("them")) +
           QStringLiteral(" in Claude to save or set aside those changes; then Pull brings ") +
           (one ? QStringLiteral("it") : QStringLiteral("them")) + QStringLiteral(" along.");
}

/// Submodules moved to commits their own GitHub repositories lack: saving here would name work
/// nobody else can download.
inline QString notOnItsGitHub(const QStringList &places) {
    const bool one = places.size() == 1;
    return quotedList(places) +
           (one ? QStringLiteral(" has new work that isn't on its GitHub repository yet")
                : QStringLiteral(" have new work that isn't on their GitHub repositories yet")) +
           QStringLiteral(
               ", so Save leaves it out here: this project would name work nobody else can download. Open ") +
           (one ? QStringLiteral("it") : QStringLiteral("them")) +
           QStringLiteral(" in Claude to send that work to GitHub first.");
}

/// Commits about to be sent name submodule work its own GitHub repository lacks.
inline QString pointerNotSent(const QStringList &places) {
    const bool one = places.size() == 1;
    return QStringLiteral("This project names new work in ") + quotedList(places) +
           (one ? QStringLiteral(" that isn't on its GitHub repository yet")
                : QStringLiteral(" that isn't on their GitHub repositories yet")) +
           QStringLiteral(", so nothing was sent: nobody else could download it. Open ") +
           (one ? QStringLiteral("it") : QStringLiteral("them")) +
           QStringLiteral(" in Claude to send that work to GitHub first, then Save again.");
}

} // namespace GitSentences
