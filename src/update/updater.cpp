#include "update/updater.h"

#include "platform/byte_text.h"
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
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdlib>

namespace Updater {
namespace {

namespace fs = std::filesystem;

const QString tar = QStringLiteral("/bin/tar");
const QString cp = QStringLiteral("/bin/cp");
const QString sh = QStringLiteral("/bin/sh");

constexpr double unpackSeconds = 120;
constexpr double copySeconds = 120;
constexpr double startSeconds = 30;
/// A signature file is a few hundred bytes; anything far larger is not one.
constexpr qint64 signatureLimit = 64 * 1024;

const QString versionPrefix = QStringLiteral("version:");

/// Starts the swap script ($1) with the three paths ($2 to $4) in the background, its streams on
/// the null device so that nothing ties it to us, and returns at once.
const QString launcher = QStringLiteral("/bin/sh -c \"$1\" sh \"$2\" \"$3\" \"$4\" </dev/null >/dev/null 2>&1 &");

/// The sentence may carry a tool's or a server's words: nothing in it may steer a terminal.
Preparation failure(const QString &sentence) { return Preparation{UpdateError(PlainText::printable(sentence))}; }
Preparation success(const fs::path &app) { return Preparation{app}; }

fs::path makeWorkFolder() {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(8);
    const fs::path folder = ByteText::toPath(QDir::tempPath()) / ("foldwright-update-" + id.toStdString());
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return folder;
}

/// "Unmounting": the unpacked archive goes, the mount point stays.
void emptyFolder(const fs::path &folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
}

QString badStatus(int status) { return QStringLiteral("The server answered with HTTP status %1.").arg(status); }

/// Downloads `address` into `target` within `limits`; `target` appears only complete. The
/// failure's description, or none.
QCoro::Task<std::optional<QString>> download(QUrl address, fs::path target, Web::Limits limits) {
    QSaveFile file(ByteText::fromPath(target));
    if (!file.open(QIODevice::WriteOnly)) co_return file.errorString();
    const Web::Answer answer = co_await Web::get(QNetworkRequest(address), limits, &file);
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
    // The iterator does not follow links into folders: each link is judged where it stands.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const bool link = it->is_symlink(ec);
        if (ec || (link && !staysInside(root, it->path().lexically_relative(root)))) return false;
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
    const fs::path work = makeWorkFolder();
    const std::optional<QUrl> archiveAddress = release.dmgURL();
    if (!archiveAddress) co_return failure(noDownload);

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
    if (!trusted) co_return failure(signatureFailed);
    const bool signedByUs = co_await QtConcurrent::run(signatureHolds, *trusted, archive, signature, release.tag_name);
    if (!signedByUs) co_return failure(signatureFailed);

    const fs::path mount = work / mountName;
    std::error_code ignored;
    fs::create_directories(mount, ignored);
    QStringList unpack;
    unpack << QString::fromLatin1("-x") << QString::fromLatin1("-z") << QString::fromLatin1("-f")
           << ByteText::fromPath(archive) << QString::fromLatin1("-C") << ByteText::fromPath(mount);
    const ShellResult opened =
        co_await Shell::run(tar, unpack, std::nullopt, Shell::Environment(), std::nullopt, unpackSeconds);
    if (!opened.ok()) {
        emptyFolder(mount);
        co_return failure(openFailed + opened.message());
    }

    const fs::path app = work / appName;
    QStringList copy;
    copy << QString::fromLatin1("-a") << QString::fromLatin1("--") << ByteText::fromPath(mount / appName)
         << ByteText::fromPath(app);
    const ShellResult copied =
        co_await Shell::run(cp, copy, std::nullopt, Shell::Environment(), std::nullopt, copySeconds);
    emptyFolder(mount);
    if (!copied.ok()) co_return failure(copyFailed + copied.message());
    // A signed release may still be badly built; only a whole app may take the installed one's place.
    if (!isWholeApp(app)) co_return failure(damaged);

    // The same team: the new app trusts exactly the key we trust.
    const std::optional<Minisign::PublicKey> theirs = publicKey(app);
    if (!theirs || *theirs != *trusted) co_return failure(signatureFailed);
    co_return success(app);
}

std::optional<QString> teamID(const fs::path &bundle) {
    const auto key = publicKey(bundle);
    if (!key) return std::nullopt;
    return key->id();
}

QString swapScript(qint64 pid) {
    return QStringLiteral("while kill -0 ") + QString::number(pid) +
           QStringLiteral(" 2>/dev/null; do sleep 0.2; done\n"
                          // The app in $1 starts: its icon mode ends by itself and writes nowhere.
                          "starts() {\n"
                          "  \"$1/bin/foldwright\" --menubar-icon /dev/null </dev/null >/dev/null 2>&1 &\n"
                          "  probe=$!\n"
                          "  (sleep 30; kill -9 $probe) >/dev/null 2>&1 &\n"
                          "  watchdog=$!\n"
                          "  wait $probe\n"
                          "  started=$?\n"
                          "  kill $watchdog 2>/dev/null\n"
                          "  return $started\n"
                          "}\n"
                          "if mv \"$1\" \"$3\" && mv \"$2\" \"$1\"; then\n"
                          "  if ! starts \"$1\"; then\n"
                          "    mv \"$1\" \"$2\"\n"
                          "    [ -d \"$3\" ] && [ ! -d \"$1\" ] && mv \"$3\" \"$1\"\n"
                          "  fi\n"
                          "else\n"
                          "  [ -d \"$3\" ] && [ ! -d \"$1\" ] && mv \"$3\" \"$1\"\n"
                          "fi\n"
                          "\"$1/bin/foldwright\" &\n");
}

QCoro::Task<bool> startSwap(fs::path installed, fs::path prepared, qint64 pid, QMap<QString, QString> env) {
    QStringList args;
    args << QString::fromLatin1("-c") << launcher << QString::fromLatin1("sh") << swapScript(pid)
         << ByteText::fromPath(installed) << ByteText::fromPath(prepared)
         << ByteText::fromPath(prepared.parent_path() / previousName);
    // Not the tool environment of Shell::run: the new app must see the person's own locale and PATH.
    // Named, not a temporary of the co_await expression: g++ 12 destroys such temporaries twice.
    QFuture<ShellResult> launch = QtConcurrent::run(
        [args, env] { return Shell::runBlocking(sh, args, std::nullopt, env, std::nullopt, startSeconds); });
    const ShellResult started = co_await launch;
    co_return started.ok();
}

QCoro::Task<> installAndRelaunch(fs::path prepared) {
    const std::optional<fs::path> installed = runningBundle();
    if (!installed) co_return;
    // A swap that cannot start is not reported: the app ends all the same.
    const bool started =
        co_await startSwap(*installed, prepared, QCoreApplication::applicationPid(), StartEnvironment::get());
    Q_UNUSED(started);
    QCoreApplication::quit();
    std::exit(0);
}

} // namespace Updater
