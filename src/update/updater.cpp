#include "update/updater.h"

#include "platform/install_location.h"
#include "tools/shell.h"
#include "update/minisign.h"
#include "update/version.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdlib>
#include <memory>

namespace Updater {
namespace {

namespace fs = std::filesystem;

const QString tar = QStringLiteral("/bin/tar");
const QString cp = QStringLiteral("/bin/cp");
const QString sh = QStringLiteral("/bin/sh");

constexpr double unpackSeconds = 120;
constexpr double copySeconds = 120;
constexpr double startSeconds = 30;
/// The download gives up when the server stays silent this long (a web session's usual idle limit).
constexpr int downloadIdleMilliseconds = 60'000;
/// A signature file is a few hundred bytes; anything far larger is not one.
constexpr qint64 signatureLimit = 64 * 1024;

const QString notAWebAddress = QStringLiteral("Only web addresses can be downloaded.");
const QString versionPrefix = QStringLiteral("version:");

/// Starts the swap script ($1) with the three paths ($2 to $4) in the background, its streams on
/// the null device so that nothing ties it to us, and returns at once.
const QString launcher = QStringLiteral("/bin/sh -c \"$1\" sh \"$2\" \"$3\" \"$4\" </dev/null >/dev/null 2>&1 &");

QString pathText(const fs::path &path) { return QString::fromStdString(path.string()); }

Preparation failure(const QString &sentence) { return Preparation{UpdateError(sentence)}; }
Preparation success(const fs::path &app) { return Preparation{app}; }

fs::path makeWorkFolder() {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(8);
    const fs::path folder = fs::path(QDir::tempPath().toStdString()) / ("foldwright-update-" + id.toStdString());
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

/// The web session answers only http and https; a file: address would read a local file.
bool isWebAddress(const QUrl &address) {
    const QString scheme = address.scheme().toLower();
    return (scheme == u"https" || scheme == u"http") && !address.host().isEmpty();
}

QString badStatus(int status) { return QStringLiteral("The server answered with HTTP status %1.").arg(status); }

/// Downloads `address` into `target`, which appears only complete; the failure's description,
/// or none.
QCoro::Task<std::optional<QString>> download(QUrl address, fs::path target) {
    if (!isWebAddress(address)) co_return notAWebAddress;
    QSaveFile file(pathText(target));
    if (!file.open(QIODevice::WriteOnly)) co_return file.errorString();
    QNetworkAccessManager session;
    QNetworkRequest request(address);
    request.setTransferTimeout(downloadIdleMilliseconds);
    const std::unique_ptr<QNetworkReply> reply(session.get(request));
    QNetworkReply *stream = reply.get();
    QSaveFile *into = &file;
    QObject::connect(stream, &QNetworkReply::readyRead, stream, [stream, into] { into->write(stream->readAll()); });
    co_await stream;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200) {
        file.cancelWriting();
        co_return badStatus(status.toInt());
    }
    if (reply->error() != QNetworkReply::NoError || !status.isValid()) {
        file.cancelWriting();
        co_return reply->errorString();
    }
    file.write(reply->readAll());
    if (!file.commit()) co_return file.errorString();
    co_return std::nullopt;
}

std::optional<Minisign::PublicKey> publicKey(const fs::path &bundle) {
    const auto text = InstallLocation::infoValue(pathText(bundle / "Info.ini"), QString::fromLatin1(publicKeyKey));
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
    QFile file(pathText(signatureFile));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const auto signature = Minisign::decodeSignature(file.read(signatureLimit));
    if (!signature || Minisign::verify(key, *signature, archive) != Minisign::Check::Valid) return false;
    const QString version = GitHub::bareVersion(tag);
    return !version.isEmpty() && signedVersion(signature->trustedComment) == version;
}

} // namespace

std::optional<fs::path> runningBundle() {
    const auto executable = InstallLocation::executable();
    if (!executable) return std::nullopt;
    const auto bundle = InstallLocation::bundle(*executable);
    if (!bundle) return std::nullopt;
    const fs::path folder = bundle->toStdString();
    if (folder.extension() != ".app") return std::nullopt;
    return folder;
}

QCoro::Task<Preparation> prepare(GitHub::Release release) {
    const std::optional<fs::path> installed = runningBundle();
    Preparation prepared = co_await prepare(std::move(release), installed);
    co_return prepared;
}

QCoro::Task<Preparation> prepare(GitHub::Release release, std::optional<fs::path> installed) {
    const fs::path work = makeWorkFolder();
    const std::optional<QUrl> archiveAddress = release.dmgURL();
    if (!archiveAddress) co_return failure(noDownload);

    const fs::path archive = work / archiveName;
    const std::optional<QString> archiveFailure = co_await download(*archiveAddress, archive);
    if (archiveFailure) co_return failure(downloadFailed + *archiveFailure);
    const std::optional<QUrl> signatureAddress = release.signatureURL();
    if (!signatureAddress) co_return failure(signatureFailed);
    const fs::path signature = work / signatureName;
    const std::optional<QString> signatureFailure = co_await download(*signatureAddress, signature);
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
    unpack << QString::fromLatin1("-x") << QString::fromLatin1("-z") << QString::fromLatin1("-f") << pathText(archive)
           << QString::fromLatin1("-C") << pathText(mount);
    const ShellResult opened =
        co_await Shell::run(tar, unpack, std::nullopt, Shell::Environment(), std::nullopt, unpackSeconds);
    if (!opened.ok()) {
        emptyFolder(mount);
        co_return failure(openFailed + opened.message());
    }

    const fs::path app = work / appName;
    QStringList copy;
    copy << QString::fromLatin1("-a") << QString::fromLatin1("--") << pathText(mount / appName) << pathText(app);
    const ShellResult copied =
        co_await Shell::run(cp, copy, std::nullopt, Shell::Environment(), std::nullopt, copySeconds);
    emptyFolder(mount);
    if (!copied.ok()) co_return failure(copyFailed + copied.message());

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
                          "if mv \"$1\" \"$3\" && mv \"$2\" \"$1\"; then\n"
                          "  \"$1/bin/foldwright\" &\n"
                          "else\n"
                          "  [ -d \"$3\" ] && [ ! -d \"$1\" ] && mv \"$3\" \"$1\"\n"
                          "  \"$1/bin/foldwright\" &\n"
                          "fi");
}

QCoro::Task<bool> startSwap(fs::path installed, fs::path prepared, qint64 pid) {
    QStringList args;
    args << QString::fromLatin1("-c") << launcher << QString::fromLatin1("sh") << swapScript(pid) << pathText(installed)
         << pathText(prepared) << pathText(prepared.parent_path() / previousName);
    const ShellResult started =
        co_await Shell::run(sh, args, std::nullopt, Shell::Environment(), std::nullopt, startSeconds);
    co_return started.ok();
}

QCoro::Task<> installAndRelaunch(fs::path prepared) {
    const std::optional<fs::path> installed = runningBundle();
    if (!installed) co_return;
    // A swap that cannot start is not reported: the app ends all the same.
    const bool started = co_await startSwap(*installed, prepared, QCoreApplication::applicationPid());
    Q_UNUSED(started);
    QCoreApplication::quit();
    std::exit(0);
}

} // namespace Updater
