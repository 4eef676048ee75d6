#include "store/application.h"

Application::Application() : Application(Outside{}) {}

Application::Application(Outside outside)
    : updates_(store_, *outside.releases), signIn_(store_, *outside.gitInstaller), autoSave_(store_, *outside.clock),
      demo_(store_) {
    store_.hooks.checkForUpdates = [this](Store &, bool manual) { return updates_.checkForUpdates(manual); };
    store_.hooks.listenForClaude = [this](Store &) { autoSave_.listenForClaude(); };
    store_.hooks.replayWaitingTurns = [this](Store &) { autoSave_.replayWaitingTurns(); };
    QObject::connect(&signIn_, &GitHubSignIn::refreshRequested, &store_, [this](bool fetch) {
        if (store_.onRefreshRequested) store_.onRefreshRequested(fetch);
    });
}

Application &Application::shared() {
    // Never destroyed: it lives as long as the process.
    static Application *app = new Application;
    return *app;
}
