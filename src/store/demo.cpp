/*
 * Fills the store with fixed sample content for the demo. It sets the demo flag, a last check 40
 * seconds ago, a fixed last auto-save and no notice. Signed out, it adds only a sign-in code and
 * clears both the projects and the Claude row. Signed in, it sets the account, an up-to-date
 * Claude-settings row and fourteen sample projects, built from the table below by `sampleProject`.
 */
#include "store/demo.h"

#include "claude/claude_config.h"
#include "store/store.h"

namespace {

const QString sampleAccount = QStringLiteral("example-studio");
const QString sampleAddress = QStringLiteral("https://github.com/example-studio/");

// One table entry: `path` is the project's place in the projects folder, `here` says whether it is
// on this computer, and `state` is shown as is.
struct Sample {
    const char *path;
    bool here;
    RepoState state;
};

// The key comes from the path, lower-cased with blanks turned to hyphens: "Tide Tables" becomes
// "tide-tables", so its address ends in "tide-tables". A slash stays, so "Orchard/ios" becomes
// "orchard/ios".
Project sampleProject(const Sample &s) {
    const QString path = QString::fromUtf8(s.path);
    QString key = path.toLower();
    key.replace(u' ', u'-');
    Project p;
    p.key = key;
    p.repoName = key;
    p.url = sampleAddress + key;
    p.defaultBranch = QStringLiteral("main");
    p.relativePath = path;
    p.isLocal = s.here;
    // Only a project on this computer has a checked-out branch; the others leave it unset.
    if (s.here) p.branch = QStringLiteral("main");
    p.state = s.state;
    return p;
}

} // namespace

void Demo::loadDemo(bool signedOut) {
    store_.set(&StoreFields::demo, true);
    // Forty seconds back, so the last check shows as recent.
    store_.set(&StoreFields::lastChecked, QDateTime::currentDateTime().addSecs(-40));
    store_.set(&StoreFields::lastAutoSave, QStringLiteral("Lantern, 4:12 PM"));
    store_.set(&StoreFields::notice, std::nullopt);
    if (signedOut) {
        store_.set(&StoreFields::auth, Store::Auth::signedOut());
        store_.set(&StoreFields::signInCode, QStringLiteral("WXKT-HQRM"));
        // Both the list and the Claude row are emptied, so rows left from a signed-in run do not
        // show on the sign-in card.
        store_.setProjects({});
        store_.setClaudeSettings(std::nullopt);
        return;
    }
    store_.set(&StoreFields::auth, Store::Auth::signedIn(sampleAccount));

    ClaudeSettingsRow settings;
    settings.repoName = QString::fromLatin1(ClaudeConfig::repoName);
    settings.url = sampleAddress + QString::fromLatin1(ClaudeConfig::repoName);
    settings.defaultBranch = QStringLiteral("main");
    settings.clone = "~/.claude-config";
    settings.branch = QStringLiteral("main");
    settings.state = RepoState::upToDate();
    store_.setClaudeSettings(std::move(settings));

    std::vector<Project> list;

    // The table's order is the list's order; nested paths such as "Orchard/ios" come right after
    // their parent.
    const Sample samples[] = {
        {"Lantern", true, RepoState::unsaved(3, 0)},
        {"Tide Tables", true, RepoState::behind(2)},
        {"Orchard", true, RepoState::upToDate()},
        {"Orchard/ios", true, RepoState::upToDate()},
        {"Orchard/server", true, RepoState::both(1, 2, 0)},
        {"Paper Boats", true, RepoState::upToDate()},
        {"Field Notes", true, RepoState::upToDate()},
        {"Quiet Hours", true, RepoState::upToDate()},
        {"Copper Kettle", true, RepoState::upToDate()},
        {"Night Market", true, RepoState::upToDate()},
        {"Stone Garden", false, RepoState::notOnMac()},
        {"Blue Heron", false, RepoState::notOnMac()},
        {"Blue Heron/android", false, RepoState::notOnMac()},
        {"Winter Light", false, RepoState::notOnMac()},
    };
    for (const Sample &s : samples)
        list.push_back(sampleProject(s));
    store_.setProjects(std::move(list));
}
