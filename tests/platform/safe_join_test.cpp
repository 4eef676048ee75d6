/*
 * Checks three ways of joining a relative name onto a root folder: safeJoin for paths from
 * outside, safeChild for a single listed name, and safeJoinFound for a path a scan found. Every
 * instantiation runs against one tree built under home/Documents. safeJoin is the strictest, while
 * the other two let control characters through. A name that is not UTF-8 must lead back to its own
 * folder in all three.
 */
#include "kit/temp_home.h"
#include "platform/byte_text.h"
#include "platform/safe_join.h"

namespace fs = std::filesystem;

namespace {

struct JoinCase {
    const char *name;
    const char *relative;
    bool accepted;
};

class SafeJoin : public kit::TempHome, public ::testing::WithParamInterface<JoinCase> {
protected:
    void SetUp() override {
        TempHome::SetUp();
        root = home() / "Documents";
        fs::create_directories(root / "real" / "inner");
        fs::create_directories(root / "plain");
        fs::create_directories(home() / "outside");
        // The links cover each way out. out and plain/up lead outside, the second through a
        // relative target. in stays inside, self points to the root, dangling names a missing
        // file, and loop points to itself.
        fs::create_directory_symlink(home() / "outside", root / "out");
        fs::create_directory_symlink(root / "real", root / "in");
        fs::create_directory_symlink(root, root / "self");
        fs::create_symlink(home() / "outside" / "new", root / "dangling");
        fs::create_symlink(root / "loop", root / "loop");
        fs::create_directory_symlink("../outside", root / "plain" / "up");
    }
    // Set in SetUp to home/Documents; every case joins onto it.
    fs::path root;
};

TEST_P(SafeJoin, JoinsOnlyPlainRelativePathsThatStayInside) {
    const JoinCase &c = GetParam();
    const auto joined = safeJoin(root, QString::fromUtf8(c.relative));
    if (c.accepted)
        EXPECT_EQ(joined, root / c.relative);
    else
        EXPECT_EQ(joined, std::nullopt);
}

// A name starting with a dot is refused at any depth, while dots inside a name are fine, as are
// blanks and accents. Tab, line break and DEL are refused. A link is accepted only if it leads
// somewhere inside. self alone is refused but a path below it is accepted, so the root itself is
// never a result.
INSTANTIATE_TEST_SUITE_P(
    Cases, SafeJoin,
    ::testing::Values(
        JoinCase{"OnePart", "site", true}, JoinCase{"Nested", "Clients/acme/site", true},
        JoinCase{"DotsInsideAName", "a...b", true}, JoinCase{"HiddenName", ".site", false},
        JoinCase{"OnlyDots", "...", false}, JoinCase{"IntoAGitFolder", "alpha/.git/hooks", false},
        JoinCase{"HiddenFolderAbove", ".config/site", false}, JoinCase{"Blank", "my site", true},
        JoinCase{"Accents", "Büro/Entwürfe", true}, JoinCase{"Empty", "", false}, JoinCase{"Absolute", "/etc", false},
        JoinCase{"DoubleSlash", "a//b", false}, JoinCase{"TrailingSlash", "a/", false}, JoinCase{"Dot", "./a", false},
        JoinCase{"InnerDot", "a/./b", false}, JoinCase{"Up", "..", false}, JoinCase{"UpAndOut", "../outside", false},
        JoinCase{"UpInside", "a/../b", false}, JoinCase{"LineBreak", "a\nb", false}, JoinCase{"Tab", "a\tb", false},
        JoinCase{"Delete", "a\x7f", false}, JoinCase{"LinkOut", "out", false}, JoinCase{"BelowLinkOut", "out/x", false},
        JoinCase{"RelativeLinkOut", "plain/up/x", false}, JoinCase{"LinkInside", "in/inner", true},
        JoinCase{"BelowLinkToRoot", "self/site", true}, JoinCase{"LinkToRootItself", "self", false},
        JoinCase{"DanglingLink", "dangling", false}, JoinCase{"LinkLoop", "loop/x", false}),
    [](const auto &info) { return std::string(info.param.name); });

class SafeChild : public SafeJoin {};

TEST_P(SafeChild, TakesOneNameOfAnyCharactersThatStaysInside) {
    // A name this computer listed itself may hold control characters; everything else is held
    // to the same rules as a path from outside, and only one part is taken.
    const JoinCase &c = GetParam();
    const auto joined = safeChild(root, QString::fromUtf8(c.relative));
    if (c.accepted)
        EXPECT_EQ(joined, root / c.relative);
    else
        EXPECT_EQ(joined, std::nullopt);
}

// Unlike safeJoin, tab, line break and DEL inside the name are accepted. Links are still checked,
// and one that leads out or nowhere is refused.
INSTANTIATE_TEST_SUITE_P(Cases, SafeChild,
                         ::testing::ValuesIn(std::vector<JoinCase>{
                             {"OnePart", "site", true},
                             {"Nested", "Clients/acme", false},
                             {"Empty", "", false},
                             {"Up", "..", false},
                             {"Dot", ".", false},
                             {"Tab", "a\tb", true},
                             {"LineBreak", "a\nb", true},
                             {"Delete", "a\x7f", true},
                             {"LinkOut", "out", false},
                             {"LinkInside", "in", true},
                             {"DanglingLink", "dangling", false},
                         }),
                         [](const auto &info) { return std::string(info.param.name); });

class SafeJoinFound : public SafeJoin {};

TEST_P(SafeJoinFound, TakesAPathTheScanFoundWhateverItsNamesHold) {
    // A path the scan found may hold control characters in its names; everything else is held
    // to the rules of a path from outside.
    const JoinCase &c = GetParam();
    const auto joined = safeJoinFound(root, QString::fromUtf8(c.relative));
    if (c.accepted)
        EXPECT_EQ(joined, root / c.relative);
    else
        EXPECT_EQ(joined, std::nullopt);
}

// Even an escape byte in a name passes. Empty parts, .., ./ and links leading out are refused as
// in safeJoin.
INSTANTIATE_TEST_SUITE_P(Cases, SafeJoinFound,
                         ::testing::ValuesIn(std::vector<JoinCase>{
                             {"Nested", "Clients/acme/site", true},
                             {"Tab", "Clients/a\tb", true},
                             {"LineBreakAndEscape", "a\nb/\x1b[31mred", true},
                             {"Empty", "", false},
                             {"DoubleSlash", "a//b", false},
                             {"UpAndOut", "../outside", false},
                             {"InnerDot", "a/./b", false},
                             {"BelowLinkOut", "out/x", false},
                             {"LinkInside", "in/inner", true},
                         }),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SafeJoin, ANameThatIsNotUtf8LeadsToItsOwnFolder) {
    // File names are bytes: a name listed on disk comes back to the very folder it names, never
    // to a look-alike with the replacement character in its place.
    const std::string latin1 = "caf\xe9";
    // Two folders are made, one with the raw name and one with the replacement character in its
    // place. A lossy conversion would land on the second.
    fs::create_directories(root / "Clients" / latin1);
    fs::create_directories(root / "Clients" / "caf\xef\xbf\xbd");
    // fromPath turns the raw bytes into a QString that each of the three joins maps back to the
    // same bytes.
    const QString name = ByteText::fromPath(latin1);
    EXPECT_EQ(safeJoinFound(root, "Clients/" + name), root / "Clients" / latin1);
    EXPECT_EQ(safeJoin(root, "Clients/" + name), root / "Clients" / latin1);
    EXPECT_EQ(safeChild(root / "Clients", name), root / "Clients" / latin1);
}

TEST_F(SafeJoin, AcceptsARootReachedThroughALink) {
    // A root reached through a link is accepted and kept as given in the result, while a link
    // leading out is still refused.
    fs::create_directory_symlink(root, home() / "Docs");
    EXPECT_EQ(safeJoin(home() / "Docs", "site"), home() / "Docs" / "site");
    EXPECT_EQ(safeJoin(home() / "Docs", "out"), std::nullopt);
}

} // namespace
