#pragma once

// Light or dark, as the desktop wants it now: the colour preference of the freedesktop settings
// portal when it states one, followed live, else the colours of the desktop's Qt theme as they
// were when the app started. The window takes the theme; the tray icon takes the preference
// (light on a dark panel, dark on a light one).
//
//     DesktopTheme appearance(WindowStyle::desktopTheme());
//     connect(&appearance, &DesktopTheme::changed, [&] { WindowStyle::apply(appearance.theme()); });
//     appearance.start([&] { window.show(); });

#include "platform/color_scheme.h"
#include "ui/theme.h"

#include <QObject>

#include <functional>
#include <optional>

class DesktopTheme : public QObject {
    Q_OBJECT

public:
    /// `fallback`: the theme while the portal states no preference.
    explicit DesktopTheme(Theme fallback, QObject *parent = nullptr);

    /// Asks the portal, calls `ready` once its answer is in (or none came within half a second),
    /// then follows every change it announces. False when its changes cannot be followed (no
    /// session bus, or the portal's signal cannot be listened to).
    bool start(std::function<void()> ready);

    /// The portal's preference; none while not known.
    std::optional<ColorScheme::Preference> preference() const { return preference_; }
    Theme theme() const;

signals:
    /// The preference became known or changed.
    void changed();

private:
    void take(std::optional<ColorScheme::Preference> preference);

    Theme fallback_;
    std::optional<ColorScheme::Preference> preference_;
    bool announced_ = false;
};
