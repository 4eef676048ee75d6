#pragma once

// The window as the tray shows it: a frameless popup that opens next to the tray icon and closes
// when the person clicks elsewhere. It is placed when it opens and again whenever its height
// changes while it is open, so it never runs off the screen, and it is never higher than the
// screen's usable area (the project list scrolls instead). A hairline edges it; Escape closes
// it; a screen reader finds it among the app's windows.
//
//     TrayPopup popup(view);
//     connect(tray, &QSystemTrayIcon::activated, [&] { popup.toggle(tray->geometry()); });

#include <QObject>
#include <QRect>

#include <functional>

class ContentView;

class TrayPopup : public QObject {
    Q_OBJECT

public:
    /// The usable area of the screen that holds a point, panels left out. Tests give their own.
    using ScreenArea = std::function<QRect(QPoint)>;
    static QRect availableAreaAt(QPoint point);

    explicit TrayPopup(ContentView &view, ScreenArea screenArea = availableAreaAt);

    /// Opens the window next to the icon at `icon` (screen coordinates); an empty rectangle
    /// stands for the pointer's place, where the person just clicked the icon.
    void open(const QRect &icon);
    /// Opens it, or closes it when it is open.
    void toggle(const QRect &icon);
    /// Puts the open window where it belongs for its present size.
    void place();

    QRect icon() const { return icon_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ContentView &view_;
    ScreenArea screenArea_;
    QRect icon_;
};
