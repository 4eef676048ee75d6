#include "kit/temp_home.h"
#include "store/demo.h"
#include "store/refresh_cycle.h"
#include "store/status_report.h"
#include "store/store.h"
#include "store_kit.h"
#include "tools/github_owner.h"

namespace {

class Report : public kit::TempHome {};

Project project(const QString &path, const QString &name, bool here, RepoState state,
                std::optional<QString> branch = std::nullopt) {
    Project p;
    p.key = name.toLower();
    p.repoName = name;
    p.relativePath = path;
    p.isLocal = here;
    p.state = std::move(state);
    p.branch = std::move(branch);
    return p;
}

TEST_F(Report, ColumnsAreCutOrFilledAndTheBranchComesLast) {
    GitHub::setOwner(QString("acme"));
    Store store;
    EXPECT_EQ(StatusReport(store).report(),
              "Signed in: unknown\nGitHub reachable\n\nProjects live in: acme\n\nNeeds action: 0");

    store.set(&StoreFields::auth, Store::Auth::signedIn("ann"));
    store.setProjects({
        project("Clients/a-folder-name-longer-than-thirty", "exactly-twenty-two-abc", true, RepoState::behind(1),
                "main"),
        project("Web", "web", false, RepoState::notOnMac()),
        project("Tools", "tools", true, RepoState::failed("Say \"no\"\nthen stop.")),
        project("Ünïcode", "ünï", true, RepoState::noUpstream(2), "feature/x"),
    });
    EXPECT_EQ(StatusReport(store).report(),
              "Signed in: signedIn(\"ann\")\n"
              "GitHub reachable\n"
              "\n"
              "Projects live in: acme\n"
              "HERE  Clients/a-folder-name-longer-t exactly-twenty-two-abc behind(1) [main]\n"
              "      Web                            web                    notOnMac\n"
              "HERE  Tools                          tools                  failed(\"Say \\\"no\\\"\\nthen stop.\")\n"
              "HERE  Ünïcode                        ünï                    noUpstream(files: 2) [feature/x]\n"
              "\n"
              "Needs action: 2");

    store.set(&StoreFields::notice, QString("Can't reach GitHub right now. Showing what's on this computer."));
    store.set(&StoreFields::gitMissing, true);
    EXPECT_EQ(StatusReport(store).report().split(u'\n')[1],
              "Can't reach GitHub right now. Showing what's on this computer.");
}

TEST_F(Report, NothingFromOutsideHidesFromTheEye) {
    // Given names and sentences holding a direction override, line and paragraph separators, a
    // backslash before an n, and an emoji across the path column's last unit, we expect every one
    // written out, a backslash-n that cannot pass for a line break, and no character cut in half.
    GitHub::setOwner(QString("acme"));
    Store store;
    const QString emojiPath = QString(29, u'x') + QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600
    store.setProjects({
        project(QString::fromUtf8("invoice\u202Etxt.exe"), "rtl", true, RepoState::upToDate(),
                QString::fromUtf8("main\u2028x")),
        project("two\nlines", "newline", true, RepoState::upToDate()),
        project("two\\nlines", "backslash", true, RepoState::failed(QString::fromUtf8("Stop\u2029here \\n"))),
        project(emojiPath, "emoji", true, RepoState::upToDate()),
    });
    const QString report = StatusReport(store).report();
    for (const char16_t hidden : {u'\u202E', u'\u2028', u'\u2029'})
        EXPECT_FALSE(report.contains(QChar(hidden))) << report.toStdString();
    EXPECT_FALSE(report.toUtf8().contains('?')) << report.toStdString();

    const auto line = [](const QString &path, const QString &name, const QString &rest) {
        return "HERE  " + path.leftJustified(30) + ' ' + name.leftJustified(22) + ' ' + rest;
    };
    const QStringList lines = report.split(u'\n');
    EXPECT_TRUE(lines.contains(line("invoice\\u202etxt.exe", "rtl", "upToDate [main\\u2028x]")))
        << report.toStdString();
    EXPECT_TRUE(lines.contains(line("two\\nlines", "newline", "upToDate"))) << report.toStdString();
    EXPECT_TRUE(lines.contains(line("two\\\\nlines", "backslash", "failed(\"Stop\\u2029here \\\\n\")")))
        << report.toStdString();
    EXPECT_TRUE(lines.contains(line(QString(29, u'x'), "emoji", "upToDate"))) << report.toStdString();
}

TEST_F(Report, TheSignedInDemo) {
    GitHub::setOwner(QString("example-studio"));
    storekit::Wired wired;
    Store &store = wired.store;
    RefreshCycle &cycle = wired.cycle;
    Demo(store).loadDemo(false);
    EXPECT_TRUE(store.fields().demo);
    EXPECT_EQ(store.fields().lastAutoSave, "Lantern, 4:12 PM");
    ASSERT_TRUE(store.fields().lastChecked.has_value());
    EXPECT_NEAR(store.fields().lastChecked->secsTo(QDateTime::currentDateTime()), 40, 2);
    EXPECT_EQ(store.fields().signInCode, std::nullopt);
    EXPECT_EQ(store.projects()[2].url, "https://github.com/example-studio/orchard");
    EXPECT_EQ(store.projects()[3].key, "orchard/ios");
    EXPECT_EQ(
        StatusReport(store).report() + u'\n',
        "Signed in: signedIn(\"example-studio\")\n"
        "GitHub reachable\n"
        "\n"
        "Projects live in: example-studio\n"
        "HERE  ~/.claude-config               foldwright-claude      upToDate [main]\n"
        "HERE  Lantern                        lantern                unsaved(files: 3, commits: 0) [main]\n"
        "HERE  Tide Tables                    tide-tables            behind(2) [main]\n"
        "HERE  Orchard                        orchard                upToDate [main]\n"
        "HERE  Orchard/ios                    orchard/ios            upToDate [main]\n"
        "HERE  Orchard/server                 orchard/server         both(behind: 1, files: 2, commits: 0) [main]\n"
        "HERE  Paper Boats                    paper-boats            upToDate [main]\n"
        "HERE  Field Notes                    field-notes            upToDate [main]\n"
        "HERE  Quiet Hours                    quiet-hours            upToDate [main]\n"
        "HERE  Copper Kettle                  copper-kettle          upToDate [main]\n"
        "HERE  Night Market                   night-market           upToDate [main]\n"
        "      Stone Garden                   stone-garden           notOnMac\n"
        "      Blue Heron                     blue-heron             notOnMac\n"
        "      Blue Heron/android             blue-heron/android     notOnMac\n"
        "      Winter Light                   winter-light           notOnMac\n"
        "\n"
        "Needs action: 3\n");
    EXPECT_EQ(store.localRows().size(), 9u) << "the settings row, eight rows of projects here (one a group)";
    EXPECT_EQ(store.notOnMacRows().size(), 3u);

    QCoro::waitFor(cycle.refresh());
    EXPECT_EQ(store.projects().size(), 14u) << "demo data stays; no refresh runs";
    EXPECT_TRUE(store.claudeSettings().has_value());
}

TEST_F(Report, TheSignedOutDemo) {
    GitHub::setOwner(QString("example-studio"));
    Store store;
    store.set(&StoreFields::notice, QString("old"));
    Demo(store).loadDemo(true);
    EXPECT_EQ(store.fields().signInCode, "WXKT-HQRM");
    EXPECT_EQ(StatusReport(store).report(),
              "Signed in: signedOut\nGitHub reachable\n\nProjects live in: example-studio\n\nNeeds action: 0");
}

} // namespace
