#pragma once

// One line of the project list: the Claude-settings row, a project alone under its top folder, or
// a group of the projects that share one. `groupRows` is the rule that makes the project lines.

#include "store/claude_settings_row.h"
#include "store/project.h"
#include "store/project_group.h"

#include <variant>
#include <vector>

struct StoreRow {
    std::variant<Project, ProjectGroup, ClaudeSettingsRow> value;

    static StoreRow single(Project project) { return StoreRow{std::move(project)}; }
    static StoreRow group(ProjectGroup group) { return StoreRow{std::move(group)}; }
    static StoreRow claudeSettings(ClaudeSettingsRow row) { return StoreRow{std::move(row)}; }

    const Project *asSingle() const { return std::get_if<Project>(&value); }
    const ProjectGroup *asGroup() const { return std::get_if<ProjectGroup>(&value); }
    const ClaudeSettingsRow *asClaudeSettings() const { return std::get_if<ClaudeSettingsRow>(&value); }

    /// The project's key, the Claude-settings row's, or "group:" + the group's name.
    QString id() const;
    /// The row needs an action, or some local part of the group does.
    bool needsAction() const;
    /// Needs an action, or is in trouble (`attention`, `failed`; for a group: has a `problem`).
    bool isUrgent() const;

    bool operator==(const StoreRow &) const = default;
};

/// The rows of `projects`: sorted stably by path in the file manager's natural order, then one row per top folder in
/// the order first met, a group when two or more projects share it.
std::vector<StoreRow> groupRows(const std::vector<Project> &projects);
