// Failures print the app's values in their plain text forms (kit/printers.h).

#include "store/store_row.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using ::testing::PrintToString;

// PrintToString uses the printer gtest uses in failure messages, so these strings are what a
// failing comparison of these types shows.
TEST(Printers, ValuesPrintInTheirPlainTextForms) {
    EXPECT_EQ(PrintToString(RepoState::unsaved(1, 0)), "unsaved(files: 1, commits: 0)");
    // Text payloads are printed quoted with inner quotes escaped, and an engaged optional QString
    // appears in parentheses with its line break written as \n.
    EXPECT_EQ(PrintToString(LocalStatus{RepoState::failed("No \"way\""), QString("main"), true}),
              "LocalStatus(state: failed(\"No \\\"way\\\"\"), branch: \"main\", offline: true)");
    EXPECT_EQ(PrintToString(Outcome::failure("Couldn't.")), "failure(\"Couldn't.\")");
    EXPECT_EQ(PrintToString(Outcome::success()), "success");
    EXPECT_EQ(PrintToString(std::optional<QString>("a\nb")), "(\"a\\nb\")");
    EXPECT_EQ(PrintToString(std::vector<LooseFolder>{{"My Project", false, 8, LooseFolder::State::idle()}}),
              "{ LooseFolder(name: \"My Project\", hasGit: false, sizeKB: 8, state: idle) }");

    // Fields left unset print their defaults: url as "", both branches as none, and isLocal as
    // false.
    Project site;
    site.key = site.repoName = "site";
    site.relativePath = "Clients/site";
    site.state = RepoState::behind(2);
    EXPECT_EQ(
        PrintToString(StoreRow::group(ProjectGroup{"Clients", {site}})),
        "group(ProjectGroup(name: \"Clients\", children: [Project(key: \"site\", repoName: \"site\", url: \"\", "
        "defaultBranch: none, relativePath: \"Clients/site\", isLocal: false, branch: none, state: behind(2))]))");

    // A mode prints as its command-line flag. A default Choice prints mode app, an empty path and
    // fetch true.
    EXPECT_EQ(PrintToString(Dispatch::Choice{Dispatch::Mode::Status, "", false}),
              "Choice(mode: --status, path: \"\", fetch: false)");
    EXPECT_EQ(PrintToString(Dispatch::Choice{}), "Choice(mode: app, path: \"\", fetch: true)");
    EXPECT_EQ(PrintToString(ClaudeConfig("/h", "/h/Work")), "ClaudeConfig(home: \"/h\", projectsRoot: \"/h/Work\")");
}
