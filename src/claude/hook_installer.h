#pragma once

// Adds the app's Stop hook to Claude Code's user settings (~/.claude/settings.json), or takes it
// out again, following the auto-save switch. The hook runs `foldwright --autosave-hook`.
//
// The hook names the running executable by its real path (/proc/self/exe with every link
// resolved). `set` acts only when the app runs installed (InstallLocation::isInstalled), so that
// path is <A>/Foldwright.app/bin/foldwright, which an update replaces in place. A copy run from
// anywhere else never touches the settings.
//
// The settings file is the person's own: it is changed only after it was read and understood,
// every key and hook that is not ours is kept, and it is replaced atomically (through a link to
// the settings clone too, which stays a link). What cannot be read is never overwritten.

#include <QString>

#include <filesystem>

namespace HookInstaller {

/// The home folder's .claude/settings.json.
std::filesystem::path settingsFile();

/// The shell line the hook runs for the executable `program`: it runs `program --autosave-hook`
/// only when that is an executable file, and exits with 0 in every case. `program` is quoted for
/// the shell; a plain path appears unchanged between double quotes.
QString command(const QString &program);

/// Brings the Stop hooks in `settingsFile()` in line with `enabled`, naming the running
/// executable. Does nothing without a ~/.claude folder or when the app is not installed; every
/// failure is silent.
void set(bool enabled);

/// The change itself, on `settings` with the hook line `hookCommand`: our Stop hooks (any hook
/// whose command contains "--autosave-hook") are removed, and with `enabled` one entry with
/// `hookCommand` is appended. A missing file counts as an empty object; a file that cannot be
/// read, is not a JSON object, or changes while we work is left alone; equal bytes are not
/// written again.
void update(const std::filesystem::path &settings, bool enabled, const QString &hookCommand);

} // namespace HookInstaller
