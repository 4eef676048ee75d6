/*
 * Tests the round trip between a Manifest value (a version plus a map from project key to relative
 * path) and its stored JSON bytes. encoded() is expected to write JSON indented by two spaces,
 * with keys sorted and slashes left unescaped. decode() is expected to accept only an object with
 * an integer version and a projects object whose values are strings. Members of a file that this
 * version does not know must survive a later encode. Most tests check both directions, so a change
 * to either side shows up as a byte mismatch or an unequal value.
 */
#include "tools/manifest.h"

#include <gtest/gtest.h>

TEST(ManifestFile, IsWrittenPrettySortedAndWithPlainSlashes) {
    // Given projects added out of order with nested paths, we expect the exact stored form.
    Manifest manifest;
    manifest.version = 1;
    manifest.projects = {{"zeta", "Work/zeta"}, {"alpha", "Clients/Acme/alpha"}, {"über", "Ünïcode/Ø"}};
    const std::string expected = "{\n"
                                 "  \"projects\": {\n"
                                 "    \"alpha\": \"Clients/Acme/alpha\",\n"
                                 "    \"zeta\": \"Work/zeta\",\n"
                                 "    \"über\": \"Ünïcode/Ø\"\n"
                                 "  },\n"
                                 "  \"version\": 1\n"
                                 "}";
    const auto bytes = manifest.encoded();
    // ASSERT stops the test before an empty result from encoded() would be dereferenced below.
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->toStdString(), expected);
    // Decoding the bytes just written must give back an equal manifest, which ties the writer's
    // format to what the reader accepts.
    EXPECT_EQ(Manifest::decode(*bytes), manifest);
}

TEST(ManifestFile, RoundTripsByteForByte) {
    // Each text is already in the stored form, so decoding and then encoding must reproduce it
    // exactly; an empty projects map is written as {} on one line.
    for (const char *text :
         {"{\n  \"projects\": {},\n  \"version\": 1\n}",
          "{\n  \"projects\": {\n    \"a\": \"x/y z\",\n    \"b\": \"b\"\n  },\n  \"version\": 7\n}"}) {
        const auto manifest = Manifest::decode(text);
        ASSERT_TRUE(manifest) << text;
        EXPECT_EQ(manifest->encoded()->toStdString(), text);
    }
}

TEST(ManifestFile, ReadingKeepsTheVersionAndIgnoresOtherKeys) {
    // The extra "note" member holds an array, which the manifest never models; decoding must still
    // succeed and keep version 3.
    const auto manifest = Manifest::decode(R"({"version": 3, "projects": {"a": "A"}, "note": [1]})");
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->version, 3);
    EXPECT_EQ(manifest->projects, (std::map<QString, QString>{{"a", "A"}}));
    // A default Manifest equals {1, {}}: version 1 and no projects.
    EXPECT_EQ(Manifest(), (Manifest{1, {}}));
}

TEST(ManifestFile, MembersOfANewerVersionAreWrittenBackAsRead) {
    // Given a newer version's file with members this one does not know, we expect a project added
    // and the file written again to keep every one of them, sorted like the rest.
    auto manifest = Manifest::decode(
        R"({"version": 2, "projects": {"b": "B"}, "zones": {"b": ["x", {"y": null}]}, "by": "laptop", "n": 1.5})");
    ASSERT_TRUE(manifest);
    // Adding a project after decoding must keep the unknown members. The expected output merges
    // by, n, projects, version and zones into one sorted key order, re-indents the nested array
    // and object by two spaces per level, and writes null and 1.5 back unchanged.
    manifest->projects["a"] = "Work/a";
    const auto bytes = manifest->encoded();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->toStdString(), "{\n"
                                    "  \"by\": \"laptop\",\n"
                                    "  \"n\": 1.5,\n"
                                    "  \"projects\": {\n"
                                    "    \"a\": \"Work/a\",\n"
                                    "    \"b\": \"B\"\n"
                                    "  },\n"
                                    "  \"version\": 2,\n"
                                    "  \"zones\": {\n"
                                    "    \"b\": [\n"
                                    "      \"x\",\n"
                                    "      {\n"
                                    "        \"y\": null\n"
                                    "      }\n"
                                    "    ]\n"
                                    "  }\n"
                                    "}");
    // The re-encoded bytes must decode to a value equal to the edited manifest.
    EXPECT_EQ(Manifest::decode(*bytes), manifest);
}

// Each parameter is a text that decode() must refuse with std::nullopt.
class ManifestRefused : public ::testing::TestWithParam<const char *> {};

TEST_P(ManifestRefused, GivesNoValue) { EXPECT_EQ(Manifest::decode(GetParam()), std::nullopt) << GetParam(); }

// In order, these texts lack a version, lack projects, give the version as a string, give a
// non-integer version, give projects as an array, give a project path that is not a string, use a
// top-level array, are empty, and are cut off JSON. A missing or wrongly typed member fails the
// whole file rather than falling back to a default.
INSTANTIATE_TEST_SUITE_P(Files, ManifestRefused,
                         ::testing::Values(R"({"projects": {}})", R"({"version": 1})",
                                           R"({"version": "1", "projects": {}})", R"({"version": 1.5, "projects": {}})",
                                           R"({"version": 1, "projects": []})",
                                           R"({"version": 1, "projects": {"a": 1}})", R"([1])", "", "{"));
