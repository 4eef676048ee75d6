#include "update/updater.h"

#include "kit/wait.h"
#include "kit/web_server.h"
#include "minisign_kit.h"
#include "platform/held_folder.h"
#include "platform/start_environment.h"
#include "tar_kit.h"
#include "tools/shell.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <random>
#include <sstream>
#include <sys/stat.h>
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
    /// More options for tar as it packs, such as the owner it records.
    QStringList packOptions{};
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

/// A process one of whose arguments is `argument`; 0 when none.
pid_t processWithArgument(const std::string &argument) {
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string cmdline = kit::readFile(entry.path() / "cmdline");
        if (cmdline.find(std::string(1, '\0') + argument + '\0') != std::string::npos) return std::stoi(pid);
    }
    return 0;
}

/// True while `pid` runs: it exists and is no zombie waiting for a parent to reap it.
bool isAlive(pid_t pid) {
    const std::string stat = kit::readFile(fs::path("/proc") / std::to_string(pid) / "stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

/// Makes the app's program a shell script.
void setProgram(const fs::path &app, const std::string &script) {
    kit::writeFile(app / "bin" / "foldwright", "#!/bin/sh\n" + script);
    fs::permissions(app / "bin" / "foldwright", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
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
            const ShellResult packed =
                kit::runNow("/bin/tar", QStringList{"-czf", QString::fromStdString(archive.string()), "-C",
                                                    QString::fromStdString(staging.string())} +
                                            build.packOptions + QStringList{QString::fromStdString(build.appFolder)});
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

    /// What was staged beside the installed app and is still there.
    std::vector<fs::path> stagedBeside() const {
        std::vector<fs::path> found;
        for (const auto &entry : fs::directory_iterator(installed.parent_path()))
            if (entry.path().filename().string().starts_with(".foldwright-update-")) found.push_back(entry.path());
        return found;
    }
    /// The work folder of the preparation that staged `staged`.
    fs::path workOf(const fs::path &staged) const {
        return root() / "tmp" / staged.filename().string().substr(1); // without the leading dot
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

TEST_F(Updates, AGoodReleaseIsStagedBesideTheInstalledApp) {
    // Given a release signed with our key whose app carries our key, we expect the app copied out
    // beside the installed one (where moving it in is a rename) and checked, the downloads kept
    // in a work folder of its own, and nothing unpacked left there.
    std::optional<Updater::Preparation> prepared = prepare(publish(Build{}));
    ASSERT_TRUE(prepared->app()) << prepared->error()->message.toStdString();
    const fs::path staged = *prepared->app();
    EXPECT_EQ(staged.parent_path(), installed.parent_path());
    const std::string id = staged.filename().string().substr(std::string(".foldwright-update-").size());
    EXPECT_EQ(id.size(), 8u);
    EXPECT_EQ(QString::fromStdString(id), QString::fromStdString(id).toUpper());
    const fs::path work = workOf(staged);
    EXPECT_EQ(workFolders(), std::vector<fs::path>{work});

    EXPECT_TRUE(fs::is_regular_file(work / "Foldwright.tar.gz"));
    EXPECT_TRUE(fs::is_regular_file(work / "Foldwright.tar.gz.minisig"));
    EXPECT_TRUE(fs::is_directory(work / "mnt"));
    EXPECT_TRUE(fs::is_empty(work / "mnt")) << "unpacked files go once the app is copied";
    EXPECT_FALSE(fs::exists(work / "Foldwright.app"));
    EXPECT_EQ(versionOf(staged), "CFBundleShortVersionString=2.0");
    EXPECT_NE(fs::status(staged / "bin" / "foldwright").permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(Updater::teamID(installed), ours.id);
    EXPECT_EQ(Updater::teamID(staged), ours.id);
    expectInstalledUntouched();

    // The next preparation makes a work folder of its own, and takes away this one's staged app.
    prepared.reset();
    const auto next = prepare(publish(Build{}));
    ASSERT_TRUE(next.app());
    EXPECT_EQ(workFolders().size(), 2u);
    EXPECT_EQ(stagedBeside(), std::vector<fs::path>{*next.app()});
}

TEST_F(Updates, TheAppIsInstalledWithTheInstallersOwnershipAndNoSpecialModes) {
    // Given a release packed by another user (uid 1001) whose program is setuid and one of whose
    // folders anyone may write to, we expect the staged app owned by whoever updates (root too),
    // without the setuid bit and with the umask applied.
    const mode_t umask = ::umask(022);
    const auto prepared = prepare(
        publish(Build{.spoil =
                          [](const fs::path &app, const fs::path &) {
                              fs::permissions(app / "bin" / "foldwright", fs::perms::set_uid, fs::perm_options::add);
                              fs::create_directories(app / "share");
                              fs::permissions(app / "share", fs::perms::all, fs::perm_options::replace);
                          },
                      .packOptions = {"--owner=1001", "--group=1001"}}));
    ::umask(umask);
    ASSERT_TRUE(prepared.app()) << prepared.error()->message.toStdString();
    for (const fs::path &made : {fs::path("."), fs::path("bin/foldwright"), fs::path("share"), fs::path("Info.ini")}) {
        struct stat seen {};
        ASSERT_EQ(::lstat((*prepared.app() / made).c_str(), &seen), 0) << made;
        EXPECT_EQ(seen.st_uid, ::geteuid()) << made;
        EXPECT_EQ(seen.st_mode & (S_ISUID | S_ISGID | S_IWOTH), 0u) << made;
    }
}

TEST_F(Updates, TheWholeAppCheckRefusesAnythingOthersCouldChangeOrThatRunsAsAnother) {
    // Given an app folder as a copy could leave it, we expect it whole only while it holds
    // nothing but folders, regular files and links, none setuid, setgid or writable by others.
    struct Spoilt {
        const char *name;
        std::function<void(const fs::path &)> spoil;
    };
    const std::vector<Spoilt> cases{
        {"SetuidProgram",
         [](const fs::path &app) {
             fs::permissions(app / "bin/foldwright", fs::perms::set_uid, fs::perm_options::add);
         }},
        {"SetgidFolder",
         [](const fs::path &app) { fs::permissions(app / "bin", fs::perms::set_gid, fs::perm_options::add); }},
        {"FileOthersMayWrite",
         [](const fs::path &app) {
             fs::permissions(app / "Info.ini", fs::perms::others_write, fs::perm_options::add);
         }},
        {"FolderOthersMayWrite",
         [](const fs::path &app) { fs::permissions(app / "bin", fs::perms::others_write, fs::perm_options::add); }},
        {"TheAppFolderItselfOthersMayWrite",
         [](const fs::path &app) { fs::permissions(app, fs::perms::others_write, fs::perm_options::add); }},
        {"Pipe", [](const fs::path &app) { ASSERT_EQ(::mkfifo((app / "bin/pipe").c_str(), 0644), 0); }},
    };
    const fs::path app = root() / "check" / "Foldwright.app";
    makeApp(app, ours.base64, "2.0");
    fs::permissions(app, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
    fs::permissions(app / "bin", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(app / "Info.ini", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    ASSERT_TRUE(Updater::isWholeApp(app));
    for (const Spoilt &c : cases) {
        const fs::path copy = root() / "check" / c.name / "Foldwright.app";
        fs::create_directories(copy.parent_path());
        fs::copy(app, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        c.spoil(copy);
        EXPECT_FALSE(Updater::isWholeApp(copy)) << c.name;
    }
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
    EXPECT_TRUE(stagedBeside().empty()) << "the staged copy goes";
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
        Fault{"NotAnArchive", Build{.garbage = true}, "Couldn't open the update: It is not a whole .tar.gz archive.",
              true},
        // Signed by us, but holding what an app never needs: refused as tar would meet it.
        Fault{"PipeInTheApp",
              Build{.spoil = [](const fs::path &app,
                                const fs::path &) { ASSERT_EQ(::mkfifo((app / "bin" / "pipe").c_str(), 0644), 0); }},
              "Couldn't open the update: It holds something other than files, folders and links.", true},
        Fault{"AppUnderAnotherName", Build{.appFolder = "Other.app"},
              "Couldn't copy the update: It holds no Foldwright.app at its top.", true},
        // Whole and ours, but it does not start here: the installed app stays in place.
        Fault{"DoesNotStart",
              Build{.spoil = [](const fs::path &app, const fs::path &) { setProgram(app, "exit 1\n"); }},
              Updater::doesNotStart, true},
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
        EXPECT_TRUE(stagedBeside().empty());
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

TEST_F(BoundedDownloads, TheSignatureMayBeAtMost64KiB) {
    const GitHub::Release release = publish(Build{});
    server.serve(archivePath() + ".minisig", 200, QByteArray(100 * 1024, 's'));
    const auto prepared = prepare(release);
    ASSERT_TRUE(prepared.error());
    EXPECT_EQ(prepared.error()->message, "Couldn't download the update: The answer is larger than 64 KiB.");
    EXPECT_TRUE(stagedBeside().empty());
}

TEST_F(BoundedDownloads, AnArchiveMarkedAsGzipEncodedIsSavedAsSent) {
    // Given a server that says the .tar.gz is gzip-encoded (as some do for .gz files), we expect
    // the bytes saved as published, so the signature over them holds.
    const GitHub::Release release = publish(Build{});
    const QByteArray archive =
        QByteArray::fromStdString(kit::readFile(root() / "out" / release.assets[1].name.toStdString()));
    server.serve(archivePath(), {200, archive, Pace::Whole, 0, {}, -1, "Content-Encoding: gzip\r\n"});
    const auto prepared = prepare(release);
    ASSERT_TRUE(prepared.app()) << prepared.error()->message.toStdString();
    EXPECT_EQ(kit::readFile(workOf(*prepared.app()) / "Foldwright.tar.gz"), archive.toStdString());
    EXPECT_TRUE(server.requests().back().contains("Accept-Encoding: identity\r\n"));
}

TEST_F(BoundedDownloads, ABrokenTransferSaysSo) {
    // Given servers that stop sending half-way, we expect a download failure, never the sentence
    // of a bad signature.
    const GitHub::Release release = publish(Build{});
    const QByteArray archive =
        QByteArray::fromStdString(kit::readFile(root() / "out" / release.assets[1].name.toStdString()));
    for (const QByteArray &headers : {QByteArray(), QByteArray("Content-Encoding: gzip\r\n")}) {
        server.serve(archivePath(), {200, archive, Pace::Cut, archive.size() / 2, {}, -1, headers});
        const auto prepared = prepare(release);
        ASSERT_TRUE(prepared.error()) << headers.toStdString();
        EXPECT_EQ(prepared.error()->message, Updater::downloadFailed + Web::cutOff()) << headers.toStdString();
    }
    EXPECT_TRUE(stagedBeside().empty());
}

TEST_F(BoundedDownloads, ARedirectToAServerThatCannotBeReachedSaysSo) {
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const QByteArray nowhere = QStringLiteral("http://127.0.0.1:%1/x").arg(closed.serverPort()).toUtf8();
    closed.close();
    const GitHub::Release release = publish(Build{});
    server.serve(archivePath(), {302, QByteArray(), Pace::Whole, 0, {}, -1, "Location: " + nowhere + "\r\n"});
    const auto prepared = prepare(release);
    ASSERT_TRUE(prepared.error());
    EXPECT_EQ(prepared.error()->message, Updater::downloadFailed + Web::unreachable());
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
    EXPECT_EQ(prepared.error()->message, "Couldn't download the update: The server could not be reached.");
    expectNothingUnpacked();
}

class Swap : public Updates {
protected:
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
    /// True once the relaunch script has looked for `app` and found it: its shell sleeps between
    /// two looks (a `sleep` child of the shell that runs the script's loop).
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
    /// Swaps `prepared` in and starts the relaunch for an app that has already ended, with this
    /// process's environment.
    bool installNow(const fs::path &prepared) {
        EXPECT_EQ(Updater::swapIn(installed, prepared), std::nullopt);
        const pid_t app = endedButNotReaped();
        reap(app);
        return QCoro::waitFor(Updater::startRelaunch(installed, prepared, app, StartEnvironment::get()));
    }
};

TEST_F(Swap, TheNewAppMovesInAtOnceAndStartsOnceTheOldOneHasEnded) {
    // Given a prepared app, we expect it in place in one step with the old one kept beside, and
    // then, once the running app has ended, the old one removed and the new one started from
    // the install place.
    std::optional<Updater::Preparation> prepared = prepare(publish(Build{}));
    ASSERT_TRUE(prepared->app());
    const fs::path staged = *prepared->app();
    const fs::path work = workOf(staged);

    ASSERT_EQ(Updater::swapIn(installed, staged), std::nullopt);
    EXPECT_EQ(versionOf(installed), "CFBundleShortVersionString=2.0");
    EXPECT_EQ(treeHash(staged), installedHash) << "the old app waits beside";
    prepared.reset();

    const pid_t app = endedButNotReaped();
    ASSERT_TRUE(QCoro::waitFor(Updater::startRelaunch(installed, staged, app, StartEnvironment::get())));
    ASSERT_TRUE(kit::waitUntil([&] { return scriptWaitsFor(app); }));
    EXPECT_FALSE(fs::exists(started())) << "nothing starts while the app runs";
    EXPECT_TRUE(fs::exists(staged));

    reap(app);
    EXPECT_EQ(waitForStart(), "2.0\n");
    EXPECT_TRUE(kit::waitUntil([&] { return stagedBeside().empty(); })) << "the old app goes";
    EXPECT_TRUE(fs::is_regular_file(work / "Foldwright.tar.gz"));
    EXPECT_TRUE(fs::is_empty(work / "mnt"));
}

TEST_F(Swap, WhenNothingCanMoveInTheInstalledAppStays) {
    // Given a prepared app that has vanished, we expect the swap refused with a sentence and the
    // installed app as it was.
    const auto refused = Updater::swapIn(installed, installed.parent_path() / ".foldwright-update-0000ABCD");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, "Couldn't install the update: the app in " +
                                    QString::fromStdString(installed.parent_path().string()) +
                                    " can't be replaced (it is not there).");
    expectInstalledUntouched();
}

TEST_F(Swap, TheNewAppGetsTheEnvironmentTheOldOneStartedWith) {
    // Not the tool environment of the app's children (C.UTF-8, a fixed PATH).
    setEnv("LANG", "de_DE.UTF-8");
    setEnv("LC_ALL", std::nullopt);
    const std::string path = (root() / "own-bin").string() + ":/usr/bin:/bin";
    setEnv("PATH", path);
    std::optional<Updater::Preparation> prepared = prepare(publish(Build{}));
    ASSERT_TRUE(prepared->app());
    const fs::path staged = *prepared->app();
    prepared.reset();
    ASSERT_TRUE(installNow(staged));
    EXPECT_EQ(waitForStart(), "2.0\n");
    EXPECT_EQ(kit::readFile(seen()), "LANG=de_DE.UTF-8 PATH=" + path + " LC_ALL=unset\n");
}

TEST_F(Swap, ScriptTakesThePathsAsArguments) {
    const QString script = Updater::relaunchScript(4321);
    EXPECT_TRUE(script.startsWith("while kill -0 4321 2>/dev/null; do /bin/sleep 0.2; done\n"));
    EXPECT_TRUE(script.contains("/bin/rm -rf -- \"$2\"\n"));
    EXPECT_TRUE(script.endsWith("\"$1/bin/foldwright\" &\n"));
}

TEST_F(Swap, OutsideAnInstalledAppNothingHappens) {
    // The test program does not sit in an app folder.
    EXPECT_EQ(Updater::runningBundle(), std::nullopt);
    const auto prepared = prepare(publish(Build{}));
    ASSERT_TRUE(prepared.app());
    EXPECT_EQ(QCoro::waitFor(Updater::installAndRelaunch(*prepared.app())), std::nullopt);
    expectInstalledUntouched();
    EXPECT_TRUE(fs::is_directory(*prepared.app()));
}

TEST_F(Updates, TwoUpdatesTakeTurnsAndTheSecondFindsTheAppUpToDate) {
    // Given one update prepared and not yet installed, we expect a second one to wait for it, and
    // once the first has put the new version in place and ended before its relaunch removed the
    // old app (killed), to find the app up to date and take the old app away.
    const GitHub::Release release = publish(Build{});
    std::optional<Updater::Preparation> first = prepare(release);
    ASSERT_TRUE(first->app());
    QCoro::Task<Updater::Preparation> second = Updater::prepare(release, installed);
    ASSERT_TRUE(kit::waitUntil([&] { return workFolders().size() == 2; })) << "the second has begun";
    ASSERT_EQ(Updater::swapIn(installed, *first->app()), std::nullopt);
    first.reset(); // the first update's process ends

    const Updater::Preparation waited = QCoro::waitFor(std::move(second));
    ASSERT_TRUE(waited.upToDate());
    EXPECT_EQ(waited.upToDate()->version, "2.0");
    EXPECT_TRUE(stagedBeside().empty()) << "the old app the first left beside goes";
    EXPECT_EQ(versionOf(installed), "CFBundleShortVersionString=2.0");
    EXPECT_EQ(server.requests().size(), 2) << "the second downloaded nothing";
}

TEST_F(Updates, UnpackingEndsWithTheAppAndTheNextPreparationClearsWhatItLeft) {
    // Given an unpacking whose process is killed while tar writes a file, we expect tar to end
    // with it (not to go on writing), and the next preparation to empty the killed one's unpacked
    // tree and to succeed.
    const fs::path archive = root() / "archive-pipe";
    ASSERT_EQ(::mkfifo(archive.c_str(), 0600), 0);
    const fs::path pidFile = root() / "runner.pid";
    const QString runner(FOLDWRIGHT_UNPACK_RUNNER);
    const QStringList args{QString::fromStdString(archive.string()), QString::fromStdString((root() / "tmp").string()),
                           QString::fromStdString(pidFile.string())};
    QFuture<ShellResult> running = QtConcurrent::run([runner, args] {
        return Shell::runBlocking(runner, args, std::nullopt, Shell::environment(), std::nullopt, 600);
    });

    // Far more than the pipe holds, and incompressible: tar is still at it when we stop.
    std::string big(8 << 20, '\0');
    std::mt19937 noise(7);
    for (char &c : big)
        c = static_cast<char>(noise());
    const std::string compressed =
        kit::gzip(kit::tarArchive({kit::folder("Foldwright.app/"), kit::file("Foldwright.app/first", "1"),
                                   kit::file("Foldwright.app/big", big)}));
    int fd = -1;
    ASSERT_TRUE(kit::waitUntil([&] { return (fd = ::open(archive.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    ASSERT_EQ(::write(fd, compressed.data(), 2 << 20), 2 << 20);

    std::string lines;
    ASSERT_TRUE(kit::waitUntil(
        [&] { return (lines = kit::readFile(pidFile)).ends_with('\n') && lines.find('\n') + 1 < lines.size(); }));
    const pid_t runnerPid = std::stoi(lines.substr(0, lines.find('\n')));
    const fs::path work = lines.substr(lines.find('\n') + 1, lines.size() - lines.find('\n') - 2);
    ASSERT_TRUE(kit::waitUntil([&] { return fs::exists(work / "mnt" / "Foldwright.app" / "big"); }));
    const pid_t tar = processWithArgument((work / "mnt").string());
    ASSERT_GT(tar, 0);

    ::kill(runnerPid, SIGKILL);
    (void)kit::waitUntil([&] { return running.isFinished(); });
    EXPECT_TRUE(kit::waitUntil([&] { return !isAlive(tar); })) << "tar ended with its app";
    ::close(fd); // only now: the archive's writer was never what ended tar
    EXPECT_TRUE(fs::exists(work / "mnt" / "Foldwright.app" / "first"));

    const auto prepared = prepare(publish(Build{}));
    ASSERT_TRUE(prepared.app()) << prepared.error()->message.toStdString();
    EXPECT_TRUE(fs::is_empty(work / "mnt")) << "the killed run's unpacked tree went";
}

} // namespace
