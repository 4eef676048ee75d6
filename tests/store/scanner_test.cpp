#include "kit/file_access.h"
#include "kit/temp_home.h"
#include "kit/wait.h"
#include "platform/safe_join.h"
#include "store/scanner.h"
#include "tools/github_owner.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

/// A folder whose .git/config says it is a clone of `url`.
void makeClone(const fs::path &dir, const std::string &url) {
    kit::writeFile(dir / ".git" / "config", "[core]\n\tbare = false\n[remote \"origin\"]\n\turl = " + url +
                                                "\n\tfetch = +refs/heads/*:refs/remotes/origin/*\n");
}

std::string acme(const std::string &name) { return "https://github.com/acme/" + name; }

class Scanner_ : public kit::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        root = home() / "Documents";
        fs::create_directories(root);
        ASSERT_TRUE(GitHub::setOwner(QString("acme")));
    }
    fs::path root;
};

TEST_F(Scanner_, FindsTheOwnersClonesInATree) {
    makeClone(root / "site", acme("site.git"));
    makeClone(root / "site" / "docs", acme("Site-Docs")); // a clone inside a clone
    makeClone(root / "Clients" / "web", acme("Web.git"));
    makeClone(root / "trail", acme("Trail/"));
    makeClone(root / "upper", "https://github.com/ACME/upper");
    makeClone(root / "ssh", "git@github.com:acme/ssh-form.git");
    makeClone(root / "l1" / "l2" / "l3" / "four", acme("four"));
    makeClone(root / "l1" / "l2" / "l3" / "l4" / "five", acme("five"));
    // Shallower wins, wherever it is met.
    makeClone(root / "deep" / "dupe", acme("dupe"));
    makeClone(root / "dupe", acme("dupe"));
    // Skipped, hidden, linked or foreign: neither reported nor entered.
    makeClone(root / "node_modules" / "nm", acme("nm"));
    makeClone(root / "Pods" / "pod", acme("pod"));
    makeClone(root / "build", acme("build"));
    makeClone(root / "_private" / "under", acme("under"));
    makeClone(root / "_self", acme("self"));
    makeClone(root / ".hidden" / "hid", acme("hid"));
    makeClone(root / ".dot", acme("dot"));
    makeClone(home() / "elsewhere" / "linked", acme("linked"));
    fs::create_directory_symlink(home() / "elsewhere", root / "link");
    makeClone(home() / "linkedself", acme("linkedself"));
    fs::create_directory_symlink(home() / "linkedself", root / "linkedself");
    makeClone(root / "theirs", "https://github.com/other/theirs");
    makeClone(root / "evil", "https://evil.example/github.com/acme/evil");
    makeClone(root / "notgh", "notgithub.com/acme/notgh");
    makeClone(root / "lookalike", "https://github.com.evil.example/acme/lookalike");
    kit::writeFile(root / "file.txt", "not a folder");

    const std::map<QString, QString> expected{
        {"site", "site"},   {"site-docs", "site/docs"}, {"web", "Clients/web"},    {"trail", "trail"},
        {"upper", "upper"}, {"ssh-form", "ssh"},        {"four", "l1/l2/l3/four"}, {"dupe", "dupe"},
    };
    EXPECT_EQ(kit::aside([&] { return Scanner::scan(root, "acme"); }), expected);
}

TEST_F(Scanner_, TheRootIsNoCloneAndDepthCountsFromIt) {
    makeClone(root, acme("root"));
    makeClone(root / "a" / "b", acme("two"));
    EXPECT_EQ(kit::aside([&] { return Scanner::scan(root, "acme"); }), (std::map<QString, QString>{{"two", "a/b"}}));
    EXPECT_EQ(kit::aside([&] { return Scanner::scan(root, "acme", 1); }), (std::map<QString, QString>{}));
}

TEST_F(Scanner_, OfTwoClonesAtEqualDepthTheFirstMetStays) {
    makeClone(root / "p" / "same", acme("same"));
    makeClone(root / "q" / "same", acme("same"));
    QString first;
    for (const auto &entry : fs::directory_iterator(root)) {
        first = QString::fromStdString(entry.path().filename().string());
        break;
    }
    EXPECT_EQ(kit::aside([&] { return Scanner::scan(root, "acme"); }),
              (std::map<QString, QString>{{"same", first + "/same"}}));
}

TEST_F(Scanner_, AFolderNameThatIsNotUtf8LeadsBackToTheClone) {
    // File names are bytes: the relative path of a clone below a Latin-1 name must join back to
    // that very folder, not to a look-alike with the replacement character.
    const std::string latin1 = "Entw\xfcrfe";
    makeClone(root / latin1 / "site", acme("site"));
    fs::create_directories(root / "Entw\xef\xbf\xbdrfe" / "site");
    const std::map<QString, QString> found = kit::aside([&] { return Scanner::scan(root, "acme"); });
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(safeJoinFound(root, found.at("site")), root / latin1 / "site");
}

TEST_F(Scanner_, NoOwnerNoClones) {
    makeClone(root / "site", acme("site"));
    EXPECT_TRUE(kit::aside([&] { return Scanner::scan(root, QString()).empty(); }));
}

struct AddressCase {
    const char *name;
    const char *url;
    const char *expected; // nullptr: not the owner's
};

class RepoNameAddress : public Scanner_, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(RepoNameAddress, AcceptsOnlyTheOwnersRepositoriesOnGitHub) {
    const AddressCase &c = GetParam();
    makeClone(root / "x", c.url);
    const auto name = Scanner::repoName(root / "x", "acme");
    if (c.expected)
        EXPECT_EQ(name, QString::fromUtf8(c.expected));
    else
        EXPECT_EQ(name, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RepoNameAddress,
    ::testing::Values(AddressCase{"Https", "https://github.com/acme/Site.git", "site"},
                      AddressCase{"Http", "http://github.com/acme/site", "site"},
                      AddressCase{"SshUrl", "ssh://git@github.com/acme/site.git", "site"},
                      AddressCase{"ScpLike", "git@github.com:acme/site.git", "site"},
                      AddressCase{"TrailingSlash", "git@github.com:acme/site/", "site"},
                      AddressCase{"OtherCase", "HTTPS://GitHub.com/Acme/Site", "site"},
                      AddressCase{"DotsInName", "https://github.com/acme/my.site.io", "my.site.io"},
                      AddressCase{"HostInPath", "https://evil.example/github.com/acme/x", nullptr},
                      AddressCase{"HostSuffix", "notgithub.com/acme/x", nullptr},
                      AddressCase{"HostSuffixWithScheme", "https://notgithub.com/acme/x", nullptr},
                      AddressCase{"HostPrefix", "https://github.com.evil.example/acme/x", nullptr},
                      AddressCase{"ScpHostPrefix", "git@github.com.evil.example:acme/x", nullptr},
                      AddressCase{"UserName", "https://ann@github.com/acme/x.git", "x"},
                      AddressCase{"UserAndToken", "https://ann:TOKEN@github.com/acme/y", "y"},
                      AddressCase{"HostAsUserName", "https://github.com@evil.example/acme/x", nullptr},
                      AddressCase{"UserNameOnLookAlike", "https://ann@github.com.evil/acme/x", nullptr},
                      AddressCase{"JoinedHost", "https://evilgithub.com/acme/x", nullptr},
                      AddressCase{"UserNameWithSlash", "https://a/b@github.com/acme/x", nullptr},
                      AddressCase{"LongerOwner", "https://github.com/acme2/x", nullptr},
                      AddressCase{"OwnerSuffix", "https://github.com/xacme/x", nullptr},
                      AddressCase{"OtherOwner", "git@github.com:other/x", nullptr},
                      AddressCase{"DeeperPath", "https://github.com/acme/x/y", nullptr},
                      AddressCase{"NoName", "https://github.com/acme/", nullptr},
                      AddressCase{"LocalPath", "/srv/git/acme/x", nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Scanner_, TheFirstUrlLineOfTheOriginSectionDecides) {
    const auto config = [&](const std::string &text) {
        kit::writeFile(root / "x" / ".git" / "config", text);
        return Scanner::repoName(root / "x", "acme");
    };
    EXPECT_EQ(config("[remote \"origin\"]\n  url=https://github.com/acme/tight  \n"), "tight");
    EXPECT_EQ(config("[remote \"origin\"]\n\turl = https://github.com/other/x\n\turl = " + acme("x") + "\n"),
              std::nullopt);
    EXPECT_EQ(config("[remote \"origin\"]\n\tfetch = +refs/heads/*:refs/remotes/origin/*\n"), std::nullopt);
    EXPECT_EQ(config("[remote \"upstream\"]\n\turl = https://github.com/other/x\n[remote \"origin\"]\n\turl = " +
                     acme("mine") + "\n"),
              "mine");
    EXPECT_EQ(config("[remote \"origin\"]\n\turl = " + acme("x") + "\xff\xfe\n"), std::nullopt) << "not UTF-8";

    fs::remove_all(root / "x" / ".git");
    kit::writeFile(root / "x" / ".git", "gitdir: /elsewhere\n");
    EXPECT_EQ(Scanner::repoName(root / "x", "acme"), std::nullopt) << ".git that is no folder";
    EXPECT_EQ(Scanner::repoName(root / "missing", "acme"), std::nullopt);
}

TEST_F(Scanner_, TheOwnersGitHubRemoteCountsWhateverItIsCalled) {
    const auto config = [&](const std::string &text) {
        kit::writeFile(root / "x" / ".git" / "config", text);
        return Scanner::repoName(root / "x", "acme");
    };
    const std::string other = "https://github.com/other/y";
    // The one remote of the owner's, renamed or beside someone else's origin.
    EXPECT_EQ(config("[remote \"github\"]\n\turl = " + acme("x") + "\n"), "x");
    EXPECT_EQ(config("[remote \"origin\"]\n\turl = " + other + "\n[remote \"mine\"]\n\turl = " + acme("x") + "\n"),
              "x");
    // The owner's origin wins over another remote of the owner's.
    EXPECT_EQ(config("[remote \"a\"]\n\turl = " + acme("a") + "\n[remote \"origin\"]\n\turl = " + acme("b") + "\n"),
              "b");
    // Two of the owner's and no origin among them: which one is meant cannot be told.
    EXPECT_EQ(config("[remote \"a\"]\n\turl = " + acme("a") + "\n[remote \"b\"]\n\turl = " + acme("b") + "\n"),
              std::nullopt);
    // A remote's first url line decides, also when its section comes twice.
    EXPECT_EQ(config("[remote \"gh\"]\n\turl = " + other + "\n[remote \"gh\"]\n\turl = " + acme("x") + "\n"),
              std::nullopt);
}

TEST_F(Scanner_, TheOwnerIsMatchedAsPlainText) {
    makeClone(root / "x", "https://github.com/abc/x");
    EXPECT_EQ(Scanner::repoName(root / "x", "a.c"), std::nullopt);
    EXPECT_EQ(Scanner::repoName(root / "x", "abc"), "x");
    makeClone(root / "y", "https://github.com/a.c/y");
    EXPECT_EQ(Scanner::repoName(root / "y", "a.c"), "y");
    EXPECT_EQ(Scanner::repoName(root / "y", ""), std::nullopt);
}

TEST_F(Scanner_, GitDataThatCannotBeReadIsToldApartFromNoGitData) {
    // Given a clone whose .git/config cannot be read (a folder stands in its place, which even
    // root cannot read as a file), a folder without git data and a clone with a tab in its
    // folder's name, we expect only the first among the unreadable and the last found as it is.
    fs::create_directories(root / "Locked" / ".git" / "config");
    fs::create_directories(root / "plain" / "docs");
    makeClone(root / "tab\there", acme("tabbed"));
    makeClone(root / "a" / "deeper", acme("deeper"));
    fs::create_directories(root / "a" / "deeper" / "inner" / ".git" / "config");

    const Scanner::Findings findings = kit::aside([&] { return Scanner::scanFolder(root, "acme"); });
    EXPECT_EQ(findings.found, (std::map<QString, QString>{{"tabbed", "tab\there"}, {"deeper", "a/deeper"}}));
    std::vector<QString> unreadable = findings.unreadable;
    std::sort(unreadable.begin(), unreadable.end());
    EXPECT_EQ(unreadable, (std::vector<QString>{"Locked", "a/deeper/inner"}));
    EXPECT_EQ(findings.rootError, std::nullopt);
}

struct RootCase {
    const char *name;
    /// Makes what stands at the root; none when the case needs a user root is not.
    std::function<void(const fs::path &root)> make;
    std::optional<int> error;
    bool needsFileModes = false;
};

class ScanRoot : public Scanner_, public ::testing::WithParamInterface<RootCase> {};

TEST_P(ScanRoot, SaysWhyTheFolderCannotBeListedUnlessItIsSimplyNotThere) {
    const RootCase &c = GetParam();
    if (c.needsFileModes && kit::readsEveryFile()) GTEST_SKIP() << "this process reads every folder";
    makeClone(root / "site", acme("site"));
    const fs::path folder = home() / "Projects";
    c.make(folder);
    const Scanner::Findings findings = kit::aside([&] { return Scanner::scanFolder(folder, "acme"); });
    EXPECT_EQ(findings.rootError, c.error);
    EXPECT_TRUE(findings.found.empty());
    std::error_code ec;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec); // the temp home goes away whole
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScanRoot,
    ::testing::Values(RootCase{"Missing", [](const fs::path &) {}, std::nullopt},
                      RootCase{"PlainFile", [](const fs::path &f) { kit::writeFile(f, "not a folder"); }, ENOTDIR},
                      RootCase{"LinkToNothing",
                               [](const fs::path &f) { fs::create_symlink(f.parent_path() / "gone", f); }, ENOENT},
                      RootCase{"LinkLoop", [](const fs::path &f) { fs::create_symlink(f, f); }, ELOOP},
                      RootCase{"NoPermission",
                               [](const fs::path &f) {
                                   fs::create_directories(f / "site");
                                   fs::permissions(f, fs::perms::none);
                               },
                               EACCES, true}),
    [](const ::testing::TestParamInfo<RootCase> &info) { return std::string(info.param.name); });

} // namespace
