#pragma once

// Adds the app's Stop hook to Claude Code's user settings (settings.json in Claude Code's folder,
// ~/.claude or $CLAUDE_CONFIG_DIR), or takes it out again, following the auto-save switch. The hook runs `foldwright
// --autosave-hook`.
//
// The settings file may be shared between computers (Claude settings sharing links it into the
// settings clone), so the hook's command names no path of this computer: it finds the app in the
// install places (InstallLocation), the one in the home folder first, through $HOME. Every
// computer whose app is installed writes the same text, and a hook that already has it is left
// where it is. `set` acts only when the app runs installed; a copy run from anywhere else never
// touches the settings.
//
// The settings file is the person's own: it is changed only after it was read and understood,
// every key and hook that is not ours is kept in its place and order, and it is replaced atomically (through a link to
// the settings clone too, which stays a link). What cannot be read is never overwritten, nor is a
// file the person made read-only.

#include <QString>

#include <filesystem>

struct ClaudeConfig;

namespace HookInstaller {

/// settings.json in Claude Code's folder (ClaudeConfig::codeFolder).
std::filesystem::path settingsFile();

/// The shell line the hook runs: the first of the installed executables ($HOME's Applications
/// folder, then /opt) that is an executable file is run with `--autosave-hook`; the line exits
/// with 0 in every case. The same text on every computer.
QString command();

/// What `update` did.
enum class Result {
    /// The file already says what it should: nothing was written.
    Unchanged,
    Written,
    /// The file cannot be read, is no JSON object, or changed while we worked: left alone.
    LeftAlone,
    /// The person may not write the file (it has no write permission for its owner, or we may
    /// not write it): left alone, and a line on standard error says so.
    ReadOnly,
    /// Writing failed; the file is as it was.
    Failed,
    /// The switch is off, but the file is shared with other computers: our hook stays for them.
    Shared,
};

/// Brings the Stop hooks in `settingsFile()` in line with `enabled` (`follow`). Does nothing
/// without Claude Code's folder or when the app is not installed; no failure is shown.
void set(bool enabled);

/// `update` on `claude`'s settings.json, except that a file shared with other computers through
/// the settings clone keeps our hook when `enabled` is off: the switch is this computer's, and
/// where it is off the hook reaches an app that lets the turn pass.
Result follow(const ClaudeConfig &claude, bool enabled, const QString &hookCommand);

/// The change itself, on `settings` with the hook line `hookCommand`: with `enabled`, the first
/// of our Stop hooks (any hook whose command contains "--autosave-hook") that runs `hookCommand`
/// stays where it is, or one entry with `hookCommand` is appended; every other hook of ours goes.
/// A missing file counts as an empty object. The file is written only when its contents change
/// (its layout alone is kept).
Result update(const std::filesystem::path &settings, bool enabled, const QString &hookCommand);

} // namespace HookInstaller
