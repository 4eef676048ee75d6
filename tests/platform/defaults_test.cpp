/*
 * Tests Defaults, a JSON settings store: static helpers work on defaults.json in the config
 * folder, and Defaults::File objects are built from a function that returns their path. Reads are
 * served from memory and the file is reopened only when it has changed on disk, which opens()
 * counts. Writes produce a sorted JSON object with two-space indentation and a trailing line feed,
 * and they go through symbolic links. A file that cannot be used reads as empty, reports why
 * through trouble().unusable and is moved aside at the first write. A failed write keeps the value
 * in memory and sets writeFailure, and troubleChanged is emitted when the trouble changes.
 */
#include "kit/file_access.h"
#include "kit/temp_home.h"
#include "platform/defaults.h"

#include <QDate>
#include <QSignalSpy>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

// TempHome provides a temporary home, so Defaults::file resolves inside it.
class Defaults_ : public kit::TempHome {};

TEST_F(Defaults_, LivesInTheConfigFolderAndReadsBackEveryType) {
    EXPECT_EQ(Defaults::file(), home() / ".config/foldwright/defaults.json");
    EXPECT_EQ(Defaults::string("owner"), std::nullopt);
    Defaults::set("owner", "acme");
    Defaults::set("autoSave", false);
    Defaults::set("quiet", 180.0);
    Defaults::set("hidden", QStringList{"b", "a"});
    EXPECT_EQ(Defaults::string("owner"), "acme");
    EXPECT_EQ(Defaults::boolean("autoSave"), false);
    EXPECT_EQ(Defaults::number("quiet"), 180.0);
    EXPECT_EQ(Defaults::stringList("hidden"), (QStringList{"b", "a"}));
    Defaults::remove("owner");
    EXPECT_EQ(Defaults::string("owner"), std::nullopt);
    EXPECT_EQ(Defaults::boolean("autoSave"), false) << "removing one key keeps the others";
}

TEST_F(Defaults_, AValueOfTheWrongTypeCountsAsAbsent) {
    // Each key holds JSON of a different type. Every typed getter gives nullopt rather than
    // converting: "yes" is not true, true is not a number, and a list holding a number is refused
    // whole.
    kit::writeFile(Defaults::file(), R"({"owner": 5, "autoSave": "yes", "hidden": ["a", 1], "quiet": true})");
    EXPECT_EQ(Defaults::string("owner"), std::nullopt);
    EXPECT_EQ(Defaults::boolean("autoSave"), std::nullopt);
    EXPECT_EQ(Defaults::stringList("hidden"), std::nullopt);
    EXPECT_EQ(Defaults::number("quiet"), std::nullopt);
}

/// Writes `text` to `path` and dates it an hour back, clear of the tick in which it is read.
void writeOld(const fs::path &path, const std::string &text) {
    // Pushing the modification time an hour back keeps it clear of the read that follows, so the
    // change check can rely on the time.
    kit::writeFile(path, text);
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
}

TEST_F(Defaults_, ReadsComeFromMemoryUntilTheFileChangesOnDisk) {
    // Given a settings file read once, we expect no further open for any number of reads, and
    // exactly one when another program changes the file.
    const fs::path path = home() / "settings.json";
    writeOld(path, R"({"owner": "acme"})");
    // The path function is a lambda that captures the path by value.
    Defaults::File settings([path] { return path; });
    EXPECT_EQ(settings.string("owner"), "acme");
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(settings.string("owner"), "acme");
    // 501 reads and a single open: the first read loads the file and the rest come from memory.
    EXPECT_EQ(settings.opens(), 1u);

    writeOld(path, R"({"owner": "beta"})"); // the same size: the time tells
    // The size is unchanged and only the modification time differs, yet the new value is read,
    // costing exactly one more open.
    EXPECT_EQ(settings.string("owner"), "beta");
    EXPECT_EQ(settings.string("owner"), "beta");
    EXPECT_EQ(settings.opens(), 2u);

    // The write keeps the key that was read from disk beside the new one.
    EXPECT_TRUE(settings.set("autoSave", false));
    EXPECT_EQ(settings.boolean("autoSave"), false);
    EXPECT_EQ(settings.string("owner"), "beta");

    fs::remove(path);
    EXPECT_EQ(settings.string("owner"), std::nullopt) << "a file that is gone reads as empty";
}

TEST_F(Defaults_, AChangeInTheSameTickAsTheReadIsNotMissed) {
    // File times move in ticks of a few milliseconds: a file written, read and written again
    // with the same size within one tick keeps its times, so such a read is not trusted.
    const fs::path path = home() / "settings.json";
    Defaults::File settings([path] { return path; });
    for (int i = 0; i < 50; ++i) {
        // The owners alternate between two four-letter values, so the size never changes. The
        // files are not backdated, so their times can coincide with a read, and each read must
        // still see the latest value.
        const std::string owner = i % 2 ? "aaaa" : "bbbb";
        kit::writeFile(path, "{\"owner\": \"" + owner + "\"}");
        ASSERT_EQ(settings.string("owner"), QString::fromStdString(owner)) << "round " << i;
    }
}

TEST_F(Defaults_, ASettingsFileKeptAsALinkIsWrittenThroughTheLink) {
    // Given defaults.json linked into a dotfiles folder (directly, relatively, through a second
    // link), we expect every change to reach the dotfiles' file and the links to stay.
    const fs::path path = Defaults::file();
    const fs::path dotfiles = home() / "dotfiles";
    fs::create_directories(path.parent_path());
    // Each case links the settings path to the same dotfiles file in a different way: absolute,
    // relative, or through a second link.
    const struct {
        const char *name;
        std::function<void()> link;
    } cases[] = {
        {"absolute", [&] { fs::create_symlink(dotfiles / "foldwright.json", path); }},
        {"relative", [&] { fs::create_symlink("../../dotfiles/foldwright.json", path); }},
        {"a chain",
         [&] {
             fs::create_symlink(dotfiles / "foldwright.json", dotfiles / "current.json");
             fs::create_symlink(dotfiles / "current.json", path);
         }},
    };
    for (const auto &c : cases) {
        fs::remove_all(dotfiles);
        fs::remove(path);
        kit::writeFile(dotfiles / "foldwright.json", "{\"owner\": \"acme\"}\n");
        c.link();
        Defaults::File settings(&Defaults::file);
        EXPECT_EQ(settings.string("owner"), "acme") << c.name;
        EXPECT_TRUE(settings.set("autoSave", false)) << c.name;
        EXPECT_TRUE(fs::is_symlink(path)) << c.name;
        // The expected text shows the write format: keys sorted, two-space indentation and a
        // trailing line feed. The link's target receives it while the path stays a link.
        EXPECT_EQ(kit::readFile(dotfiles / "foldwright.json"), "{\n  \"autoSave\": false,\n  \"owner\": \"acme\"\n}\n")
            << c.name;
        // A default-constructed Trouble means nothing is wrong.
        EXPECT_EQ(settings.trouble(), Defaults::File::Trouble{}) << c.name;
    }
    // A link to a file that is not there yet makes it there.
    fs::remove(path);
    // A link that points to a missing file reads as empty with no trouble, and the first set
    // creates the target.
    fs::create_symlink(dotfiles / "new.json", path);
    Defaults::File fresh(&Defaults::file);
    EXPECT_EQ(fresh.string("owner"), std::nullopt);
    EXPECT_EQ(fresh.trouble(), Defaults::File::Trouble{});
    EXPECT_TRUE(fresh.set("owner", "beta"));
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(kit::readFile(dotfiles / "new.json"), "{\n  \"owner\": \"beta\"\n}\n");

    // Nothing of ours is left beside the dotfiles.
    std::vector<std::string> names;
    // Only the three expected files are in the dotfiles folder, so writing leaves no temporary or
    // aside file beside the target.
    for (const auto &entry : fs::directory_iterator(dotfiles))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"current.json", "foldwright.json", "new.json"}));
}

TEST_F(Defaults_, LocationsKeepEveryByte) {
    Defaults::File settings(&Defaults::file);
    // The paths include bytes that are not UTF-8. Each one is read back through a new File, which
    // has to load it from disk, and must match byte for byte.
    for (const fs::path &path : {fs::path("/home/ann/Projekte ü"), fs::path("/home/ann/Proj\xe9kte"),
                                 fs::path("/home/\xff\xfe/a\x80"
                                          "b")}) {
        EXPECT_TRUE(settings.setLocation("folder", path));
        Defaults::File fresh(&Defaults::file);
        EXPECT_EQ(fresh.location("folder"), path) << path;
    }
    // location is expected to accept only an object with a valid "base64" text; bad base64,
    // another member or a plain number each give nullopt.
    kit::writeFile(Defaults::file(), R"({"a": {"base64": "not base64!"}, "b": {"other": "x"}, "c": 1})");
    for (const char *key : {"a", "b", "c", "missing"})
        EXPECT_EQ(settings.location(key), std::nullopt) << key;
}

struct UnusableCase {
    const char *name;
    /// Puts something that cannot be used as settings at the path.
    std::function<void(const fs::path &path)> make;
    /// Why it cannot be used, as the notice says it.
    const char *reason;
};

// Combines the Defaults_ fixture with a table of UnusableCase rows.
class UnusableSettings : public Defaults_, public ::testing::WithParamInterface<UnusableCase> {};

/// Every file below a path as relative path → bytes; a folder as a marker.
std::map<std::string, std::string> snapshot(const fs::path &path) {
    // A plain file maps the empty key to its bytes. A folder maps each entry's path relative to it
    // to its bytes, or to "<folder>" for subfolders, so a moved folder can be compared whole.
    std::map<std::string, std::string> items;
    if (fs::is_regular_file(path)) {
        items[""] = kit::readFile(path);
        return items;
    }
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(path))
        items[fs::relative(e.path(), path).string()] = e.is_regular_file() ? kit::readFile(e.path()) : "<folder>";
    return items;
}

TEST_P(UnusableSettings, ReadAsEmptyAndMovedAsideUnchangedBeforeTheFirstWrite) {
    // Given a settings file that cannot be used, we expect every value to read as absent, the
    // trouble to say why as soon as it is read, the first write to move the file aside byte for
    // byte and then write only the new value, and the trouble to name the aside file once.
    const fs::path path = Defaults::file();
    fs::create_directories(path.parent_path());
    GetParam().make(path);
    // Taken before any read, to prove that reading changes nothing and that the aside copy keeps
    // every byte.
    const std::map<std::string, std::string> before = snapshot(path);
    Defaults::File settings(&Defaults::file);
    QSignalSpy troubled(&settings, &Defaults::File::troubleChanged);

    EXPECT_EQ(settings.string("owner"), std::nullopt);
    EXPECT_EQ(settings.boolean("autoSave"), std::nullopt);
    EXPECT_EQ(snapshot(path), before) << "reading changes nothing";
    EXPECT_EQ(settings.trouble().unusable, QString::fromUtf8(GetParam().reason));
    EXPECT_EQ(troubled.count(), 1) << "told once, however often it is read";

    EXPECT_TRUE(settings.set("autoSave", false));

    // The aside name is the file name plus ".unreadable-" and today's ISO date.
    const fs::path aside =
        path.parent_path() / ("defaults.json.unreadable-" + QDate::currentDate().toString(Qt::ISODate).toStdString());
    EXPECT_EQ(settings.trouble().unusable, std::nullopt);
    EXPECT_EQ(settings.trouble().setAside, aside);
    EXPECT_EQ(settings.trouble().writeFailure, std::nullopt);
    EXPECT_EQ(troubled.count(), 2);
    // symlink_status checks that the aside entry exists without following any link.
    ASSERT_TRUE(fs::exists(fs::symlink_status(aside)));
    EXPECT_EQ(snapshot(aside), before);
    // The new file holds only the written key; nothing of the unusable file carries over.
    EXPECT_EQ(kit::readFile(path), "{\n  \"autoSave\": false\n}\n");
    EXPECT_EQ(settings.boolean("autoSave"), false);
}

// Bad JSON of any kind shares one reason. The depth rows use 100000 brackets and deepestNesting +
// 1 brackets, and the reason text expects that limit to read as 16. The last row is padded with
// zero bytes to 50 MB and still reports size rather than JSON, so the size reason wins over the
// JSON one.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableSettings,
    ::testing::Values(
        UnusableCase{"NotJson", [](const fs::path &p) { kit::writeFile(p, "{not json"); }, "it is not valid JSON"},
        UnusableCase{"StrayComma",
                     [](const fs::path &p) { kit::writeFile(p, "{\"owner\": \"acme\", \"autoSave\": false,}\n"); },
                     "it is not valid JSON"},
        UnusableCase{"CutShort", [](const fs::path &p) { kit::writeFile(p, "{\"owner\": \"acme\", \"hidden\": [\"a"); },
                     "it is not valid JSON"},
        UnusableCase{"NotAnObject", [](const fs::path &p) { kit::writeFile(p, "[\"owner\", \"acme\"]"); },
                     "it holds no JSON object"},
        UnusableCase{"Empty", [](const fs::path &p) { kit::writeFile(p, ""); }, "it is not valid JSON"},
        UnusableCase{"AFolder",
                     [](const fs::path &p) {
                         // A folder at the settings path, with a file inside that must survive the
                         // move aside.
                         fs::create_directories(p);
                         kit::writeFile(p / "inside.txt", "kept\n");
                     },
                     "it is a folder"},
        UnusableCase{"NestedTooDeep",
                     [](const fs::path &p) {
                         kit::writeFile(p, "{\"owner\": " + std::string(100000, '[') + std::string(100000, ']') + "}");
                     },
                     "its values nest more than 16 levels deep"},
        UnusableCase{"JustTooDeep",
                     [](const fs::path &p) {
                         const int depth = Defaults::File::deepestNesting + 1;
                         kit::writeFile(p, std::string(depth, '[') + std::string(depth, ']'));
                     },
                     "its values nest more than 16 levels deep"},
        UnusableCase{"OverOneMebibyte",
                     [](const fs::path &p) {
                         // largestFile 'a's plus the surrounding JSON put the file past the size
                         // limit.
                         kit::writeFile(p, "{\"owner\": \"" + std::string(Defaults::File::largestFile, 'a') + "\"}");
                     },
                     "it is larger than 1 MiB"},
        UnusableCase{"FiftyMegabytes",
                     [](const fs::path &p) {
                         kit::writeFile(p, "{\"owner\": \"acme\", \"pad\": \"");
                         fs::resize_file(p, 50 * 1000 * 1000);
                     },
                     "it is larger than 1 MiB"}),
    [](const ::testing::TestParamInfo<UnusableCase> &info) { return std::string(info.param.name); });

TEST_F(Defaults_, ASecondUnusableFileTheSameDayFindsAFreeName) {
    const fs::path path = Defaults::file();
    kit::writeFile(path, "{first");
    Defaults::File settings(&Defaults::file);
    EXPECT_TRUE(settings.set("autoSave", false));
    const fs::path first = *settings.trouble().setAside;

    // The second unusable file goes to the first free name, the first aside name plus "-2", and
    // both aside files keep their bytes.
    kit::writeFile(path, "{second file, longer");
    EXPECT_TRUE(settings.set("owner", "acme"));
    EXPECT_EQ(settings.trouble().setAside, fs::path(first.string() + "-2"));
    EXPECT_EQ(kit::readFile(first), "{first");
    EXPECT_EQ(kit::readFile(first.string() + "-2"), "{second file, longer");
    EXPECT_EQ(kit::readFile(path), "{\n  \"owner\": \"acme\"\n}\n") << "nothing of the unusable file is kept";
}

TEST_F(Defaults_, BracketsInsideTextsDoNotCountAsNesting) {
    const std::string deepText(1000, '[');
    // 1000 '[' and two '{' sit inside a text, along with an escaped quote. Counted as nesting they
    // would pass the 16-level limit, so text contents must be skipped when measuring depth.
    kit::writeFile(Defaults::file(), "{\"note\": \"" + deepText + "\\\"{{\", \"hidden\": [\"a\", \"b\"]}");
    EXPECT_EQ(Defaults::string("note"), QString::fromStdString(deepText + "\"{{"));
    EXPECT_EQ(Defaults::stringList("hidden"), (QStringList{"a", "b"}));
}

TEST_F(Defaults_, AFileThePersonCannotReadIsMovedAsideToo) {
    // A process that can read any file, such as one run as root, would not be blocked by the
    // permissions below.
    if (kit::readsEveryFile()) GTEST_SKIP() << "this process reads every file";
    kit::writeFile(Defaults::file(), "{\"owner\": \"acme\", \"autoSave\": false}\n");
    // With no permissions the file cannot be read, so it reads as empty and is moved aside at the
    // first write. Read permission is then granted only to check the copy's bytes.
    fs::permissions(Defaults::file(), fs::perms::none);
    Defaults::File settings(&Defaults::file);
    EXPECT_EQ(settings.string("owner"), std::nullopt);
    EXPECT_TRUE(settings.set("autoSyncClaude", false));
    ASSERT_TRUE(settings.trouble().setAside);
    fs::permissions(*settings.trouble().setAside, fs::perms::owner_read);
    EXPECT_EQ(kit::readFile(*settings.trouble().setAside), "{\"owner\": \"acme\", \"autoSave\": false}\n");
}

TEST_F(Defaults_, AWriteThatFailsKeepsTheValueForThisRunAndSaysWhy) {
    // Given a settings folder that cannot be made (a plain file holds its name), we expect the
    // write to fail with a reason, the value to hold in memory, and a later write that works to
    // clear the trouble.
    const fs::path folder = Defaults::file().parent_path();
    // A plain file holds the folder's name, so the folder cannot be created.
    kit::writeFile(folder, "in the way\n");
    Defaults::File settings(&Defaults::file);
    QSignalSpy troubled(&settings, &Defaults::File::troubleChanged);

    EXPECT_FALSE(settings.set("owner", "acme"));
    EXPECT_EQ(settings.string("owner"), "acme");
    EXPECT_EQ(settings.trouble().writeFailure, "part of its path is not a folder");
    EXPECT_EQ(troubled.count(), 1);
    // A second failure with the same reason does not emit troubleChanged again.
    EXPECT_FALSE(settings.set("autoSave", false));
    EXPECT_EQ(troubled.count(), 1) << "the same trouble is not told again";
    EXPECT_EQ(kit::readFile(folder), "in the way\n");

    fs::remove(folder);
    EXPECT_TRUE(settings.set("autoSyncClaude", true));
    EXPECT_EQ(settings.trouble(), Defaults::File::Trouble{});
    EXPECT_EQ(troubled.count(), 2);
    EXPECT_EQ(kit::readFile(Defaults::file()),
              "{\n  \"autoSave\": false,\n  \"autoSyncClaude\": true,\n  \"owner\": \"acme\"\n}\n")
        << "every value kept in memory reaches the file with the first write that works";
}

TEST_F(Defaults_, AFullDiskFailsTheWriteAndLeavesTheFileAsItWas) {
    // The file-size limit makes the write fail as a full disk does, for root too.
    kit::writeFile(Defaults::file(), "{\"owner\": \"acme\"}\n");
    Defaults::File settings(&Defaults::file);
    ASSERT_EQ(settings.string("owner"), "acme");
    struct rlimit saved {};
    // The file-size limit is lowered to 8 bytes and SIGXFSZ is ignored, so an oversized write
    // fails with an error instead of ending the process. Both are restored straight after set,
    // before any check writes files.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool stored = settings.set("hidden", QStringList{"a", "b"});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(stored);
    EXPECT_EQ(settings.trouble().writeFailure, "the file grew too large");
    // The old file keeps its exact bytes while the new list stays in memory.
    EXPECT_EQ(kit::readFile(Defaults::file()), "{\"owner\": \"acme\"}\n");
    EXPECT_EQ(settings.stringList("hidden"), (QStringList{"a", "b"}));
    EXPECT_EQ(settings.string("owner"), "acme");
    // Every entry in the settings folder must be defaults.json itself.
    for (const fs::directory_entry &e : fs::directory_iterator(Defaults::file().parent_path()))
        EXPECT_EQ(e.path().filename(), "defaults.json") << "no temporary file is left behind";
}
