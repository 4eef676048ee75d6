// The app's start-up work and the 15-minute refresh timer.

#include "store/refresh_cycle.h"

#include "platform/defaults.h"
#include "platform/install_location.h"
#include "platform/login_item.h"
#include "platform/timings.h"
#include "store/store.h"

namespace {

const QString didOfferLoginItemKey = QStringLiteral("didOfferLoginItem");

} // namespace

void RefreshCycle::offerLoginItem(bool installed, const std::optional<QString> &executable) {
    // Offered once, from an installed copy only: a copy run from a download folder must not
    // register itself at login.
    if (!installed || Defaults::boolean(didOfferLoginItemKey).value_or(false)) return;
    (void)LoginItem::enable(executable); // a refusal is silent; the switch shows the real state
    Defaults::set(didOfferLoginItemKey, true);
}

void RefreshCycle::setLaunchAtLogin(bool on) {
    store_.assertMainThread();
    const std::optional<QString> failure = on ? LoginItem::enable(InstallLocation::executable()) : LoginItem::disable();
    if (failure) store_.set(&StoreFields::notice, QStringLiteral("Couldn't change Open at Login: ") + *failure);
    store_.set(&StoreFields::launchAtLogin, LoginItem::isEnabled());
}

void RefreshCycle::start() {
    const bool installed = InstallLocation::isInstalled();
    store_.set(&StoreFields::installed, installed);
    offerLoginItem(installed, InstallLocation::executable());
    store_.set(&StoreFields::launchAtLogin, LoginItem::isEnabled());
    steps_.listenForClaude();
    steps_.installHook(store_.autoSave());
    requestRefresh(true);

    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(Timings::current().refreshInterval);
    connect(timer_.get(), &QTimer::timeout, this, [this] { refresh(true); });
    timer_->start();
}
