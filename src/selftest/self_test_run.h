#pragma once

// The state of one self-test run and the small tools every group of checks shares: the printed
// check line, fixture files, bare repositories standing in for GitHub, and the kinds of check
// (state, outcome, refusal, content, existence).

#include "tools/git_identity.h"
#include "tools/outcome.h"
#include "tools/repo_state.h"

#include <QCoroTask>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>

struct ClaudeConfig;

namespace SelfTest {

/// Where the check lines and the summary go: one text, a line break is added after it.
using Printer = std::function<void(const QString &text)>;

/// Writes `text` and a line break to standard output at once, so lines show as checks finish.
void printToStandardOutput(const QString &text);

/// A step that stands in for creating a repository on GitHub: given the folder to publish,
/// answers whether it worked.
using Publish = std::function<QCoro::Task<Outcome>(std::filesystem::path folder)>;

class Run {
public:
    /// `root` is the run's temporary folder; everything the run makes lies below it.
    Run(std::filesystem::path root, Printer print);

    const std::filesystem::path &root() const { return root_; }
    /// The author of the run's commits when git knows no e-mail address for a folder.
    const Git::Identity &identity() const { return identity_; }
    /// True until the first failed check.
    bool passed() const { return passed_; }

    /// Prints "PASS" or "FAIL", two spaces, `name` and, when `detail` is not empty, two spaces,
    /// "— " and `detail`. A failed check clears the pass flag for good.
    void check(const QString &name, bool passed, const QString &detail);

    /// Prints `text` as it is (the summary).
    void say(const QString &text) { print_(text); }

    /// Forgets which checks were reached, at the start of a group.
    void startGroup() { reached_.clear(); }
    /// True when a check of this name was reached since the group started, printed or not.
    bool reached(const QString &name) const { return reached_.count(name) != 0; }

    /// Shown only on failure, with the failure's sentence.
    void outcomeOnFailure(const QString &name, const Outcome &outcome);
    /// Shown always; the failure's sentence as detail.
    void outcome(const QString &name, const Outcome &outcome);
    /// Passes when the action failed with a sentence that contains `expected`; a success fails
    /// with `detailOnSuccess`.
    void refusal(const QString &name, const Outcome &outcome, const QString &expected, const QString &detailOnSuccess);
    /// Passes when `path` exists (a folder counts), or with `wanted` false when it does not.
    void existence(const QString &name, const std::filesystem::path &path, bool wanted = true);
    /// Passes when `file` reads exactly `expected` (an unreadable file never does).
    void content(const QString &name, const std::filesystem::path &file, const QString &expected,
                 const QString &detail = QString());

    /// Reads the state of `folder` (fetching) and compares it with `expected`; the detail is the
    /// plain text of a second read, so what is shown is what the folder settled at.
    QCoro::Task<> state(QString name, std::filesystem::path folder, RepoState expected);

    /// Makes a bare repository on branch "main" at `path`; the result is not looked at.
    static QCoro::Task<> makeBare(std::filesystem::path path);
    /// Makes `folder` a fresh working copy on "main" whose origin is the bare repository `origin`.
    static QCoro::Task<> makeWorkingCopy(std::filesystem::path folder, std::filesystem::path origin);
    /// A publish step that adds the bare repository `bare` as origin and pushes there.
    static Publish pushTo(std::filesystem::path bare);

    /// Writes `text` as UTF-8, atomically, making the missing folders; errors are ignored.
    static void put(const std::filesystem::path &file, const QString &text);
    /// The whole file as UTF-8; nothing when it cannot be read.
    static std::optional<QString> read(const std::filesystem::path &file);
    /// True when `file` can be read and holds exactly `text`.
    static bool reads(const std::filesystem::path &file, const QString &text);
    /// A sparse file of `bytes` bytes; errors are ignored.
    static void makeLargeFile(const std::filesystem::path &file, long long bytes);
    /// True when the item is a symbolic link, wherever it points.
    static bool isLink(const std::filesystem::path &item);
    /// The memory folder Claude Code uses for the project `name` in the default projects folder.
    static std::filesystem::path memory(const ClaudeConfig &config, const QString &name);

private:
    std::filesystem::path root_;
    Printer print_;
    Git::Identity identity_;
    bool passed_ = true;
    std::set<QString> reached_;
};

} // namespace SelfTest
