// The GitHub side of Claude-settings sharing: finding the settings repository, setting this
// computer up from it or publishing it from here first, and keeping the clone in step. The
// linking inside these runs on a worker thread, off the caller's.

#include "claude/claude_config.h"

#include "platform/byte_text.h"
#include "tools/git.h"
#include "tools/git_actions.h"
#include "tools/github.h"

#include <QCoroFuture>
#include <QFile>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

namespace fs = std::filesystem;

namespace {

constexpr double readmeTimeout = 30;
constexpr double initTimeout = 300;

const QString readmeAccept = QStringLiteral("Accept: application/vnd.github.raw");
const QStringList initArgs{QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("-b"),
                           QStringLiteral("main")};
const QString cutOff =
    QStringLiteral("The Claude settings folder holds a set-up from GitHub that did not finish. Set it up from GitHub "
                   "again.");
const QByteArray ignoreText = QByteArrayLiteral(".DS_Store\n");
const QByteArray readmeText = QByteArrayLiteral(
    "# Claude settings\n\nClaude Code instructions, settings, skills and memory, shared between Macs by Foldwright.\n");

QStringList linkNow(ClaudeConfig config) { return config.link(); }

/// Replaces `path` with `bytes` in one step; an error is left for the commit to show.
void writeWhole(const fs::path &path, const QByteArray &bytes) {
    QSaveFile out(ByteText::fromPath(path));
    if (!out.open(QIODevice::WriteOnly)) return;
    out.write(bytes);
    out.commit();
}

/// A name that reads as neither an option nor a path.
bool plainName(const QString &name) {
    return !name.isEmpty() && !name.startsWith(u'-') && !name.contains(u'/') && !name.contains(QStringLiteral(".."));
}

} // namespace

QCoro::Task<QStringList> ClaudeConfig::linkInBackground() const {
    ClaudeConfig self = *this;
    QStringList notes = co_await QtConcurrent::run(&linkNow, std::move(self));
    co_return notes;
}

QCoro::Task<std::optional<RemoteRepo>> ClaudeConfig::findRemote(std::map<QString, RemoteRepo> remote) {
    const auto current = remote.find(QString::fromLatin1(repoName));
    if (current != remote.end()) co_return current->second;
    const auto legacy = remote.find(QString::fromLatin1(legacyRepoName));
    if (legacy == remote.end()) co_return std::nullopt;

    // The older name is common enough to belong to something else: only a repository whose
    // README names us is taken.
    const RemoteRepo candidate = legacy->second;
    const QString owner = GitHub::org();
    if (owner.isEmpty() || !plainName(candidate.name)) co_return std::nullopt;
    QStringList args;
    args << QStringLiteral("api")
         << QStringLiteral("repos/") + owner + u'/' + candidate.name + QStringLiteral("/readme") << QStringLiteral("-H")
         << readmeAccept;
    const ShellResult readme = co_await GitHub::gh(args, std::nullopt, Shell::Environment(), readmeTimeout);
    if (!readme.ok() || !readme.out.contains(QStringLiteral("Foldwright"))) co_return std::nullopt;
    co_return candidate;
}

QCoro::Task<Outcome> ClaudeConfig::setUpFirstMac(QString macName, std::optional<Git::Identity> identity,
                                                 Publish publish) const {
    const ClaudeConfig self = *this;
    co_await self.settle();
    // A clone of GitHub's that was cut off is made again from there, never published as new.
    if (self.hasClone() && !self.isSetUp()) co_return Outcome::failure(cutOff);
    const fs::path clone = self.repoDir();
    std::error_code ec;
    fs::create_directories(clone, ec);

    if (!self.isSetUp()) {
        const ShellResult made = co_await Git::run(initArgs, clone, initTimeout);
        if (!made.ok()) co_return Outcome::failure(made.message());
        writeWhole(clone / ".gitignore", ignoreText);
        writeWhole(clone / "README.md", readmeText);
        markSetUp(clone);
    }
    co_await self.linkInBackground();

    const QString message = QStringLiteral("Claude settings from ") + macName;
    const Outcome committed = co_await Git::commitAll(clone, message, identity);
    if (!committed.succeeded()) co_return committed;
    const Outcome published = co_await publish(clone);
    co_return published;
}

QCoro::Task<Outcome> ClaudeConfig::sync(QString macName, std::optional<Git::Identity> identity, bool fetch) const {
    const ClaudeConfig self = *this;
    if (!self.isSetUp()) co_return Outcome::success();
    co_await self.linkInBackground();

    const fs::path clone = self.repoDir();
    const QString message = QStringLiteral("Claude settings from ") + macName;
    const LocalStatus status = co_await Git::status(clone, fetch);
    const RepoState &state = status.state;

    if (state.is<RepoState::Behind>()) {
        const Outcome pulled = co_await Git::pull(clone);
        co_await self.linkInBackground();
        co_return pulled;
    }
    if (state.is<RepoState::Both>()) {
        const Outcome synced = co_await Git::sync(clone, message, identity);
        co_await self.linkInBackground();
        co_return synced;
    }
    if (state.is<RepoState::Unsaved>() || state.is<RepoState::NoUpstream>()) {
        const Outcome committed = co_await Git::commitAll(clone, message, identity);
        if (!committed.succeeded()) co_return committed;
        const Outcome pushed = co_await Git::push(clone, state.is<RepoState::NoUpstream>());
        co_return pushed;
    }
    co_return Outcome::success();
}
