#pragma once

// LooseFolders: the list of folders of the projects folder that are no GitHub project yet —
// rescanning and measuring it, hiding a folder, and backing one up as a new private repository.
// The list itself is the store's published `looseFolders`; this class only changes it.
//
// Rows are found by name after every wait; only a backup sets a row working, and only it changes
// that row's state again.

#include "backup/loose_folder.h"
#include "store/refresh_partners.h"
#include "store/remote_repos.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <map>
#include <set>

class Store;

class LooseFolders final : public QObject, public LooseFolderListing {
    Q_OBJECT

public:
    /// `remote`: the owner's repositories, read to refuse a backup under a name GitHub holds.
    LooseFolders(Store &store, const RemoteRepos &remote);

    /// Lists the loose folders of `scope`'s folder again: those not holding any of the `scanned`
    /// projects (key → path relative to that folder) and not hidden. Kept rows keep their size
    /// and a running backup; a failure is cleared. Then measures, one at a time, the rows without
    /// a size. Keeps nothing once `scope` is stale.
    QCoro::Task<> refreshLooseFolders(ListScope scope, std::map<QString, QString> scanned) override;
    /// Hides the folder's name for good and takes its rows away.
    void hideLooseFolder(const LooseFolder &folder);
    /// Shows the folder in the file manager; as with a backup, any name the scan found will do.
    void showInFinder(const LooseFolder &folder);
    /// Opens or closes the list's section.
    void toggleSection();
    /// Backs the folder up as a new private repository of the owner. Nothing happens while its row
    /// is working; a refusal or failure shows on the row, a success takes the row away and asks
    /// for a refresh without fetching.
    QCoro::Task<> backUp(LooseFolder folder);

    /// The names of the loose folders the person chose to hide; kept in the settings file, read
    /// at every use.
    static std::set<QString> hiddenLooseFolders();
    /// Stores the names as an array in plain text order.
    static void setHiddenLooseFolders(const std::set<QString> &names);
    static void insertHiddenLooseFolder(const QString &name);

signals:
    /// A backup succeeded: the projects must be read again (`fetch`: from GitHub too) for the new
    /// repository to show as a project.
    void refreshRequested(bool fetch);

private:
    /// Whether a row named `name` is listed and no backup of it runs.
    bool mayBackUp(const QString &name) const;
    /// Sets the state of the first row named `name`, if there still is one.
    void setRowState(const QString &name, LooseFolder::State state);
    /// Takes every row named `name` away.
    void removeRows(const QString &name);

    Store &store_;
    const RemoteRepos &remote_;
};
