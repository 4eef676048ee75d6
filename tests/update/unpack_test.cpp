/*
 * Tests Unpack::run by writing a gzip-compressed tar string into a work folder, unpacking it into
 * the mount folder beside it and getting back either nothing or the refusal sentence. Archives are
 * built from kit::TarEntry values, and small helpers change an entry's owner, type or claimed
 * size. One test checks the owner and modes of what is made. Another reads gzip pieces joined end
 * to end. A parameterised suite feeds archives that break a bound and checks the sentence, and
 * that the refused entry never appeared.
 */
#include "update/unpack.h"

#include "kit/temp_home.h"
#include "tar_kit.h"

#include <QCoroTask>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using kit::TarEntry;

class Unpacking : public kit::TempHome {
protected:
    // Making the mount folder also makes its parent, which is where archive() is written, so a
    // write there can succeed.
    void SetUp() override {
        TempHome::SetUp();
        fs::create_directories(into());
    }
    fs::path into() const { return root() / "work" / "mnt"; }
    fs::path archive() const { return root() / "work" / "Foldwright.tar.gz"; }
    // Every call writes to the same archive path, so the last archive written is the one unpacked;
    // empty limits leave Unpack's own defaults.
    std::optional<QString> unpack(const std::string &compressed, Unpack::Limits limits = {}) const {
        kit::writeFile(archive(), compressed);
        return QCoro::waitFor(Unpack::run(archive(), into(), limits, 120));
    }
    // lstat looks at a link itself, not at its target; a failure is recorded and a zeroed struct
    // comes back, so the checks after it fail instead of crashing.
    static struct stat lstatOf(const fs::path &path) {
        struct stat seen {};
        EXPECT_EQ(::lstat(path.c_str(), &seen), 0) << path;
        return seen;
    }
};

const TarEntry app = kit::folder("Foldwright.app/");
const TarEntry bin = kit::folder("Foldwright.app/bin/");

// Takes the entry by value, so the shared app and bin constants stay as they are.
TarEntry ownedBy(TarEntry entry, int uid) {
    entry.uid = uid;
    return entry;
}
TarEntry withType(TarEntry entry, char type) {
    entry.type = type;
    return entry;
}

TEST_F(Unpacking, MakesEverythingAsThisUserWithTheArchivesModesLessTheUmask) {
    // Given entries of another owner, a setuid program and a folder anyone may write to, we expect
    // all of it made as this user (also when unpacking as root), no setuid bit, the umask applied.
    const mode_t umask = ::umask(022);
    const std::optional<QString> failed = unpack(kit::gzip(kit::tarArchive({
        ownedBy(app, 1001),
        ownedBy(bin, 1001),
        ownedBy(kit::file("Foldwright.app/bin/foldwright", "#!/bin/sh\n", 04755), 1001),
        ownedBy(kit::folder("Foldwright.app/shared/", 0777), 1001),
        kit::symlink("Foldwright.app/lib", "bin"),
    })));
    ::umask(umask);
    ASSERT_FALSE(failed) << failed->toStdString();

    for (const char *made : {"Foldwright.app", "Foldwright.app/bin", "Foldwright.app/bin/foldwright",
                             "Foldwright.app/shared", "Foldwright.app/lib"})
        EXPECT_EQ(lstatOf(into() / made).st_uid, ::geteuid()) << made;
    // 04755 loses its setuid bit and keeps 0755; the folder's 0777 less the 022 umask also gives
    // 0755.
    EXPECT_EQ(lstatOf(into() / "Foldwright.app/bin/foldwright").st_mode & 07777, 0755u);
    EXPECT_EQ(lstatOf(into() / "Foldwright.app/shared").st_mode & 07777, 0755u);
    EXPECT_EQ(fs::read_symlink(into() / "Foldwright.app/lib"), "bin");
    EXPECT_EQ(kit::readFile(into() / "Foldwright.app/bin/foldwright"), "#!/bin/sh\n");
    EXPECT_FALSE(fs::exists(into().parent_path() / "Foldwright.tar")) << "the pipe goes";
}

TEST_F(Unpacking, ReadsSeveralCompressedPiecesInARowAsGzipDoes) {
    // The folders sit in the first gzip piece and the file in the second, so the file exists only
    // if both pieces are read.
    const std::string first = kit::tarArchive({app, bin}, false);
    const std::string second = kit::tarArchive({kit::file("Foldwright.app/bin/foldwright", "x", 0755)});
    ASSERT_FALSE(unpack(kit::gzip(first) + kit::gzip(second)));
    EXPECT_EQ(kit::readFile(into() / "Foldwright.app/bin/foldwright"), "x");
}

struct Bound {
    const char *name;
    std::string compressed;
    Unpack::Limits limits;
    QString sentence;
    /// What the refused entry would have made; none where the archive is refused as a whole.
    const char *notMade = nullptr;
};

class UnpackingBounds : public Unpacking, public ::testing::WithParamInterface<Bound> {};

// Given an archive that would write too much, make too many files or anything but folders, files
// and links, we expect it refused with its sentence before tar makes the entry that is too much.
TEST_P(UnpackingBounds, RefusesBeforeTarWritesIt) {
    const Bound &bound = GetParam();
    EXPECT_EQ(unpack(bound.compressed, bound.limits), bound.sentence);
    if (bound.notMade) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(into() / bound.notMade))) << bound.notMade;
    }
}

// The header claims the size but no data follows, so only a check of the header can refuse it.
TarEntry huge(std::int64_t size) {
    TarEntry entry = kit::file("Foldwright.app/big", "");
    entry.claimed = size;
    return entry;
}

// With the app folder added, 100 files make 101 entries, one over a bound of 100; f99 is the entry
// that would pass the bound.
std::string manyFiles(int count) {
    std::vector<TarEntry> entries{app};
    for (int at = 0; at < count; ++at)
        entries.push_back(kit::file("Foldwright.app/f" + std::to_string(at), ""));
    return kit::gzip(kit::tarArchive(entries));
}

// Only CutShort uses it, cut to half its length so the gzip stream ends early.
const std::string whole = kit::gzip(kit::tarArchive({app, bin, kit::file("Foldwright.app/bin/foldwright", "x")}));

INSTANTIATE_TEST_SUITE_P(
    Archives, UnpackingBounds,
    ::testing::Values(
        // 20 GiB said in the header, in an archive of a few bytes: refused by the header alone.
        Bound{"TwentyGiBFile",
              kit::gzip(kit::tarArchive({app, huge(std::int64_t(20) << 30)})),
              {},
              "It unpacks to more than 2 GiB.",
              "Foldwright.app/big"},
        Bound{"OverTheBytes",
              kit::gzip(kit::tarArchive({app, huge(64 * 1024)})),
              {32 * 1024, 100},
              "It unpacks to more than 32 KiB.",
              "Foldwright.app/big"},
        Bound{"OneFileTooMany",
              manyFiles(100),
              {std::int64_t(2) << 30, 100},
              "It holds more than 100 files and folders.",
              "Foldwright.app/f99"},
        Bound{"Device",
              kit::gzip(kit::tarArchive({app, withType(kit::file("Foldwright.app/tty", ""), '3')})),
              {},
              "It holds something other than files, folders and links.",
              "Foldwright.app/tty"},
        Bound{"Pipe",
              kit::gzip(kit::tarArchive({app, withType(kit::file("Foldwright.app/fifo", ""), '6')})),
              {},
              "It holds something other than files, folders and links.",
              "Foldwright.app/fifo"},
        Bound{"HardLink",
              kit::gzip(kit::tarArchive({app, withType(kit::symlink("Foldwright.app/hard", "Foldwright.app"), '1')})),
              {},
              "It holds something other than files, folders and links.",
              "Foldwright.app/hard"},
        Bound{"NoArchiveAtAll", "not an archive\n", {}, "It is not a whole .tar.gz archive.", "Foldwright.app"},
        Bound{"CutShort", whole.substr(0, whole.size() / 2), {}, "It is not a whole .tar.gz archive."}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
