#include "update/updater.h"

#include "kit/wait.h"
#include "kit/web_server.h"
#include "minisign_kit.h"
#include "platform/start_environment.h"

#include <QCoroTask>
#include <QCryptographicHash>
#include <QDir>

#include <algorithm>
#include <sstream>

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

/// How one release is made; each field a way to spoil it.
struct Build {
    /// Who signs: "ours" or "other".
    std::string signer = "ours";
    std::string trustedComment = "version:2.0 file:Foldwright-2.0";
    /// The public key in the new app's Info.ini: "ours" or "other".
    std::string bundleKey = "ours";
    /// The app's folder name inside the archive.
    std::string appFolder = "Foldwright.app";
    /// The archive is no archive at all (but signed).
    bool garbage = false;
    /// Bytes are added to the archive after signing.
    bool tampered = false;
    /// The signature is of another file, by our key.
    bool otherFileSigned = false;
    /// The trusted comment is rewritten to this after signing.
    std::string forgedComment{};
    int archiveStatus = 200;
    int signatureStatus = 200;
    bool signatureAsset = true;
    /// Changes the staged app folder `app` before it is packed; `installed` is the installed app.
    std::function<void(const fs::path &app, const fs::path &installed)> spoil{};
};

/// A digest of a folder tree as it stands: every entry's path, type and mode, each file's bytes
/// and each link's target. Links are not followed.
std::string treeHash(const fs::path &top) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto add = [&hash](const fs::path &path, const fs::path &relative) {
        const fs::file_status status = fs::symlink_status(path);
        hash.addData(QByteArray::fromStdString(relative.string() + '\0' + std::to_string(int(status.type())) + '\0' +
                                               std::to_string(int(status.permissions())) + '\0'));
        if (status.type() == fs::file_type::symlink)
            hash.addData(QByteArray::fromStdString(fs::read_symlink(path).string()));
        if (status.type() == fs::file_type::regular) hash.addData(QByteArray::fromStdString(kit::readFile(path)));
    };
    add(top, ".");
    if (fs::symlink_status(top).type() == fs::file_type::directory) {
        std::vector<fs::path> entries;
        for (const auto &entry : fs::recursive_directory_iterator(top))
            entries.push_back(entry.path());
        std::sort(entries.begin(), entries.end());
        for (const fs::path &entry : entries)
            add(entry, entry.lexically_relative(top));
    }
    return hash.result().toHex().toStdString();
}

class Updates : public kit::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        ours = kit::MinisignKey::make(root() / "keys" / "ours");
        other = kit::MinisignKey::make(root() / "keys" / "other");
        installed = home() / "Applications" / "Foldwright.app";
        makeApp(installed, ours.base64, "1.0");
        installedHash = treeHash(installed);
    }

    /// An app folder whose executable, when started, writes what it saw of its environment to
    /// `seen()` and then its version to `started()`. Started with --menubar-icon (the check that
    /// it runs) it only ends.
    void makeApp(const fs::path &app, const QString &key, const std::string &version) const {
        kit::writeFile(app / "Info.ini", "CFBundleShortVersionString=" + version + "\nFoldwrightUpdatePublicKey=" +
                                             key.toStdString() + "\nFoldwrightUpdateFeed=https://example.com/feed\n");
        setProgram(app, "case \"$1\" in --menubar-icon) exit 0 ;; esac\n"
                        "printf 'LANG=%s PATH=%s LC_ALL=%s\\n' \"$LANG\" \"$PATH\" \"${LC_ALL-unset}\" > '" +
                            seen().string() + "'\necho " + version + " > '" + started().string() + "'\n");
    }
    static void setProgram(const fs::path &app, const std::string &script) {
        kit::writeFile(app / "bin" / "foldwright", "#!/bin/sh\n" + script);
        fs::permissions(app / "bin" / "foldwright",
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    }
    fs::path started() const { return root() / "started"; }
    fs::path seen() const { return root() / "seen"; }
    /// The first line of the app's Info.ini, which names its version.
    static std::string versionOf(const fs::path &app) {
        const std::string info = kit::readFile(app / "Info.ini");
        return info.substr(0, info.find('\n'));
    }

    GitHub::Release publish(const Build &build) {
        const fs::path staging = root() / "staging";
        fs::remove_all(staging);
        makeApp(staging / build.appFolder, (build.bundleKey == "ours" ? ours : other).base64, "2.0");
        if (build.spoil) build.spoil(staging / build.appFolder, installed);
        const std::string name = "Foldwright-2.0" + GitHub::archiveSuffix().toStdString();
        const fs::path archive = root() / "out" / name;
        const fs::path signature = root() / "out" / (name + ".minisig");
        fs::create_directories(archive.parent_path());
        if (build.garbage) {
            kit::writeFile(archive, "not an archive\n");
        } else {
            const ShellResult packed = kit::runNow("/bin/tar", {"-czf", QString::fromStdString(archive.string()), "-C",
                                                                QString::fromStdString(staging.string()),
                                                                QString::fromStdString(build.appFolder)});
            EXPECT_TRUE(packed.ok()) << packed.err.toStdString();
        }
        const kit::MinisignKey &signer = build.signer == "ours" ? ours : other;
        if (build.otherFileSigned) {
            kit::writeFile(root() / "decoy", "something else\n");
            signer.sign(root() / "decoy", signature, QString::fromStdString(build.trustedComment));
        } else {
            signer.sign(archive, signature, QString::fromStdString(build.trustedComment));
        }
        if (!build.forgedComment.empty()) kit::replaceTrustedComment(signature, build.forgedComment);
        if (build.tampered) kit::writeFile(archive, kit::readFile(archive) + "x");

        const QString path = archivePath();
        server.serve(path, build.archiveStatus, QByteArray::fromStdString(kit::readFile(archive)));
        server.serve(path + ".minisig", build.signatureStatus, QByteArray::fromStdString(kit::readFile(signature)));
        GitHub::Release release{"v2.0", "https://example.com/release", {}};
        release.assets.push_back({"notes.txt", server.address("/notes.txt").toString()});
        release.assets.push_back({QString::fromStdString(name), server.address(path).toString()});
        if (build.signatureAsset)
            release.assets.push_back(
                {QString::fromStdString(name) + ".minisig", server.address(path + ".minisig").toString()});
        return release;
    }

    /// Where the server serves the release's archive.
    static QString archivePath() { return "/download/Foldwright-2.0" + GitHub::archiveSuffix(); }

    Updater::Preparation prepare(const GitHub::Release &release, std::optional<fs::path> app,
                                 Updater::Downloads limits = {}) const {
        return QCoro::waitFor(Updater::prepare(release, std::move(app), limits));
    }
    Updater::Preparation prepare(const GitHub::Release &release) const { return prepare(release, installed); }

    /// The work folders made so far.
    std::vector<fs::path> workFolders() const {
        std::vector<fs::path> found;
        for (const auto &entry : fs::directory_iterator(root() / "tmp"))
            if (entry.path().filename().string().starts_with("foldwright-update-")) found.push_back(entry.path());
        return found;
    }

    /// The one work folder, which holds nothing unpacked: no app, and no or an empty mount point.
    fs::path expectNothingUnpacked() const {
        const auto folders = workFolders();
        EXPECT_EQ(folders.size(), 1u);
        if (folders.empty()) return {};
        const fs::path work = folders.front();
        EXPECT_FALSE(fs::exists(work / "Foldwright.app"));
        EXPECT_TRUE(!fs::exists(work / "mnt") || fs::is_empty(work / "mnt"));
        return work;
    }

    /// The installed app is as it was, byte for byte, and nothing was started.
    void expectInstalledUntouched() const {
        EXPECT_EQ(treeHash(installed), installedHash);
        EXPECT_FALSE(fs::exists(started()));
    }

    /// Waits for an app to be started by the swap script; answers the line it wrote.
    std::string waitForStart() const {
        // The file appears a moment before its line is whole.
        std::string line;
        (void)kit::waitUntil([&] {
            line = fs::exists(started()) ? kit::readFile(started()) : std::string();
            return line.ends_with('\n');
        });
        return line;
    }

    kit::MinisignKey ours, other;
    fs::path installed;
    std::string installedHash;
    kit::WebServer server;
};

TEST_F(Updates, AGoodReleaseIsPreparedInAWorkFolderOfItsOwn) {
    // Given a release signed with our key whose app carries our key, we expect the app copied out.
    const auto prepared = prepare(publish(Build{}));
    ASSERT_TRUE(prepared.app()) << prepared.error()->message.toStdString();
    const fs::path work = prepared.app()->parent_path();
    EXPECT_EQ(prepared.app()->filename(), "Foldwright.app");
    EXPECT_EQ(work.parent_path(), root() / "tmp");
    const std::string id = work.filename().string().substr(std::string("foldwright-update-").size());
    EXPECT_EQ(id.size(), 8u);
    EXPECT_EQ(QString::fromStdString(id), QString::fromStdString(id).toUpper());

    EXPECT_TRUE(fs::is_regular_file(work / "Foldwright.tar.gz"));
    EXPECT_TRUE(fs::is_regular_file(work / "Foldwright.tar.gz.minisig"));
    EXPECT_TRUE(fs::is_directory(work / "mnt"));
    EXPECT_TRUE(fs::is_empty(work / "mnt")) << "unpacked files go once the app is copied";
    EXPECT_EQ(versionOf(*prepared.app()), "CFBundleShortVersionString=2.0");
    EXPECT_NE(fs::status(*prepared.app() / "bin" / "foldwright").permissions() & fs::perms::owner_exec,
              fs::perms::none);
    EXPECT_EQ(Updater::teamID(installed), ours.id);
    EXPECT_EQ(Updater::teamID(*prepared.app()), ours.id);
    expectInstalledUntouched();

    // A second preparation makes a folder of its own.
    ASSERT_TRUE(prepare(publish(Build{})).app());
    EXPECT_EQ(workFolders().size(), 2u);
}

struct Fault {
    const char *name;
    Build build;
    QString sentence;
    /// The archive was unpacked before the fault showed.
    bool unpacked = false;
};

class UpdateFault : public Updates, public ::testing::WithParamInterface<Fault> {};

TEST_P(UpdateFault, IsRefusedWithNothingReplaced) {
    const auto prepared = prepare(publish(GetParam().build));
    ASSERT_TRUE(prepared.error());
    EXPECT_TRUE(prepared.error()->message.startsWith(GetParam().sentence)) << prepared.error()->message.toStdString();
    expectInstalledUntouched();
    const auto folders = workFolders();
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(!fs::exists(folders.front() / "mnt") || fs::is_empty(folders.front() / "mnt"));
    if (!GetParam().unpacked) {
        expectNothingUnpacked();
        EXPECT_FALSE(fs::exists(folders.front() / "mnt")) << "refused before anything was unpacked";
    }
}

const QString signature = Updater::signatureFailed;
const QString damaged = Updater::damaged;

INSTANTIATE_TEST_SUITE_P(
    Faults, UpdateFault,
    ::testing::Values(
        Fault{"SignatureOfAnotherFile", Build{.otherFileSigned = true}, signature},
        Fault{"SignedWithAnotherKey", Build{.signer = "other"}, signature},
        Fault{"TamperedArchive", Build{.tampered = true}, signature},
        Fault{"OlderVersionInTrustedComment", Build{.trustedComment = "version:1.9 file:Foldwright-1.9"}, signature},
        Fault{"NoVersionInTrustedComment", Build{.trustedComment = "timestamp:1700000000 file:Foldwright"}, signature},
        // The comment now names the right version, but the global signature was made over the old one.
        Fault{"ForgedTrustedComment", Build{.trustedComment = "version:1.9", .forgedComment = "version:2.0"},
              signature},
        Fault{"NoSignatureAsset", Build{.signatureAsset = false}, signature},
        Fault{"ArchiveNotFound", Build{.archiveStatus = 404},
              "Couldn't download the update: The server answered with HTTP status 404."},
        Fault{"ArchiveServerError", Build{.archiveStatus = 500},
              "Couldn't download the update: The server answered with HTTP status 500."},
        Fault{"SignatureNotFound", Build{.signatureStatus = 404},
              "Couldn't download the update: The server answered with HTTP status 404."},
        Fault{"NotAnArchive", Build{.garbage = true}, "Couldn't open the update: ", true},
        Fault{"AppUnderAnotherName", Build{.appFolder = "Other.app"}, "Couldn't copy the update: ", true},
        // Signed by us, but the new app would trust another key from now on.
        Fault{"AnotherKeyInsideTheApp", Build{.bundleKey = "other"}, signature, true},
        // Signed by us, but badly built: none of these may take the installed app's place.
        Fault{"AppFolderIsALinkToTheInstalledApp",
              Build{.spoil =
                        [](const fs::path &app, const fs::path &installed) {
                            fs::remove_all(app);
                            fs::create_directory_symlink(installed, app);
                        }},
              damaged, true},
        Fault{"NoProgram",
              Build{.spoil = [](const fs::path &app, const fs::path &) { fs::remove(app / "bin" / "foldwright"); }},
              damaged, true},
        Fault{"ProgramNotExecutable",
              Build{.spoil =
                        [](const fs::path &app, const fs::path &) {
                            fs::permissions(app / "bin" / "foldwright", fs::perms::owner_read | fs::perms::owner_write);
                        }},
              damaged, true},
        Fault{"ProgramIsALink",
              Build{.spoil =
                        [](const fs::path &app, const fs::path &) {
                            fs::rename(app / "bin" / "foldwright", app / "bin" / "real");
                            fs::create_symlink("real", app / "bin" / "foldwright");
                        }},
              damaged, true},
        Fault{"InfoIsALink",
              Build{.spoil =
                        [](const fs::path &app, const fs::path &) {
                            fs::rename(app / "Info.ini", app / "Info.real");
                            fs::create_symlink("Info.real", app / "Info.ini");
                        }},
              damaged, true},
        Fault{"BinLinksToAnotherApp",
              Build{.spoil =
                        [](const fs::path &app, const fs::path &installed) {
                            fs::remove_all(app / "bin");
                            fs::create_directory_symlink(installed / "bin", app / "bin");
                        }},
              damaged, true},
        Fault{"LinkLeadsUpAndOut",
              Build{.spoil = [](const fs::path &app,
                                const fs::path &) { fs::create_directory_symlink("../../..", app / "share"); }},
              damaged, true},
        Fault{"LinkLeadsOutToNothing",
              Build{.spoil = [](const fs::path &app,
                                const fs::path &) { fs::create_symlink("../../nowhere", app / "share"); }},
              damaged, true},
        Fault{"AbsoluteLinkIntoTheApp",
              Build{.spoil =
                        [](const fs::path &app, const fs::path &) {
                            // Inside while unpacked, somewhere else once moved.
                            fs::create_directory_symlink(fs::absolute(app / "bin"), app / "tools");
                        }},
              damaged, true},
        // "up/../x" reads as a/b/x, but the system goes through "up" (the app folder) first.
        Fault{"LinkLeavesThroughAnotherLink",
              Build{.spoil =
                        [](const fs::path &app, const fs::path &) {
                            fs::create_directories(app / "a" / "b");
                            fs::create_directory_symlink("../..", app / "a" / "b" / "up");
                            fs::create_symlink("up/../x", app / "a" / "b" / "out");
                        }},
              damaged, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Updates, LinksThatStayInsideTheAppAreKept) {
    const auto prepared = prepare(publish(Build{.spoil = [](const fs::path &app, const fs::path &) {
        fs::create_directory_symlink("bin", app / "lib");
        fs::create_directories(app / "share" / "doc");
        fs::create_symlink("../../bin/foldwright", app / "share" / "doc" / "tool");
        fs::create_symlink("missing", app / "share" / "dangling");
    }}));
    ASSERT_TRUE(prepared.app()) << prepared.error()->message.toStdString();
    EXPECT_EQ(fs::read_symlink(*prepared.app() / "lib"), "bin");
    EXPECT_EQ(fs::read_symlink(*prepared.app() / "share" / "doc" / "tool"), "../../bin/foldwright");
}

class BoundedDownloads : public Updates {
protected:
    using Pace = kit::WebServer::Pace;

    /// Prepares a good release whose archive the server sends as `answer`.
    Updater::Preparation prepareServedAs(kit::WebServer::Answer answer, Updater::Downloads limits) {
        const GitHub::Release release = publish(Build{});
        server.serve(archivePath(), std::move(answer));
        return prepare(release, installed, limits);
    }
    /// The preparation failed with `reason`, and left nothing behind but its empty work folder.
    void expectRefused(const Updater::Preparation &prepared, const QString &reason) const {
        ASSERT_TRUE(prepared.error());
        EXPECT_EQ(prepared.error()->message, Updater::downloadFailed + reason);
        const fs::path work = expectNothingUnpacked();
        EXPECT_TRUE(fs::is_empty(work)) << "no partial archive is kept";
        expectInstalledUntouched();
    }
};

TEST_F(BoundedDownloads, ADownloadThatStallsEndsOnceSilent) {
    // Given an archive whose server stops after 64 KiB and keeps the connection open, we expect the
    // download to end cleanly once silent for the idle limit.
    Updater::Downloads limits;
    limits.archive.idle = std::chrono::milliseconds(1000);
    expectRefused(prepareServedAs({200, QByteArray(256 * 1024, 'x'), Pace::Stall, 64 * 1024}, limits), Web::tooSlow());
}

TEST_F(BoundedDownloads, ATricklingDownloadEndsByTheDeadline) {
    Updater::Downloads limits;
    limits.archive.deadline = std::chrono::milliseconds(300);
    const QByteArray archive(4096, 'x');
    expectRefused(prepareServedAs({200, archive, Pace::Trickle, 0, std::chrono::milliseconds(20)}, limits),
                  Web::tooSlow());
    EXPECT_LT(server.bodyBytesSent(), archive.size());
}

TEST_F(BoundedDownloads, AnOversizedArchiveIsRefused) {
    Updater::Downloads small;
    small.archive.maxBytes = 64 * 1024;
    const QByteArray archive(256 * 1024, 'x');
    // Refused by its announced length, and without one once the bytes pass the limit.
    expectRefused(prepareServedAs({200, archive}, small), Web::tooLarge(64 * 1024));
    for (const fs::path &work : workFolders())
        fs::remove_all(work);
    expectRefused(prepareServedAs({200, archive, Pace::Whole, 0, {}, -2}, small), Web::tooLarge(64 * 1024));
}

TEST_F(BoundedDownloads, TheArchiveMayBeAtMost512MiB) {
    // The default limit, seen through an announced length that is never sent.
    const qint64 announced = 600LL * 1024 * 1024;
    expectRefused(prepareServedAs({200, QByteArray(), Pace::Stall, 0, {}, announced}, Updater::Downloads{}),
                  "The answer is larger than 512 MiB.");
}

TEST_F(Updates, AReleaseWithoutArchiveHasNoDownload) {
    GitHub::Release release{"v2.0", "https://example.com/release", {{"notes.txt", "https://example.com/notes.txt"}}};
    const auto prepared = prepare(release);
    ASSERT_TRUE(prepared.error());
    EXPECT_EQ(prepared.error()->message, "That release has no download.");
    const fs::path work = expectNothingUnpacked();
    EXPECT_TRUE(fs::is_directory(work));
    EXPECT_TRUE(fs::is_empty(work)) << "the empty work folder stays";
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(Updates, AnAppWithoutAKeyTrustsNothing) {
    // Given a validly signed release, we expect it refused when the running app has no key to check with.
    const auto release = publish(Build{});
    makeApp(installed, "", "1.0");
    EXPECT_EQ(prepare(release).error()->message, Updater::signatureFailed);
    EXPECT_EQ(prepare(release, std::nullopt).error()->message, Updater::signatureFailed);
    EXPECT_EQ(Updater::teamID(installed), std::nullopt);
    EXPECT_EQ(workFolders().size(), 2u);
    for (const fs::path &work : workFolders())
        EXPECT_FALSE(fs::exists(work / "mnt"));
}

TEST_F(Updates, NoServerIsADownloadFailure) {
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const QString address = QStringLiteral("http://127.0.0.1:%1/x").arg(closed.serverPort());
    closed.close();
    GitHub::Release release{"v2.0", "https://example.com/release", {}};
    release.assets.push_back({"Foldwright-2.0" + GitHub::archiveSuffix(), address});
    const auto prepared = prepare(release);
    ASSERT_TRUE(prepared.error());
    const QString prefix = "Couldn't download the update: ";
    EXPECT_TRUE(prepared.error()->message.startsWith(prefix)) << prepared.error()->message.toStdString();
    EXPECT_GT(prepared.error()->message.size(), prefix.size());
    expectNothingUnpacked();
}

class Swap : public Updates {
protected:
    void SetUp() override {
        Updates::SetUp();
        // The swap script runs with the person's own environment and finds mv and sleep through
        // its PATH; the test home's PATH alone holds no programs.
        setEnv("PATH", (home() / ".local/bin").string() + ":/usr/bin:/bin");
    }

    /// A process that has ended but is not yet reaped, so it still counts as running.
    pid_t endedButNotReaped() {
        const pid_t pid = ::fork();
        if (pid == 0) ::_exit(0);
        return pid;
    }
    static void reap(pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    /// True once the swap script has looked for `app` and found it: its shell sleeps between two
    /// looks (a `sleep` child of the shell that runs the script's loop).
    static bool scriptWaitsFor(pid_t app) {
        const std::string loop = "while kill -0 " + std::to_string(app) + " ";
        std::vector<std::string> shells;
        std::vector<std::pair<std::string, std::string>> sleeps; // parent, pid
        std::error_code ec;
        for (const auto &entry : fs::directory_iterator("/proc", ec)) {
            const std::string pid = entry.path().filename().string();
            if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
            if (kit::readFile(entry.path() / "cmdline").find(loop) != std::string::npos) shells.push_back(pid);
            // stat: "pid (comm) state ppid ..."
            const std::string stat = kit::readFile(entry.path() / "stat");
            const auto close = stat.rfind(')');
            if (close == std::string::npos || stat.find("(sleep)") == std::string::npos) continue;
            std::istringstream rest(stat.substr(close + 2));
            std::string state, parent;
            rest >> state >> parent;
            sleeps.emplace_back(parent, pid);
        }
        for (const auto &[parent, pid] : sleeps)
            if (std::find(shells.begin(), shells.end(), parent) != shells.end()) return true;
        return false;
    }
    /// Starts the swap for an app that has already ended, with this process's environment.
    bool swapNow(const fs::path &prepared) {
        const pid_t app = endedButNotReaped();
        reap(app);
        return QCoro::waitFor(Updater::startSwap(installed, prepared, app, StartEnvironment::get()));
    }
};

TEST_F(Swap, WaitsForTheAppToEndThenSwapsAndStartsTheNewOne) {
    const auto prepared = prepare(publish(Build{}));
    ASSERT_TRUE(prepared.app());
    const fs::path work = prepared.app()->parent_path();

    const pid_t app = endedButNotReaped();
    ASSERT_TRUE(QCoro::waitFor(Updater::startSwap(installed, *prepared.app(), app, StartEnvironment::get())));
    ASSERT_TRUE(kit::waitUntil([&] { return scriptWaitsFor(app); }));
    EXPECT_FALSE(fs::exists(work / "previous.app")) << "nothing moves while the app runs";
    expectInstalledUntouched();

    reap(app);
    EXPECT_EQ(waitForStart(), "2.0\n");
    EXPECT_EQ(versionOf(installed), "CFBundleShortVersionString=2.0");
    EXPECT_EQ(treeHash(work / "previous.app"), installedHash);
    EXPECT_FALSE(fs::exists(work / "Foldwright.app"));
    EXPECT_TRUE(fs::is_regular_file(work / "Foldwright.tar.gz"));
    EXPECT_TRUE(fs::is_empty(work / "mnt"));
}

TEST_F(Swap, PutsTheOldAppBackWhenTheNewOneCannotMoveIn) {
    // Given a prepared app that has vanished, we expect the old app moved back and started again.
    const fs::path work = root() / "tmp" / "foldwright-update-0000ABCD";
    fs::create_directories(work);
    ASSERT_TRUE(swapNow(work / "Foldwright.app"));
    EXPECT_EQ(waitForStart(), "1.0\n");
    EXPECT_EQ(treeHash(installed), installedHash);
    EXPECT_FALSE(fs::exists(work / "previous.app"));
}

TEST_F(Swap, PutsTheOldAppBackWhenTheNewOneDoesNotStart) {
    // Given a whole, validly signed app whose program ends at once with a failure, we expect it
    // moved back out, the old app back in place byte for byte, and the old app started.
    const auto prepared =
        prepare(publish(Build{.spoil = [](const fs::path &app, const fs::path &) { setProgram(app, "exit 1\n"); }}));
    ASSERT_TRUE(prepared.app()) << prepared.error()->message.toStdString();
    const fs::path work = prepared.app()->parent_path();
    ASSERT_TRUE(swapNow(*prepared.app()));
    EXPECT_EQ(waitForStart(), "1.0\n");
    EXPECT_EQ(treeHash(installed), installedHash);
    EXPECT_FALSE(fs::exists(work / "previous.app"));
    EXPECT_EQ(versionOf(*prepared.app()), "CFBundleShortVersionString=2.0") << "the new app is kept aside";
}

TEST_F(Swap, TheNewAppGetsTheEnvironmentTheOldOneStartedWith) {
    // Not the tool environment of the app's children (C.UTF-8, a fixed PATH).
    setEnv("LANG", "de_DE.UTF-8");
    setEnv("LC_ALL", std::nullopt);
    const std::string path = (root() / "own-bin").string() + ":/usr/bin:/bin";
    setEnv("PATH", path);
    const auto prepared = prepare(publish(Build{}));
    ASSERT_TRUE(prepared.app());
    ASSERT_TRUE(swapNow(*prepared.app()));
    EXPECT_EQ(waitForStart(), "2.0\n");
    EXPECT_EQ(kit::readFile(seen()), "LANG=de_DE.UTF-8 PATH=" + path + " LC_ALL=unset\n");
}

TEST_F(Swap, ScriptTakesThePathsAsArguments) {
    const QString script = Updater::swapScript(4321);
    EXPECT_TRUE(script.startsWith("while kill -0 4321 2>/dev/null; do sleep 0.2; done\n"));
    EXPECT_TRUE(script.contains("if mv \"$1\" \"$3\" && mv \"$2\" \"$1\"; then\n"));
    EXPECT_TRUE(script.contains("[ -d \"$3\" ] && [ ! -d \"$1\" ] && mv \"$3\" \"$1\"\n"));
}

TEST_F(Swap, OutsideAnInstalledAppNothingHappens) {
    // The test program does not sit in an app folder.
    EXPECT_EQ(Updater::runningBundle(), std::nullopt);
    const auto prepared = prepare(publish(Build{}));
    ASSERT_TRUE(prepared.app());
    QCoro::waitFor(Updater::installAndRelaunch(*prepared.app()));
    expectInstalledUntouched();
    EXPECT_TRUE(fs::is_directory(*prepared.app()));
}

} // namespace
