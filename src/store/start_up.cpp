/*
 * Holds only references, so the store, login item, auto-save and refresh cycle must outlive it.
 * start() stores the installed flag before the login item gets it, and requests a refresh before
 * starting the timer.
 */
#include "store/start_up.h"

#include "platform/install_location.h"
#include "store/auto_save.h"
#include "store/open_at_login.h"
#include "store/refresh_cycle.h"
#include "store/store.h"

StartUp::StartUp(Store &store, OpenAtLogin &openAtLogin, AutoSave &autoSave, RefreshCycle &refresh)
    : store_(store), openAtLogin_(openAtLogin), autoSave_(autoSave), refresh_(refresh) {}

void StartUp::start() {
    const bool installed = InstallLocation::isInstalled();
    store_.set(&StoreFields::installed, installed);
    openAtLogin_.startUp(installed);
    autoSave_.startUp();
    refresh_.requestRefresh(true);
    refresh_.startTimer();
}
