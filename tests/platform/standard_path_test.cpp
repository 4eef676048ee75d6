/*
 * Checks, over a table of cases, that standardPath rewrites a path by its text alone: repeated and
 * trailing slashes go, "." and ".." resolve, ".." above the root stays at the root, relative input
 * stays relative, empty stays empty, and bytes that are not UTF-8 pass through.
 */
#include "platform/standard_path.h"

#include <gtest/gtest.h>

// One table row; name becomes the generated test's suffix, so each must be unique and made only of
// letters, digits and underscores.
struct StandardCase {
    const char *name;
    const char *path;
    const char *standard;
};

class StandardPath : public ::testing::TestWithParam<StandardCase> {};

TEST_P(StandardPath, ResolvesDotsAndSlashesByTextKeepingEveryByte) {
    EXPECT_EQ(standardPath(GetParam().path).native(), std::string(GetParam().standard));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StandardPath,
    ::testing::Values(StandardCase{"plain", "/home/ann/Documents", "/home/ann/Documents"},
                      StandardCase{"trailingSlashes", "/home/ann/Documents//", "/home/ann/Documents"},
                      StandardCase{"doubledSlashes", "/home//ann///Documents", "/home/ann/Documents"},
                      StandardCase{"dots", "/home/ann/./Documents/../Projects/.", "/home/ann/Projects"},
                      StandardCase{"root", "/", "/"}, StandardCase{"rootWithSlashes", "///", "/"},
                      StandardCase{"parentOfRoot", "/../a", "/a"}, StandardCase{"empty", "", ""},
                      StandardCase{"relative", "a/b/../c/", "a/c"},
                      StandardCase{"notUtf8", "/home/ann/\xff\xfe/./x/", "/home/ann/\xff\xfe/x"}),
    [](const auto &info) { return std::string(info.param.name); });
