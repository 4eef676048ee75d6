// The app's start-up work and the 15-minute refresh timer.

#include "store/refresh_cycle.h"

#include "platform/install_location.h"
#include "platform/timings.h"
#include "store/open_at_login.h"
#include "store/store.h"

// The installed flag is stored before the login item is handed the same value, so both see one
// reading.
void RefreshCycle::start() {
    const bool installed = InstallLocation::isInstalled();
    store_.set(&StoreFields::installed, installed);
    OpenAtLogin(store_).startUp(installed);
    steps_.listenForClaude();
    steps_.installHook(store_.autoSave());
    // The first refresh is requested before the timer starts, so it does not wait a whole refresh
    // interval.
    requestRefresh(true);

    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(Timings::current().refreshInterval);
    // The timer is owned through timer_, and the connection's context is this cycle.
    connect(timer_.get(), &QTimer::timeout, this, [this] { refresh(true); });
    timer_->start();
}
