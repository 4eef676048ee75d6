/*
 * Builds the application's services around the one store, handing each the shared store, folder
 * locks, remote list and outside services, and connects the sign-in's and loose folders' refresh
 * requests to the refresh cycle. The shared instance is made on first use and never freed.
 */
#include "store/application.h"

Application::Application() : Application(Outside{}) {}

// Unless partners are handed in, the refresh's partners are this object's own services, all of
// them declared before refreshCycle_.
Application::Application(Outside outside)
    : updates_(store_, *outside.releases), signIn_(store_, *outside.gitInstaller),
      autoSave_(store_, folderLocks_, *outside.clock, std::move(outside.hook)), demo_(store_),
      claudeSettings_(store_, folderLocks_, remote_),
      refreshCycle_(store_, folderLocks_, remote_, *outside.probes,
                    outside.partners.value_or(RefreshPartners{.claude = &claudeSettings_,
                                                              .hearing = &autoSave_,
                                                              .looseFolders = &looseFolders_,
                                                              .updates = &updates_})) {
    // Bound to the cycle: a request made after it is gone reaches nothing.
    QObject::connect(&signIn_, &GitHubSignIn::refreshRequested, &refreshCycle_, &RefreshCycle::requestRefresh);
    QObject::connect(&looseFolders_, &LooseFolders::refreshRequested, &refreshCycle_, &RefreshCycle::requestRefresh);
}

Application &Application::shared() {
    // Never destroyed: it lives as long as the process.
    static Application *app = new Application;
    return *app;
}
