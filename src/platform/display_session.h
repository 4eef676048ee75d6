#pragma once

// Whether the window has a display to appear on, told before Qt is asked: Qt ends a program it
// cannot give a display with an abort and a page of advice about reinstalling. Without one the
// app says so in one sentence and exits with 1.
//
//     const DisplaySession::Start start = DisplaySession::plan(DisplaySession::current());
//     if (start.refusal) { print(*start.refusal); return 1; }
//     if (start.platform) qputenv("QT_QPA_PLATFORM", *start.platform);

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>

namespace DisplaySession {

/// The variables that say where the desktop is.
struct Environment {
    /// QT_QPA_PLATFORM: chosen by the person (or a test); then nothing is second-guessed.
    std::optional<std::string> qtPlatform;
    /// DISPLAY (X11) and WAYLAND_DISPLAY; empty counts as unset.
    std::optional<std::string> display;
    std::optional<std::string> waylandDisplay;
};

/// The process's own.
Environment current();

struct Start {
    /// The sentence to print instead of starting: there is no display at all.
    std::optional<QString> refusal;
    /// The Qt platform to ask for; none: Qt's own choice.
    std::optional<QByteArray> platform;
};

/// What to start the window with: a Wayland session without X11 asks for Qt's Wayland platform
/// (Qt's default is X11 whatever the session); a session with neither is refused.
Start plan(const Environment &environment);

/// The sentence to print when Qt could not reach the display that `environment` names.
QString unreachable(const Environment &environment);

} // namespace DisplaySession
