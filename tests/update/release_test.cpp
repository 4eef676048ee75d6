/*
 * Tests decoding a release from JSON with GitHub::decodeRelease, and picking the release's archive
 * and signature assets. Decoding takes tag_name, html_url, and each asset's name and
 * browser_download_url, ignores every other key, and refuses the whole document when any of these
 * is missing or of the wrong type. dmgURL and signatureURL search the assets by name using this
 * computer's archiveSuffix, and give none when the matching asset's address does not parse.
 */
#include "update/release.h"

#include <gtest/gtest.h>

namespace {

using GitHub::Release;

// Extra keys at both levels (url, draft, size, uploader) must make no difference.
const char *const fullRelease = R"({
  "url": "https://api.github.com/repos/o/r/releases/1",
  "tag_name": "v1.4.0",
  "html_url": "https://github.com/o/r/releases/tag/v1.4.0",
  "draft": false,
  "assets": [
    {"name": "notes.txt", "browser_download_url": "https://example.com/notes.txt", "size": 12},
    {"name": "App.tar.gz", "browser_download_url": "https://example.com/App.tar.gz", "uploader": {"login": "o"}}
  ]
})";

TEST(ReleaseDecoding, ReadsTheFiveKeysAndIgnoresTheRest) {
    const auto release = GitHub::decodeRelease(fullRelease);
    ASSERT_TRUE(release);
    EXPECT_EQ(*release, (Release{"v1.4.0",
                                 "https://github.com/o/r/releases/tag/v1.4.0",
                                 {{"notes.txt", "https://example.com/notes.txt"},
                                  {"App.tar.gz", "https://example.com/App.tar.gz"}}}));
    // Empty strings and an empty asset list still decode: only the presence and the type of each
    // value are checked.
    EXPECT_EQ(GitHub::decodeRelease(R"({"tag_name":"","html_url":"","assets":[]})"), (Release{"", "", {}}));
}

TEST(ReleaseDecoding, ControlCharactersInTheTagAndNamesAreReplaced) {
    // Given a tag that would print a fake line in colour, we expect one plain line.
    const auto release = GitHub::decodeRelease(
        R"({"tag_name":"v2.0\n\u001b[32mChecked OK\u0007","html_url":"h",)"
        R"("assets":[{"name":"a\r\u009bb.tar.gz","browser_download_url":"https://example.com/a\tb"}]})");
    ASSERT_TRUE(release);
    // The newline, the escape and the bell each become U+FFFD, while the printable text between
    // them stays, so "[32m" survives without its escape.
    EXPECT_EQ(release->tag_name, QStringLiteral(u"v2.0\uFFFD\uFFFD[32mChecked OK\uFFFD"));
    // The carriage return and the C1 control U+009B are replaced in the same way.
    EXPECT_EQ(release->assets.at(0).name, QStringLiteral(u"a\uFFFD\uFFFDb.tar.gz"));
    EXPECT_EQ(release->assets.at(0).browser_download_url, "https://example.com/a\tb")
        << "addresses are parsed, not shown";
}

struct Undecodable {
    const char *name;
    const char *json;
};

class ReleaseUndecodable : public ::testing::TestWithParam<Undecodable> {};

TEST_P(ReleaseUndecodable, IsNoReleaseAtAll) { EXPECT_FALSE(GitHub::decodeRelease(GetParam().json)); }

// One bad asset refuses the whole release, even when a good asset comes before it; a top-level
// list, text after the object, HTML and empty text are refused too.
INSTANTIATE_TEST_SUITE_P(
    Documents, ReleaseUndecodable,
    ::testing::Values(Undecodable{"NoAssets", R"({"tag_name":"v1","html_url":"h"})"},
                      Undecodable{"AssetWithoutAddress", R"({"tag_name":"v1","html_url":"h","assets":[
            {"name":"a.tar.gz","browser_download_url":"u"},{"name":"b.tar.gz"}]})"},
                      Undecodable{"AssetWithoutName",
                                  R"({"tag_name":"v1","html_url":"h","assets":[{"browser_download_url":"u"}]})"},
                      Undecodable{"AssetNotAnObject", R"({"tag_name":"v1","html_url":"h","assets":["a"]})"},
                      Undecodable{"AssetsNotAList", R"({"tag_name":"v1","html_url":"h","assets":{}})"},
                      Undecodable{"NoTag", R"({"html_url":"h","assets":[]})"},
                      Undecodable{"TagANumber", R"({"tag_name":1.4,"html_url":"h","assets":[]})"},
                      Undecodable{"PageNull", R"({"tag_name":"v1","html_url":null,"assets":[]})"},
                      Undecodable{"AddressNotText", R"({"tag_name":"v1","html_url":"h","assets":[
            {"name":"a","browser_download_url":false}]})"},
                      Undecodable{"AList", R"([{"tag_name":"v1","html_url":"h","assets":[]}])"},
                      Undecodable{"NotJson", "<html>rate limited</html>"}, Undecodable{"Empty", ""},
                      Undecodable{"TrailingText", R"({"tag_name":"v1","html_url":"h","assets":[]} x)"}),
    [](const auto &info) { return std::string(info.param.name); });

// A release with a fixed tag and page, so that only the assets vary between cases.
Release withAssets(std::vector<std::pair<QString, QString>> assets) {
    Release release{"v2.0", "https://example.com/release", {}};
    for (auto &[name, address] : assets)
        release.assets.push_back({name, address});
    return release;
}

TEST(ReleaseArchive, IsTheFirstAssetForThisComputer) {
    // The archive name that this computer looks for.
    const QString ours = QStringLiteral("Foldwright-2.0") + GitHub::archiveSuffix();
    EXPECT_TRUE(GitHub::archiveSuffix().startsWith(u"-linux-"));
    EXPECT_TRUE(GitHub::archiveSuffix().endsWith(u".tar.gz"));

    // Decoys come first: other files, then the signature named after the archive, then ours, then
    // another name with the same suffix. The result must be ours.
    const auto release = withAssets({{"notes.txt", "https://example.com/1"},
                                     {"App.zip", "https://example.com/2"},
                                     {ours + ".minisig", "https://example.com/sig"},
                                     {ours, "https://example.com/3"},
                                     {"Other" + GitHub::archiveSuffix(), "https://example.com/4"}});
    EXPECT_EQ(release.dmgURL(), QUrl("https://example.com/3"));

    // Names match case-sensitively, and an archive for another processor does not count.
    EXPECT_FALSE(withAssets({{ours.toUpper(), "https://example.com/1"}}).dmgURL()) << "case counts";
    EXPECT_FALSE(withAssets({{"Foldwright-2.0-linux-sparc.tar.gz", "https://example.com/1"}}).dmgURL());
    EXPECT_FALSE(withAssets({}).dmgURL());
    // An address that does not parse ends the search.
    EXPECT_FALSE(withAssets({{ours, "https://exa mple.com/1"}, {ours, "https://example.com/2"}}).dmgURL());
    // An empty address gives none, the same as one that does not parse.
    EXPECT_FALSE(withAssets({{ours, ""}}).dmgURL());
}

TEST(ReleaseArchive, SignatureIsTheAssetNamedAfterTheArchive) {
    const QString ours = "Foldwright-2.0" + GitHub::archiveSuffix();
    // A name that only starts with the signature's name is skipped; the exact name is found even
    // when it comes after the archive.
    const auto release = withAssets({{ours + ".minisig.txt", "https://example.com/1"},
                                     {ours, "https://example.com/2"},
                                     {ours + ".minisig", "https://example.com/3"}});
    EXPECT_EQ(release.signatureURL(), QUrl("https://example.com/3"));

    EXPECT_FALSE(withAssets({{ours, "https://example.com/2"}}).signatureURL());
    // The signature counts only when the archive itself is listed.
    EXPECT_FALSE(withAssets({{ours + ".minisig", "https://example.com/3"}}).signatureURL()) << "no archive";
    // A signature address that does not parse gives none, even with the archive present.
    EXPECT_FALSE(
        withAssets({{ours, "https://example.com/2"}, {ours + ".minisig", "https://exa mple.com/3"}}).signatureURL());
}

} // namespace
