#pragma once

// Updater: turns a newer release into the running version. `prepare` takes the install place's
// turn (another update there is waited for; when it has installed this release or a newer one,
// the app is up to date), downloads the release's archive and its minisign signature into a fresh
// work folder (each download bounded in time and size), checks the signature against the running
// app's own public key before anything is unpacked, unpacks the archive within bounds, copies the
// app out of it beside the installed one, checks that the copy is a whole app folder that trusts
// the same key ("the same team") and that it starts. `installAndRelaunch` then exchanges the two
// app folders in one step and hands the rest to a small /bin/sh script that waits for this
// process to end, removes the old app and starts the new one from the install place.
//
//     Updater::Preparation prepared = co_await Updater::prepare(release);
//     if (const UpdateError *error = prepared.error()) show(error->message);
//     else if (prepared.app()) co_await Updater::installAndRelaunch(*prepared.app()); // ends the process
//
// The work folder ($TMPDIR/foldwright-update-XXXXXXXX) keeps the downloads; what was unpacked
// there goes once the app is copied out, or at once when the attempt fails. A killed preparation
// leaves its work folder unheld, and the next one empties its unpacked tree.

#include "update/install_place.h"
#include "update/release.h"
#include "update/unpack.h"
#include "update/update_error.h"
#include "update/web_get.h"

#include <QCoroTask>
#include <QMap>
#include <QString>

#include <chrono>
#include <filesystem>
#include <memory>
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
/// How the work folders' names begin.
inline constexpr const char *workPrefix = "foldwright-update-";

inline const QString noDownload = QStringLiteral("That release has no download.");
inline const QString downloadFailed = QStringLiteral("Couldn't download the update: ");
inline const QString openFailed = QStringLiteral("Couldn't open the update: ");
inline const QString copyFailed = QStringLiteral("Couldn't copy the update: ");
inline const QString signatureFailed =
    QStringLiteral("The download didn't pass the signature check, so it wasn't installed.");
inline const QString damaged = QStringLiteral("The update is damaged. Nothing was changed.");
inline const QString installFailed = QStringLiteral("Couldn't install the update: ");
inline const QString doesNotStart =
    QStringLiteral("The new version didn't start on this computer, so it wasn't installed.");

/// How long and how large each download of a preparation may be.
struct Downloads {
    /// The archive: at most 512 MiB, within 30 minutes (a slow line's pace for that size), and
    /// never silent for a minute.
    Web::Limits archive{std::chrono::minutes(30), std::chrono::seconds(60), 512 * 1024 * 1024};
    /// Its signature: a few hundred bytes.
    Web::Limits signature{std::chrono::seconds(30), std::chrono::seconds(30), 64 * 1024};
    /// What unpacking the archive may write.
    Unpack::Limits unpacking{};
};

/// The installed app is already at the release's version or newer (another update got there
/// first); `version` is the installed one.
struct UpToDate {
    QString version;
    bool operator==(const UpToDate &) const = default;
};

/// The prepared app's folder, or why there is none.
struct Preparation {
    /// Made empty, it is a failure without a sentence (awaiting needs a default value).
    std::variant<UpdateError, UpToDate, std::filesystem::path> value{UpdateError(QString())};
    /// The install place's turn, held until the installation, or until this value and its copies
    /// are gone.
    std::shared_ptr<InstallPlace::Turn> turn{};

    const std::filesystem::path *app() const { return std::get_if<std::filesystem::path>(&value); }
    const UpdateError *error() const { return std::get_if<UpdateError>(&value); }
    const UpToDate *upToDate() const { return std::get_if<UpToDate>(&value); }
};

/// The running app's folder: present only when the executable sits in <folder>.app/bin/.
std::optional<std::filesystem::path> runningBundle();

/// Prepares `release` for installation over the running app; never throws.
QCoro::Task<Preparation> prepare(GitHub::Release release);
/// Prepares `release` as an update of the app folder `installed`, whose Info.ini holds the
/// trusted public key and the installed version, and beside which the new app is staged; none
/// trusts nothing. Up to date when, once its turn came, the installed version is the release's or
/// newer.
QCoro::Task<Preparation> prepare(GitHub::Release release, std::optional<std::filesystem::path> installed,
                                 Downloads limits = {});

/// True when `app` is a whole app folder: a real folder (not a link) holding the regular
/// executable file bin/foldwright and the regular file Info.ini; below it nothing but folders,
/// regular files and symbolic links, none of them setuid, setgid or writable by others, and no
/// link that leads out of the folder (nor anywhere by an absolute path, which would change
/// meaning once moved).
bool isWholeApp(const std::filesystem::path &app);

/// The signing team of an app folder: the id of the public key in its Info.ini; none when it has
/// no valid key.
std::optional<QString> teamID(const std::filesystem::path &bundle);

/// The relaunch script's text: waits until process `pid` is gone, removes the old app at $2 and
/// starts the app at $1 (the install place).
QString relaunchScript(qint64 pid);

/// Starts the relaunch script detached from us, for the app at `installed` and the old one at
/// `old`, waiting for process `pid`. The script, and the app it starts, get the complete
/// environment `env`. False when it could not start.
QCoro::Task<bool> startRelaunch(std::filesystem::path installed, std::filesystem::path old, qint64 pid,
                                QMap<QString, QString> env);

/// Puts the prepared app at `prepared` in the place of the app at `installed`, in one exchange:
/// the old app is then at `prepared`. Why not, when it could not.
std::optional<UpdateError> swapIn(const std::filesystem::path &installed, const std::filesystem::path &prepared);

/// Removes a prepared app that will not be installed.
void discard(const std::filesystem::path &prepared);

/// When the running program is an app folder: puts `prepared` in its place, starts the relaunch
/// with the environment this process started with, asks the application to quit and ends the
/// process with status 0; answers why not when nothing could be put in place (and `prepared`
/// is gone). Otherwise it does nothing and answers none.
QCoro::Task<std::optional<UpdateError>> installAndRelaunch(std::filesystem::path prepared);

} // namespace Updater
