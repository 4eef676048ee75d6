#pragma once

// Projects that share a top folder of the projects folder, shown as one row with parts.

#include "store/project.h"

#include <QString>

#include <optional>
#include <vector>

struct ProjectGroup {
    /// The top folder the children share.
    QString name;
    /// In Finder order of their paths.
    std::vector<Project> children;

    /// "group:" + name; also what `StoreFields::expandedGroups` holds for an open group.
    QString id() const;

    /// The children on this computer.
    std::vector<Project> local() const;
    /// The children not on this computer.
    std::vector<Project> missing() const;
    /// The local children whose state needs an action.
    std::vector<Project> needing() const;
    /// The first local child in `attention` or `failed`.
    std::optional<Project> problem() const;
    /// True while any child, local or not, is working or being checked.
    bool busy() const;

    /// The child's title inside the group: "Main folder" for the group's own folder, else its
    /// path after the group's name and "/".
    QString partTitle(const Project &child) const;

    bool operator==(const ProjectGroup &) const = default;
};
