#pragma once

// OpenAtLogin: the login item behind the "Open at Login" switch, and its one offer at the first
// start of an installed copy.

#include <QString>

#include <optional>

class Store;

class OpenAtLogin final {
public:
    explicit OpenAtLogin(Store &store);

    /// Start-up: offers the login item once (`offer`), then shows its state in `launchAtLogin`.
    void startUp(bool installed);
    /// Registers the login item once, from an `installed` copy only, and remembers the offer.
    static void offer(bool installed, const std::optional<QString> &executable);
    /// Registers or unregisters the app as opened at login. A failure shows "Couldn't change
    /// Open at Login: " and the reason in `notice`; `launchAtLogin` then shows the real state.
    void setLaunchAtLogin(bool on);

private:
    Store &store_;
};
