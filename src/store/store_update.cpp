#include "store/store.h"

#include "update/version.h"

namespace {

const QString checkingText = QStringLiteral("Checking for updates…");
const QString availablePrefix = QStringLiteral("Version ");
const QString availableSuffix = QStringLiteral(" is available");
const QString latestPrefix = QStringLiteral("You're on the latest version (");
const QString latestSuffix = QStringLiteral(")");
const QString checkFailedText = QStringLiteral("Couldn't check for updates right now");

} // namespace

QCoro::Task<> Store::checkForUpdates(bool manual) {
    assertMainThread();
    // Set directly: the answer below replaces it, so it needs no clearing of its own.
    if (manual) setFlash(checkingText);
    const std::optional<GitHub::Release> release = co_await readReleaseFeed();
    if (release && GitHub::isNewer(release->tag_name, version())) {
        setUpdate(release);
        if (manual) showFlash(availablePrefix + GitHub::bareVersion(release->tag_name) + availableSuffix);
        co_return;
    }
    // A failed or up-to-date check withdraws an earlier offer.
    setUpdate(std::nullopt);
    if (!manual) co_return;
    if (release)
        showFlash(latestPrefix + version() + latestSuffix);
    else
        showFlash(checkFailedText);
}

QCoro::Task<> Store::installUpdate() {
    assertMainThread();
    if (!update_ || updating_) co_return;
    const GitHub::Release offered = *update_;
    setUpdating(true);
    setUpdateError(std::nullopt);
    const Updater::Preparation prepared = co_await prepareUpdate(offered);
    if (const UpdateError *error = prepared.error()) {
        setUpdateError(error->message);
        setUpdating(false);
        co_return;
    }
    co_await installPreparedUpdate(*prepared.app());
    // Still running: this is no installed app, so nothing was swapped and the button may be
    // pressed again.
    setUpdating(false);
}
