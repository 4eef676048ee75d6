#pragma once

// The one-line status sentence under each row's title, and the label of a group row's button.
// Every word a row says about its state is written here.

#include "backup/loose_folder.h"
#include "store/claude_settings_row.h"
#include "store/project.h"
#include "store/project_group.h"

#include <QString>

#include <optional>

// `projectsFolder` is the projects folder as the person reads it ("~/Documents"): a project or
// group not on this computer says where it would go.

/// The status sentence of any project row, with " · branch <name>" when a local project is on
/// another branch than its default one.
QString subtitle(const Project &project, const QString &projectsFolder);
/// The Claude-settings row's sentence in the general words (the clone counts as local).
QString subtitle(const ClaudeSettingsRow &row);
/// The sentence as the row shows it: of instructions, skills and memory, and of automatic syncing
/// while `autoSync` is on, where the row has words of its own; else `subtitle(row)`.
QString subtitle(const ClaudeSettingsRow &row, bool autoSync);
QString subtitle(const ProjectGroup &group, const QString &projectsFolder);
/// The group row's button; none when the group offers no action.
std::optional<QString> buttonLabel(const ProjectGroup &group);

/// A project button's label: the action's own.
QString actionLabel(const Project &project, StoreAction action);
/// The Claude-settings row's button label: "Set up" or "Sync".
QString actionLabel(const ClaudeSettingsRow &row, StoreAction action);
/// A project button's help text; a download names the folder it goes to.
QString actionHelp(const Project &project, StoreAction action, const QString &projectsFolder);
QString actionHelp(const ClaudeSettingsRow &row, StoreAction action);
/// The group button's help text: what it does to the parts here, else where the parts go.
QString actionHelp(const ProjectGroup &group, const QString &projectsFolder);
/// The help text of the button that shows or hides a group's parts.
QString expandHelp(const ProjectGroup &group, bool open);

/// The status line of a loose folder: its last failure, the running backup, or its size.
QString subtitle(const LooseFolder &folder);
