/*
 * Undoes what the app put into this computer's settings and collects one line of text per thing
 * done or left. Links into the settings clone become copies first. Only when that fully succeeds
 * are the auto-save hook and the clone handled. The login item is handled in every case. `left`
 * becomes the exit code 1 as soon as any step leaves something behind, and `run` drives `produce`
 * in a Qt main loop and prints its text.
 */
#include "main/uninstall_mode.h"

#include "claude/claude_config.h"
#include "claude/hook_installer.h"
#include "platform/error_text.h"
#include "platform/login_item.h"
#include "platform/projects_folder.h"
#include "platform/safe_files.h"
#include "tools/git.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <utility>

namespace UninstallMode {
namespace {

namespace fs = std::filesystem;

/// Takes our Stop hook out of Claude Code's settings file; the sentence for the person, if any,
/// and whether it stays.
std::pair<std::optional<QString>, bool> removeHook() {
    const fs::path settings = HookInstaller::settingsFile();
    // Nothing is made where there was nothing.
    if (!SafeFiles::exists(settings)) return {std::nullopt, false};
    const QString shown = ProjectsFolder::display(settings);
    // With `enabled` false, `update` drops every hook of ours, whatever command it runs. The
    // command is still passed because `update` needs one.
    switch (HookInstaller::update(settings, false, HookInstaller::command())) {
    case HookInstaller::Result::Unchanged: return {std::nullopt, false};
    case HookInstaller::Result::Written:
        return {QStringLiteral("Took the auto-save hook out of ") + shown + u'.', false};
    // LeftAlone, ReadOnly and Failed each count as something that stays, so the exit code becomes
    // 1.
    case HookInstaller::Result::LeftAlone:
        return {QStringLiteral("Couldn't take the auto-save hook out of ") + shown +
                    QStringLiteral(": it can't be read as settings, so it was left as it is."),
                true};
    case HookInstaller::Result::ReadOnly:
        return {QStringLiteral("Couldn't take the auto-save hook out of ") + shown +
                    QStringLiteral(": it is read-only."),
                true};
    case HookInstaller::Result::Failed:
        return {QStringLiteral("Couldn't take the auto-save hook out of ") + shown +
                    QStringLiteral(": writing it failed."),
                true};
    }
    // Reached for `Result::Shared`, which the switch does not list; no line is added and nothing
    // counts as left.
    return {std::nullopt, false};
}

} // namespace

QCoro::Task<Outcome> produce() {
    QStringList lines;
    bool left = false;

    // First the links, so that the hook leaves this computer's own copy of the settings file and
    // not the shared one, which the other computers still use.
    const ClaudeConfig claude = ClaudeConfig::shared();
    // Both are read before `unlink`, so the clone step below works on the clone as it was found at
    // the start.
    const bool hadClone = claude.isSetUp();
    const fs::path clone = claude.repoDir();
    const ClaudeConfig::Unlinked unlinked = claude.unlink();
    if (unlinked.copied > 0)
        lines << QStringLiteral("Claude Code's settings are its own again: ") + QString::number(unlinked.copied) +
                     QStringLiteral(" links into ") + ProjectsFolder::display(clone) +
                     QStringLiteral(" are copies of what they led to now.");
    lines << unlinked.failures;
    left = left || !unlinked.failures.isEmpty();

    // If even one link could not be copied, the settings file may still lead into the shared
    // clone. In that case the hook is not touched, and the clone is kept too (see the test further
    // down).
    if (unlinked.failures.isEmpty()) {
        const auto [hookLine, hookLeft] = removeHook();
        if (hookLine) lines << *hookLine;
        left = left || hookLeft;
    } else {
        lines << QStringLiteral("The auto-save hook stays until those links are copies.");
    }

    if (SafeFiles::exists(LoginItem::file())) {
        if (const std::optional<QString> why = LoginItem::disable()) {
            lines << QStringLiteral("Couldn't remove the login item ") + ProjectsFolder::display(LoginItem::file()) +
                         QStringLiteral(" (") + *why + QStringLiteral(").");
            left = true;
        } else {
            lines << QStringLiteral("Foldwright no longer opens at login.");
        }
    }

    // A failed unlink also keeps the clone, because some of Claude Code's settings still point
    // into it.
    if (hadClone && unlinked.failures.isEmpty()) {
        // The clone goes only when GitHub holds all of it: no change and no commit of its own.
        const LocalStatus status = co_await Git::status(clone, false);
        const QString shown = ProjectsFolder::display(clone);
        // Any state other than UpToDate keeps the folder, including a status that could not be
        // read.
        if (!status.state.is<RepoState::UpToDate>()) {
            lines << QStringLiteral("Kept ") + shown +
                         QStringLiteral(": it holds Claude settings that aren't on GitHub. Claude Code no longer uses "
                                        "it; delete it once you don't need them.");
        } else if (std::error_code ec; fs::remove_all(clone, ec), ec) {
            lines << QStringLiteral("Couldn't remove ") + shown + QStringLiteral(" (") + ErrorText::plain(ec.value()) +
                         QStringLiteral("). GitHub keeps everything in it.");
            left = true;
        } else {
            lines << QStringLiteral("Removed ") + shown +
                         QStringLiteral(", the copy of your shared Claude settings; GitHub keeps them.");
        }
    }

    // Reached when there was no link, no change to the hook, no login item and no clone.
    if (lines.isEmpty()) lines << QStringLiteral("Nothing of Foldwright was left in Claude Code's settings.");
    co_return Outcome{lines.join(u'\n') + u'\n', left ? 1 : 0};
}

int run(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The work starts once `exec` runs the loop. The finishing callback writes the text, then ends
    // the loop with the outcome's code, which `exec` returns.
    QTimer::singleShot(0, &app, [] {
        QCoro::connect(produce(), qApp, [](const Outcome &outcome) {
            const QByteArray bytes = outcome.text.toUtf8();
            std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
            std::fflush(stdout);
            QCoreApplication::exit(outcome.code);
        });
    });
    return QCoreApplication::exec();
}

} // namespace UninstallMode
