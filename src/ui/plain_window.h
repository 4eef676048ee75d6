#pragma once

// The window as it shows without a tray: an ordinary window, placed and framed by the desktop.
// It is never higher than the usable area of its screen (panels left out, its title bar
// included): the project list gives up height and scrolls instead, and a window the desktop put
// partly below that area moves up into it. It fits itself again when it moves to another screen
// or the usable area changes (a panel comes or goes).
//
//     PlainWindow plain(view);
//     view.show();

#include <QObject>
#include <QRect>

#include <functional>

class ContentView;

class PlainWindow : public QObject {
    Q_OBJECT

public:
    /// The usable area of the screen that holds a window. Tests give their own.
    using ScreenArea = std::function<QRect(const QWidget &)>;
    static QRect availableAreaOf(const QWidget &window);

    explicit PlainWindow(ContentView &view, ScreenArea screenArea = availableAreaOf);

    /// Limits the window's height to the usable area and keeps it inside.
    void fit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// Follows the screen the window is on, once it has one.
    void watchScreen();

    ContentView &view_;
    ScreenArea screenArea_;
    bool watching_ = false;
};
