/*
 * Runs the GitHub command-line tool gh and turns its answers into the app's values. Each call
 * first finds the program through Tools::gh and answers with missingTool when it is absent.
 * versionOf keeps the versions it has read in one process-wide cache behind a mutex, keyed by the
 * program file's identity, so toolProblem does not rerun gh --version on every check. Failed calls
 * are put into words by failureText and failureOf. missingScopes picks out GitHub's refusals for
 * missing sign-in permissions so those can ask for a new sign-in.
 */
#include "tools/github.h"

#include "platform/byte_text.h"
#include "tools/github_decode.h"
#include "tools/tools.h"

#include <QFile>
#include <QRegularExpression>

#include <mutex>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace GitHub {
namespace {

// The argument lists are built once at namespace scope and reused by every call.
const QStringList tokenArgs{QStringLiteral("auth"), QStringLiteral("token"), QStringLiteral("--hostname"),
                            QString::fromLatin1(host)};
const QStringList userArgs{QStringLiteral("api"), QStringLiteral("user")};
const QStringList orgsArgs{QStringLiteral("api"), QStringLiteral("user/orgs"), QStringLiteral("--paginate"),
                           QStringLiteral("--jq"), QStringLiteral(".[].login")};
const QString listWord = QStringLiteral("list");
const QString repoWord = QStringLiteral("repo");
// The limit and decodeRepos in repos both use maxRepos; the JSON fields named here are what that
// decoder reads.
const QStringList listTail{QStringLiteral("--limit"), QString::number(maxRepos), QStringLiteral("--json"),
                           QStringLiteral("name,isArchived,url,defaultBranchRef")};
const QStringList versionArgs{QStringLiteral("--version")};

const QString createWord = QStringLiteral("create");

/// One `gh` program as it was when its version was read: a new file at the same place (an
/// upgrade) reads again.
struct ProgramFile {
    QString path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    // timespec has no equality operator, so its two fields are compared one by one.
    bool operator==(const ProgramFile &other) const {
        return path == other.path && device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

std::optional<ProgramFile> programFile(const QString &path) {
    struct stat st {};
    // stat follows links, so the identity kept is that of the file a link points to.
    if (::stat(ByteText::toBytes(path).c_str(), &st) != 0) return std::nullopt;
    return ProgramFile{path, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

/// The versions read so far, shared by every thread that asks.
struct VersionCache {
    std::mutex lock;
    // At most one entry per path: versionOf erases an older entry for the same path before adding
    // its own. A gh that answered but named no version is kept as none, so it is not asked again.
    std::vector<std::pair<ProgramFile, std::optional<ToolVersion>>> known;
};

VersionCache &versionCache() {
    static VersionCache cache;
    return cache;
}

/// What `gh --version` of the program at `path` names; none when it names no version. A call that
/// fails is not kept, so the next use asks again.
QCoro::Task<std::optional<ToolVersion>> versionOf(QString path) {
    const std::optional<ProgramFile> file = programFile(path);
    if (file) {
        VersionCache &cache = versionCache();
        // The lock is held only while scanning, never across the co_await below. Two callers can
        // therefore both run gh for the same file, and the later one's entry replaces the earlier.
        const std::lock_guard guard(cache.lock);
        for (const auto &[known, version] : cache.known)
            if (known == *file) co_return version;
    }
    const ShellResult answer =
        co_await Shell::run(path, versionArgs, std::nullopt, Shell::Environment(), std::nullopt, 15, outputLimit);
    // Returns before the cache is touched, so a failed or timed-out run is tried again next time.
    if (!answer.ok()) co_return std::nullopt;
    const std::optional<ToolVersion> version = parseToolVersion(answer.out);
    if (file) {
        VersionCache &cache = versionCache();
        const std::lock_guard guard(cache.lock);
        // After an upgrade the old file's entry, with its old inode or time, is dropped here
        // rather than left to pile up.
        std::erase_if(cache.known, [&](const auto &entry) { return entry.first.path == file->path; });
        cache.known.emplace_back(*file, version);
    }
    co_return version;
}

/// The scope names in a list such as "['read:org', 'repo']".
QStringList scopeNames(const QString &list) {
    QStringList names;
    for (QString piece : list.split(u',', Qt::SkipEmptyParts)) {
        piece = piece.trimmed();
        while (!piece.isEmpty() && (piece.front() == u'\'' || piece.front() == u'"'))
            piece.remove(0, 1);
        while (!piece.isEmpty() && (piece.back() == u'\'' || piece.back() == u'"'))
            piece.chop(1);
        if (!piece.isEmpty()) names << piece;
    }
    return names;
}

} // namespace

QString failureText(const ShellResult &result) {
    // A timeout wins over whatever message the stopped run left behind.
    if (result.timedOut) return QStringLiteral("The GitHub tool took too long and was stopped.");
    return result.message();
}

ShellResult missingTool() { return ShellResult{-1, QString(), QString::fromLatin1(missingToolText)}; }

QCoro::Task<ShellResult> gh(QStringList args, std::optional<QString> input, Shell::Environment env,
                            double timeoutSeconds) {
    const std::optional<QString> tool = Tools::gh();
    // Without a gh on this computer nothing is run; the caller gets the same result that
    // missingTool builds.
    if (!tool) co_return missingTool();
    ShellResult result = co_await Shell::run(*tool, args, std::nullopt, env, input, timeoutSeconds, outputLimit);
    co_return result;
}

QString tooOldText(const ToolVersion &version) {
    return QStringLiteral("The GitHub CLI (gh) on this computer is too old (version ") + version.text() +
           QStringLiteral("). Foldwright needs ") + QString::number(minimumGh.major) + u'.' +
           QString::number(minimumGh.minor) + QStringLiteral(" or newer.");
}

QCoro::Task<std::optional<QString>> toolProblem() {
    const std::optional<QString> tool = Tools::gh();
    if (!tool) co_return QString::fromUtf8(missingToolText);
    const std::optional<ToolVersion> version = co_await versionOf(*tool);
    // A gh that names no version is given the benefit of the doubt.
    if (version && *version < minimumGh) co_return tooOldText(*version);
    co_return std::nullopt;
}

// Three answers: none when the failure is not about permissions, an empty string when it is but
// names no scope, else the scope names. A successful result is never a refusal.
std::optional<QString> missingScopes(const ShellResult &failed) {
    if (failed.ok()) return std::nullopt;
    const QString text = failed.err + u'\n' + failed.out;
    // gh's own hint: This API operation needs the "repo" scope. To request it, run: ...
    static const QRegularExpression restHint(QStringLiteral("needs the \"([^\"\n]+)\" scope"));
    // GitHub's GraphQL answer: ... requires one of the following scopes: ['read:org'], but ...
    static const QRegularExpression graphHint(
        QStringLiteral("required scopes[^\n]*?requires one of the following scopes: \\[([^\\]\n]*)\\]"));
    // The REST hint is tried first: 'needs the "repo" scope' gives repo.
    if (const QRegularExpressionMatch rest = restHint.match(text); rest.hasMatch()) return rest.captured(1);
    // The GraphQL list comes back joined, for example "read:org, repo".
    if (const QRegularExpressionMatch graph = graphHint.match(text); graph.hasMatch())
        return scopeNames(graph.captured(1)).join(QStringLiteral(", "));
    // GitHub's refusal is recognised but names no scope: the empty string still marks it as a
    // permissions failure.
    if (text.contains(QStringLiteral("has not been granted the required scopes"))) return QString();
    return std::nullopt;
}

Outcome failureOf(const ShellResult &failed) {
    const std::optional<QString> scopes = missingScopes(failed);
    if (!scopes) return Outcome::failure(failureText(failed));
    QString sentence = QStringLiteral("GitHub refused: your sign-in doesn't allow Foldwright to do this");
    // With an empty scope list the parenthesis is left out and only the general sentence remains.
    if (!scopes->isEmpty())
        sentence += QStringLiteral(" (it lacks the \"") + *scopes + QStringLiteral("\" permission)");
    sentence += QStringLiteral(". Sign in to GitHub again to allow it.");
    return Outcome::failure(sentence, Outcome::Kind::signInAgain);
}

QCoro::Task<bool> hasToken() {
    const ShellResult result = co_await gh(tokenArgs, std::nullopt, Shell::Environment(), 15);
    // A successful run that prints nothing is treated as having no token.
    co_return result.ok() && !result.trimmedOut().isEmpty();
}

QCoro::Task<std::optional<GitHubUser>> user() {
    const ShellResult result = co_await gh(userArgs, std::nullopt, Shell::Environment(), 30);
    if (!result.ok()) co_return std::nullopt;
    co_return decodeUser(result.out.toUtf8());
}

QCoro::Task<std::vector<Account>> accounts(std::optional<GitHubUser> me) {
    std::vector<Account> list;
    // The signed-in person comes first, marked true; each organisation after it is marked false.
    // If listing organisations fails, the person's own account is still returned.
    if (me) list.push_back(Account{me->login, true});
    const ShellResult result = co_await gh(orgsArgs, std::nullopt, Shell::Environment(), 30);
    if (!result.ok()) co_return list;
    // Lines are kept as printed; only empty ones are dropped.
    const QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
    for (const QString &login : lines)
        list.push_back(Account{login, false});
    co_return list;
}

QCoro::Task<std::optional<std::vector<RemoteRepo>>> repos(QString owner) {
    if (!isValidLogin(owner)) co_return std::nullopt;
    QStringList args;
    // The owner has passed isValidLogin before it becomes an argument to gh.
    args << repoWord << listWord << owner << listTail;
    const ShellResult result = co_await gh(args, std::nullopt, Shell::Environment(), 60);
    if (!result.ok()) co_return std::nullopt;
    co_return decodeRepos(QByteArray::fromStdString(result.outBytes), maxRepos);
}

bool isValidRepoName(const QString &name) {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9._-]{1,100}")));
    // The pattern alone accepts "." and "..", so both are refused separately. The anchored pattern
    // takes 1 to 100 characters.
    return name != u"." && name != u".." && pattern.match(name).hasMatch();
}

QCoro::Task<std::optional<RepoAddress>> currentAddress(QString name) {
    const QString owner = org();
    // The name comes from a clone's address: it must not reach the API path as anything else.
    if (owner.isEmpty() || !isValidRepoName(name)) co_return std::nullopt;
    const QStringList args{QStringLiteral("api"), QStringLiteral("repos/") + owner + u'/' + name};
    const ShellResult result = co_await gh(args, std::nullopt, Shell::Environment(), 30);
    if (!result.ok()) co_return std::nullopt;
    co_return decodeAddress(QByteArray::fromStdString(result.outBytes));
}

QCoro::Task<ShellResult> createRepository(QString owner, QString name, std::optional<QString> description,
                                          std::filesystem::path source, double timeoutSeconds) {
    QStringList args;
    // The repository is always created private. The local folder becomes its source, gets a remote
    // named origin and is pushed in the same call.
    args << repoWord << createWord << owner + u'/' + name << QStringLiteral("--private");
    if (description) args << QStringLiteral("--description") << *description;
    args << QStringLiteral("--source") << ByteText::fromPath(source) << QStringLiteral("--remote")
         << QStringLiteral("origin") << QStringLiteral("--push");
    ShellResult created = co_await gh(args, std::nullopt, Shell::Environment(), timeoutSeconds);
    co_return created;
}

std::map<QString, RemoteRepo> activeByName(const std::vector<RemoteRepo> &list) {
    std::map<QString, RemoteRepo> repos;
    // Keys are lowercased so lookups ignore case. On two names that differ only in case, emplace
    // keeps the first in the list.
    for (const RemoteRepo &repo : list)
        if (!repo.isArchived) repos.emplace(repo.name.toLower(), repo);
    return repos;
}

std::set<QString> archivedNames(const std::vector<RemoteRepo> &list) {
    std::set<QString> names;
    for (const RemoteRepo &repo : list)
        if (repo.isArchived) names.insert(repo.name.toLower());
    return names;
}

bool nameTaken(const ShellResult &created) {
    // Only a failed run counts. The phrase may appear in either the error or the normal output.
    return !created.ok() && (created.err.contains(u"already exists") || created.out.contains(u"already exists"));
}

} // namespace GitHub
