#include "kit/fake_desktop.h"
#include "kit/temp_home.h"
#include "platform/defaults.h"
#include "platform/projects_folder.h"

namespace fs = std::filesystem;

namespace {

const char *pickHome = "Pick a folder inside your home folder, like Documents or a Projects folder.";
const char *belongs = "That folder belongs to the system or to Claude. Pick a normal folder.";

class ProjectsFolder_ : public kit::TempHome {
protected:
    QString h() const { return QString::fromStdString(home().string()); }
};

TEST_F(ProjectsFolder_, WithoutAChoiceItIsDocuments) {
    EXPECT_EQ(ProjectsFolder::home(), home());
    EXPECT_EQ(ProjectsFolder::path(), home() / "Documents");
    EXPECT_EQ(ProjectsFolder::displayName(), "~/Documents");
    Defaults::set("projectsFolder", "");
    EXPECT_EQ(ProjectsFolder::path(), home() / "Documents") << "an empty text is no choice";
}

TEST_F(ProjectsFolder_, SetStoresTheStandardizedPathOrRemovesTheChoice) {
    ProjectsFolder::set(home() / "Code" / ".." / "Projects" / "");
    EXPECT_EQ(Defaults::string("projectsFolder"), h() + "/Projects");
    EXPECT_EQ(ProjectsFolder::path(), home() / "Projects");
    EXPECT_EQ(ProjectsFolder::displayName(), "~/Projects");
    ProjectsFolder::set(std::nullopt);
    EXPECT_EQ(Defaults::string("projectsFolder"), std::nullopt);
    EXPECT_EQ(ProjectsFolder::path(), home() / "Documents");
}

TEST_F(ProjectsFolder_, DisplayWritesTheHomeFolderAsTilde) {
    EXPECT_EQ(ProjectsFolder::display(home()), "~");
    EXPECT_EQ(ProjectsFolder::display(home() / ""), "~");
    EXPECT_EQ(ProjectsFolder::display(home() / "Documents"), "~/Documents");
    EXPECT_EQ(ProjectsFolder::display(home() / "a" / "." / "b" / ".." / "c"), "~/a/c");
    EXPECT_EQ(ProjectsFolder::display(h().toStdString() + "2"), h() + "2") << "only a whole folder name counts";
    EXPECT_EQ(ProjectsFolder::display("/mnt/disk/Projects"), "/mnt/disk/Projects");
}

TEST_F(ProjectsFolder_, ProblemRefusesTheTopFoldersAndTheSystemsOwn) {
    const std::vector<std::pair<fs::path, const char *>> cases{
        {"/", pickHome},
        {home(), pickHome},
        {home() / "", pickHome},
        {"/Users", pickHome},
        {"/home", pickHome},
        {home() / ".claude", belongs},
        {home() / ".claude" / "projects", belongs},
        {home() / ".claude-config", belongs},
        {home() / "Library", belongs},
        {home() / "Library Projects", belongs},
        {home() / "Library" / "Caches" / "x", belongs},
        {home() / ".config" / "foldwright", belongs},
        {home() / ".local" / "share", belongs},
        {home() / ".cache", belongs},
        {home() / "Documents", nullptr},
        {home() / "Projects", nullptr},
        {home() / "Code" / ".." / "Projects", nullptr},
        {"/mnt/disk/Projects", nullptr},
    };
    for (const auto &[folder, reason] : cases) {
        const auto problem = ProjectsFolder::problem(folder);
        if (reason)
            EXPECT_EQ(problem, QString::fromUtf8(reason)) << folder;
        else
            EXPECT_EQ(problem, std::nullopt) << folder;
    }
}

TEST_F(ProjectsFolder_, PickAsksTheDesktopStartingAtTheCurrentFolder) {
    kit::FakeDesktop desktop;
    ProjectsFolder::set(home() / "Code");
    desktop.pickAnswer = home() / "Projects";
    EXPECT_EQ(ProjectsFolder::pick(desktop), home() / "Projects");
    ASSERT_EQ(desktop.picks.size(), 1u);
    const Desktop::FolderRequest &asked = desktop.picks.front();
    EXPECT_EQ(asked.title, "Local projects folder");
    EXPECT_EQ(asked.message,
              "Pick the folder on this computer that holds your projects. Other computers can use a different folder.");
    EXPECT_EQ(asked.prompt, "Use This Folder");
    EXPECT_EQ(asked.startFolder, home() / "Code");
    desktop.pickAnswer.reset();
    EXPECT_EQ(ProjectsFolder::pick(desktop), std::nullopt);
}

} // namespace
