/*
 * Reads and writes projects.json through `gh api`'s contents path and remembers, under a mutex,
 * which of two repository names the last answered read found it in and for which owner. A read
 * tries the current name, falls back to the legacy one only on "404", decodes the base64 content,
 * and records the place only when GitHub answered. A write encodes the manifest into a JSON body
 * and PUTs it to the remembered repository. Only when that owner's read had answered and the PUT
 * meets "404" does it create the repository and PUT once more, so a write relies on an earlier
 * read for the same owner.
 */
#include "tools/github_manifest.h"

#include "tools/github.h"

#include <nlohmann/json.hpp>

#include <mutex>

namespace GitHub {
namespace {

const QString currentName = QString::fromLatin1(manifestRepoName);
const QString legacyName = QString::fromLatin1(legacyManifestRepoName);
// Matched anywhere in `gh`'s error output: any failure whose text contains it is taken as "not
// found".
const QString notFound = QStringLiteral("404");
const QString api = QStringLiteral("api");
const QStringList putHead{QStringLiteral("api"), QStringLiteral("-X"), QStringLiteral("PUT")};
// `--input -` makes `gh api` read the request body from standard input, which is where `gh()`
// sends its `input`.
const QStringList putTail{QStringLiteral("--input"), QStringLiteral("-")};
const QStringList createHead{QStringLiteral("repo"), QStringLiteral("create")};
const QStringList createTail{QStringLiteral("--private"), QStringLiteral("--description"),
                             QString::fromUtf8(manifestRepoDescription)};

/// Where the manifest is, and for which owner a read last answered ("" before any).
struct Location {
    // The launch state: a write before any read goes to the current name, but the empty owner
    // never equals a valid login, so that write can never create a repository.
    QString repo = currentName;
    QString owner;
};

// Every access to `location` goes through `remember` or `current` under this lock, and `current`
// hands back a copy.
std::mutex locationLock;
Location location;

void remember(const QString &owner, const QString &repo) {
    const std::lock_guard guard(locationLock);
    location = Location{repo, owner};
}

Location current() {
    const std::lock_guard guard(locationLock);
    return location;
}

QString contentsPath(const QString &owner, const QString &repo) {
    // Callers pass only a checked login and one of the two fixed names, so the path always has
    // exactly these segments.
    return QStringLiteral("repos/") + owner + u'/' + repo + QStringLiteral("/contents/projects.json");
}

/// Standard base64 with its padding, nothing else: no other characters, no missing "=".
bool isStrictBase64(const QByteArray &text) {
    // A length that is not a multiple of 4 means missing padding: "QQ" is refused while "QQ=="
    // passes.
    if (text.size() % 4 != 0) return false;
    qsizetype end = text.size();
    // At most two trailing "=" are set aside; an "=" anywhere else, as in "Q=Q=", then fails the
    // character check.
    for (int pad = 0; pad < 2 && end > 0 && text[end - 1] == '='; ++pad)
        --end;
    for (qsizetype i = 0; i < end; ++i) {
        const char c = text[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!letter && c != '+' && c != '/') return false;
    }
    return true;
}

/// GitHub's contents reply: base64 in lines, and the blob id.
std::optional<ManifestFile> decodeContents(const QString &reply) {
    const QByteArray bytes = reply.toUtf8();
    const auto json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!json.is_object()) return std::nullopt;
    const auto content = json.find("content");
    const auto sha = json.find("sha");
    if (content == json.end() || !content->is_string() || sha == json.end() || !sha->is_string()) return std::nullopt;

    QByteArray base64 = QByteArray::fromStdString(content->get<std::string>());
    // The line breaks are removed before the strict check, which would refuse them.
    base64.replace('\n', QByteArray());
    if (!isStrictBase64(base64)) return std::nullopt;
    // The result converts to false on a decoding error.
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    // Valid base64 that is not a valid manifest also answers no value, so the caller never sees a
    // garbled file as empty.
    const std::optional<Manifest> manifest = Manifest::decode(*decoded);
    if (!manifest) return std::nullopt;
    return ManifestFile{*manifest, QString::fromStdString(sha->get<std::string>())};
}

} // namespace

const QStringList &bookkeepingRepos() {
    // Built once, on the first call.
    static const QStringList names{currentName, legacyName};
    return names;
}

QString manifestRepo() { return current().repo; }

// An empty owner with the current name, exactly as at launch.
void forgetManifestRepo() { remember(QString(), currentName); }

QCoro::Task<std::optional<ManifestFile>> readManifest(QString owner) {
    // An invalid owner starts no process.
    if (!isValidLogin(owner)) co_return std::nullopt;

    QStringList args;
    args << api << contentsPath(owner, currentName);
    ShellResult result = co_await gh(args, std::nullopt, Shell::Environment(), 30);
    QString foundIn = currentName;

    // The legacy name is tried only when the current one answered "404"; a time-out or an offline
    // failure skips it and ends with no value below.
    if (!result.ok() && result.err.contains(notFound)) {
        QStringList legacyArgs;
        legacyArgs << api << contentsPath(owner, legacyName);
        const ShellResult legacy = co_await gh(legacyArgs, std::nullopt, Shell::Environment(), 30);
        // When the legacy name is also "404", `result` stays the current name's "404" and reaches
        // the not-found branch below.
        if (legacy.ok()) {
            result = legacy;
            foundIn = legacyName;
        } else if (!legacy.err.contains(notFound)) {
            // The file may well be there; answering "none" would have the next write create a
            // second repository.
            co_return std::nullopt;
        }
    }

    if (result.ok()) {
        std::optional<ManifestFile> file = decodeContents(result.out);
        // A file that does not decode leaves the remembered place alone.
        if (file) remember(owner, foundIn);
        co_return file;
    }
    if (result.err.contains(notFound)) {
        remember(owner, currentName);
        // Both names answered "not found": an empty manifest without `sha`, so the next write
        // creates the file at the current name.
        co_return ManifestFile{};
    }
    co_return std::nullopt;
}

QCoro::Task<bool> writeManifest(QString owner, ManifestFile file, QString message) {
    if (!isValidLogin(owner)) co_return false;
    // No value when the stored other members are not a JSON object or the text cannot be written
    // as UTF-8.
    const std::optional<QByteArray> encoded = file.manifest.encoded();
    if (!encoded) co_return false;

    nlohmann::json body = nlohmann::json::object();
    body["message"] = message.toStdString();
    body["content"] = encoded->toBase64().toStdString();
    // The blob id tells GitHub which version is being replaced; without it the PUT creates the
    // file.
    if (file.sha) body["sha"] = file.sha->toStdString();
    QString input;
    try {
        // `dump` throws on invalid UTF-8, as a message or content taken from a broken QString
        // could give; that write then fails and sends nothing.
        input = QString::fromStdString(body.dump());
    } catch (const nlohmann::json::exception &) {
        co_return false;
    }

    // Without an answered read for this owner, the name is only a guess: write there, but never
    // create a repository on its strength.
    const Location where = current();
    // Example: a read for "alice" found the legacy name; a write for "bob" then goes to the
    // current name and may not create it.
    const bool known = where.owner == owner;
    const QString repo = known ? where.repo : currentName;

    QStringList put;
    put << putHead << contentsPath(owner, repo) << putTail;
    const ShellResult first = co_await gh(put, input, Shell::Environment(), 60);
    if (first.ok()) co_return true;
    // Either an unknown owner or a failure other than "404" ends here, and no repository is
    // created.
    if (!known || !first.err.contains(notFound)) co_return false;

    QStringList create;
    create << createHead << owner + u'/' + repo << createTail;
    // The creation's result is not looked at: the retried PUT alone decides the answer, and it
    // fails too when the repository still is not there.
    co_await gh(create, std::nullopt, Shell::Environment(), 60);
    const ShellResult second = co_await gh(put, input, Shell::Environment(), 60);
    co_return second.ok();
}

} // namespace GitHub
