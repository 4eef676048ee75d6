#include "tools/github.h"

#include "platform/byte_text.h"
#include "tools/github_decode.h"
#include "tools/tools.h"

#include <QFile>

namespace GitHub {
namespace {

const QStringList tokenArgs{QStringLiteral("auth"), QStringLiteral("token"), QStringLiteral("--hostname"),
                            QString::fromLatin1(host)};
const QStringList userArgs{QStringLiteral("api"), QStringLiteral("user")};
const QStringList orgsArgs{QStringLiteral("api"), QStringLiteral("user/orgs"), QStringLiteral("--paginate"),
                           QStringLiteral("--jq"), QStringLiteral(".[].login")};
const QString listWord = QStringLiteral("list");
const QString repoWord = QStringLiteral("repo");
const QStringList listTail{QStringLiteral("--limit"), QStringLiteral("1000"), QStringLiteral("--json"),
                           QStringLiteral("name,isArchived,url,defaultBranchRef")};

const QString createWord = QStringLiteral("create");

} // namespace

QString failureText(const ShellResult &result) {
    if (result.timedOut) return QStringLiteral("The GitHub tool took too long and was stopped.");
    return result.message();
}

ShellResult missingTool() { return ShellResult{-1, QString(), QString::fromLatin1(missingToolText)}; }

QCoro::Task<ShellResult> gh(QStringList args, std::optional<QString> input, Shell::Environment env,
                            double timeoutSeconds) {
    const std::optional<QString> tool = Tools::gh();
    if (!tool) co_return missingTool();
    ShellResult result = co_await Shell::run(*tool, args, std::nullopt, env, input, timeoutSeconds);
    co_return result;
}

QCoro::Task<bool> hasToken() {
    const ShellResult result = co_await gh(tokenArgs, std::nullopt, Shell::Environment(), 15);
    co_return result.ok() && !result.trimmedOut().isEmpty();
}

QCoro::Task<std::optional<GitHubUser>> user() {
    const ShellResult result = co_await gh(userArgs, std::nullopt, Shell::Environment(), 30);
    if (!result.ok()) co_return std::nullopt;
    co_return decodeUser(result.out.toUtf8());
}

QCoro::Task<std::vector<Account>> accounts(std::optional<GitHubUser> me) {
    std::vector<Account> list;
    if (me) list.push_back(Account{me->login, true});
    const ShellResult result = co_await gh(orgsArgs, std::nullopt, Shell::Environment(), 30);
    if (!result.ok()) co_return list;
    // Lines are kept as printed; only empty ones are dropped.
    const QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
    for (const QString &login : lines)
        list.push_back(Account{login, false});
    co_return list;
}

QCoro::Task<std::optional<std::vector<RemoteRepo>>> repos() {
    const QString owner = org();
    if (owner.isEmpty()) co_return std::nullopt;
    QStringList args;
    args << repoWord << listWord << owner << listTail;
    const ShellResult result = co_await gh(args, std::nullopt, Shell::Environment(), 60);
    if (!result.ok()) co_return std::nullopt;
    co_return decodeRepos(result.out.toUtf8());
}

QCoro::Task<ShellResult> createRepository(QString owner, QString name, std::optional<QString> description,
                                          std::filesystem::path source, double timeoutSeconds) {
    QStringList args;
    args << repoWord << createWord << owner + u'/' + name << QStringLiteral("--private");
    if (description) args << QStringLiteral("--description") << *description;
    args << QStringLiteral("--source") << ByteText::fromPath(source) << QStringLiteral("--remote")
         << QStringLiteral("origin") << QStringLiteral("--push");
    ShellResult created = co_await gh(args, std::nullopt, Shell::Environment(), timeoutSeconds);
    co_return created;
}

std::map<QString, RemoteRepo> activeByName(const std::vector<RemoteRepo> &list) {
    std::map<QString, RemoteRepo> repos;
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
    return !created.ok() && (created.err.contains(u"already exists") || created.out.contains(u"already exists"));
}

} // namespace GitHub
