/*
 * Checks three things: where the app counts as installed, how the bundle folder is found from the
 * executable, and how values are read from Info.ini. TempHome provides home() and root(), and h()
 * returns home() as a QString.
 */
#include "kit/temp_home.h"
#include "platform/install_location.h"

namespace fs = std::filesystem;

class InstallLocation_ : public kit::TempHome {
protected:
    QString h() const { return QString::fromStdString(home().string()); }
};

// Only the exact bundle path directly under /opt, or under the given home's Applications folder,
// counts. A renamed binary, a deeper folder, Downloads and the top-level /Applications are all
// refused.
TEST_F(InstallLocation_, InstalledOnlyAsFoldwrightAppInApplicationsOrOpt) {
    EXPECT_TRUE(InstallLocation::isInstalled("/opt/Foldwright.app/bin/foldwright", h()));
    EXPECT_TRUE(InstallLocation::isInstalled(h() + "/Applications/Foldwright.app/bin/foldwright", h()));
    for (const QString &other :
         {QString("/usr/bin/foldwright"), QString("/opt/Foldwright.app/bin/foldwright2"),
          QString("/opt/x/Foldwright.app/bin/foldwright"), h() + "/Downloads/Foldwright.app/bin/foldwright",
          QString("/Applications/Foldwright.app/bin/foldwright")})
        EXPECT_FALSE(InstallLocation::isInstalled(other, h())) << other.toStdString();
    EXPECT_FALSE(InstallLocation::isInstalled()) << "the tests run from the build folder";
}

TEST_F(InstallLocation_, ApplicationsReachedThroughALinkCounts) {
    fs::create_directories(root() / "apps");
    // Home's Applications becomes a link to root()/apps. A path under apps, written without the
    // link, must still count.
    fs::create_directory_symlink(root() / "apps", home() / "Applications");
    const QString real = QString::fromStdString((root() / "apps").string());
    EXPECT_TRUE(InstallLocation::isInstalled(real + "/Foldwright.app/bin/foldwright", h()));
}

TEST_F(InstallLocation_, TheBundleIsTheFolderAroundBin) {
    EXPECT_EQ(InstallLocation::bundle("/opt/Foldwright.app/bin/foldwright"), "/opt/Foldwright.app");
    // A build-folder executable has no bin folder inside a .app around it, so there is no bundle.
    EXPECT_EQ(InstallLocation::bundle("/work/build/default/foldwright"), std::nullopt);
    ASSERT_TRUE(InstallLocation::executable().has_value());
    EXPECT_TRUE(InstallLocation::executable()->startsWith('/'));
}

TEST_F(InstallLocation_, InfoValuesAreReadFromKeyValueLines) {
    const auto info = root() / "Info.ini";
    kit::writeFile(info, "; the app's information\n[Info]\n# a comment\n"
                         "CFBundleShortVersionString = 1.4.2\n"
                         "FoldwrightUpdateFeed=\"https://example.com/feed.json\"\n"
                         "Blank=   \n");
    const QString file = QString::fromStdString(info.string());
    EXPECT_EQ(InstallLocation::infoValue(file, "CFBundleShortVersionString"), "1.4.2");
    EXPECT_EQ(InstallLocation::infoValue(file, "FoldwrightUpdateFeed"), "https://example.com/feed.json");
    EXPECT_EQ(InstallLocation::infoValue(file, "Blank"), std::nullopt);
    EXPECT_EQ(InstallLocation::infoValue(file, "Missing"), std::nullopt);
    EXPECT_EQ(InstallLocation::infoValue(file + "x", "CFBundleShortVersionString"), std::nullopt);
    EXPECT_EQ(InstallLocation::version(), "dev") << "the tests do not run from an app folder";
}
