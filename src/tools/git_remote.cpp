#include "tools/git_remote.h"

#include "tools/git.h"
#include "tools/github_owner.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace Git {
namespace {

/// `[remote "name"]` → name; none for any other section header.
std::optional<QString> remoteSection(const QString &line) {
    static const QRegularExpression header(QStringLiteral("^\\[remote \"(.*)\"\\]$"));
    const QRegularExpressionMatch found = header.match(line);
    if (!found.hasMatch()) return std::nullopt;
    return found.captured(1);
}

/// The value of a "url = …" line: the text after the first "=", trimmed (a line without text
/// after "=" keeps the piece before it).
QString valueOf(const QString &line) {
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0) return line.trimmed();
    if (equals + 1 < line.size()) return line.mid(equals + 1).trimmed();
    return equals > 0 ? line.left(equals).trimmed() : QString();
}

/// Only GitHub's own host in the four forms git uses for it; the owner is matched as a literal
/// text, whatever it holds. A web address may carry a user name, or a user name and a password
/// or token, before the host ("https://ann:TOKEN@github.com/…"); neither may hold "@", "/" or
/// blanks, so a look-alike such as "github.com@evil.example" stays refused.
QRegularExpression compileOwnerPattern(const QString &owner) {
    return QRegularExpression(
        QStringLiteral(
            "^(?:https?://(?:[^@/:\\s]+(?::[^@/\\s]*)?@)?github\\.com/|ssh://git@github\\.com/|git@github\\.com:)") +
            QRegularExpression::escape(owner) + QStringLiteral("/([^/]+?)(?:\\.git)?/?$"),
        QRegularExpression::CaseInsensitiveOption);
}

/// Compiled once per owner and thread: the folder scan asks it of every remote of every clone.
const QRegularExpression &ownerPattern(const QString &owner) {
    thread_local std::optional<QString> compiledFor;
    thread_local QRegularExpression pattern;
    if (compiledFor != owner) {
        pattern = compileOwnerPattern(owner);
        compiledFor = owner;
    }
    return pattern;
}

} // namespace

std::vector<GitRemote> remotesIn(const QString &configText) {
    std::vector<GitRemote> remotes;
    std::optional<QString> section;
    bool hasUrl = false;
    for (const QString &raw : configText.split(u'\n', Qt::SkipEmptyParts)) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            section = remoteSection(line);
            hasUrl = false;
            continue;
        }
        // The first url line of a section decides, whatever it says.
        if (!section || hasUrl || !line.startsWith(QStringLiteral("url"))) continue;
        hasUrl = true;
        // A remote's sections may be written more than once: its first url line still decides.
        const QString &name = *section;
        if (std::any_of(remotes.begin(), remotes.end(), [&](const GitRemote &r) { return r.name == name; })) continue;
        remotes.push_back(GitRemote{*section, valueOf(line), QString(), QString()});
    }
    return remotes;
}

std::optional<QString> ownerRepoName(const QString &url, const QString &owner) {
    if (owner.isEmpty()) return std::nullopt;
    const QRegularExpression &pattern = ownerPattern(owner);
    if (!pattern.isValid()) return std::nullopt;
    const QRegularExpressionMatch found = pattern.match(url);
    if (!found.hasMatch()) return std::nullopt;
    return found.captured(1);
}

std::optional<GitRemote> ownerRemote(const QString &configText, const QString &owner) {
    std::vector<GitRemote> owners;
    for (GitRemote &remote : remotesIn(configText)) {
        const std::optional<QString> name = ownerRepoName(remote.url, owner);
        if (!name) continue;
        remote.repoName = *name;
        remote.repoKey = name->toLower();
        if (remote.name == u"origin") return remote;
        owners.push_back(std::move(remote));
    }
    if (owners.size() != 1) return std::nullopt;
    return owners.front();
}

QString githubRemoteName(const std::filesystem::path &folder) {
    const ConfigFile config = readConfig(folder);
    if (config.text)
        if (const std::optional<GitRemote> remote = ownerRemote(*config.text, GitHub::org())) return remote->name;
    return QStringLiteral("origin");
}

} // namespace Git
