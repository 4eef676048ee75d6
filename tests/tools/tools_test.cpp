#include "kit/temp_home.h"
#include "tools/tools.h"

#include <QCoroTask>
#include <QDir>

class Tools_ : public kit::TempHome {
protected:
    QString makeFile(const std::string &relative, bool executable) {
        const auto path = home() / relative;
        kit::writeFile(path, "#!/bin/sh\n");
        std::filesystem::permissions(path, executable ? std::filesystem::perms(0755) : std::filesystem::perms(0644));
        return QString::fromStdString(path.string());
    }
};

TEST_F(Tools_, GhIsLookedForBesideUsThenInTheUsualPlacesThenTheDistribution) {
    const QStringList candidates = Tools::builtInGhCandidates();
    ASSERT_EQ(candidates.size(), 5);
    EXPECT_EQ(candidates[0], *Tools::ownExecutableFolder() + "/gh");
    EXPECT_EQ(candidates[1], QString::fromStdString((home() / ".local/bin/gh").string()));
    EXPECT_EQ(candidates.mid(2), (QStringList{"/opt/homebrew/bin/gh", "/usr/local/bin/gh", "/usr/bin/gh"}));

    setEnv(Tools::searchPathVariable, std::nullopt);
    setEnv("PATH", "/usr/bin:/bin");
    EXPECT_EQ(Tools::searchPathOverride(), std::nullopt);
    EXPECT_EQ(Tools::ghCandidates(), candidates + QStringList{"/bin/gh"})
        << "without the override the built-in places hold, then PATH's folders not among them";
}

TEST_F(Tools_, AGhOnThePersonsPathIsFoundAfterTheBuiltInPlaces) {
    // Given a gh in ~/bin that only PATH names (as for a gh of the person's own, a nix profile or
    // Linuxbrew), we expect it found once the test's override is gone; relative and empty PATH
    // entries name no place and are passed over.
    const QString own = makeFile("bin/gh", true);
    const std::string bin = (home() / "bin").string();
    EXPECT_EQ(Tools::ghOnPath(QString::fromStdString("relative:" + bin + "/::.:" + bin + ":/usr/bin")),
              (QStringList{own, "/usr/bin/gh"}));

    setEnv("PATH", "relative:.:" + bin);
    EXPECT_EQ(Tools::gh(), std::nullopt) << "the override still replaces the whole list";
    setEnv(Tools::searchPathVariable, std::nullopt);
    ASSERT_EQ(Tools::ghCandidates().mid(0, 5), Tools::builtInGhCandidates());
    EXPECT_EQ(Tools::ghCandidates().mid(5), QStringList{own});
    // The built-in places come first; which of them holds a gh depends on the machine, so only
    // the order is asked here and what PATH adds is looked for there alone.
    EXPECT_EQ(Tools::firstRunnable(Tools::ghCandidates().mid(5)), own);
}

TEST_F(Tools_, OnlyARegularExecutableFileCounts) {
    const QString folder = QString::fromStdString((home() / "a/gh").string());
    std::filesystem::create_directories(home() / "a/gh");
    const QString plain = makeFile("b/gh", false);
    const QString runnable = makeFile("c/gh", true);
    const QString later = makeFile("d/gh", true);
    EXPECT_EQ(Tools::firstRunnable({folder, plain, runnable, later}), runnable);
    EXPECT_EQ(Tools::firstRunnable({folder, plain, "/no/such/gh"}), std::nullopt);
}

TEST_F(Tools_, GhInTheHomeFolderIsFoundAsSoonAsItAppears) {
    // Beside the test program there is no gh (the build keeps the fake in a folder of its own), so
    // the home's place is the first of the built-in places that can hold one.
    const QStringList builtIn = Tools::builtInGhCandidates().mid(0, 2);
    EXPECT_EQ(Tools::firstRunnable(builtIn), std::nullopt);
    EXPECT_EQ(Tools::gh(), std::nullopt);
    const QString installed = makeFile(".local/bin/gh", true);
    EXPECT_EQ(Tools::firstRunnable(builtIn), installed);
    EXPECT_EQ(Tools::gh(), installed);
}

TEST_F(Tools_, TheOverrideIsTheOnlyPlaceProgramsAreLookedFor) {
    // Given the override naming two folders (and blanks), we expect gh looked for in them alone,
    // in order, and the process's PATH confined to them.
    const std::string first = (home() / "first").string(), second = (home() / "second").string();
    setEnv(Tools::searchPathVariable, first + "::" + second + ":");
    EXPECT_EQ(Tools::searchPathOverride(),
              (QStringList{QString::fromStdString(first), QString::fromStdString(second)}));
    EXPECT_EQ(Tools::ghCandidates(),
              (QStringList{QString::fromStdString(first + "/gh"), QString::fromStdString(second + "/gh")}));
    EXPECT_EQ(Tools::gh(), std::nullopt);
    const QString later = makeFile("second/gh", true);
    EXPECT_EQ(Tools::gh(), later);
    const QString earlier = makeFile("first/gh", true);
    EXPECT_EQ(Tools::gh(), earlier);

    setEnv("PATH", "/usr/local/bin:/usr/bin:/bin");
    Tools::confineProgramSearch();
    EXPECT_EQ(qEnvironmentVariable("PATH"), QString::fromStdString(first + ":" + second));

    setEnv(Tools::searchPathVariable, "");
    EXPECT_EQ(Tools::ghCandidates(), QStringList()) << "an empty list finds nothing";
    EXPECT_EQ(Tools::gh(), std::nullopt);

    setEnv(Tools::searchPathVariable, std::nullopt);
    setEnv("PATH", "/usr/bin:/bin");
    Tools::confineProgramSearch();
    EXPECT_EQ(qEnvironmentVariable("PATH"), "/usr/bin:/bin") << "without the override PATH stays";
}

TEST_F(Tools_, GitIsInstalledHereAndNewEnough) {
    EXPECT_STREQ(Tools::git, "/usr/bin/git");
    const Tools::GitCheck git = QCoro::waitFor(Tools::checkGit());
    EXPECT_TRUE(git.runs);
    ASSERT_TRUE(git.version.has_value());
    EXPECT_TRUE(git.usable()) << git.version->text().toStdString();
}

TEST(ToolVersion, ReadsTheNumbersAfterTheWordVersion) {
    const std::vector<std::pair<QString, std::optional<ToolVersion>>> answers{
        {"git version 2.39.5\n", ToolVersion{2, 39, 5}},
        {"git version 2.39.2 (Apple Git-143)", ToolVersion{2, 39, 2}},
        {"git version 2.45.1.windows.1", ToolVersion{2, 45, 1}},
        {"gh version 2.4.0+dfsg1 (2022-03-23 Ubuntu 2.4.0+dfsg1-2)\nhttps://github.com/cli/cli/releases/latest\n",
         ToolVersion{2, 4, 0}},
        {"gh version 2.17 (fake)", ToolVersion{2, 17, 0}},
        {"gh version (devel)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[answer, expected] : answers)
        EXPECT_EQ(parseToolVersion(answer), expected) << answer.toStdString();
    EXPECT_LT((ToolVersion{2, 4, 0}), (ToolVersion{2, 17, 0})) << "numbers, not text order";
    EXPECT_LT((ToolVersion{2, 30, 9}), Tools::minimumGit);
    EXPECT_FALSE((Tools::GitCheck{true, ToolVersion{2, 30, 2}}).usable());
    EXPECT_TRUE((Tools::GitCheck{true, std::nullopt}).usable()) << "a git that names no version is tried";
    EXPECT_FALSE(Tools::GitCheck{}.usable());
}
