// git's saved file times: a check that finds them stale refreshes them once, so the next checks
// need not read every tracked file again, and it never takes the index from the person's own git.

#include "kit/git_fixture.h"
#include "tools/git.h"
#include "tools/shell.h"
#include "tools/tools.h"

#include <QCoroTask>

#include <sys/stat.h>

using kit::git;
namespace fs = std::filesystem;

namespace {

constexpr int trackedFiles = 40;

LocalStatus statusOf(const fs::path &folder) { return QCoro::waitFor(Git::status(folder, false)); }

/// How many tracked files a plain read-only `git status` reads in full, as git's trace says.
std::string filesGitReadsAgain(const fs::path &folder) {
    const ShellResult listed =
        QCoro::waitFor(Shell::run(QString::fromLatin1(Tools::git), {"--no-optional-locks", "status", "--porcelain"},
                                  folder, {{"GIT_TRACE2_EVENT", "2"}}, std::nullopt, 60));
    const QString key = "\"key\":\"refresh/sum_scan\",\"value\":\"";
    const qsizetype at = listed.err.indexOf(key);
    if (at < 0) return "no trace";
    return listed.err.mid(at + key.size()).section(u'"', 0, 0).toStdString();
}

/// The index file as the file system has it: a rewrite replaces it with a new one.
std::pair<ino_t, long> indexIdentity(const fs::path &folder) {
    struct stat info {};
    ::stat((folder / ".git/index").c_str(), &info);
    return {info.st_ino, info.st_mtim.tv_nsec};
}

/// Every tracked file gets other times, its content stays: a copy without -p, a restore.
void changeTimes(const fs::path &folder) {
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().string().find("/.git") != std::string::npos || !entry.is_regular_file()) continue;
        fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    }
}

} // namespace

class GitIndexTimes : public kit::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        work = makeProject("acme", "site", home() / "Projects/site");
        for (int i = 0; i < trackedFiles; ++i)
            kit::writeFile(work / "docs" / ("page-" + std::to_string(i) + ".md"), "page " + std::to_string(i) + "\n");
        git(work, {"add", "-A"});
        git(work, {"commit", "-qm", "pages"});
        git(work, {"push", "-q"});
        ASSERT_EQ(filesGitReadsAgain(work), "0");
    }
    fs::path work;
};

// Given files whose times changed but not their content, we expect the first check to answer
// "up to date" and leave the index's saved times fresh: git then reads no file again.
TEST_F(GitIndexTimes, StaleTimesAreRefreshedByTheCheckThatFindsThem) {
    changeTimes(work);
    ASSERT_NE(filesGitReadsAgain(work), "0");
    EXPECT_EQ(statusOf(work).state, RepoState::upToDate());
    EXPECT_EQ(filesGitReadsAgain(work), "0");
    const auto refreshed = indexIdentity(work);
    EXPECT_EQ(statusOf(work).state, RepoState::upToDate());
    EXPECT_EQ(indexIdentity(work), refreshed) << "fresh times are not written again";
}

// Given a lock another program's git holds, we expect the check to answer as ever and to leave
// both the lock and the index alone: the refresh is the next check's, once the lock is gone.
TEST_F(GitIndexTimes, AHeldIndexLockIsLeftAloneAndTheNextCheckRefreshes) {
    changeTimes(work);
    kit::writeFile(work / ".git/index.lock", "theirs");
    const auto before = indexIdentity(work);
    EXPECT_EQ(statusOf(work).state, RepoState::upToDate());
    EXPECT_EQ(kit::readFile(work / ".git/index.lock"), "theirs");
    EXPECT_EQ(indexIdentity(work), before);
    fs::remove(work / ".git/index.lock");
    EXPECT_EQ(statusOf(work).state, RepoState::upToDate());
    EXPECT_EQ(filesGitReadsAgain(work), "0");
}

// Given a real edit that keeps the file's size (git must read it to see the change), we expect
// checks to count it and never rewrite the index for it: only unchanged files read in full are
// a reason to refresh.
TEST_F(GitIndexTimes, ARealEditOfTheSameSizeIsNoReasonToRewriteTheIndex) {
    kit::writeFile(work / "docs/page-7.md", "PAGE 7\n");
    const auto before = indexIdentity(work);
    EXPECT_EQ(statusOf(work).state, RepoState::unsaved(1, 0));
    EXPECT_EQ(statusOf(work).state, RepoState::unsaved(1, 0));
    EXPECT_EQ(indexIdentity(work), before);
}
