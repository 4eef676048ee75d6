#pragma once

// What the store tests put into a store's list and read of it, a watch over its rows' states, and
// the fixture of the tests that run against the fake GitHub.

#include "kit/git_fixture.h"
#include "kit/wait.h"
#include "store/application.h"
#include "store/store.h"
#include "tools/github_manifest.h"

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

/// The store and the services that work on it for one test, wired as the app wires them: through
/// `Application`'s injection. Unlike the app's, the refresh hands over to no partner unless told
/// (a test sees the refresh alone or with the partners it watches), and the auto-save switch moves
/// no Claude Code hook. The services go by the names the tests give them.
///
///     storekit::Wired wired;
///     Store &store = wired.store;
///     QCoro::waitFor(wired.cycle.refresh(false));
struct Wired {
    /// Git checked through `probes`; the refresh hands over to `partners` only.
    explicit Wired(GitProbes &probes = GitProbes::system(), RefreshPartners partners = {})
        : Wired(Application::Outside{.probes = &probes, .partners = partners}) {}
    /// Anything else from outside; left unset, the partners are none and the hook is no hook.
    explicit Wired(Application::Outside outside) : app(alone(std::move(outside))) {}
    Wired(const Wired &) = delete;
    Wired &operator=(const Wired &) = delete;

    Application app;
    Store &store = app.store();
    FolderLocks &locks = app.folderLocks();
    RemoteRepos &remote = app.remoteRepos();
    RefreshCycle &cycle = app.refreshCycle();
    ListChoices &choices = app.choices();
    OpenAtLogin &login = app.openAtLogin();
    ClaudeSettings &claude = app.claudeSettings();
    LooseFolders &loose = app.looseFolders();
    ProjectActions &actions = app.actions();

private:
    static Application::Outside alone(Application::Outside outside) {
        if (!outside.hook) outside.hook = [](bool) {};
        if (!outside.partners) outside.partners = RefreshPartners{};
        return outside;
    }
};

/// A temp home with the fake `gh` installed and ~/Documents made, for the tests that run the
/// refresh and the services against GitHub.
class GitHubTest : public kit::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        github = fakeGitHub();
        GitHub::forgetManifestRepo();
        installFakeGh();
        std::filesystem::create_directories(docs());
    }

    std::filesystem::path docs() const { return home() / "Documents"; }

    /// The owner's manifest repository holding `json` as projects.json.
    void manifestOnGitHub(const std::string &owner, const std::string &json) {
        kit::GitHubRepoOptions options;
        options.files = {{"projects.json", json}};
        github.addRepo(owner, "foldwright-sync", options);
    }
    int callsStartingWith(const std::vector<std::string> &head) const {
        int n = 0;
        for (const kit::GhCall &call : github.calls())
            if (call.args.size() >= head.size() && std::equal(head.begin(), head.end(), call.args.begin())) ++n;
        return n;
    }

    static const Project *find(const Store &store, const QString &key) {
        for (const Project &p : store.projects())
            if (p.key == key) return &p;
        return nullptr;
    }

    /// Spins the event loop until `store` has no refresh running and none waiting to start. A
    /// refresh asked for starts on a later turn of the main loop, and one asked for while another
    /// runs is asked for again when that one ends.
    static void settle(Store &store) {
        kit::runPosted();
        EXPECT_TRUE(kit::waitUntil([&] { return !store.fields().refreshing; }));
        kit::runPosted();
        EXPECT_TRUE(kit::waitUntil([&] { return !store.fields().refreshing; }));
    }

    kit::FakeGitHub github{{}, {}};
};

} // namespace storekit
