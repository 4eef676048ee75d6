/*
 * Tests the pure text rules behind the rows: the subtitle of a project, of the Claude settings row
 * with and without the auto-sync flag, and of a project group, plus the group's colour and button
 * label. Local helpers build Project and ClaudeSettingsRow values field by field, and each
 * parameterised table names its cases by their name field.
 */
#include "ui/row_texts.h"

#include "kit/temp_home.h"
#include "ui/row_colors.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// The texts read no settings; a temporary home all the same, so nothing reaches the real one.
class RowTexts : public kit::TempHome {};

// Key is the text after the last slash lower-cased and repoName that text as written, so
// "Alpha/c/deep" gives "deep" and a path with no slash, like "Alpha", is its own segment. Branches
// default to unknown, so no branch suffix appears unless both are passed.
Project project(QString path, RepoState state, bool isLocal = true, std::optional<QString> branch = std::nullopt,
                std::optional<QString> defaultBranch = std::nullopt) {
    Project p;
    p.key = path.section(u'/', -1).toLower();
    p.repoName = path.section(u'/', -1);
    p.relativePath = path;
    p.isLocal = isLocal;
    p.branch = std::move(branch);
    p.defaultBranch = std::move(defaultBranch);
    p.state = std::move(state);
    return p;
}

// The clone is on "work" while the default is "main", so any sentence that takes a branch suffix
// ends in " · branch work".
ClaudeSettingsRow claudeSettings(RepoState state) {
    ClaudeSettingsRow row;
    row.repoName = QStringLiteral(".claude-settings");
    row.clone = "/home/someone/.claude-settings";
    row.branch = QStringLiteral("work");
    row.defaultBranch = QStringLiteral("main");
    row.state = std::move(state);
    return row;
}

// Expected strings hold the ellipsis and the middle dot, so they are decoded as UTF-8.
QString text(const char *utf8) { return QString::fromUtf8(utf8); }

/// The projects folder as the person reads it, where the tests' projects not here would go.
const QString documents = QStringLiteral("~/Documents");

} // namespace

struct ProjectTextCase {
    const char *name;
    Project project;
    const char *subtitle;
};

class ProjectSubtitle : public RowTexts, public ::testing::WithParamInterface<ProjectTextCase> {};

// The state picks the sentence; a branch suffix may follow after " · ".
TEST_P(ProjectSubtitle, SentenceByStateThenBranch) {
    EXPECT_EQ(subtitle(GetParam().project, documents), text(GetParam().subtitle));
}

// Shared by the tables below; site makes the notOnMac target ~/Documents/Clients/site.
const QString site = QStringLiteral("Clients/site");
const QString feature = QStringLiteral("feature");
const QString mainBranch = QStringLiteral("main");

// behind(0) still says "0 newer changes"; unsaved counts changed files when there are any, else
// commits, so unsaved(3, 5) gives 3 changed files and unsaved(0, 4) 4 changes; both uses only its
// first number, with no plural; noUpstream ignores its count. The branch suffix needs a local
// project whose branch and default are both known and differ.
INSTANTIATE_TEST_SUITE_P(
    EveryState, ProjectSubtitle,
    ::testing::Values(
        ProjectTextCase{"behindOne", project(site, RepoState::behind(1)), "1 newer change on GitHub"},
        ProjectTextCase{"behindTwo", project(site, RepoState::behind(2)), "2 newer changes on GitHub"},
        ProjectTextCase{"behindZero", project(site, RepoState::behind(0)), "0 newer changes on GitHub"},
        ProjectTextCase{"oneFile", project(site, RepoState::unsaved(1, 4)), "1 changed file not on GitHub yet"},
        ProjectTextCase{"filesBeforeCommits", project(site, RepoState::unsaved(3, 5)),
                        "3 changed files not on GitHub yet"},
        ProjectTextCase{"oneCommit", project(site, RepoState::unsaved(0, 1)), "1 change not on GitHub yet"},
        ProjectTextCase{"commits", project(site, RepoState::unsaved(0, 4)), "4 changes not on GitHub yet"},
        ProjectTextCase{"bothHasNoPlural", project(site, RepoState::both(1, 2, 3)),
                        "Changed here and on GitHub (1 newer there)"},
        ProjectTextCase{"bothMany", project(site, RepoState::both(7, 0, 1)),
                        "Changed here and on GitHub (7 newer there)"},
        ProjectTextCase{"noUpstream", project(site, RepoState::noUpstream(2)), "Not on GitHub yet"},
        ProjectTextCase{"attention", project(site, RepoState::attention("Finish the merge in Terminal.")),
                        "Finish the merge in Terminal."},
        ProjectTextCase{"working", project(site, RepoState::working("Saving to GitHub…")), "Saving to GitHub…"},
        ProjectTextCase{"failed", project(site, RepoState::failed("GitHub has newer changes. Use Sync.")),
                        "GitHub has newer changes. Use Sync."},
        ProjectTextCase{"checking", project(site, RepoState::checking()), "Checking…"},
        ProjectTextCase{"notOnMac", project(site, RepoState::notOnMac(), false),
                        "Downloads to ~/Documents/Clients/site"},
        ProjectTextCase{"upToDate", project(site, RepoState::upToDate()), "Up to date"},
        // The branch suffix: a local project, both branches known, and different.
        ProjectTextCase{"failedOnBranch", project(site, RepoState::failed("It broke."), true, feature, mainBranch),
                        "It broke. · branch feature"},
        ProjectTextCase{"behindOnBranch", project(site, RepoState::behind(2), true, feature, mainBranch),
                        "2 newer changes on GitHub · branch feature"},
        ProjectTextCase{"defaultUnknown", project(site, RepoState::failed("It broke."), true, feature), "It broke."},
        ProjectTextCase{"branchUnknown", project(site, RepoState::upToDate(), true, std::nullopt, mainBranch),
                        "Up to date"},
        ProjectTextCase{"notLocal", project(site, RepoState::failed("It broke."), false, feature, mainBranch),
                        "It broke."},
        ProjectTextCase{"onDefaultBranch", project(site, RepoState::upToDate(), true, mainBranch, mainBranch),
                        "Up to date"}),
    [](const auto &info) { return std::string(info.param.name); });

// autoSync matters only to the up-to-date sentence, which then adds " · syncs automatically".
struct ClaudeTextCase {
    const char *name;
    RepoState state;
    bool autoSync;
    const char *subtitle;
};

class ClaudeSubtitle : public RowTexts, public ::testing::WithParamInterface<ClaudeTextCase> {};

// The Claude row's own sentences (behind, unsaved, noUpstream, notOnMac, up to date) carry no
// branch; the other states fall back to the general sentence with " · branch work". Unsaved and
// noUpstream share a rule: a zero count gives "Changes not on GitHub yet" with no number,
// otherwise the count, as noUpstream(4) gives 4 changes.
TEST_P(ClaudeSubtitle, OwnSentencesWithoutBranchElseTheGeneralOne) {
    EXPECT_EQ(subtitle(claudeSettings(GetParam().state), GetParam().autoSync), text(GetParam().subtitle));
}

// The settings clone is on branch "work" while GitHub's default is "main": only the general
// sentences carry the branch.
INSTANTIATE_TEST_SUITE_P(
    EveryState, ClaudeSubtitle,
    ::testing::Values(
        ClaudeTextCase{"behind", RepoState::behind(3), false,
                       "Newer instructions, skills or memory from another computer"},
        ClaudeTextCase{"commitsOnly", RepoState::unsaved(0, 2), false, "Changes not on GitHub yet"},
        ClaudeTextCase{"oneFile", RepoState::unsaved(1, 0), false, "1 change to instructions, skills or memory"},
        ClaudeTextCase{"files", RepoState::unsaved(5, 2), true, "5 changes to instructions, skills or memory"},
        ClaudeTextCase{"noUpstreamEmpty", RepoState::noUpstream(0), false, "Changes not on GitHub yet"},
        ClaudeTextCase{"noUpstreamFiles", RepoState::noUpstream(4), false,
                       "4 changes to instructions, skills or memory"},
        ClaudeTextCase{"notOnMac", RepoState::notOnMac(), false,
                       "Instructions, skills and memory: not shared on this computer yet"},
        ClaudeTextCase{"upToDateAuto", RepoState::upToDate(), true, "Up to date · syncs automatically"},
        ClaudeTextCase{"upToDateManual", RepoState::upToDate(), false, "Up to date"},
        ClaudeTextCase{"both", RepoState::both(1, 2, 0), true,
                       "Changed here and on GitHub (1 newer there) · branch work"},
        ClaudeTextCase{"attention", RepoState::attention("Look."), false, "Look. · branch work"},
        ClaudeTextCase{"working", RepoState::working("Syncing…"), true, "Syncing… · branch work"},
        ClaudeTextCase{"failed", RepoState::failed("No."), false, "No. · branch work"},
        ClaudeTextCase{"checking", RepoState::checking(), true, "Checking… · branch work"}),
    [](const auto &info) { return std::string(info.param.name); });

// The one-argument overload gives the general sentence even for a state the Claude row words
// itself, so behind(1) reads like a plain project plus its branch.
TEST_F(RowTexts, TheClaudeRowsPlainSubtitleIsTheGeneralOne) {
    EXPECT_EQ(subtitle(claudeSettings(RepoState::behind(1))), text("1 newer change on GitHub · branch work"));
}

// One group scenario; button is empty when the group offers none.
struct GroupCase {
    const char *name;
    std::vector<Project> children;
    const char *subtitle;
    NamedColor color;
    std::optional<QString> button;
};

// With nothing local the sentence counts every child and names the group's download folder,
// offering Download; an up-to-date group counts only its local parts, with no singular form, and a
// failure in a part not on this computer is no problem.
class GroupRowTexts : public RowTexts, public ::testing::WithParamInterface<GroupCase> {};

// Every group is named "Alpha": a child whose path equals that name speaks as "Main folder",
// others by their last segment, as "a:" or "b:".
TEST_P(GroupRowTexts, SentenceColourAndButton) {
    const ProjectGroup group{QStringLiteral("Alpha"), GetParam().children};
    EXPECT_EQ(subtitle(group, documents), text(GetParam().subtitle));
    EXPECT_EQ(color(group), GetParam().color);
    EXPECT_EQ(buttonLabel(group), GetParam().button);
}

const QString alpha = QStringLiteral("Alpha");
const QString alphaA = QStringLiteral("Alpha/a");
const QString alphaB = QStringLiteral("Alpha/b");
const QString alphaC = QStringLiteral("Alpha/c/deep");
const QString pullButton = QStringLiteral("Pull");
const QString saveButton = QStringLiteral("Save");
const QString syncButton = QStringLiteral("Sync");
const QString downloadButton = QStringLiteral("Download");

// Precedence: a working part speaks first, dimmed, with no missing-parts suffix; a checking part
// then gives "Checking…"; a problem in a local part takes the sentence and red while the button
// still comes from the parts needing sync; a lone needing part speaks itself, and two or more read
// "N parts need syncing" with colour and button combined: blue Pull, orange Save, purple Sync for
// behind plus unsaved.
INSTANTIATE_TEST_SUITE_P(
    Rules, GroupRowTexts,
    ::testing::Values(
        GroupCase{
            "downloadingWithNothingLocal",
            {project(alpha, RepoState::notOnMac(), false), project(alphaA, RepoState::working("Downloading…"), false)},
            "a: Downloading…",
            NamedColor::dimmed,
            downloadButton},
        GroupCase{"workingPartFirstAndNoSuffix",
                  {project(alphaA, RepoState::checking()), project(alphaB, RepoState::working("Saving to GitHub…")),
                   project(alphaC, RepoState::notOnMac(), false)},
                  "b: Saving to GitHub…",
                  NamedColor::dimmed,
                  std::nullopt},
        GroupCase{"checking",
                  {project(alphaA, RepoState::checking()), project(alphaB, RepoState::behind(1)),
                   project(alphaC, RepoState::notOnMac(), false)},
                  "Checking…",
                  NamedColor::dimmed,
                  pullButton},
        GroupCase{"nothingLocal",
                  {project(alpha, RepoState::notOnMac(), false), project(alphaA, RepoState::notOnMac(), false),
                   project(alphaB, RepoState::failed("Download failed."), false)},
                  "3 parts · downloads to ~/Documents/Alpha",
                  NamedColor::dimmed,
                  downloadButton},
        GroupCase{"upToDateWithOneMissing",
                  {project(alpha, RepoState::upToDate()), project(alphaA, RepoState::upToDate()),
                   project(alphaB, RepoState::upToDate()), project(alphaC, RepoState::notOnMac(), false)},
                  "Up to date · 3 parts · 1 not on this computer",
                  NamedColor::green,
                  std::nullopt},
        GroupCase{"noSingularForm",
                  {project(alphaA, RepoState::upToDate()), project(alphaB, RepoState::notOnMac(), false)},
                  "Up to date · 1 parts · 1 not on this computer",
                  NamedColor::green,
                  std::nullopt},
        GroupCase{"oneNeedingPartSpeaks",
                  {project(alpha, RepoState::behind(2)), project(alphaA, RepoState::upToDate()),
                   project(alphaB, RepoState::notOnMac(), false), project(alphaC, RepoState::notOnMac(), false)},
                  "Main folder: 2 newer changes on GitHub · 2 not on this computer",
                  NamedColor::blue,
                  pullButton},
        GroupCase{"twoBehind",
                  {project(alphaA, RepoState::behind(1)), project(alphaB, RepoState::behind(3))},
                  "2 parts need syncing",
                  NamedColor::blue,
                  pullButton},
        GroupCase{"unsavedAndNoUpstream",
                  {project(alphaA, RepoState::unsaved(2, 0)), project(alphaB, RepoState::noUpstream(0))},
                  "2 parts need syncing",
                  NamedColor::orange,
                  saveButton},
        GroupCase{"behindAndUnsaved",
                  {project(alphaA, RepoState::behind(1)), project(alphaB, RepoState::unsaved(1, 0)),
                   project(alphaC, RepoState::upToDate())},
                  "2 parts need syncing",
                  NamedColor::purple,
                  syncButton},
        GroupCase{"bothAlone",
                  {project(alphaA, RepoState::both(1, 1, 0)), project(alphaB, RepoState::upToDate())},
                  "a: Changed here and on GitHub (1 newer there)",
                  NamedColor::purple,
                  syncButton},
        GroupCase{"problemWinsButTheButtonStays",
                  {project(alphaA, RepoState::behind(1)),
                   project(alphaB, RepoState::failed("It broke."), true, feature, mainBranch),
                   project(alphaC, RepoState::notOnMac(), false)},
                  "b: It broke. · branch feature · 1 not on this computer",
                  NamedColor::red,
                  pullButton},
        GroupCase{"attentionIsAProblem",
                  {project(alphaA, RepoState::upToDate()), project(alphaB, RepoState::attention("Look."))},
                  "b: Look.",
                  NamedColor::red,
                  std::nullopt},
        GroupCase{"aMissingPartsFailureIsNoProblem",
                  {project(alphaA, RepoState::upToDate()), project(alphaB, RepoState::failed("No."), false)},
                  "Up to date · 1 parts · 1 not on this computer",
                  NamedColor::green,
                  std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });
