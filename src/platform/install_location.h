#pragma once

// Where the app runs from. The installed app is a folder Foldwright.app holding bin/foldwright
// and Info.ini (its version and update keys); it counts as installed in ~/Applications or /opt.

#include <QString>

#include <optional>

namespace InstallLocation {

/// The install places: a folder in the person's home folder (this, below it) and one for
/// everyone; the per-person one comes first.
inline constexpr const char *personalPlace = "/Applications";
inline constexpr const char *sharedPlace = "/opt";
/// The installed executable, below an install place.
inline constexpr const char *appTail = "/Foldwright.app/bin/foldwright";

/// The running executable with every link resolved; none when the system does not say.
std::optional<QString> executable();

/// True when `executable` is <A>/Foldwright.app/bin/foldwright, <A> being `home`'s
/// Applications folder or /opt (each with its links resolved).
bool isInstalled(const QString &executable, const QString &home);
/// `isInstalled` for the running executable and the current home folder.
bool isInstalled();

/// The app folder around `executable`: the parent of the "bin" folder it sits in; none when
/// it does not sit in a folder named "bin".
std::optional<QString> bundle(const QString &executable);

/// The value of `key` in an Info.ini file (key=value lines; "#" and ";" start comments; section
/// lines are passed over); none when the file or the key is missing or the value is blank.
std::optional<QString> infoValue(const QString &infoFile, const QString &key);
/// `infoValue` in the running app's Info.ini.
std::optional<QString> infoValue(const QString &key);
/// The running app's version (its Info.ini's CFBundleShortVersionString), else "dev"; read once.
QString version();

} // namespace InstallLocation
