// `foldwright --snapshot <png>` in a home of its own: the pictures are made in this process with
// the mode's waits cut to nothing; the built program runs once, for what only a process shows.

#include "kit/git_fixture.h"
#include "kit/temp_home.h"
#include "store/application.h"
#include "tools/github_owner.h"
#include "tools/shell.h"
#include "ui/content_view.h"
#include "ui/snapshot_mode.h"

#include <QCoroTask>
#include <QImage>

namespace fs = std::filesystem;

using namespace std::chrono_literals;

namespace {

/// The picture the mode writes for `modifiers` in this process, as a fresh start of the program
/// would make it; a null image when it wrote none.
QImage picture(const fs::path &file, const QStringList &modifiers) {
    const QString path = QString::fromStdString(file.string());
    QStringList args{"foldwright", "--snapshot", path};
    args << modifiers;
    Application app;
    EXPECT_TRUE(QCoro::waitFor(SnapshotMode::snapshot(app, SnapshotMode::options(args), path)));
    return QImage(path);
}

void noWaits(Timings &timings) {
    timings.snapshotSettle = 0ms;
    timings.snapshotLayout = 0ms;
}

} // namespace

class SnapshotRun : public kit::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        changeTimings(noWaits);
    }
    QImage snapshot(const QString &name, const QStringList &modifiers) {
        return picture(root() / name.toStdString(), modifiers);
    }
    static int lightness(const QImage &image, int x, int y) { return image.pixelColor(x, y).lightness(); }
};

TEST_F(SnapshotRun, DemoDrawsTheWindowAtItsWidthInsideRoundedCorners) {
    const QImage light = snapshot("light.png", {"--demo"});
    ASSERT_FALSE(light.isNull());
    EXPECT_EQ(light.width(), ContentView::columnWidth);
    EXPECT_GE(light.height(), 120) << "the header and the list area at least";
    EXPECT_EQ(light.pixelColor(0, 0).alpha(), 0) << "nothing outside the rounded outline";
    EXPECT_EQ(light.pixelColor(light.width() - 1, light.height() - 1).alpha(), 0);
    EXPECT_EQ(light.pixelColor(light.width() / 2, 2).alpha(), 255);
    EXPECT_GT(lightness(light, light.width() / 2, 2), 200);

    const QImage dark = snapshot("dark.png", {"--demo", "--dark"});
    ASSERT_FALSE(dark.isNull());
    EXPECT_EQ(dark.size(), light.size());
    EXPECT_LT(lightness(dark, dark.width() / 2, 2), 80);
}

TEST_F(SnapshotRun, SignedOutAndOwnerChoiceDrawTheirCards) {
    const QImage signedIn = snapshot("in.png", {"--demo"});
    const QImage signedOut = snapshot("out.png", {"--demo", "--signed-out"});
    const QImage choose = snapshot("choose.png", {"--demo", "--choose"});
    // Signed out, the owner choice set after the demo data changes nothing: the sign-in card wins.
    const QImage both = snapshot("both.png", {"--demo", "--signed-out", "--choose"});
    ASSERT_FALSE(signedOut.isNull());
    ASSERT_FALSE(choose.isNull());
    EXPECT_EQ(signedOut.width(), ContentView::columnWidth);
    EXPECT_EQ(choose.width(), ContentView::columnWidth);
    EXPECT_NE(signedOut, choose);
    EXPECT_NE(signedOut, signedIn);
    EXPECT_EQ(both.size(), signedOut.size()); // the status line's seconds may differ
    EXPECT_NE(both.size(), choose.size());
    EXPECT_NE(choose, signedIn) << "the owner chooser replaces the project list";
}

TEST_F(SnapshotRun, WithoutADemoModifiersOfTheDemoAreIgnored) {
    // This computer's real state, which here is nobody signed in: --choose changes nothing.
    const QImage plain = snapshot("plain.png", {});
    const QImage choose = snapshot("choose.png", {"--choose"});
    ASSERT_FALSE(plain.isNull());
    EXPECT_EQ(plain.size(), choose.size());
}

TEST(SnapshotOptions, DemoModifiersNeedTheDemoAndOnlyTheFirstGroupOpens) {
    const SnapshotMode::Options demo =
        SnapshotMode::options({"foldwright", "--snapshot", "a.png", "--demo", "--signed-out", "--choose",
                               "--open-group", "Clients", "--open-group", "Apps", "--tall", "--expanded", "--dark"});
    EXPECT_TRUE(demo.demo && demo.signedOut && demo.choose && demo.tall && demo.expanded && demo.dark);
    EXPECT_EQ(demo.openGroup, "Clients");

    const SnapshotMode::Options real =
        SnapshotMode::options({"foldwright", "--snapshot", "a.png", "--signed-out", "--choose", "--open-group"});
    EXPECT_FALSE(real.demo || real.signedOut || real.choose || real.tall || real.expanded || real.dark);
    EXPECT_TRUE(real.openGroup.isNull()) << "a last --open-group names nothing";
}

TEST_F(SnapshotRun, APictureThatCannotBeWrittenIsAFailure) {
    const QString path = QString::fromStdString((root() / "no-such-folder" / "window.png").string());
    const ShellResult result = kit::runBlocking(QString(FOLDWRIGHT_EXECUTABLE), {"--snapshot", path, "--demo"}, home(),
                                                Shell::environment(), std::nullopt, 120);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.contains("could not write the picture to " + path)) << result.err.toStdString();
    EXPECT_FALSE(fs::exists(root() / "no-such-folder"));
}

/// `--snapshot` without `--demo`: this computer's real state, against the fake GitHub tool.
class SnapshotOfThisComputer : public kit::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        changeTimings(noWaits);
    }
};

TEST_F(SnapshotOfThisComputer, RunsItsOneRefreshWithoutFetching) {
    // Given a clone behind GitHub, online and then with GitHub's list failing, we expect the
    // list asked for once per picture and nothing fetched: the clone's idea of GitHub's branch
    // stays as it was.
    installFakeGh();
    kit::FakeGitHub github = fakeGitHub();
    github.signIn("alice");
    GitHub::setOwner(QString("acme"));
    const fs::path clone = makeProject("acme", "site", home() / "Documents" / "site");
    commitOnGitHub("acme", "site");
    const std::string known = kit::git(clone, {"rev-parse", "origin/main"});

    for (const bool online : {true, false}) {
        SCOPED_TRACE(online ? "online" : "offline");
        if (!online) github.failWhen({.args = {"repo", "list"}, .prefix = true, .exit = 1, .err = "HTTP 502"});
        github.clearCalls();
        EXPECT_FALSE(picture(root() / "real.png", {}).isNull());
        int lists = 0;
        for (const kit::GhCall &call : github.calls())
            if (call.args.size() >= 2 && call.args[0] == "repo" && call.args[1] == "list") ++lists;
        EXPECT_EQ(lists, 1);
        EXPECT_EQ(kit::git(clone, {"rev-parse", "origin/main"}), known) << "nothing was fetched";
    }
}
