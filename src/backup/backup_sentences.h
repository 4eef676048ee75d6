#pragma once

// What a backup tells the person, word for word.

#include <QString>

namespace BackupSentences {

/// A staged file over the per-file limit; `path` as git lists it.
inline QString fileTooBig(const QString &path) {
    return u'"' + path +
           QStringLiteral(
               "\" is over GitHub's 100 MB limit. Nothing was changed. Move it out of the folder, or open it "
               "in Claude.");
}
inline const QString folderTooBig =
    QStringLiteral("Too big for GitHub (over 2 GB). Nothing was changed. Use a drive or cloud storage for this one.");
inline const QString nothingToBackUp = QStringLiteral("Nothing to back up (only build files or hidden files).");
/// The folder `name` holds another repository at `inner` (a path inside it): its files would not
/// reach GitHub.
inline QString holdsAnotherProject(const QString &name, const QString &inner) {
    return name + QStringLiteral(" holds another project with its own history (") + inner +
           QStringLiteral("). Nothing was changed.");
}
/// The folder's ".git" leads to history kept outside it (a linked copy or a submodule).
inline QString historyElsewhere(const QString &name) {
    return name + QStringLiteral(" is a copy of another project, whose history is kept outside this folder. Nothing "
                                 "was changed.");
}
/// The folder could not be written to at the start; `reason` is the system's own words.
inline QString cannotPrepare(const QString &reason) {
    return QStringLiteral("This folder can't be prepared for its backup (") + reason +
           QStringLiteral("). Nothing was changed.");
}

// A loose folder's backup refused before anything runs.
inline const QString nameUnusable = QStringLiteral("This folder's name can't be used on GitHub.");
inline QString alreadyOnGitHub(const QString &name) {
    return QStringLiteral("A project called \"") + name +
           QStringLiteral(
               "\" is already on GitHub, maybe from another computer. Nothing was changed. Open it in Claude "
               "to merge them.");
}
inline const QString outsideProjectsFolder =
    QStringLiteral("This folder is outside your projects folder. Nothing was changed.");
inline const QString noOwner = QStringLiteral("Choose a GitHub account first. Nothing was changed.");

} // namespace BackupSentences
