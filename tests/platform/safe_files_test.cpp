/*
 * Checks three file helpers. move refuses any target that exists. sameContents compares files and
 * folder trees without following links. removeCopy deletes from a copy only what still matches the
 * original.
 */
#include "kit/temp_home.h"
#include "platform/safe_files.h"

namespace fs = std::filesystem;

namespace {

class SafeFilesTest : public kit::TempHome {
protected:
    fs::path at(const char *name) const { return home() / name; }
};

TEST_F(SafeFilesTest, AMoveNeverReplacesWhatIsThere) {
    kit::writeFile(at("a"), "a\n");
    kit::writeFile(at("b"), "b\n");
    // Both files keep their text, so a refused move changes neither side.
    EXPECT_FALSE(SafeFiles::move(at("a"), at("b")));
    EXPECT_EQ(kit::readFile(at("a")), "a\n");
    EXPECT_EQ(kit::readFile(at("b")), "b\n");

    fs::create_directories(at("empty"));
    fs::create_directories(at("folder"));
    EXPECT_FALSE(SafeFiles::move(at("folder"), at("empty"))) << "not even an empty folder";
    // A dangling link counts as something there, even though its target doesn't exist.
    fs::create_symlink(at("gone"), at("dangling"));
    EXPECT_FALSE(SafeFiles::move(at("a"), at("dangling")));

    EXPECT_TRUE(SafeFiles::move(at("a"), at("c")));
    EXPECT_EQ(kit::readFile(at("c")), "a\n");
    EXPECT_FALSE(fs::exists(at("a")));
}

TEST_F(SafeFilesTest, SameContentsComparesWhatIsThereWithoutFollowingLinks) {
    kit::writeFile(at("one/x/f"), "same\n");
    kit::writeFile(at("two/x/f"), "same\n");
    kit::writeFile(at("file"), "same\n");
    kit::writeFile(at("other"), "other\n");
    fs::create_symlink("file", at("link"));
    fs::create_symlink("file", at("link2"));
    fs::create_symlink("other", at("link3"));
    // Two links with the same target match, but a link never matches the file it points to. A
    // missing side, or a folder against a file, gives false.
    const std::vector<std::tuple<const char *, const char *, std::optional<bool>>> cases{
        {"one", "two", true},     {"file", "one/x/f", true}, {"file", "other", false},   {"link", "link2", true},
        {"link", "link3", false}, {"link", "file", false},   {"file", "missing", false}, {"one", "file", false},
    };
    for (const auto &[a, b, same] : cases)
        EXPECT_EQ(SafeFiles::sameContents(at(a), at(b)), same) << a << " " << b;

    // One extra empty file in two's tree is enough to make the folders differ.
    kit::writeFile(at("two/x/extra"), "");
    EXPECT_EQ(SafeFiles::sameContents(at("one"), at("two")), false);
}

TEST_F(SafeFilesTest, RemoveCopyTakesOnlyWhatTheOriginalHolds) {
    kit::writeFile(at("copy/same.md"), "same\n");
    kit::writeFile(at("copy/sub/same.md"), "same\n");
    kit::writeFile(at("copy/changed.md"), "mine\n");
    kit::writeFile(at("copy/new.md"), "new\n");
    kit::writeFile(at("original/same.md"), "same\n");
    kit::writeFile(at("original/sub/same.md"), "same\n");
    kit::writeFile(at("original/changed.md"), "theirs\n");

    // Returns false because changed.md differs and new.md has no counterpart; those two stay.
    // Matching files go, and the sub folder goes once it is emptied.
    EXPECT_FALSE(SafeFiles::removeCopy(at("copy"), at("original")));

    EXPECT_FALSE(fs::exists(at("copy/same.md")));
    EXPECT_FALSE(fs::exists(at("copy/sub")));
    EXPECT_EQ(kit::readFile(at("copy/changed.md")), "mine\n");
    EXPECT_EQ(kit::readFile(at("copy/new.md")), "new\n");

    fs::remove(at("copy/changed.md"));
    fs::remove(at("copy/new.md"));
    // With only matching files left, the whole copy folder goes and the result is true; the
    // original is untouched.
    EXPECT_TRUE(SafeFiles::removeCopy(at("copy"), at("original")));
    EXPECT_FALSE(fs::exists(at("copy")));
    EXPECT_EQ(kit::readFile(at("original/same.md")), "same\n");
}

} // namespace
