// Filters the project's own git configuration names (`git lfs install --local`, a clean filter a
// tool installed): checks compare files the way git does where they can, and say so where they
// cannot; a project that needs Git LFS on a computer without it says that, and the size limit
// of a Save measures what the commit holds.

#include "kit/git_fixture.h"
#include "tools/git.h"
#include "tools/git_actions.h"
#include "tools/git_sentences.h"
#include "tools/tools.h"

#include <QCoroTask>

using kit::git;
namespace fs = std::filesystem;

namespace {

LocalStatus statusOf(const fs::path &folder) { return QCoro::waitFor(Git::status(folder, false)); }

/// The file keeps its content and gets other times, as after a copy without -p.
void changeTimes(const fs::path &file, int daysAgo = 400) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24 * daysAgo));
}

const std::string pointerStart = "version https://git-lfs.github.com/spec/v1\n";

} // namespace

class GitFilters : public kit::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        work = makeProject("acme", "site", home() / "Projects/site");
    }

    /// Git LFS on this computer, where the app looks for programs.
    void installGitLfs() {
        fs::create_directories(home() / ".local/bin");
        fs::create_symlink(FOLDWRIGHT_FAKE_GIT_LFS, home() / ".local/bin/git-lfs");
        ASSERT_TRUE(Tools::gitLfs());
    }

    /// The project's own configuration names `driver` for files matching `pattern`, run from
    /// where the fake lives (the way `git lfs install --local` names git-lfs), and commits and
    /// pushes `file` through it.
    void filterThrough(const std::string &driver, const std::string &pattern, const std::string &file,
                       const std::string &content) {
        const QString program = QString(FOLDWRIGHT_FAKE_GIT_LFS);
        git(work, {"config", QString::fromStdString("filter." + driver + ".clean"), program + " clean -- %f"});
        git(work, {"config", QString::fromStdString("filter." + driver + ".smudge"), program + " smudge -- %f"});
        if (driver == "lfs") git(work, {"config", "filter.lfs.process", program + " filter-process"});
        git(work, {"config", QString::fromStdString("filter." + driver + ".required"), "true"});
        kit::writeFile(work / ".gitattributes", pattern + " filter=" + driver + " -text\n");
        kit::writeFile(work / file, content);
        git(work, {"add", "-A"});
        git(work, {"commit", "-qm", "filtered"});
        git(work, {"push", "-q"});
        ASSERT_EQ(git(work, {"cat-file", "-p", QString::fromStdString("HEAD:" + file)}).rfind(pointerStart, 0), 0u)
            << "the commit holds the filtered form";
    }

    fs::path work;
};

// Given files stored through Git LFS whose times changed (git must compare them again), we
// expect a check on a computer with Git LFS to compare them through its standard filter, as
// plain git does: nothing changed. A real edit still counts.
TEST_F(GitFilters, GitLfsFilesAreComparedThroughItsStandardFilter) {
    installGitLfs();
    filterThrough("lfs", "*.mov", "clip.mov", "moving pictures\n");
    changeTimes(work / "clip.mov");
    EXPECT_EQ(statusOf(work).state, RepoState::upToDate());
    kit::writeFile(work / "clip.mov", "other pictures\n");
    EXPECT_EQ(statusOf(work).state, RepoState::unsaved(1, 0));
}

// Given a project whose configuration uses Git LFS on a computer without it, we expect the row
// to say so, and Save and Push to say the same instead of failing half-way.
TEST_F(GitFilters, WithoutGitLfsAProjectThatNeedsItSaysSo) {
    filterThrough("lfs", "*.mov", "clip.mov", "moving pictures\n");
    ASSERT_FALSE(Tools::gitLfs());
    changeTimes(work / "clip.mov");
    EXPECT_EQ(statusOf(work).state, RepoState::attention(GitSentences::needsGitLfs));
    kit::writeFile(work / "notes.txt", "new\n");
    const std::string before = git(work, {"rev-parse", "HEAD"});
    EXPECT_EQ(QCoro::waitFor(Git::commitAll(work, "Saved", std::nullopt)), Outcome::failure(GitSentences::needsGitLfs));
    EXPECT_EQ(QCoro::waitFor(Git::push(work, false)), Outcome::failure(GitSentences::needsGitLfs));
    EXPECT_EQ(git(work, {"rev-parse", "HEAD"}), before);
}

// Given another filter program the project names, we expect a file it handles that git must
// compare again to be reported as something a check cannot tell, while a real change to a file
// it does not handle still counts as one.
TEST_F(GitFilters, AnotherFilterProgramIsSaidToBeUnchecked) {
    installGitLfs();
    filterThrough("tidy", "*.txt", "notes.txt", "notes\n");
    // The person's own git settles the saved times of the file it just committed.
    changeTimes(work / "notes.txt");
    git(work, {"update-index", "-q", "--refresh"});
    kit::writeFile(work / "README.md", "changed\n");
    EXPECT_EQ(statusOf(work).state, RepoState::unsaved(1, 0));
    changeTimes(work / "notes.txt", 500);
    EXPECT_EQ(statusOf(work).state, RepoState::attention(GitSentences::uncheckedFilter("tidy")));
}

// Given a file over the limit that Git LFS stores, we expect Save to commit its pointer: GitHub
// gets what the commit holds, not the file on disk.
TEST_F(GitFilters, TheSizeLimitMeasuresTheLfsPointerNotTheFile) {
    installGitLfs();
    filterThrough("lfs", "*.mov", "clip.mov", "moving pictures\n");
    kit::writeFile(work / "film.mov", "");
    fs::resize_file(work / "film.mov", Git::largestFileBytes + 1);
    EXPECT_EQ(QCoro::waitFor(Git::commitAll(work, "Saved", std::nullopt)), Outcome::success());
    EXPECT_EQ(git(work, {"cat-file", "-p", "HEAD:film.mov"}).rfind(pointerStart, 0), 0u);
}

// Given a check whose listing does not finish in its time (a filter that never answers), we
// expect the row to say git took too long, not that the project is empty and unpublished.
TEST_F(GitFilters, ACheckThatRunsOutOfTimeSaysSo) {
    installGitLfs();
    filterThrough("lfs", "*.mov", "clip.mov", "moving pictures\n");
    changeTimes(work / "clip.mov");
    setEnv("FOLDWRIGHT_FAKE_GIT_LFS_STALL", "1");
    changeTimings([](Timings &t) { t.childTimeoutScale = 0.02; });
    EXPECT_EQ(statusOf(work).state, RepoState::attention(GitSentences::checkTookTooLong));
}
