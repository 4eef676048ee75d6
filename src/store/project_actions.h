#pragma once

// ProjectActions: what a project's buttons do — the row's states while the git work runs, the
// commit message, and how a failure ends. A row goes working(text) → checking → its fresh state,
// or → checking → failed(sentence); only the action that set working changes the row again. An
// action's git work waits its turn in the folder locks it shares with the status checks, so it
// never runs beside a check of the same folder.
//
//     ProjectActions actions(store, locks, refresh, claude);
//     co_await actions.perform(StoreAction::save, key);

#include "store/claude_settings_row.h"
#include "store/folder_locks.h"
#include "store/project.h"
#include "store/project_group.h"
#include "store/store_action.h"

#include <QCoroTask>
#include <QString>

class ClaudeSettings;
class RefreshCycle;
class Store;

class ProjectActions {
public:
    /// `refresh` records where a download put its project; `claude` takes the Claude-settings
    /// row's turn in "Sync all".
    ProjectActions(Store &store, FolderLocks &folderLocks, RefreshCycle &refresh, ClaudeSettings &claude);
    ProjectActions(const ProjectActions &) = delete;
    ProjectActions &operator=(const ProjectActions &) = delete;

    /// One action on one project. Nothing happens for an unknown key or a row another action
    /// owns. (The Claude-settings row's button goes to `ClaudeSettings::perform`.)
    QCoro::Task<> perform(StoreAction action, QString key);
    /// A group's button: every part when none is here (downloads), else the local parts that need
    /// an action; one at a time.
    QCoro::Task<> perform(ProjectGroup group);
    /// "Sync all": every local row that needs an action, one at a time; never downloads.
    QCoro::Task<> syncAll();
    /// "Check again": a fresh state, fetched from GitHub, for a local row no action owns.
    QCoro::Task<> recheck(QString key);
    /// "Check again" on each local part of the group, one at a time.
    QCoro::Task<> recheck(ProjectGroup group);
    /// Shows or hides the group's parts.
    void toggleExpanded(const ProjectGroup &group);
    /// Opens or closes the section of the projects not on this computer.
    void toggleNotOnMac();
    /// Shows the project's folder (the settings clone) in the file manager.
    void showInFinder(const Project &project);
    void showInFinder(const ClaudeSettingsRow &row);
    /// Shows the group's top folder in the file manager; nothing for a name from outside that
    /// would lead out of the projects folder.
    void showInFinder(const ProjectGroup &group);
    /// Opens the repository's page; only an https address is opened.
    void openOnGitHub(const Project &project);
    void openOnGitHub(const ClaudeSettingsRow &row);

private:
    Store &store_;
    FolderLocks &folderLocks_;
    RefreshCycle &refresh_;
    ClaudeSettings &claude_;
};
