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
    EXPECT_EQ(Tools::searchPathOverride(), std::nullopt);
    EXPECT_EQ(Tools::ghCandidates(), candidates) << "without the override the built-in places hold";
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

TEST_F(Tools_, GitIsInstalledHere) {
    EXPECT_STREQ(Tools::git, "/usr/bin/git");
    EXPECT_TRUE(QCoro::waitFor(Tools::gitInstalled()));
}
