/*
 * Implements one self-test run's state and its fixture tools. Each kind of check ends in `check`,
 * which marks the name reached, prints one line and clears the pass flag on failure; only
 * `outcomeOnFailure` marks a name reached without printing. The fixture helpers make repositories
 * through git and write or read files, ignoring errors.
 */
#include "selftest/self_test_run.h"

#include "claude/claude_config.h"
#include "platform/byte_text.h"
#include "platform/safe_files.h"
#include "tools/git.h"
#include "tools/git_actions.h"
#include "tools/shell.h"
#include "tools/tools.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>

namespace SelfTest {
namespace {

const QStringList initArgs{"init", "--quiet", "-b", "main"};
const QString emDash = QString::fromUtf8("\u2014");

} // namespace

void printToStandardOutput(const QString &text) {
    const QByteArray bytes = (text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

Run::Run(std::filesystem::path root, Printer print)
    : root_(std::move(root)), print_(std::move(print)),
      // A reserved domain: these commits can never lead mail to anyone.
      identity_{QStringLiteral("Self Test"), QStringLiteral("self-test@foldwright.invalid")} {}

void Run::check(const QString &name, bool passed, const QString &detail) {
    // The name is marked reached before printing, pass or fail, so the runner never adds a "did
    // not run" line for a name that printed.
    reached_.insert(name);
    // E.g. name "push", failed, detail "rejected" prints "FAIL  push  — rejected"; with an empty
    // detail it prints only "FAIL  push".
    QString line = (passed ? QStringLiteral("PASS") : QStringLiteral("FAIL")) + QStringLiteral("  ") + name;
    if (!detail.isEmpty()) line += QStringLiteral("  ") + emDash + u' ' + detail;
    print_(line);
    if (!passed) passed_ = false;
}

void Run::outcomeOnFailure(const QString &name, const Outcome &outcome) {
    // A pass prints nothing but still counts as reached, so a quiet pass is never later reported
    // as a check that did not run.
    if (outcome.succeeded())
        reached_.insert(name);
    else
        check(name, false, outcome.text());
}

void Run::outcome(const QString &name, const Outcome &outcome) { check(name, outcome.succeeded(), outcome.text()); }

void Run::refusal(const QString &name, const Outcome &outcome, const QString &expected,
                  const QString &detailOnSuccess) {
    if (outcome.succeeded())
        check(name, false, detailOnSuccess);
    else
        check(name, outcome.text().contains(expected), outcome.text());
}

void Run::existence(const QString &name, const std::filesystem::path &path, bool wanted) {
    std::error_code ec;
    // With the error code, exists does not throw and answers false on error, so an unreadable path
    // counts as missing and passes when wanted is false.
    const bool there = std::filesystem::exists(path, ec);
    check(name, there == wanted, QString());
}

void Run::content(const QString &name, const std::filesystem::path &file, const QString &expected,
                  const QString &detail) {
    check(name, reads(file, expected), detail);
}

QCoro::Task<> Run::state(QString name, std::filesystem::path folder, RepoState expected) {
    LocalStatus first = co_await Git::status(folder, true);
    // Only the first read is compared; the detail comes from the second, so a FAIL line can show a
    // state other than the one that failed.
    const bool matches = first.state == expected;
    LocalStatus second = co_await Git::status(folder, true);
    check(name, matches, second.state.plainText());
}

QCoro::Task<> Run::makeBare(std::filesystem::path path) {
    QStringList args;
    args << QString("init") << QString("--quiet") << QString("--bare") << QString("-b") << QString("main")
         << ByteText::fromPath(path);
    co_await Shell::run(QString::fromLatin1(Tools::git), args);
}

QCoro::Task<> Run::makeWorkingCopy(std::filesystem::path folder, std::filesystem::path origin) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    co_await Git::run(initArgs, folder);
    QStringList remote;
    remote << QString("remote") << QString("add") << QString("origin") << ByteText::fromPath(origin);
    co_await Git::run(remote, folder);
}

Publish Run::pushTo(std::filesystem::path bare) {
    // A coroutine lambda must not capture: the bound argument reaches it as a parameter.
    auto publish = [](std::filesystem::path origin, std::filesystem::path folder) -> QCoro::Task<Outcome> {
        QStringList remote;
        remote << QString("remote") << QString("add") << QString("origin") << ByteText::fromPath(origin);
        co_await Git::run(remote, folder);
        Outcome pushed = co_await Git::push(folder, true);
        co_return pushed;
    };
    // bind_front stores the bare path and passes it as the first parameter, leaving the
    // one-argument Publish that takes the folder.
    return std::bind_front(publish, std::move(bare));
}

void Run::put(const std::filesystem::path &file, const QString &text) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old content in place.
    QSaveFile out(ByteText::fromPath(file));
    if (!out.open(QIODevice::WriteOnly)) return;
    out.write(text.toUtf8());
    out.commit();
}

std::optional<QString> Run::read(const std::filesystem::path &file) {
    QFile in(ByteText::fromPath(file));
    if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(in.readAll());
}

bool Run::reads(const std::filesystem::path &file, const QString &text) {
    const std::optional<QString> found = read(file);
    // A missing or unreadable file never matches, not even an empty text.
    return found && *found == text;
}

void Run::makeLargeFile(const std::filesystem::path &file, long long bytes) {
    QFile out(ByteText::fromPath(file));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    out.resize(bytes); // sparse: no data is written
}

bool Run::isLink(const std::filesystem::path &item) { return SafeFiles::isLink(item); }

std::filesystem::path Run::memory(const ClaudeConfig &config, const QString &name) {
    // E.g. name "Notes" gives claudeDir/projects/<homeSlug>-Documents-Notes/memory.
    const QString relative = QStringLiteral("projects/") + config.homeSlug() + QStringLiteral("-Documents-") + name +
                             QStringLiteral("/memory");
    return config.claudeDir() / ByteText::toPath(relative);
}

} // namespace SelfTest
