#include "update/updater.h"

#include "platform/byte_text.h"
#include "platform/held_folder.h"
#include "platform/install_location.h"
#include "platform/start_environment.h"
#include "tools/plain_text.h"
#include "tools/shell.h"
#include "update/minisign.h"
#include "update/version.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdlib>
#include <vector>

namespace Updater {
namespace {

namespace fs = std::filesystem;

const QString cp = QStringLiteral("/bin/cp");
const QString sh = QStringLiteral("/bin/sh");

constexpr double unpackSeconds = 120;
constexpr double copySeconds = 120;
constexpr double startSeconds = 30;
/// A signature file is a few hundred bytes; anything far larger is not one.
constexpr qint64 signatureLimit = 64 * 1024;

const QString versionPrefix = QStringLiteral("version:");

/// Starts the relaunch script ($1) with the two paths ($2, $3) in the background, its streams on
/// the null device so that nothing ties it to us, and returns at once.
const QString launcher = QStringLiteral("/bin/sh -c \"$1\" sh \"$2\" \"$3\" </dev/null >/dev/null 2>&1 &");

/// The sentence may carry a tool's or a server's words: nothing in it may steer a terminal.
Preparation failure(const QString &sentence) { return Preparation{UpdateError(PlainText::printable(sentence))}; }

/// "Unmounting": the unpacked archive goes (read-only folders in it too), the mount point stays.
void emptyFolder(const fs::path &folder) {
    std::error_code ec;
    std::vector<fs::path> unpacked;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        unpacked.push_back(it->path());
    for (const fs::path &item : unpacked)
        InstallPlace::remove(item);
}

/// What a killed preparation unpacked in its work folder; its downloads stay.
void removeUnpacked(const fs::path &work) {
    emptyFolder(work / mountName);
    std::error_code ignored;
    fs::remove(work / Unpack::pipeName, ignored);
}

/// A staged app that goes again unless the preparation succeeds.
struct Stage {
    std::optional<fs::path> path;
    bool keep = false;
    Stage() = default;
    Stage(const Stage &) = delete;
    Stage &operator=(const Stage &) = delete;
    ~Stage() {
        if (path && !keep) InstallPlace::remove(*path);
    }
};

/// The version in the app folder's Info.ini as it is now, not as this process read it at start.
QString installedVersion(const fs::path &app) {
    return InstallLocation::infoValue(ByteText::fromPath(app / "Info.ini"),
                                      QStringLiteral("CFBundleShortVersionString"))
        .value_or(QStringLiteral("dev"));
}

QString badStatus(int status) { return QStringLiteral("The server answered with HTTP status %1.").arg(status); }

/// Downloads `address` into `target` within `limits`; `target` appears only complete. The
/// failure's description, or none.
QCoro::Task<std::optional<QString>> download(QUrl address, fs::path target, Web::Limits limits) {
    QSaveFile file(ByteText::fromPath(target));
    if (!file.open(QIODevice::WriteOnly)) co_return file.errorString();
    QNetworkRequest request(address);
    // Saved as sent: the signature is of the bytes as published, and a server that marks the
    // archive as gzip-encoded must not have it decoded on the way.
    request.setRawHeader("Accept-Encoding", "identity");
    const Web::Answer answer = co_await Web::get(request, limits, &file);
    if (answer.status != 0 && answer.status != 200) {
        file.cancelWriting();
        co_return badStatus(answer.status);
    }
    if (answer.failure) {
        file.cancelWriting();
        co_return *answer.failure;
    }
    if (!file.commit()) co_return file.errorString();
    co_return std::nullopt;
}

/// Where the relative link target `target` leads from the folder `from` inside `root`, walked as
/// the system does: each link on the way is followed where it stands, and ".." climbs from where
/// the walk has got to. None when the walk leaves `root` at any point, meets an absolute target
/// (which would mean something else once the app is moved) or goes through too many links.
std::optional<fs::path> walk(const fs::path &root, fs::path from, const fs::path &target, int &linksLeft) {
    if (target.is_absolute()) return std::nullopt;
    fs::path at = std::move(from);
    for (const fs::path &part : target) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (at == root) return std::nullopt;
            at = at.parent_path();
            continue;
        }
        const fs::path next = at / part;
        std::error_code ec;
        if (fs::symlink_status(next, ec).type() != fs::file_type::symlink) {
            at = next;
            continue;
        }
        const fs::path inner = fs::read_symlink(next, ec);
        if (ec || --linksLeft < 0) return std::nullopt;
        std::optional<fs::path> end = walk(root, at, inner, linksLeft);
        if (!end) return std::nullopt;
        at = std::move(*end);
    }
    return at;
}

/// True when the symbolic link at `relative` inside the app folder `root` leads to a place inside it.
bool staysInside(const fs::path &root, const fs::path &relative) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(root / relative, ec);
    if (ec) return false;
    int linksLeft = 40; // as many as the system follows
    return walk(root, (root / relative).parent_path(), target, linksLeft).has_value();
}

std::optional<Minisign::PublicKey> publicKey(const fs::path &bundle) {
    const auto text =
        InstallLocation::infoValue(ByteText::fromPath(bundle / "Info.ini"), QString::fromLatin1(publicKeyKey));
    if (!text) return std::nullopt;
    return Minisign::decodePublicKey(*text);
}

/// The version a trusted comment names: the rest of its first blank-separated word that begins
/// with "version:".
std::optional<QString> signedVersion(const QByteArray &trustedComment) {
    const QStringList words = QString::fromUtf8(trustedComment).split(QRegularExpression(QStringLiteral("[ \t]+")));
    for (const QString &word : words)
        if (word.startsWith(versionPrefix)) return word.mid(versionPrefix.size());
    return std::nullopt;
}

/// True when `signatureFile` is a valid signature of `archive` by `key` whose trusted comment
/// names the release's version. Reads the whole archive, so it runs off the caller's thread.
bool signatureHolds(const Minisign::PublicKey &key, const fs::path &archive, const fs::path &signatureFile,
                    const QString &tag) {
    QFile file(ByteText::fromPath(signatureFile));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const auto signature = Minisign::decodeSignature(file.read(signatureLimit));
    if (!signature || Minisign::verify(key, *signature, archive) != Minisign::Check::Valid) return false;
    const QString version = GitHub::bareVersion(tag);
    return !version.isEmpty() && signedVersion(signature->trustedComment) == version;
}

/// True when the app at `app` starts: its quick, harmless icon mode, drawing into nothing with no
/// display needed, ends well within 30 seconds.
QCoro::Task<bool> starts(fs::path app) {
    QMap<QString, QString> env = StartEnvironment::get();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString program = ByteText::fromPath(app / "bin" / "foldwright");
    QFuture<ShellResult> check = QtConcurrent::run([program, env] {
        return Shell::runBlocking(program, {QStringLiteral("--menubar-icon"), QStringLiteral("/dev/null")},
                                  std::nullopt, env, std::nullopt, startSeconds);
    });
    const ShellResult checked = co_await check;
    co_return checked.ok();
}

} // namespace

bool isWholeApp(const fs::path &app) {
    std::error_code ec;
    const auto type = [&ec](const fs::path &path) { return fs::symlink_status(path, ec).type(); };
    if (type(app) != fs::file_type::directory || ec) return false;
    const fs::path program = app / "bin" / "foldwright";
    if (type(program) != fs::file_type::regular || ec) return false;
    if ((fs::status(program, ec).permissions() & fs::perms::owner_exec) == fs::perms::none || ec) return false;
    if (type(app / "Info.ini") != fs::file_type::regular || ec) return false;
    // Compared part by part as the walk climbs, so written without "." parts or a closing "/".
    fs::path root = app.lexically_normal();
    if (!root.has_filename()) root = root.parent_path();
    // Nothing that runs as another user or that anyone else could change.
    const fs::perms unsafe = fs::perms::set_uid | fs::perms::set_gid | fs::perms::others_write;
    if ((fs::symlink_status(root, ec).permissions() & unsafe) != fs::perms::none || ec) return false;
    // The iterator does not follow links into folders: each link is judged where it stands.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        if (ec) return false;
        switch (status.type()) {
        case fs::file_type::directory:
        case fs::file_type::regular:
            if ((status.permissions() & unsafe) != fs::perms::none) return false;
            break;
        case fs::file_type::symlink:
            // A link's own mode means nothing; where it leads does.
            if (!staysInside(root, it->path().lexically_relative(root))) return false;
            break;
        default: return false; // devices, pipes, sockets
        }
    }
    return !ec;
}

std::optional<fs::path> runningBundle() {
    const auto executable = InstallLocation::executable();
    if (!executable) return std::nullopt;
    const auto bundle = InstallLocation::bundle(*executable);
    if (!bundle) return std::nullopt;
    const fs::path folder = ByteText::toPath(*bundle);
    if (folder.extension() != ".app") return std::nullopt;
    return folder;
}

QCoro::Task<Preparation> prepare(GitHub::Release release) {
    const std::optional<fs::path> installed = runningBundle();
    Preparation prepared = co_await prepare(std::move(release), installed);
    co_return prepared;
}

QCoro::Task<Preparation> prepare(GitHub::Release release, std::optional<fs::path> installed, Downloads limits) {
    const fs::path temp = ByteText::toPath(QDir::tempPath());
    HeldFolder::forEachEnded(temp, workPrefix, removeUnpacked);
    HeldFolder held = HeldFolder::make(temp, workPrefix);
    const fs::path work = held.path();
    const std::optional<QUrl> archiveAddress = release.dmgURL();
    if (!archiveAddress) co_return failure(noDownload);

    // One update at a time at the install place; the new app is staged beside the installed one.
    std::shared_ptr<InstallPlace::Turn> turn;
    Stage stage;
    if (installed) {
        const fs::path place = installed->parent_path();
        turn = co_await InstallPlace::waitForTurn(place);
        // Also when up to date: an update killed after its swap left the old app beside.
        if (turn) InstallPlace::removeLeftovers(place);
        const QString now = installedVersion(*installed);
        if (!GitHub::isNewer(release.tag_name, now)) co_return Preparation{UpToDate{now}, turn};
        const fs::path staged =
            InstallPlace::stagePath(place, work.filename().string().substr(std::string(workPrefix).size()));
        if (const std::optional<QString> refused = InstallPlace::makeStage(staged))
            co_return failure(installFailed + *refused);
        stage.path = staged;
    }

    const fs::path archive = work / archiveName;
    const std::optional<QString> archiveFailure = co_await download(*archiveAddress, archive, limits.archive);
    if (archiveFailure) co_return failure(downloadFailed + *archiveFailure);
    const std::optional<QUrl> signatureAddress = release.signatureURL();
    if (!signatureAddress) co_return failure(signatureFailed);
    const fs::path signature = work / signatureName;
    const std::optional<QString> signatureFailure = co_await download(*signatureAddress, signature, limits.signature);
    if (signatureFailure) co_return failure(downloadFailed + *signatureFailure);

    // Nothing is unpacked before the archive is known to be ours and of this version.
    const std::optional<Minisign::PublicKey> trusted = installed ? publicKey(*installed) : std::nullopt;
    if (!trusted || !stage.path) co_return failure(signatureFailed);
    const bool signedByUs = co_await QtConcurrent::run(signatureHolds, *trusted, archive, signature, release.tag_name);
    if (!signedByUs) co_return failure(signatureFailed);

    const fs::path mount = work / mountName;
    std::error_code ignored;
    fs::create_directories(mount, ignored);
    const std::optional<QString> unpackFailure = co_await Unpack::run(archive, mount, limits.unpacking, unpackSeconds);
    if (unpackFailure) {
        emptyFolder(mount);
        co_return failure(openFailed + *unpackFailure);
    }
    const fs::path unpacked = mount / appName;
    if (fs::symlink_status(unpacked, ignored).type() == fs::file_type::not_found) {
        emptyFolder(mount);
        co_return failure(copyFailed + QStringLiteral("It holds no ") + QString::fromLatin1(appName) +
                          QStringLiteral(" at its top."));
    }
    // Checked before the copy too: a link in its place would have the copy take what it leads to.
    if (!isWholeApp(unpacked)) {
        emptyFolder(mount);
        co_return failure(damaged);
    }

    // Into the staged folder: its contents, with their modes, owned by whoever updates.
    QStringList copy;
    copy << QStringLiteral("-R") << QStringLiteral("-P") << QStringLiteral("--preserve=mode,timestamps")
         << QStringLiteral("--") << ByteText::fromPath(unpacked / ".") << ByteText::fromPath(*stage.path);
    const ShellResult copied =
        co_await Shell::run(cp, copy, std::nullopt, Shell::Environment(), std::nullopt, copySeconds);
    emptyFolder(mount);
    if (!copied.ok()) co_return failure(copyFailed + copied.message());
    // A signed release may still be badly built; only a whole app may take the installed one's place.
    if (!isWholeApp(*stage.path)) co_return failure(damaged);

    // The same team: the new app trusts exactly the key we trust.
    const std::optional<Minisign::PublicKey> theirs = publicKey(*stage.path);
    if (!theirs || *theirs != *trusted) co_return failure(signatureFailed);
    // Started where it will stay, beside the installed app, while the old one is still in place.
    const bool startsHere = co_await starts(*stage.path);
    if (!startsHere) co_return failure(doesNotStart);
    stage.keep = true;
    co_return Preparation{*stage.path, turn};
}

std::optional<QString> teamID(const fs::path &bundle) {
    const auto key = publicKey(bundle);
    if (!key) return std::nullopt;
    return key->id();
}

QString relaunchScript(qint64 pid) {
    return QStringLiteral("while kill -0 ") + QString::number(pid) +
           QStringLiteral(" 2>/dev/null; do /bin/sleep 0.2; done\n"
                          // The old app: the person may have made its folders read-only.
                          "if [ -d \"$2\" ] && [ ! -L \"$2\" ]; then\n"
                          "  /bin/chmod -R u+w -- \"$2\" 2>/dev/null\n"
                          "  /bin/rm -rf -- \"$2\"\n"
                          "fi\n"
                          "\"$1/bin/foldwright\" &\n");
}

QCoro::Task<bool> startRelaunch(fs::path installed, fs::path old, qint64 pid, QMap<QString, QString> env) {
    QStringList args;
    args << QString::fromLatin1("-c") << launcher << QString::fromLatin1("sh") << relaunchScript(pid)
         << ByteText::fromPath(installed) << ByteText::fromPath(old);
    // Not the tool environment of Shell::run: the new app must see the person's own locale and PATH.
    // Named, not a temporary of the co_await expression: g++ 12 destroys such temporaries twice.
    QFuture<ShellResult> launch = QtConcurrent::run(
        [args, env] { return Shell::runBlocking(sh, args, std::nullopt, env, std::nullopt, startSeconds); });
    const ShellResult started = co_await launch;
    co_return started.ok();
}

std::optional<UpdateError> swapIn(const fs::path &installed, const fs::path &prepared) {
    if (const std::optional<QString> refused = InstallPlace::exchange(installed, prepared))
        return UpdateError(PlainText::printable(installFailed + *refused));
    return std::nullopt;
}

void discard(const fs::path &prepared) { InstallPlace::remove(prepared); }

QCoro::Task<std::optional<UpdateError>> installAndRelaunch(fs::path prepared) {
    const std::optional<fs::path> installed = runningBundle();
    if (!installed) co_return std::nullopt;
    if (std::optional<UpdateError> refused = swapIn(*installed, prepared)) {
        discard(prepared);
        co_return refused;
    }
    // A relaunch that cannot start is not reported: the new version is in place all the same.
    const bool started =
        co_await startRelaunch(*installed, prepared, QCoreApplication::applicationPid(), StartEnvironment::get());
    Q_UNUSED(started);
    QCoreApplication::quit();
    std::exit(0);
}

} // namespace Updater
