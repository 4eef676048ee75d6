/*
 * Reads the three environment variables that decide how Qt finds a display, counting unset and
 * empty alike. From them it either plans the start or writes the sentence shown when no display
 * can be reached.
 */
#include "platform/display_session.h"

#include <QStringList>

#include <cstdlib>

namespace DisplaySession {
namespace {

std::optional<std::string> variable(const char *name) {
    const char *value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

/// `name`=`value` for the sentence.
QString shown(const char *name, const std::string &value) {
    return QString::fromLatin1(name) + u'=' + QString::fromUtf8(value);
}

} // namespace

Environment current() { return {variable("QT_QPA_PLATFORM"), variable("DISPLAY"), variable("WAYLAND_DISPLAY")}; }

Start plan(const Environment &environment) {
    // An explicit QT_QPA_PLATFORM wins, so nothing else is checked or forced.
    if (environment.qtPlatform) return {};
    if (!environment.display && !environment.waylandDisplay)
        return {QStringLiteral("Foldwright needs a desktop to show its window, and this session has none (neither "
                               "DISPLAY nor WAYLAND_DISPLAY is set)."),
                std::nullopt};
    // Only Wayland is present, so the platform is forced to "wayland". For example,
    // WAYLAND_DISPLAY=wayland-0 with DISPLAY unset gives "wayland". With both variables set, Qt
    // keeps its own choice.
    if (!environment.display) return {std::nullopt, QByteArrayLiteral("wayland")};
    return {};
}

// Names only the variables that are set, e.g. "DISPLAY=:1, WAYLAND_DISPLAY=wayland-0".
QString unreachable(const Environment &environment) {
    QStringList named;
    if (environment.display) named << shown("DISPLAY", *environment.display);
    if (environment.waylandDisplay) named << shown("WAYLAND_DISPLAY", *environment.waylandDisplay);
    const QString which = named.isEmpty() ? QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set")
                                          : named.join(QStringLiteral(", "));
    return QStringLiteral("Foldwright can't reach the desktop's display (") + which +
           QStringLiteral("), so it can't show its window.");
}

} // namespace DisplaySession
