/*
 * Tests how UserFolders finds the documents folder: documentsIn parses the text of a
 * user-dirs.dirs file against a given home, and documents() reads that file from the temporary
 * home's .config or from $XDG_CONFIG_HOME, falling back to ~/Documents when nothing usable is
 * named. The tests rewrite the file while the process runs and swap in an odd home.
 */
#include "kit/temp_home.h"
#include "platform/user_folders.h"

#include <chrono>

namespace fs = std::filesystem;

namespace {

class UserFolders_ : public kit::TempHome {
protected:
    fs::path userDirs() const { return home() / ".config" / "user-dirs.dirs"; }
};

TEST(UserFoldersDocumentsIn, ReadsTheFileAsItsShellWould) {
    const fs::path h = "/home/ann";
    const struct {
        const char *name;
        std::string text;
        fs::path documents; // empty: none
    } cases[] = {
        {"in the home folder", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         "/home/ann/Dokumente"},
        {"absolute", "XDG_DOCUMENTS_DIR=\"/data/ann/docs/\"\n", "/data/ann/docs"},
        {"escaped characters", "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\" \\$x\"\n", "/home/ann/My \"Docs\" $x"},
        {"indented, the last line wins", "XDG_DOCUMENTS_DIR=\"$HOME/A\"\n  XDG_DOCUMENTS_DIR=\"$HOME/B\"\n",
         "/home/ann/B"},
        {"a comment is no setting", "# XDG_DOCUMENTS_DIR=\"$HOME/Old\"\n", ""},
        {"the home folder switches it off", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", ""},
        {"the home folder alone too", "XDG_DOCUMENTS_DIR=\"$HOME\"\n", ""},
        {"neither absolute nor below $HOME", "XDG_DOCUMENTS_DIR=\"Documents\"\n", ""},
        {"another variable's name", "XDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"\n", ""},
        {"unquoted", "XDG_DOCUMENTS_DIR=$HOME/Docs\n", ""},
        {"no closing quote", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\n", ""},
        {"not named", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n", ""},
        {"bytes that are not UTF-8",
         "XDG_DOCUMENTS_DIR=\"$HOME/Dok\xfc"
         "mente\"\n",
         "/home/ann/Dok\xfc"
         "mente"},
    };
    // Every case is parsed against the fixed home h, so $HOME in the text expands to /home/ann;
    // the case's name is printed on failure.
    for (const auto &c : cases)
        EXPECT_EQ(UserFolders::documentsIn(c.text, h), c.documents) << c.name;
}

TEST_F(UserFolders_, TheDocumentsFolderFollowsTheUserDirsFile) {
    // Given no user-dirs file, then one in German, then one changed while the app runs, we expect
    // ~/Documents, then each folder the file names.
    EXPECT_EQ(UserFolders::documents(), home() / "Documents");
    kit::writeFile(userDirs(), "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(UserFolders::documents(), home() / "Dokumente");
    kit::writeFile(userDirs(), "XDG_DOCUMENTS_DIR=\"$HOME/Dokumenty\"\n");
    // Pushing the modification time 5 s ahead keeps this rewrite distinguishable from the previous
    // one by its time, even when both writes fall within one tick of the file clock.
    fs::last_write_time(userDirs(), fs::file_time_type::clock::now() + std::chrono::seconds(5));
    EXPECT_EQ(UserFolders::documents(), home() / "Dokumenty");

    // The file is looked for in $XDG_CONFIG_HOME and may be a link into the person's dotfiles.
    fs::create_directories(root() / "dotfiles");
    kit::writeFile(root() / "dotfiles" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papiers\"\n");
    fs::create_directories(root() / "config");
    fs::create_symlink(root() / "dotfiles" / "user-dirs.dirs", root() / "config" / "user-dirs.dirs");
    // From here the file under $XDG_CONFIG_HOME, reached through the link, is expected to win over
    // the one in ~/.config that still names Dokumenty.
    setEnv("XDG_CONFIG_HOME", (root() / "config").string());
    EXPECT_EQ(UserFolders::documents(), home() / "Papiers");
}

TEST_F(UserFolders_, AHomeWhoseNameIsNotUtf8IsKeptByteForByte) {
    const fs::path odd = root() / "h\xe9me"; // Latin-1, as an old system wrote it
    fs::create_directories(odd);
    setEnv("HOME", odd.string());
    // Unsetting XDG_CONFIG_HOME makes the lookup fall back to $HOME/.config, so the file written
    // below the odd home is the one read.
    setEnv("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(UserFolders::home(), odd);
    EXPECT_EQ(UserFolders::documents(), odd / "Documents");
    kit::writeFile(odd / ".config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    EXPECT_EQ(UserFolders::documents(), odd / "Docs");
}

} // namespace
