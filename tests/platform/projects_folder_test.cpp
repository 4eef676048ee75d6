/*
 * Checks how the projects folder is chosen, stored, shown and checked. A stored projectsFolder
 * setting overrides the desktop's documents folder from user-dirs.dirs, which in turn falls back
 * to ~/Documents. A folder the picker refuses never becomes the path. The fake desktop records
 * each folder request, so pick can be checked.
 */
#include "kit/fake_desktop.h"
#include "kit/temp_home.h"
#include "platform/defaults.h"
#include "platform/projects_folder.h"

namespace fs = std::filesystem;

namespace {

// Refusal sentences shared by problem() and by the settings-file warnings below.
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
    // The .. and the trailing empty part are resolved before storing, so the stored text is
    // home/Projects with no trailing slash.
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
    // The path is normalised before the home prefix is replaced: a/./b/../c becomes a/c.
    EXPECT_EQ(ProjectsFolder::display(home() / "a" / "." / "b" / ".." / "c"), "~/a/c");
    EXPECT_EQ(ProjectsFolder::display(h().toStdString() + "2"), h() + "2") << "only a whole folder name counts";
    EXPECT_EQ(ProjectsFolder::display("/mnt/disk/Projects"), "/mnt/disk/Projects");
}

TEST_F(ProjectsFolder_, ProblemRefusesTheTopFoldersAndTheSystemsOwn) {
    // Refused: the root, the home folder with or without a slash, /Users, /home, and hidden or
    // app-owned folders and anything below them. A name that only begins with a refused one, such
    // as Library Projects, is refused too. Accepted: normal folders, a path whose .. resolves
    // inside home, and folders on other disks.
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

TEST_F(ProjectsFolder_, WithoutAChoiceItIsTheDesktopsDocumentsFolder) {
    // $HOME in the desktop's list of standard folders expands to the test home, so the default
    // becomes Dokumente.
    kit::writeFile(home() / ".config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(ProjectsFolder::defaultPath(), home() / "Dokumente");
    EXPECT_EQ(ProjectsFolder::path(), home() / "Dokumente");
    EXPECT_EQ(ProjectsFolder::displayName(), "~/Dokumente");

    // Picking it is going back to the default: nothing is stored.
    ProjectsFolder::set(home() / "Projects");
    EXPECT_EQ(ProjectsFolder::path(), home() / "Projects");

    // A documents folder the picker would refuse is not used either.
    kit::writeFile(home() / ".config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/\"\n");
    // With the documents entry pointing at /, which the picker refuses, clearing the choice falls
    // back to home/Documents.
    ProjectsFolder::set(std::nullopt);
    EXPECT_EQ(ProjectsFolder::path(), home() / "Documents");
}

TEST_F(ProjectsFolder_, AStoredFolderIsHeldToThePickersChecks) {
    // Given the settings file edited by hand, we expect a folder the picker would refuse, or a
    // path that is not absolute, to give way to the default with a sentence that names it.
    const std::string fallback = "Foldwright can't use, so it uses ~/Documents instead. ";
    const std::string notFull = "Write its full path, starting with \"/\", or pick the folder from the gear menu.";
    const struct {
        const char *name;
        std::string json; // the value of "projectsFolder"
        fs::path used;
        std::string sentence; // empty: none
    } cases[] = {
        {"the whole disk", "\"/\"", home() / "Documents",
         "Your settings file names \"/\" as the projects folder, which " + fallback + pickHome},
        {"a tilde the shell would expand", "\"~/Documents\"", home() / "Documents",
         "Your settings file names \"~/Documents\" as the projects folder, which " + fallback + notFull},
        {"relative", "\"Projects\"", home() / "Documents",
         "Your settings file names \"Projects\" as the projects folder, which " + fallback + notFull},
        {"the home folder", "\"" + home().string() + "/\"", home() / "Documents",
         "Your settings file names \"" + home().string() + "/\" as the projects folder, which " + fallback + pickHome},
        {"Claude's own", "\"" + (home() / ".claude" / "projects").string() + "\"", home() / "Documents",
         "Your settings file names \"" + (home() / ".claude" / "projects").string() +
             "\" as the projects folder, which " + fallback + belongs},
        {"a folder of the person's", "\"" + (home() / "Code").string() + "\"", home() / "Code", ""},
        {"on another disk", "\"/mnt/disk/Projects\"", "/mnt/disk/Projects", ""},
        {"empty: no choice", "\"\"", home() / "Documents", ""},
        {"not a text: no choice", "5", home() / "Documents", ""},
    };
    // A tilde is not expanded and counts as relative. An empty text or a number is no choice: the
    // path falls back to Documents with no sentence.
    for (const auto &c : cases) {
        // Each case rewrites the settings file directly, so path() and settingProblem() see only
        // that case's value.
        kit::writeFile(Defaults::file(), "{\"projectsFolder\": " + c.json + "}\n");
        EXPECT_EQ(ProjectsFolder::path(), c.used) << c.name;
        if (c.sentence.empty())
            EXPECT_EQ(ProjectsFolder::settingProblem(), std::nullopt) << c.name;
        else
            EXPECT_EQ(ProjectsFolder::settingProblem(), QString::fromStdString(c.sentence)) << c.name;
    }
}

TEST_F(ProjectsFolder_, AFolderWhoseNameIsNotUtf8IsStoredSoThatItComesBackExactly) {
    // The name holds a byte that is not valid UTF-8, so it can't be kept exactly as a plain JSON
    // text.
    const fs::path odd = home() / "Proj\xe9kte"; // Latin-1
    ProjectsFolder::set(odd / "");
    EXPECT_EQ(ProjectsFolder::path(), odd);
    // The bad byte becomes the replacement character only for display; path() still returns the
    // exact bytes.
    EXPECT_EQ(ProjectsFolder::displayName(), QString::fromUtf8("~/Proj\uFFFDkte")) << "shown readably";
    // Read back by a fresh reader of the file, as the next start of the app does.
    Defaults::File again(&Defaults::file);
    EXPECT_EQ(again.location("projectsFolder"), odd);
    // Such a name is stored as an object holding the path's raw bytes in base64, in a file written
    // with two-space indentation.
    EXPECT_EQ(kit::readFile(Defaults::file()), "{\n  \"projectsFolder\": {\n    \"base64\": \"" +
                                                   QByteArray::fromStdString(odd.string()).toBase64().toStdString() +
                                                   "\"\n  }\n}\n");

    // UTF-8 names stay plain texts, as every earlier version wrote them.
    ProjectsFolder::set(home() / "Projekte ü");
    EXPECT_EQ(Defaults::string("projectsFolder"), h() + QString::fromUtf8("/Projekte ü"));
}

TEST_F(ProjectsFolder_, AHomeWhoseNameIsNotUtf8IsKeptByteForByte) {
    // HOME names a folder that is not valid UTF-8, and XDG_CONFIG_HOME is cleared so settings
    // follow HOME. home() must keep the raw bytes, and it still displays as ~.
    const fs::path odd = root() / "h\xffme";
    fs::create_directories(odd);
    setEnv("HOME", odd.string());
    setEnv("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(ProjectsFolder::home(), odd);
    EXPECT_EQ(ProjectsFolder::path(), odd / "Documents");
    EXPECT_EQ(ProjectsFolder::displayName(), "~/Documents");
    EXPECT_EQ(ProjectsFolder::problem(odd), QString::fromUtf8(pickHome));
}

TEST_F(ProjectsFolder_, PickAsksTheDesktopStartingAtTheCurrentFolder) {
    kit::FakeDesktop desktop;
    // The stored choice, home/Code, is where the picker must start.
    ProjectsFolder::set(home() / "Code");
    desktop.pickAnswer = home() / "Projects";
    EXPECT_EQ(ProjectsFolder::pick(desktop), home() / "Projects");
    ASSERT_EQ(desktop.picks.size(), 1u);
    const Desktop::FolderRequest &asked = desktop.picks.front();
    EXPECT_EQ(asked.title, "Local projects folder");
    EXPECT_EQ(asked.message,
              "Pick the folder on this Mac that holds your projects. Other Macs can use a different folder.");
    EXPECT_EQ(asked.prompt, "Use This Folder");
    EXPECT_EQ(asked.startFolder, home() / "Code");
    // An empty answer from the desktop comes back from pick as nullopt.
    desktop.pickAnswer.reset();
    EXPECT_EQ(ProjectsFolder::pick(desktop), std::nullopt);
}

} // namespace
