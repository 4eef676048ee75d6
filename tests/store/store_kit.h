#pragma once

// What the store tests put into a store's list and read of it, and a watch over its rows' states.

#include "store/store.h"

#include <QObject>
#include <QStringList>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace storekit {

/// A project of acme's at `path` in the projects folder, keyed by its last part.
inline Project row(const QString &path, RepoState state = RepoState::upToDate(), bool isLocal = true) {
    Project p;
    p.repoName = path.section(u'/', -1);
    p.key = p.repoName.toLower();
    p.url = "https://github.com/acme/" + p.repoName;
    p.relativePath = path;
    p.isLocal = isLocal;
    p.state = std::move(state);
    return p;
}

/// The Claude-settings row's key, when there is the row, then the projects' keys in their order.
inline QStringList keys(const Store &store) {
    QStringList list;
    if (store.claudeSettings()) list << Store::claudeKey;
    for (const Project &p : store.projects())
        list << p.key;
    return list;
}

/// Every state each row went through (one entry per change of it), which rows started working
/// and in what order, and the most rows that were working at one time.
class Watch {
public:
    explicit Watch(Store &store) : store_(store) {
        seen();
        connection_ = QObject::connect(&store, &Store::changed, [this] { seen(); });
    }
    ~Watch() { QObject::disconnect(connection_); }
    Watch(const Watch &) = delete;
    Watch &operator=(const Watch &) = delete;

    std::vector<RepoState> states(const QString &key) const {
        auto it = states_.find(key);
        return it == states_.end() ? std::vector<RepoState>() : it->second;
    }
    QStringList started;
    int mostWorking = 0;

private:
    void seen() {
        std::set<QString> working;
        for (const Project &p : store_.projects()) {
            std::vector<RepoState> &log = states_[p.key];
            if (log.empty() || log.back() != p.state) log.push_back(p.state);
            if (!p.state.is<RepoState::Working>()) continue;
            working.insert(p.key);
            if (!working_.count(p.key)) started << p.key;
        }
        working_ = working;
        mostWorking = std::max(mostWorking, int(working.size()));
        if (const std::optional<ClaudeSettingsRow> &settings = store_.claudeSettings()) {
            std::vector<RepoState> &log = states_[Store::claudeKey];
            if (log.empty() || log.back() != settings->state) log.push_back(settings->state);
        }
    }

    Store &store_;
    QMetaObject::Connection connection_;
    std::map<QString, std::vector<RepoState>> states_;
    std::set<QString> working_;
};

} // namespace storekit
