#pragma once

// Whether the desktop prefers light or dark, as the freedesktop settings portal tells it over the
// session bus (the setting "color-scheme" of "org.freedesktop.appearance"). The tray icon follows
// it, so that it stands out on the panel. Reading it may fail in many ways (no bus, no portal, an
// old portal, no answer in time); every failure is simply "not known".
//
// The bus is reached only through `Reader`, so that nothing else, tests included, needs a
// session bus:
//
//     ColorScheme::readFromPortal(window, [](std::optional<ColorScheme::Preference> scheme) { ... });

#include <QObject>
#include <QVariant>

#include <functional>
#include <optional>

namespace ColorScheme {

/// The portal's values 0, 1 and 2.
enum class Preference { none, dark, light };

/// The setting as the portal's ReadOne answers it (a variant holding an unsigned number) or as
/// its older Read does (a variant within a variant); none for any other value.
std::optional<Preference> fromPortalValue(const QVariant &value);

using Answer = std::function<void(std::optional<Preference>)>;
/// Reads the preference and calls back once, on the thread of `context`, unless `context` is gone.
using Reader = std::function<void(QObject *context, Answer done)>;

/// Asks the portal; no answer within half a second counts as not known.
void readFromPortal(QObject *context, Answer done);

/// Calls `changed` with every new preference the portal announces, as long as `context` lives.
/// False when there is no session bus to listen on.
bool watchPortal(QObject *context, std::function<void(Preference)> changed);

} // namespace ColorScheme
