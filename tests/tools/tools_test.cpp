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
    const QStringList candidates = Tools::ghCandidates();
    ASSERT_EQ(candidates.size(), 5);
    EXPECT_EQ(candidates[0], *Tools::ownExecutableFolder() + "/gh");
    EXPECT_EQ(candidates[1], QString::fromStdString((home() / ".local/bin/gh").string()));
    EXPECT_EQ(candidates.mid(2), (QStringList{"/opt/homebrew/bin/gh", "/usr/local/bin/gh", "/usr/bin/gh"}));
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
    if (Tools::firstRunnable(Tools::ghCandidates().mid(0, 1))) GTEST_SKIP() << "a gh lies beside the test program";
    const QString installed = makeFile(".local/bin/gh", true);
    EXPECT_EQ(Tools::gh(), installed);
}

TEST_F(Tools_, GitIsInstalledHere) {
    EXPECT_STREQ(Tools::git, "/usr/bin/git");
    EXPECT_TRUE(QCoro::waitFor(Tools::gitInstalled()));
}
