#include "kit/git_fixture.h"
#include "tools/git.h"
#include "tools/git_actions.h"

#include <QCoroTask>

#include <set>

using kit::git;
namespace fs = std::filesystem;

namespace {

const QString alreadyOther = "That folder is already a different project.";

QString gitHubUrl(const std::string &owner, const std::string &name) {
    return QString::fromStdString("https://github.com/" + owner + "/" + name);
}

Outcome download(const QString &url, std::optional<QString> branch, const fs::path &to) {
    return QCoro::waitFor(Git::download(url, std::move(branch), to));
}

std::string upstreamOf(const fs::path &work) {
    return git(work, {"rev-parse", "--abbrev-ref", "--symbolic-full-name", "@{u}"});
}

} // namespace

class GitDownload : public kit::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        makeGitHubRepo("acme", "site");
    }
    /// Commits files on GitHub's `branch` through a working copy of its own.
    void publish(const std::string &name, const std::map<std::string, std::string> &files,
                 const std::string &branch = "main") {
        const auto seed = root() / "publish" / name;
        if (!fs::exists(seed)) cloneFromGitHub("acme", name, seed);
        for (const auto &[file, text] : files)
            kit::writeFile(seed / file, text);
        git(seed, {"add", "-A"});
        git(seed, {"commit", "-qm", "publish"});
        git(seed, {"push", "-q", "origin", QString::fromStdString("HEAD:" + branch)});
    }
};

TEST_F(GitDownload, ClonesIntoAMissingFolderAndMakesItsParents) {
    const auto to = home() / "Projects/clients/site";
    EXPECT_EQ(download(gitHubUrl("acme", "site"), "main", to), Outcome::success());
    EXPECT_EQ(kit::readFile(to / "README.md"), "# site\n");
    EXPECT_EQ(upstreamOf(to), "origin/main");
    EXPECT_EQ(QCoro::waitFor(Git::status(to, false)).state, RepoState::upToDate());
}

TEST_F(GitDownload, AFolderHoldingOnlyDsStoreIsCloned) {
    // git refuses to clone into a folder that holds anything; Finder's file must not stop it.
    const auto to = home() / "Projects/site";
    kit::writeFile(to / ".DS_Store", "finder\n");
    EXPECT_EQ(download(gitHubUrl("acme", "site"), std::nullopt, to), Outcome::success());
    EXPECT_EQ(kit::readFile(to / "README.md"), "# site\n");
    EXPECT_EQ(upstreamOf(to), "origin/main");
    EXPECT_FALSE(fs::exists(to / ".DS_Store"));
}

TEST_F(GitDownload, AFolderThatIsAlreadyAProjectIsLeftAlone) {
    for (const bool withFiles : {true, false}) {
        const auto to = home() / (withFiles ? "Projects/full" : "Projects/bare");
        fs::create_directories(to);
        git(to, {"init", "-q"});
        if (withFiles) kit::writeFile(to / "notes.txt", "mine\n");
        kit::writeFile(to / ".DS_Store", "finder\n");

        EXPECT_EQ(download(gitHubUrl("acme", "site"), "main", to), Outcome::failure(alreadyOther));
        EXPECT_FALSE(kit::runNow("/usr/bin/git", {"config", "remote.origin.url"}, to).ok()) << "nothing was run";
        EXPECT_FALSE(fs::exists(to / "README.md"));
    }
}

TEST_F(GitDownload, InPlaceKeepsTheFilesAndANestedProjectTheRepositoryIgnores) {
    // A project whose subfolder is a project of its own: the parent lists the child in its
    // ignore file, and the folder already holds the child.
    makeGitHubRepo("acme", "parent");
    makeGitHubRepo("acme", "child");
    publish("parent", {{".gitignore", "child/\n"}, {"src/app.txt", "app\n"}});
    const auto to = home() / "Projects/parent";
    cloneFromGitHub("acme", "child", to / "child");
    kit::writeFile(to / "notes.txt", "mine\n");

    EXPECT_EQ(download(gitHubUrl("acme", "parent"), std::nullopt, to), Outcome::success());

    EXPECT_EQ(kit::readFile(to / "src/app.txt"), "app\n");
    EXPECT_EQ(kit::readFile(to / "notes.txt"), "mine\n");
    EXPECT_EQ(git(to, {"rev-parse", "--abbrev-ref", "HEAD"}), "main") << "main when the default branch is unknown";
    EXPECT_EQ(upstreamOf(to), "origin/main");
    EXPECT_EQ(QCoro::waitFor(Git::status(to, false)), (LocalStatus{RepoState::unsaved(1, 0), "main", false}))
        << "only notes.txt is new; the child is ignored";
    EXPECT_EQ(QCoro::waitFor(Git::status(to / "child", false)), (LocalStatus{RepoState::upToDate(), "main", false}));

    // The same repository downloaded into a missing folder is a plain clone without the child.
    const auto fresh = home() / "Elsewhere/parent";
    EXPECT_EQ(download(gitHubUrl("acme", "parent"), "main", fresh), Outcome::success());
    EXPECT_TRUE(fs::exists(fresh / "src/app.txt"));
    EXPECT_FALSE(fs::exists(fresh / "child"));
}

TEST_F(GitDownload, InPlaceChecksOutTheDefaultBranch) {
    publish("site", {{"trunk.txt", "trunk\n"}}, "trunk");
    const auto to = home() / "Projects/site";
    kit::writeFile(to / "notes.txt", "mine\n");
    EXPECT_EQ(download(gitHubUrl("acme", "site"), "trunk", to), Outcome::success());
    EXPECT_EQ(git(to, {"rev-parse", "--abbrev-ref", "HEAD"}), "trunk");
    EXPECT_EQ(upstreamOf(to), "origin/trunk");
    EXPECT_EQ(kit::readFile(to / "trunk.txt"), "trunk\n");
}

TEST_F(GitDownload, AFailedCheckoutLeavesAProjectBehind) {
    // A local file in the way of the checkout: git's line, and the folder now holds a ".git".
    const auto to = home() / "Projects/site";
    kit::writeFile(to / "README.md", "my own readme\n");
    const Outcome first = download(gitHubUrl("acme", "site"), "main", to);
    ASSERT_FALSE(first.succeeded());
    EXPECT_TRUE(first.text().startsWith("error: ")) << first.text().toStdString();
    EXPECT_TRUE(first.text().contains("would be overwritten")) << first.text().toStdString();
    EXPECT_EQ(kit::readFile(to / "README.md"), "my own readme\n");

    EXPECT_EQ(download(gitHubUrl("acme", "site"), "main", to), Outcome::failure(alreadyOther));
}

TEST_F(GitDownload, AFailedCloneAnswersGitsLine) {
    const auto to = home() / "Projects/missing";
    const Outcome outcome = download(gitHubUrl("acme", "missing"), "main", to);
    ASSERT_FALSE(outcome.succeeded());
    EXPECT_TRUE(outcome.text().startsWith("fatal: ")) << outcome.text().toStdString();
}

TEST_F(GitDownload, AnAddressThatLooksLikeAnOptionIsOnlyAnAddress) {
    const auto marker = root() / "ran";
    const QString url = "--upload-pack=touch " + QString::fromStdString(marker.string());

    // Clone path: git reads the text as the repository and finds none.
    const Outcome cloned = download(url, "main", home() / "Projects/a");
    ASSERT_FALSE(cloned.succeeded());
    EXPECT_TRUE(cloned.text().contains(url)) << cloned.text().toStdString();

    // In-place path: the text becomes origin's address, and fetching from it fails.
    const auto inPlace = home() / "Projects/b";
    kit::writeFile(inPlace / "notes.txt", "mine\n");
    EXPECT_FALSE(download(url, "main", inPlace).succeeded());
    EXPECT_EQ(git(inPlace, {"config", "remote.origin.url"}), url.toStdString());

    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(GitDownload, AFolderNamedInBytesThatAreNotUtf8GetsTheCopyItself) {
    // Given folder names git and the file system take as bytes, we expect the clone (and the
    // copy made in place) in exactly that folder, and no other folder made beside it.
    const fs::path projects = home() / "Projects";
    const fs::path missing = projects / "caf\xe9-\xff";
    EXPECT_EQ(download(gitHubUrl("acme", "site"), "main", missing), Outcome::success());
    EXPECT_EQ(kit::readFile(missing / "README.md"), "# site\n");

    const fs::path filled = projects / "\xfe-mine";
    kit::writeFile(filled / "notes.txt", "mine\n");
    EXPECT_EQ(download(gitHubUrl("acme", "site"), "main", filled), Outcome::success());
    EXPECT_EQ(kit::readFile(filled / "README.md"), "# site\n");
    EXPECT_EQ(QCoro::waitFor(Git::status(filled, false)), (LocalStatus{RepoState::unsaved(1, 0), "main", false}));

    std::set<fs::path> made;
    for (const auto &entry : fs::directory_iterator(projects))
        made.insert(entry.path().filename());
    EXPECT_EQ(made, (std::set<fs::path>{"caf\xe9-\xff", "\xfe-mine"}));
}
