#include "store/open_at_login.h"

#include "platform/defaults.h"
#include "platform/install_location.h"
#include "platform/login_item.h"
#include "store/store.h"

namespace {

const QString didOfferLoginItemKey = QStringLiteral("didOfferLoginItem");

} // namespace

OpenAtLogin::OpenAtLogin(Store &store) : store_(store) {}

void OpenAtLogin::startUp(bool installed) {
    offer(installed, InstallLocation::executable());
    store_.set(&StoreFields::launchAtLogin, LoginItem::isEnabled());
}

void OpenAtLogin::offer(bool installed, const std::optional<QString> &executable) {
    // Offered once, from an installed copy only: a copy run from a download folder must not
    // register itself at login.
    if (!installed || Defaults::boolean(didOfferLoginItemKey).value_or(false)) return;
    (void)LoginItem::enable(executable); // a refusal is silent; the switch shows the real state
    Defaults::set(didOfferLoginItemKey, true);
}

void OpenAtLogin::setLaunchAtLogin(bool on) {
    store_.assertMainThread();
    const std::optional<QString> failure = on ? LoginItem::enable(InstallLocation::executable()) : LoginItem::disable();
    if (failure) store_.set(&StoreFields::notice, QStringLiteral("Couldn't change Open at Login: ") + *failure);
    store_.set(&StoreFields::launchAtLogin, LoginItem::isEnabled());
}
