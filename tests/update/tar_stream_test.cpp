#include "update/tar_stream.h"

#include "tar_kit.h"

#include <gtest/gtest.h>

namespace {

using Verdict = TarStream::Verdict;
using kit::TarEntry;

constexpr TarStream::Limits roomy{std::int64_t(1) << 30, 1000};

struct Case {
    const char *name;
    std::vector<TarEntry> entries;
    Verdict verdict;
    /// How many of the entries pass before the walk stops (all of them when it reaches the end).
    std::size_t passing;
    TarStream::Limits limits = roomy;
    /// The archive stops short: no closing zero blocks, and the last entry cut to this many bytes.
    std::optional<std::size_t> cutTo{};
};

/// The archive of `c`, and what may pass of it.
std::pair<std::string, std::string> archiveOf(const Case &c) {
    std::string archive = kit::tarArchive(c.entries, !c.cutTo);
    std::string passing;
    for (std::size_t at = 0; at < c.passing; ++at)
        passing += kit::tarBlocks(c.entries[at]);
    if (c.cutTo) {
        const std::string last = kit::tarBlocks(c.entries.back());
        archive.resize(archive.size() - last.size() + *c.cutTo);
        // The cut entry's header and whole blocks have passed before the cut shows.
        if (c.passing < c.entries.size()) passing += last.substr(0, *c.cutTo / 512 * 512);
    }
    if (c.verdict == Verdict::End) passing += std::string(1024, '\0');
    return {archive, passing};
}

class Walk : public ::testing::TestWithParam<Case> {};

// Given an archive, whole or in pieces that split its blocks anywhere, we expect the same verdict,
// and exactly the entries before the first refused one passed on to tar, headers and all.
TEST_P(Walk, LetsThroughOnlyWhatIsWithinBounds) {
    const Case &c = GetParam();
    const auto [archive, expected] = archiveOf(c);
    for (const std::size_t piece : {archive.size(), std::size_t(1), std::size_t(333), std::size_t(4096)}) {
        TarStream walk(c.limits);
        std::string pass;
        for (std::size_t at = 0; at < archive.size(); at += piece)
            walk.take(std::string_view(archive).substr(at, piece), pass);
        walk.finish(pass);
        EXPECT_EQ(walk.verdict(), c.verdict) << "in pieces of " << piece;
        EXPECT_EQ(pass.size(), expected.size()) << "in pieces of " << piece;
        EXPECT_TRUE(pass == expected) << "in pieces of " << piece;
    }
}

const TarEntry app = kit::folder("Foldwright.app/");
const TarEntry program = kit::file("Foldwright.app/bin/foldwright", "#!/bin/sh\n", 0755);
const TarEntry infoFile = kit::file("Foldwright.app/Info.ini", std::string(700, 'i'));
const TarEntry link = kit::symlink("Foldwright.app/lib", "bin");

TarEntry withType(TarEntry entry, char type) {
    entry.type = type;
    return entry;
}
TarEntry claiming(TarEntry entry, std::int64_t size, bool base256 = false) {
    entry.claimed = size;
    entry.base256 = base256;
    return entry;
}
TarEntry badChecksum(TarEntry entry) {
    entry.spoilChecksum = true;
    return entry;
}

const std::int64_t twentyGiB = std::int64_t(20) << 30;

INSTANTIATE_TEST_SUITE_P(
    Archives, Walk,
    ::testing::Values(
        Case{"FoldersFilesAndLinks", {app, program, infoFile, link}, Verdict::End, 4},
        Case{"LongNamesAndExtendedHeaders",
             {app, kit::longName(std::string(300, 'n')),
              kit::pax({kit::paxRecord("path", "Foldwright.app/a-long-name"), kit::paxRecord("mtime", "1")}), infoFile},
             Verdict::End,
             4},
        // Bounds: the refused entry's header never passes.
        Case{"OneEntryTooMany", {app, program, infoFile, link}, Verdict::TooMany, 3, {roomy.maxBytes, 3}},
        Case{"FileOverTheBytes", {app, program, claiming(infoFile, 8192)}, Verdict::TooLarge, 2, {4096, 100}},
        Case{"AHugeFileIsRefusedByItsHeader", {app, claiming(infoFile, twentyGiB)}, Verdict::TooLarge, 1},
        Case{"AHugeSizeInBase256", {app, claiming(infoFile, twentyGiB, true)}, Verdict::TooLarge, 1},
        Case{"ExtendedHeaderSetsAHugeSize",
             {app, kit::pax({kit::paxRecord("size", std::to_string(twentyGiB))}), infoFile},
             Verdict::TooLarge,
             2},
        // Only folders, plain files and links.
        Case{"HardLink", {app, withType(link, '1')}, Verdict::Unsupported, 1},
        Case{"CharacterDevice", {app, withType(infoFile, '3')}, Verdict::Unsupported, 1},
        Case{"BlockDevice", {app, withType(infoFile, '4')}, Verdict::Unsupported, 1},
        Case{"Pipe", {app, withType(infoFile, '6')}, Verdict::Unsupported, 1},
        Case{"GnuSparseFile", {app, withType(infoFile, 'S')}, Verdict::Unsupported, 1},
        Case{"PaxSparseFile",
             {app, kit::pax({kit::paxRecord("GNU.sparse.realsize", "21474836480")}), infoFile},
             Verdict::Unsupported,
             2},
        Case{"FolderWithData", {claiming(app, 512), infoFile}, Verdict::Unsupported, 0},
        // Not a whole archive.
        Case{"BadChecksum", {app, badChecksum(infoFile)}, Verdict::Damaged, 1},
        Case{"CutInsideAFile", {app, infoFile}, Verdict::Damaged, 1, roomy, 700},
        Case{"EndsBetweenEntriesWithoutZeroBlocks",
             {app, infoFile},
             Verdict::End,
             2,
             roomy,
             kit::tarBlocks(infoFile).size()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Walk_, AMillionEmptyFilesStopAtTheEntryBound) {
    // Given an endless run of empty files, we expect the walk to stop at the bound's first excess
    // entry, having passed exactly the bound's worth.
    TarStream walk({std::int64_t(2) << 30, 100'000});
    const std::string empty = kit::tarBlocks(kit::file("Foldwright.app/f", ""));
    std::string pass;
    for (int at = 0; at < 1'000'000 && walk.verdict() == Verdict::More; ++at)
        walk.take(empty, pass);
    EXPECT_EQ(walk.verdict(), Verdict::TooMany);
    EXPECT_EQ(walk.entries(), 100'000);
    EXPECT_EQ(pass.size(), std::size_t(100'000) * 512);
}

} // namespace
