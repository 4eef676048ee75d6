#pragma once

// Updater: turns a newer release into the running version. `prepare` downloads the release's
// archive and its minisign signature into a fresh work folder (each download bounded in time and
// size), checks the signature against the running app's own public key before anything is
// unpacked, unpacks the archive, copies the app out of it, checks that the copy is a whole app
// folder and insists that the new app carries the same public key ("the same team").
// `installAndRelaunch` then hands the swap of the two app folders to a small /bin/sh script that
// waits for this process to end, moves the old app aside and the new one in, and starts the new
// one once it has shown that it runs; otherwise it puts the old one back and starts that.
//
//     Updater::Preparation prepared = co_await Updater::prepare(release);
//     if (const UpdateError *error = prepared.error()) show(error->message);
//     else co_await Updater::installAndRelaunch(*prepared.app()); // ends the process
//
// The work folder ($TMPDIR/foldwright-update-XXXXXXXX) is never removed: after an installation
// the old version stays there as previous.app.

#include "update/release.h"
#include "update/update_error.h"
#include "update/web_get.h"

#include <QCoroTask>
#include <QMap>
#include <QString>

#include <chrono>
#include <filesystem>
#include <optional>
#include <variant>

namespace Updater {

/// The Info.ini key that holds the public key releases are signed with.
inline constexpr const char *publicKeyKey = "FoldwrightUpdatePublicKey";

/// Names inside the work folder.
inline constexpr const char *archiveName = "Foldwright.tar.gz";
inline constexpr const char *signatureName = "Foldwright.tar.gz.minisig";
inline constexpr const char *mountName = "mnt";
inline constexpr const char *appName = "Foldwright.app";
inline constexpr const char *previousName = "previous.app";

inline const QString noDownload = QStringLiteral("That release has no download.");
inline const QString downloadFailed = QStringLiteral("Couldn't download the update: ");
inline const QString openFailed = QStringLiteral("Couldn't open the update: ");
inline const QString copyFailed = QStringLiteral("Couldn't copy the update: ");
inline const QString signatureFailed =
    QStringLiteral("The download didn't pass the signature check, so it wasn't installed.");
inline const QString damaged = QStringLiteral("The update is damaged. Nothing was changed.");

/// How long and how large each download of a preparation may be.
struct Downloads {
    /// The archive: at most 512 MiB, within 30 minutes (a slow line's pace for that size), and
    /// never silent for a minute.
    Web::Limits archive{std::chrono::minutes(30), std::chrono::seconds(60), 512 * 1024 * 1024};
    /// Its signature: a few hundred bytes.
    Web::Limits signature{std::chrono::seconds(30), std::chrono::seconds(30), 64 * 1024};
};

/// The prepared app's folder, or why there is none.
struct Preparation {
    /// Made empty, it is a failure without a sentence (awaiting needs a default value).
    std::variant<UpdateError, std::filesystem::path> value{UpdateError(QString())};

    const std::filesystem::path *app() const { return std::get_if<std::filesystem::path>(&value); }
    const UpdateError *error() const { return std::get_if<UpdateError>(&value); }
};

/// The running app's folder: present only when the executable sits in <folder>.app/bin/.
std::optional<std::filesystem::path> runningBundle();

/// Prepares `release` for installation over the running app; never throws.
QCoro::Task<Preparation> prepare(GitHub::Release release);
/// Prepares `release` as an update of the app folder `installed`, whose Info.ini holds the
/// trusted public key; none trusts nothing.
QCoro::Task<Preparation> prepare(GitHub::Release release, std::optional<std::filesystem::path> installed,
                                 Downloads limits = {});

/// True when `app` is a whole app folder: a real folder (not a link) holding the regular
/// executable file bin/foldwright and the regular file Info.ini, in which no symbolic link leads
/// out of the folder (nor anywhere by an absolute path, which would change meaning once moved).
bool isWholeApp(const std::filesystem::path &app);

/// The signing team of an app folder: the id of the public key in its Info.ini; none when it has
/// no valid key.
std::optional<QString> teamID(const std::filesystem::path &bundle);

/// The swap script's text: waits until process `pid` is gone, then swaps, checks that the new
/// app starts (its quick, harmless icon mode, writing to /dev/null, within 30 seconds) and
/// starts it; when it does not, the new app goes back to $2 and the old one back in place.
/// $1 is the installed app's place, $2 the prepared app, $3 the place for the old app.
QString swapScript(qint64 pid);

/// Starts the swap script detached from us, for `installed` and `prepared`, waiting for process
/// `pid`; the old app goes to previous.app beside `prepared`. The script, and the app it starts,
/// get the complete environment `env`. False when it could not start.
QCoro::Task<bool> startSwap(std::filesystem::path installed, std::filesystem::path prepared, qint64 pid,
                            QMap<QString, QString> env);

/// When the running program is an app folder: starts the swap to `prepared` with the environment
/// this process started with, asks the application to quit and ends the process with status 0.
/// Otherwise it does nothing.
QCoro::Task<> installAndRelaunch(std::filesystem::path prepared);

} // namespace Updater
