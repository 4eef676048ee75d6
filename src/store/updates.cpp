#include "store/updates.h"

#include "platform/install_location.h"
#include "store/store.h"
#include "update/version.h"

namespace {

const QString checkingText = QStringLiteral("Checking for updates…");
const QString availablePrefix = QStringLiteral("Version ");
const QString availableSuffix = QStringLiteral(" is available");
const QString latestPrefix = QStringLiteral("You're on the latest version (");
const QString latestSuffix = QStringLiteral(")");
const QString checkFailedText = QStringLiteral("Couldn't check for updates right now");
const QString installedSuffix = QStringLiteral(" is installed. Quit Foldwright and open it again to use it.");

} // namespace

Updates::Updates(Store &store, Releases &releases) : store_(store), releases_(releases) {}

QCoro::Task<> Updates::checkForUpdates(bool manual) {
    store_.assertMainThread();
    // Set directly: the answer below replaces it, so it needs no clearing of its own.
    if (manual) store_.set(&StoreFields::flash, checkingText);
    const std::optional<GitHub::Release> release = co_await releases_.latest();
    if (release && GitHub::isNewer(release->tag_name, InstallLocation::version())) {
        store_.set(&StoreFields::update, release);
        if (manual) store_.showFlash(availablePrefix + GitHub::bareVersion(release->tag_name) + availableSuffix);
        co_return;
    }
    // A failed or up-to-date check withdraws an earlier offer.
    store_.set(&StoreFields::update, std::nullopt);
    if (!manual) co_return;
    if (release)
        store_.showFlash(latestPrefix + InstallLocation::version() + latestSuffix);
    else
        store_.showFlash(checkFailedText);
}

QCoro::Task<> Updates::installUpdate() {
    store_.assertMainThread();
    if (!store_.fields().update || store_.fields().updating) co_return;
    const GitHub::Release offered = *store_.fields().update;
    store_.set(&StoreFields::updating, true);
    store_.set(&StoreFields::updateError, std::nullopt);
    const Updater::Preparation prepared = co_await releases_.prepare(offered);
    if (const UpdateError *error = prepared.error()) {
        store_.set(&StoreFields::updateError, error->message);
        store_.set(&StoreFields::updating, false);
        co_return;
    }
    if (const Updater::UpToDate *current = prepared.upToDate()) {
        // Another update put this version or a newer one in place while this one waited its turn.
        store_.set(&StoreFields::update, std::nullopt);
        store_.set(&StoreFields::updating, false);
        store_.showFlash(availablePrefix + current->version + installedSuffix);
        co_return;
    }
    const std::optional<UpdateError> refused = co_await releases_.install(*prepared.app());
    // Still running: the new version could not be put in place, or this is no installed app
    // (nothing was swapped); the button may be pressed again.
    if (refused) store_.set(&StoreFields::updateError, refused->message);
    store_.set(&StoreFields::updating, false);
}
