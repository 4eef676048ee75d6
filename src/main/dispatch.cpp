/*
 * Picks the process's mode by testing the options in a fixed order and returning at the first that
 * applies. For example, `prog --status --selftest` gives SelfTest, because `--selftest` is tested
 * before `--status`. Every search starts at index 1, so the program's own path never counts as an
 * option.
 */
#include "main/dispatch.h"

#include <optional>

namespace Dispatch {
namespace {

/// The argument after the first occurrence of `option`, when there is one. A later occurrence
/// is never looked at.
std::optional<QString> valueAfterFirst(const QStringList &args, const QString &option) {
    const qsizetype at = args.indexOf(option, 1);
    // A trailing `--snapshot` has no value and yields nothing, so its rule is passed over and
    // later rules are tried. Whatever text follows the option is taken as the value, even another
    // option.
    if (at < 0 || at + 1 >= args.size()) return std::nullopt;
    return args[at + 1];
}

bool has(const QStringList &args, const QString &option) { return args.indexOf(option, 1) >= 0; }

} // namespace

Choice decide(const QStringList &args) {
    if (auto path = valueAfterFirst(args, QStringLiteral("--menubar-icon"))) return {Mode::MenubarIcon, *path, true};
    if (has(args, QStringLiteral("--autosave-hook"))) return {Mode::AutosaveHook, {}, true};
    if (has(args, QStringLiteral("--update-now"))) return {Mode::UpdateNow, {}, true};
    if (has(args, QStringLiteral("--selftest"))) return {Mode::SelfTest, {}, true};
    if (auto path = valueAfterFirst(args, QStringLiteral("--snapshot"))) return {Mode::Snapshot, *path, true};
    if (has(args, QStringLiteral("--status"))) return {Mode::Status, {}, !has(args, QStringLiteral("--no-fetch"))};
    if (has(args, QStringLiteral("--uninstall"))) return {Mode::Uninstall, {}, true};
    return {Mode::App, {}, true};
}

} // namespace Dispatch
