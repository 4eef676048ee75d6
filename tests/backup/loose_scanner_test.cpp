/*
 * Checks LooseScanner: find lists the top folders of a root that hold visible files and are
 * neither covered by a project nor hidden, in Finder order. sizeKB runs the disk usage tool
 * asynchronously, and sizeFromOutput reads the total from its output. Each test gets a fresh
 * Documents folder under a temporary home made by the fixture.
 */
#include "backup/loose_scanner.h"
#include "kit/git_fixture.h"

#include <QCoroTask>

namespace fs = std::filesystem;

namespace {

class LooseScanner_ : public kit::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        root = home() / "Documents";
        fs::create_directories(root);
    }

    // Names only, kept in the order find returns them; both skip sets default to empty.
    QStringList names(const std::set<QString> &covered = {}, const std::set<QString> &hidden = {}) const {
        QStringList list;
        for (const LooseFolder &f : LooseScanner::find(root, covered, hidden))
            list << f.name;
        return list;
    }

    fs::path root;
};

TEST_F(LooseScanner_, ListsOnlyVisibleFoldersWithFilesThatAreNoProjects) {
    // Given one folder of each kind, we expect only the plain folders with a visible file, in
    // Finder order, each idle and unmeasured.
    kit::writeFile(root / "Notes" / "a.txt", "a");
    // A file several levels down still makes its top folder count.
    kit::writeFile(root / "deep" / "one" / "two" / "b.txt", "b");
    kit::writeFile(root / "_drafts" / "c.txt", "c");
    // "web" is passed as covered by a project below, so it is expected to be left out.
    kit::writeFile(root / "web" / "index.html", "covered by a project at web/app");
    kit::writeFile(root / "Hidden by choice" / "d.txt", "d");
    kit::writeFile(root / ".secret" / "e.txt", "e");
    kit::writeFile(root / "Old.app" / "Contents" / "Info.plist", "a package");
    kit::writeFile(root / "plain.txt", "a file");
    // A folder whose only entries are hidden, including a file inside a hidden subfolder, is
    // expected to be left out.
    kit::writeFile(root / "only hidden" / ".DS_Store", "x");
    kit::writeFile(root / "only hidden" / ".git" / "HEAD", "ref: refs/heads/main\n");
    kit::writeFile(root / "only hidden" / ".cache" / "f.txt", "inside a hidden folder");
    // Empty folders, even nested ones, are not listed.
    fs::create_directories(root / "empty" / "sub");
    kit::writeFile(home() / "elsewhere" / "g.txt", "g");
    // A folder link is not listed, though its target holds a file.
    fs::create_directory_symlink(home() / "elsewhere", root / "linked");
    kit::writeFile(root / "links only" / "h.txt", "h");
    // The file is moved out and linked back, so "links only" holds nothing but a link and is not
    // listed.
    fs::rename(root / "links only" / "h.txt", root / "h.txt");
    fs::create_symlink(root / "h.txt", root / "links only" / "h-link");
    // Like "Old.app", a ".photoslibrary" package is expected to be left out.
    kit::writeFile(root / "Pictures.photoslibrary" / "x.jpg", "x");
    // "p2" before "p10" shows numbers in names sorted by value, and "deep" before "Notes" shows
    // case ignored in the order.
    kit::writeFile(root / "p10" / "x", "x");
    kit::writeFile(root / "p2" / "x", "x");

    const std::vector<LooseFolder> found = LooseScanner::find(root, {"web"}, {"Hidden by choice"});
    QStringList listed;
    for (const LooseFolder &f : found) {
        listed << f.name;
        EXPECT_EQ(f.state, LooseFolder::State::idle());
        EXPECT_EQ(f.sizeKB, std::nullopt);
        EXPECT_FALSE(f.hasGit);
    }
    EXPECT_EQ(listed, (QStringList{"deep", "Notes", "p2", "p10"}));
}

TEST_F(LooseScanner_, AGitCopyIsLooseOnlyWithoutAnOrigin) {
    // Its only remote is named "backup", not "origin", so the folder is listed with hasGit true.
    kit::writeFile(root / "local-only" / ".git" / "config", "[core]\n\tbare = false\n[remote \"backup\"]\n\turl = x\n");
    kit::writeFile(root / "local-only" / "a.txt", "a");
    kit::writeFile(root / "clone" / ".git" / "config", "[core]\n[remote \"origin\"]\n\turl = https://example.com/x\n");
    kit::writeFile(root / "clone" / "a.txt", "a");
    // The config bytes are not valid text, so no origin is found and the folder is listed as
    // having no git.
    kit::writeFile(root / "odd config" / ".git" / "config", "\xff\xfe not text [remote \"origin\"]");
    kit::writeFile(root / "odd config" / "a.txt", "a");
    // A backup that was ended after GitHub's tool added "origin" is not done yet.
    kit::writeFile(root / "ended backup" / ".git" / "config", "[remote \"origin\"]\n\turl = https://example.com/y\n");
    kit::writeFile(root / "ended backup" / ".git" / "foldwright-backup", "{\"madeGit\": true}\n");
    kit::writeFile(root / "ended backup" / "a.txt", "a");

    const std::vector<LooseFolder> found = LooseScanner::find(root, {}, {});
    // Of four git folders only "clone" drops out; the rest come in name order.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].name, "ended backup");
    EXPECT_TRUE(found[0].hasGit);
    EXPECT_EQ(found[1].name, "local-only");
    EXPECT_TRUE(found[1].hasGit);
    EXPECT_EQ(found[2].name, "odd config") << "a config that is not UTF-8 text counts as none";
    EXPECT_FALSE(found[2].hasGit);
}

TEST_F(LooseScanner_, AWorkingCopyWhoseHistoryIsKeptElsewhereIsNotListed) {
    // Given a linked copy made by git, a submodule-like ".git" file and a ".git" link, each with
    // files of its own, we expect none listed: backing one up would commit into another
    // project's history.
    const fs::path main = home() / "main";
    kit::writeFile(main / "a.txt", "a");
    kit::git(main, {"init", "--quiet", "-b", "main"});
    kit::git(main, {"add", "-A"});
    kit::git(main, {"commit", "--quiet", "-m", "one"});
    // The linked copy git makes under root has a ".git" file pointing back into main's history.
    kit::git(main,
             {"worktree", "add", "--quiet", "-b", "side", QString::fromStdString((root / "linked copy").string())});
    kit::writeFile(root / "submodule" / ".git", "gitdir: ../../main/.git\n");
    kit::writeFile(root / "submodule" / "b.txt", "b");
    kit::writeFile(root / "git link" / "c.txt", "c");
    // Here ".git" is a link to main's history rather than a folder of its own.
    fs::create_directory_symlink(main / ".git", root / "git link" / ".git");
    kit::writeFile(root / "plain" / "d.txt", "d");

    EXPECT_EQ(names(), (QStringList{"plain"}));
}

TEST_F(LooseScanner_, ProjectTopFoldersAndHiddenNamesAreSkippedByExactName) {
    kit::writeFile(root / "web" / "a", "a");
    kit::writeFile(root / "Web2" / "a", "a");
    EXPECT_EQ(names({"web"}, {}), (QStringList{"Web2"}));
    EXPECT_EQ(names({}, {"Web2"}), (QStringList{"web"}));
    // Matching is exact and case-sensitive, so "WEB" hides neither folder.
    EXPECT_EQ(names({}, {"WEB"}), (QStringList{"web", "Web2"}));
}

// A root that does not exist gives an empty list, not an error.
TEST_F(LooseScanner_, AMissingProjectsFolderHasNone) { EXPECT_TRUE(LooseScanner::find(root / "gone", {}, {}).empty()); }

TEST_F(LooseScanner_, SizeIsTheDiskUsageToolsTotalInKilobytes) {
    kit::writeFile(root / "Notes" / "a.txt", std::string(100'000, 'a'));
    // waitFor drives the coroutine until the tool's result arrives.
    const std::optional<std::int64_t> size = QCoro::waitFor(LooseScanner::sizeKB(root / "Notes"));
    ASSERT_TRUE(size.has_value());
    EXPECT_GE(*size, 98); // 100,000 bytes hold at least 98 blocks of 1,024
    EXPECT_LT(*size, 200);

    EXPECT_EQ(QCoro::waitFor(LooseScanner::sizeKB(root / "gone")), std::nullopt) << "du prints no total";
    // A folder named like an option must still be measured as a path.
    const fs::path dashed = root / "-sk";
    kit::writeFile(dashed / "a.txt", "a");
    EXPECT_TRUE(QCoro::waitFor(LooseScanner::sizeKB(dashed)).has_value());
}

// One du output line and the size expected from it; nullopt means no usable total.
struct OutputCase {
    const char *label;
    const char *out;
    std::optional<std::int64_t> size;
};

class DiskUsageOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(DiskUsageOutput, FirstWordIsTheTotalWhenItIsAWholeNumber) {
    EXPECT_EQ(LooseScanner::sizeFromOutput(QString::fromUtf8(GetParam().out)), GetParam().size);
}

// Traced examples: "+7" and "-3" keep their sign; "12\n" fails because only blanks and tabs end
// the word, so the line break stays in it; twenty nines exceed the largest signed 64-bit value,
// which has nineteen digits.
INSTANTIATE_TEST_SUITE_P(Outputs, DiskUsageOutput,
                         ::testing::Values(OutputCase{"Plain", "2048\t/home/a/Documents/Notes\n", 2048},
                                           OutputCase{"LeadingBlanks", "  \t 12 x", 12},
                                           OutputCase{"Signed", "+7\tx", 7}, OutputCase{"Negative", "-3\tx", -3},
                                           OutputCase{"Empty", "", std::nullopt},
                                           OutputCase{"NotANumber", "du: cannot read\n", std::nullopt},
                                           OutputCase{"LineBreakStaysInTheWord", "12\n", std::nullopt},
                                           OutputCase{"Decimal", "1.5\tx", std::nullopt},
                                           OutputCase{"TooLarge", "99999999999999999999\tx", std::nullopt}),
                         [](const auto &info) { return std::string(info.param.label); });

} // namespace
