// The project list, rebuilt from GitHub's list, the scan of the projects folder and the shared
// manifest; rows carry their states over where they still hold.

#include "store/refresh_cycle.h"

#include "platform/finder_order.h"
#include "platform/safe_join.h"
#include "store/claude_settings.h"
#include "store/store.h"
#include "tools/github_manifest.h"
#include "tools/github_owner.h"

#include <algorithm>
#include <set>

namespace {

/// For a clone whose repository GitHub's list no longer has: its files stay, nothing goes out.
QString missingSentence(const QString &name) {
    return QStringLiteral("This folder's GitHub repository \"") + name +
           QStringLiteral("\" was renamed or removed, so nothing is sent there. Your files here are safe. Open it in "
                          "Claude to point it at the right repository.");
}

/// For a clone whose repository GitHub renamed to a name whose project is in another folder here.
QString renamedElsewhereSentence(const QString &name, const QString &newName, const QString &newFolder) {
    return QStringLiteral("This folder's GitHub repository \"") + name + QStringLiteral("\" is now called \"") +
           newName + QStringLiteral("\", which is already in the folder ") + newFolder +
           QStringLiteral(", so nothing is sent from this one. Your files here are safe. Open it in Claude to bring "
                          "its changes across.");
}

/// For a clone shown under its repository's new name.
QString renamedSentence(const QString &name, const QString &newName, const QString &folder) {
    return QStringLiteral("The GitHub repository \"") + name + QStringLiteral("\" is now called \"") + newName +
           QStringLiteral("\"; its folder ") + folder + QStringLiteral(" is shown as ") + newName +
           QStringLiteral(", and GitHub still forwards the old address.");
}

/// The shallowest of the `unreadable` folders whose own name is `key` in any letter case (the
/// first met of equal depth): the likely home of that project, though its git data cannot say.
std::optional<QString> unreadableFolderNamed(const std::vector<QString> &unreadable, const QString &key) {
    std::optional<QString> best;
    qsizetype bestDepth = 0;
    for (const QString &relative : unreadable) {
        const QStringList parts = relative.split(u'/', Qt::SkipEmptyParts);
        if (parts.isEmpty() || parts.last().toLower() != key) continue;
        if (!best || parts.size() < bestDepth) {
            best = relative;
            bestDepth = parts.size();
        }
    }
    return best;
}

/// Gives each row of `unplaced` (index → the folder the manifest records, if any), a project not
/// on this computer, its folder: the recorded one, else the repository's name. Two rows in one
/// folder would show two "Main folder" parts in a group and download into each other, so a
/// folder another row has is not taken again: recorded folders go first, then names, and a name
/// in use gets the first free number after it, as a file manager names a second folder.
void placeElsewhere(std::vector<Project> &rows, const std::map<std::size_t, std::optional<QString>> &unplaced) {
    std::set<QString> taken;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!unplaced.count(i)) taken.insert(rows[i].relativePath);
    std::set<std::size_t> placed;
    for (const auto &[i, recorded] : unplaced)
        if (recorded && taken.insert(*recorded).second) {
            rows[i].relativePath = *recorded;
            placed.insert(i);
        }
    for (const auto &[i, recorded] : unplaced) {
        if (placed.count(i)) continue;
        const QString &name = rows[i].repoName;
        QString path = name;
        for (int n = 2; taken.count(path); ++n)
            path = name + u' ' + QString::number(n);
        taken.insert(path);
        rows[i].relativePath = path;
    }
}

} // namespace

void RefreshCycle::rebuild(const ListScope &scope, const std::map<QString, QString> &scanned,
                           const std::vector<QString> &unreadable) {
    std::map<QString, const Project *> old;
    for (const Project &p : store_.projects())
        old.emplace(p.key, &p); // the first row of a key wins
    auto oldRow = [&old](const QString &key) -> const Project * {
        auto it = old.find(key);
        return it == old.end() ? nullptr : it->second;
    };

    const std::map<QString, RemoteRepo> &remote = remote_.byName;
    const std::optional<RemoteRepo> &claudeRemote = remote_.claude;

    // A clone whose repository GitHub renamed is the new name's project, in the clone's folder:
    // a download of the new name would make a second copy beside the person's work. The clone's
    // address stays as it is, since GitHub forwards it. A clone of the new name here keeps that
    // project, and an action under way elsewhere keeps its row.
    std::map<QString, QString> here = scanned;
    std::map<QString, QString> renamedFrom; // new key → old key
    for (const auto &[oldKey, newKey] : remote_.renamed) {
        auto at = scanned.find(oldKey);
        if (at == scanned.end() || remote.count(oldKey) || !remote.count(newKey) || here.count(newKey)) continue;
        const Project *o = oldRow(newKey);
        if (o && o->state.is<RepoState::Working>() && o->relativePath != at->second) continue;
        here.emplace(newKey, at->second);
        here.erase(oldKey);
        renamedFrom.emplace(newKey, oldKey);
    }

    std::vector<QString> names;
    if (!remote.empty())
        for (const auto &[key, repo] : remote)
            names.push_back(key);
    else
        for (const auto &[key, path] : here)
            names.push_back(key);
    // A clone of the owner's that GitHub's list lacks is still shown: its repository was
    // renamed or removed, and the folder may hold work nowhere else.
    std::set<QString> missing;
    if (!remote.empty())
        for (const auto &[key, path] : here)
            if (!remote.count(key) && !remote_.archived.count(key) && missing.insert(key).second) names.push_back(key);
    std::erase_if(names, [&claudeRemote](const QString &name) {
        if (GitHub::bookkeepingRepos().contains(name)) return true;
        return claudeRemote && claudeRemote->name.toLower() == name;
    });

    const QString &owner = scope.owner;

    ClaudeSettingsRow settings = ClaudeSettings::rebuiltRow(store_.claudeSettings(), claudeRemote, owner);

    const std::filesystem::path &folder = scope.folder;
    std::vector<Project> rows;
    rows.reserve(names.size());
    // Rows not on this computer get their folder below, once every folder in use is known.
    std::map<std::size_t, std::optional<QString>> unplaced;
    for (const QString &name : names) {
        auto repoAt = remote.find(name);
        const RemoteRepo *repo = repoAt == remote.end() ? nullptr : &repoAt->second;
        auto pathAt = here.find(name);
        std::optional<QString> path = pathAt == here.end() ? std::nullopt : std::optional<QString>(pathAt->second);
        if (!path) path = unreadableFolderNamed(unreadable, name);
        const Project *o = oldRow(name);
        const bool owned = o && o->state.is<RepoState::Working>();

        Project row;
        row.key = name;
        row.repoName = repo ? repo->name : name;
        row.url = repo ? repo->url : GitHub::webAddress(owner, name);
        row.defaultBranch = repo ? repo->defaultBranch() : std::nullopt;
        if (path) {
            row.relativePath = *path;
        } else if (owned) {
            row.relativePath = o->relativePath; // where the action under way works
        } else {
            std::optional<QString> &recorded = unplaced[rows.size()];
            if (manifest_) {
                auto entry = manifest_->manifest.projects.find(name);
                // A path that would lead outside the projects folder is never used.
                if (entry != manifest_->manifest.projects.end() && safeJoin(folder, entry->second))
                    recorded = entry->second;
            }
        }
        row.isLocal = path.has_value();
        row.branch = o ? o->branch : std::nullopt;
        row.missingOnGitHub = missing.count(name) > 0;
        auto renamedTo = remote_.renamed.find(name);
        auto newAt = renamedTo == remote_.renamed.end() ? remote.end() : remote.find(renamedTo->second);
        auto newHere = newAt == remote.end() ? here.end() : here.find(newAt->first);
        if (row.missingOnGitHub && !owned && newHere != here.end())
            row.state = RepoState::attention(renamedElsewhereSentence(name, newAt->second.name, newHere->second));
        else if (row.missingOnGitHub && !owned)
            row.state = RepoState::attention(missingSentence(name));
        else if (owned)
            row.state = o->state; // only the action that set `working` changes it
        else if (!path)
            row.state = RepoState::notOnMac();
        else if (o && o->isLocal && !o->missingOnGitHub)
            row.state = o->state;
        else
            row.state = RepoState::checking();
        rows.push_back(std::move(row));
    }
    placeElsewhere(rows, unplaced);

    QStringList renamedNotes;
    for (const Project &row : rows)
        if (auto from = renamedFrom.find(row.key); from != renamedFrom.end() && row.isLocal)
            renamedNotes << renamedSentence(from->second, row.repoName, row.relativePath);
    renamedNote_ = renamedNotes.isEmpty() ? std::nullopt : std::optional<QString>(renamedNotes.join(u' '));

    std::stable_sort(rows.begin(), rows.end(), [](const Project &a, const Project &b) {
        return FinderOrder::less(a.relativePath, b.relativePath);
    });
    store_.setClaudeSettings(std::move(settings));
    store_.setProjects(std::move(rows));
}
