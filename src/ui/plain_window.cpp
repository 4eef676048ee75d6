/*
 * Keeps a ContentView within its screen's usable area. An event filter on the view refits it on
 * show, move and resize. fit caps the view's height and moves it up when its frame reaches below
 * the area. Once a native window exists, watchScreen also refits on screen changes and on changes
 * to a screen's available geometry.
 */
#include "ui/plain_window.h"

#include "ui/content_view.h"

#include <QEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>

QRect PlainWindow::availableAreaOf(const QWidget &window) {
    const QScreen *screen = window.screen();
    return screen ? screen->availableGeometry() : QRect();
}

PlainWindow::PlainWindow(ContentView &view, ScreenArea screenArea)
    : QObject(&view), view_(view), screenArea_(std::move(screenArea)) {
    view_.installEventFilter(this);
    fit();
}

void PlainWindow::fit() {
    const QRect area = screenArea_(view_);
    // An invalid area, as when the window has no screen, passes 0 as the limit and moves nothing.
    if (!area.isValid()) {
        view_.setHeightLimit(0);
        return;
    }
    // The desktop's frame (a title bar) takes its share; it is known once the window shows.
    const int frame = view_.frameGeometry().height() - view_.height();
    view_.setHeightLimit(area.height() - frame);
    if (!view_.isVisible()) return;
    const QRect outer = view_.frameGeometry();
    // For example, an area from 0 to 999 and a 400-high frame at 700 reach 1099, so the frame
    // moves up to 600. max keeps the top inside the area when the frame is taller than it.
    if (outer.bottom() > area.bottom())
        view_.move(outer.left(), std::max(area.top(), area.bottom() + 1 - outer.height()));
}

void PlainWindow::watchScreen() {
    QWindow *window = view_.windowHandle();
    // Runs at most once, and only after the native window exists, which is why every Show, Move
    // and Resize tries again.
    if (watching_ || !window) return;
    watching_ = true;
    const auto follow = [this](QScreen *screen) {
        // UniqueConnection keeps a screen that is visited twice from connecting fit twice.
        if (screen) connect(screen, &QScreen::availableGeometryChanged, this, &PlainWindow::fit, Qt::UniqueConnection);
        fit();
    };
    connect(window, &QWindow::screenChanged, this, follow);
    follow(window->screen());
}

bool PlainWindow::eventFilter(QObject *watched, QEvent *event) {
    // Shown, moved by the desktop, or grown with its content: it may reach below the area now.
    const auto type = event->type();
    if (watched == &view_ && (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize)) {
        watchScreen();
        fit();
    }
    return QObject::eventFilter(watched, event);
}
