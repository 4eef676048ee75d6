#pragma once

// Where Claude-settings sharing keeps everything, derived from two folders: the home folder whose
// .claude is shared and the projects folder. It also turns Claude Code's per-project memory folder
// names (the project's path with every character but ASCII letters and digits made "-") into keys
// that name the same project on every computer, and back:
//
//     ClaudeConfig c("/home/ann", "/home/ann/Code");
//     c.memoryKey("-home-ann-Code-site")   // "Documents-site"
//     c.projectFolder("Documents-site")    // "-home-ann-Code-site"
//
// Looks at the disk only to tell the older layout from the current one; `link()` (in
// claude_link.cpp) is the one member that changes it. The GitHub side (claude_sync.cpp) finds the
// settings repository, sets a computer up from it or publishes it first, and keeps the clone in
// step; those awaitable members copy the value first, so a temporary may be awaited later.

#include "tools/git_identity.h"
#include "tools/github_models.h"
#include "tools/outcome.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

struct ClaudeConfig {
    /// The settings repository's name on GitHub, looked for first.
    static constexpr const char *repoName = "foldwright-claude";
    /// An older name of the settings repository, still accepted when found.
    static constexpr const char *legacyRepoName = "claude-config";
    /// The memory key of the projects folder itself, whatever that folder is called.
    static constexpr const char *rootKey = "Documents";

    std::filesystem::path home;
    /// Only its path is used, for memory keys.
    std::filesystem::path projectsRoot;

    /// Without a projects folder, home/Documents.
    explicit ClaudeConfig(std::filesystem::path home, std::optional<std::filesystem::path> projectsRoot = std::nullopt);

    /// Made anew at every use from the current home folder and projects folder.
    static ClaudeConfig shared();

    /// Claude Code's own folder, home/.claude.
    std::filesystem::path claudeDir() const;
    /// True when both items of the older layout exist (the older marker and a clone in
    /// home/.claude-config); only then are the older names used.
    bool usesLegacyDir() const;
    /// The local clone of the settings repository.
    std::filesystem::path repoDir() const;
    /// The empty file the linking writes when it is done; missing on a computer never linked.
    std::filesystem::path marker() const;
    /// True when the clone exists.
    bool isSetUp() const;

    /// `text` with every user-perceived character that is not one ASCII letter or digit made "-";
    /// as many characters as `text`.
    static QString slug(const QString &text);
    /// `slug` of the home folder's path as it stands.
    QString homeSlug() const;
    /// `slug` of the projects folder's standardized path.
    QString rootSlug() const;

    /// The shared key of Claude Code's project folder `folder`; none when its memory stays here
    /// (the home folder itself, or a folder outside it).
    std::optional<QString> memoryKey(const QString &folder) const;
    /// The name of Claude Code's project folder that this computer uses for `key`.
    QString projectFolder(const QString &key) const;

    /// Makes Claude Code here use the clone's CLAUDE.md, settings.json, skills and project memory
    /// through symbolic links, moving into the clone what it lacks and setting aside in
    /// claudeDir/backups what lost to it. Gives one note per set-aside CLAUDE.md or settings.json.
    /// Changes nothing without a clone; links that exist are left alone, so a second run does
    /// nothing. Never replaces or removes an item it has not first kept elsewhere.
    QStringList link() const;
    /// `link` on a worker thread, for callers on the main thread; answers its notes there.
    QCoro::Task<QStringList> linkInBackground() const;

    /// What `unlink` did.
    struct Unlinked {
        /// Links into the clone that are copies of what they led to now (or, leading nowhere, gone).
        int copied = 0;
        /// One sentence per link that stays, saying why.
        QStringList failures;

        bool operator==(const Unlinked &) const = default;
    };
    /// Makes Claude Code here independent of the clone again, before Foldwright leaves this
    /// computer: every link of claudeDir that leads into the clone (CLAUDE.md, settings.json,
    /// skills, each project's memory) becomes a copy of what it leads to, and the marker goes.
    /// Links that lead elsewhere and the clone itself are left alone.
    Unlinked unlink() const;

    /// The first computer's publish step: takes the committed clone, answers whether it worked.
    using Publish = std::function<QCoro::Task<Outcome>(std::filesystem::path clone)>;

    /// The settings repository among the owner's repositories (keyed by lower-cased name): the
    /// current name, else the older one when its README mentions Foldwright; else none.
    static QCoro::Task<std::optional<RemoteRepo>> findRemote(std::map<QString, RemoteRepo> remote);
    /// Clones the settings repository at `url` into `repoDir` (unless a clone is there) and links.
    /// The linking's notes go to `notes` when given; it must outlive the awaiting.
    QCoro::Task<Outcome> setUpFromGitHub(QString url, QStringList *notes = nullptr) const;
    /// Makes the clone a repository of this computer's settings, commits it as "Claude settings
    /// from " + `macName`, and hands it to `publish`.
    QCoro::Task<Outcome> setUpFirstMac(QString macName, std::optional<Git::Identity> identity, Publish publish) const;
    /// Brings the clone and GitHub into step: pull, commit and push, or both; links again after
    /// taking in GitHub's commits. Without a clone there is nothing to do.
    QCoro::Task<Outcome> sync(QString macName, std::optional<Git::Identity> identity, bool fetch) const;

    bool operator==(const ClaudeConfig &) const = default;
};
