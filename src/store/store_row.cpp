/*
 * Answers each row's key, need for action and urgency by asking whichever of the three kinds it
 * holds, and builds project rows by sorting paths in the file manager's order and folding projects
 * that share a top folder into one group.
 */
#include "store/store_row.h"

#include "platform/finder_order.h"

#include <algorithm>
#include <map>

QString StoreRow::id() const {
    if (const Project *p = asSingle()) return p->id();
    if (const ClaudeSettingsRow *c = asClaudeSettings()) return c->id();
    // Neither a project nor the Claude-settings row, so the variant holds a group here.
    return asGroup()->id();
}

bool StoreRow::needsAction() const {
    if (const Project *p = asSingle()) return p->state.needsAction();
    if (const ClaudeSettingsRow *c = asClaudeSettings()) return c->state.needsAction();
    return !asGroup()->needing().empty();
}

bool StoreRow::isUrgent() const {
    if (const Project *p = asSingle()) return p->state.isUrgent();
    if (const ClaudeSettingsRow *c = asClaudeSettings()) return c->state.isUrgent();
    const ProjectGroup *g = asGroup();
    return g->problem().has_value() || !g->needing().empty();
}

std::vector<StoreRow> groupRows(const std::vector<Project> &projects) {
    std::vector<const Project *> sorted;
    sorted.reserve(projects.size());
    for (const Project &p : projects)
        sorted.push_back(&p);
    // Stable, so projects whose paths compare equal keep their order from the input.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Project *a, const Project *b) {
        return FinderOrder::less(a->relativePath, b->relativePath);
    });

    std::vector<QString> order;
    std::map<QString, std::vector<Project>> buckets;
    for (const Project *p : sorted) {
        const QString top = Project::topFolder(p->relativePath);
        // The map keeps buckets sorted by key, while `order` records when each top folder was
        // first met, so rows follow the sorted paths.
        auto [bucket, isNew] = buckets.try_emplace(top);
        if (isNew) order.push_back(top);
        bucket->second.push_back(*p);
    }

    std::vector<StoreRow> rows;
    rows.reserve(order.size());
    for (const QString &top : order) {
        std::vector<Project> &bucket = buckets[top];
        // For paths a/x, a/y and b, top folder a has two projects and becomes a group, and b stays
        // a single row.
        if (bucket.size() == 1)
            rows.push_back(StoreRow::single(std::move(bucket.front())));
        else
            rows.push_back(StoreRow::group(ProjectGroup{top, std::move(bucket)}));
    }
    return rows;
}
