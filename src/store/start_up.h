#pragma once

// StartUp: the app's start-up (never a command-line mode's). Notes whether this copy is installed,
// offers the login item once and reads its state, starts auto-save's listening and matches Claude
// Code's Stop hook to its switch, then starts a first refresh and the 15-minute refresh timer.
//
//     StartUp startUp(store, openAtLogin, autoSave, refresh);
//     startUp.start(); // the first refresh runs on a later turn of the main loop

class AutoSave;
class OpenAtLogin;
class RefreshCycle;
class Store;

class StartUp final {
public:
    StartUp(Store &store, OpenAtLogin &openAtLogin, AutoSave &autoSave, RefreshCycle &refresh);

    void start();

private:
    Store &store_;
    OpenAtLogin &openAtLogin_;
    AutoSave &autoSave_;
    RefreshCycle &refresh_;
};
