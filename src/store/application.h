#pragma once

// Application: owns the one store and the services that work on it, makes them and wires them
// together. The app and the command-line modes use `Application::shared()`; tests make their own
// in a temporary home.
//
//     Application &app = Application::shared();
//     ContentView view(app);
//     int badge = app.store().needsCount();

#include "store/project_actions.h"
#include "store/refresh_cycle.h"
#include "store/store.h"

class Application final {
public:
    /// Reads the settings; starts nothing (no timer, no child process, no hook change).
    Application();
    Application(const Application &) = delete;
    Application &operator=(const Application &) = delete;

    /// The application of the process, made on first use and kept until the process ends.
    static Application &shared();

    /// What the window shows.
    Store &store() { return store_; }
    const Store &store() const { return store_; }

    /// The refresh, start-up and the choices of owner and projects folder.
    RefreshCycle &refreshCycle() { return refreshCycle_; }
    /// What a project's buttons do.
    ProjectActions &actions() { return actions_; }

private:
    Store store_;
    RefreshCycle refreshCycle_{store_, store_.folderLocks};
    ProjectActions actions_{store_, store_.folderLocks, refreshCycle_};
};
