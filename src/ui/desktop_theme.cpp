/*
 * Follows the desktop's colour preference: start asks the portal once and also watches its
 * announcements, and both results pass through take, which stores the preference and emits changed
 * only when it differs; theme maps the stored preference to dark, light or the fallback.
 */
#include "ui/desktop_theme.h"

DesktopTheme::DesktopTheme(Theme fallback, QObject *parent) : QObject(parent), fallback_(fallback) {}

bool DesktopTheme::start(std::function<void()> ready) {
    ColorScheme::readFromPortal(this, [this, ready = std::move(ready)](std::optional<ColorScheme::Preference> read) {
        // A change announced meanwhile is newer than the answer.
        if (!announced_) take(read);
        ready();
    });
    return ColorScheme::watchPortal(this, [this](ColorScheme::Preference changed) {
        announced_ = true;
        take(changed);
    });
}

Theme DesktopTheme::theme() const {
    if (preference_ == ColorScheme::Preference::dark) return Theme::dark();
    if (preference_ == ColorScheme::Preference::light) return Theme::light();
    return fallback_;
}

void DesktopTheme::take(std::optional<ColorScheme::Preference> preference) {
    if (preference == preference_) return;
    preference_ = preference;
    emit changed();
}
