#include "store/application.h"

Application::Application() : Application(Outside{}) {}

Application::Application(Outside outside)
    : updates_(store_, *outside.releases), refreshCycle_(store_, store_.folderLocks, *outside.probes) {
    store_.hooks.checkForUpdates = [this](Store &, bool manual) { return updates_.checkForUpdates(manual); };
}

Application &Application::shared() {
    // Never destroyed: it lives as long as the process.
    static Application *app = new Application;
    return *app;
}
