// The row lists and the badge count: read on every redraw, so worked out once per change of the
// project list rather than sorted again at every read.

#include "store/store.h"

#include <set>

void Store::updateRowLists() const {
    // The lists are rebuilt only when the project list's revision has moved, and each reader calls
    // this first.
    if (rowLists_.revision == projectsRevision_) return;
    RowLists lists;
    lists.revision = projectsRevision_;

    std::vector<Project> localProjects;
    std::set<QString> localTops;
    for (const Project &p : projects_) {
        if (!p.isLocal) continue;
        localProjects.push_back(p);
        localTops.insert(Project::topFolder(p.relativePath));
    }

    // Urgent projects come first, then the rest, each part keeping the order of `projects_`.
    for (const Project &p : localProjects)
        if (p.state.isUrgent()) lists.local.push_back(p);
    for (const Project &p : localProjects)
        if (!p.state.isUrgent()) lists.local.push_back(p);

    // A project not on this Mac joins the local groups when its top folder also holds a local
    // project. Otherwise it goes to the not-on-Mac rows.
    std::vector<Project> grouped = localProjects;
    std::vector<Project> elsewhere;
    for (const Project &p : projects_) {
        if (p.isLocal) continue;
        if (localTops.count(Project::topFolder(p.relativePath)))
            grouped.push_back(p);
        else
            elsewhere.push_back(p);
    }
    const std::vector<Row> localGrouped = groupRows(grouped);
    // When there is a Claude-settings row, it leads the local rows, ahead of the urgent ones.
    if (claudeSettings_) lists.localRows.push_back(Row::claudeSettings(*claudeSettings_));
    for (const Row &row : localGrouped)
        if (row.isUrgent()) lists.localRows.push_back(row);
    for (const Row &row : localGrouped)
        if (!row.isUrgent()) lists.localRows.push_back(row);

    lists.notOnMacRows = groupRows(elsewhere);
    rowLists_ = std::move(lists);
}

const std::vector<Project> &Store::local() const {
    updateRowLists();
    return rowLists_.local;
}

const std::vector<Store::Row> &Store::localRows() const {
    updateRowLists();
    return rowLists_.localRows;
}

const std::vector<Store::Row> &Store::notOnMacRows() const {
    updateRowLists();
    return rowLists_.notOnMacRows;
}

int Store::needsCount() const {
    int count = 0;
    for (const Row &row : localRows()) {
        // With auto-sync on, the Claude-settings row does not add to the badge.
        if (row.asClaudeSettings() && autoSyncClaude_) continue;
        if (row.needsAction()) ++count;
    }
    return count;
}
