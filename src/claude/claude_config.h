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
#include <QDateTime>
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
    /// Claude Code's own folder.
    std::filesystem::path claudeFolder;

    /// Without a projects folder, home/Documents; without Claude Code's folder, home/.claude.
    explicit ClaudeConfig(std::filesystem::path home, std::optional<std::filesystem::path> projectsRoot = std::nullopt,
                          std::optional<std::filesystem::path> claudeFolder = std::nullopt);

    /// Made anew at every use from the current home folder, projects folder and Claude Code's
    /// folder (`codeFolder`).
    static ClaudeConfig shared();
    /// The folder Claude Code keeps its settings in: $CLAUDE_CONFIG_DIR when it names an absolute
    /// folder (Claude Code follows it too), else home/.claude.
    static std::filesystem::path codeFolder(const std::filesystem::path &home);

    /// Claude Code's own folder, `claudeFolder`.
    std::filesystem::path claudeDir() const;
    /// True when both items of the older layout exist (the older marker and a clone in
    /// home/.claude-config); only then are the older names used.
    bool usesLegacyDir() const;
    /// The local clone of the settings repository.
    std::filesystem::path repoDir() const;
    /// The empty file the linking writes when it is done; missing on a computer never linked.
    std::filesystem::path marker() const;
    /// True when there is a clone, whole or not: `repoDir` holds ".git".
    bool hasClone() const;
    /// True when the clone's set-up finished: it is whole (a checked-out commit of the settings
    /// repository, or a first computer's own repository) and marked so. A clone that was cut off
    /// (killed during its fetch or checkout) has no mark, and only a new set-up touches it.
    bool isSetUp() const;
    /// Marks the clone at `clone` as set up. The set-ups do this themselves, `settle` for
    /// older clones.
    static void markSetUp(const std::filesystem::path &clone);
    /// True when Claude Code's settings.json is the settings clone's, through a link: the other
    /// computers that share the settings read it too.
    bool sharesSettings() const;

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
    /// `link` for a run that began `at`, the time in the names of what it sets aside.
    QStringList link(const QDateTime &at) const;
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
    /// Marks a clone made before set-ups were marked when it is whole: it has no "origin" (a
    /// first computer's), or its checkout finished and its branch shares history with GitHub's.
    /// A clone that was cut off stays unmarked; so does one git cannot answer for this time.
    QCoro::Task<> settle() const;
    /// Clones the settings repository at `url` and links, unless a set-up clone is there (then it
    /// only links). The clone is made beside `repoDir` and moved into place once whole, so a
    /// set-up cut off anywhere is simply made again. A clone that was cut off is set aside beside
    /// it once the new one is whole: what this computer's links led into is first put back into
    /// Claude Code's folder, and the linking after it counts as the first (GitHub's versions
    /// win, this computer's differing ones go to the backups folder with a note).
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
