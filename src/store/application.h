#pragma once

// Application: owns the one store and the services that work on it, makes them and wires them
// together. The app and the command-line modes use `Application::shared()`; tests make their own
// in a temporary home, handing in recording fakes of what lies outside the process.
//
//     Application &app = Application::shared();
//     ContentView view(app);
//     int badge = app.store().needsCount();

#include "platform/clock.h"
#include "platform/package_installer.h"
#include "store/auto_save.h"
#include "store/claude_settings.h"
#include "store/demo.h"
#include "store/folder_locks.h"
#include "store/github_sign_in.h"
#include "store/list_choices.h"
#include "store/loose_folders.h"
#include "store/open_at_login.h"
#include "store/project_actions.h"
#include "store/refresh_cycle.h"
#include "store/remote_repos.h"
#include "store/start_up.h"
#include "store/store.h"
#include "store/updates.h"
#include "update/releases.h"

#include <functional>
#include <optional>

class Application final {
public:
    /// What the services reach beyond the process through; each defaults to the system's.
    struct Outside {
        Releases *releases = &Releases::system();
        GitInstaller *gitInstaller = &GitInstaller::system();
        Clock *clock = &Clock::system();
        GitProbes *probes = &GitProbes::system();
        /// Brings Claude Code's Stop hook in line with the auto-save switch; none: the system's.
        std::function<void(bool)> hook = {};
        /// Who takes the refresh's hand-overs; none: this application's services.
        std::optional<RefreshPartners> partners = std::nullopt;
    };

    /// Reads the settings; starts nothing (no timer, no child process, no hook change).
    Application();
    explicit Application(Outside outside);
    Application(const Application &) = delete;
    Application &operator=(const Application &) = delete;

    /// The application of the process, made on first use and kept until the process ends.
    static Application &shared();

    /// What the window shows.
    Store &store() { return store_; }
    const Store &store() const { return store_; }
    Updates &updates() { return updates_; }
    GitHubSignIn &signIn() { return signIn_; }
    AutoSave &autoSave() { return autoSave_; }
    Demo &demo() { return demo_; }

    /// The refresh and its 15-minute timer.
    RefreshCycle &refreshCycle() { return refreshCycle_; }
    /// The app's start-up.
    StartUp &startUp() { return startUp_; }
    /// The choices of owner and projects folder.
    ListChoices &choices() { return choices_; }
    /// The "Open at Login" switch.
    OpenAtLogin &openAtLogin() { return openAtLogin_; }
    /// What a project's buttons do.
    ProjectActions &actions() { return actions_; }

    /// The loose folders: their list, their hiding and their backup.
    LooseFolders &looseFolders() { return looseFolders_; }
    /// The Claude-settings row: how it is built, its button, and the refresh's Claude steps.
    ClaudeSettings &claudeSettings() { return claudeSettings_; }
    /// The turns every service takes on a project folder; tests take one to hold a folder busy.
    FolderLocks &folderLocks() { return folderLocks_; }
    /// The owner's repositories as GitHub last listed them.
    RemoteRepos &remoteRepos() { return remote_; }

private:
    Store store_;
    /// The owner's repositories as GitHub last listed them, shared by the refresh and the services
    /// that read them.
    RemoteRepos remote_;
    /// Git runs one command at a time in a project folder: status checks, actions and automatic
    /// saves take turns.
    FolderLocks folderLocks_;
    Updates updates_;
    GitHubSignIn signIn_;
    AutoSave autoSave_;
    Demo demo_;
    LooseFolders looseFolders_{store_, remote_};
    ClaudeSettings claudeSettings_;
    RefreshCycle refreshCycle_;
    ListChoices choices_{store_, refreshCycle_};
    OpenAtLogin openAtLogin_{store_};
    StartUp startUp_{store_, openAtLogin_, autoSave_, refreshCycle_};
    ProjectActions actions_{store_, folderLocks_, refreshCycle_, claudeSettings_};
};
