#pragma once

// Qt leaves popup windows out of the application's accessible tree: a menu announces itself as it
// opens and needs no place there. The window under the tray icon is a popup too, and to a person
// who cannot see it, it is the whole app: listed here, a screen reader finds it among the
// application's windows, with everything in it.
//
//     AccessiblePopup::list(view); // while shown, the app's accessible children include it

class QWidget;

namespace AccessiblePopup {

/// Lists `window`, a popup, among the application's accessible windows whenever it is shown.
void list(QWidget *window);

} // namespace AccessiblePopup
