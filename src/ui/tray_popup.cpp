#include "ui/tray_popup.h"

#include "ui/accessible_popup.h"
#include "ui/content_view.h"
#include "ui/popup_placement.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

QRect TrayPopup::availableAreaAt(QPoint point) {
    QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

TrayPopup::TrayPopup(ContentView &view, ScreenArea screenArea)
    : QObject(&view), view_(view), screenArea_(std::move(screenArea)) {
    view_.setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    // No frame of the desktop's: a hairline of its own keeps its edges on a light desktop.
    view_.setFramed(true);
    AccessiblePopup::list(&view_);
    view_.installEventFilter(this);
}

void TrayPopup::open(const QRect &icon) {
    // Some trays do not tell where their icons are; the click was on the icon.
    icon_ = icon.isValid() ? icon : QRect(QCursor::pos(), QSize(1, 1));
    const QRect area = screenArea_(icon_.center());
    view_.setHeightLimit(area.isValid() ? area.height() - 2 * PopupPlacement::gap : 0);
    view_.redraw();
    place();
    view_.show();
    view_.activateWindow();
}

void TrayPopup::toggle(const QRect &icon) {
    if (view_.isVisible())
        view_.hide();
    else
        open(icon);
}

void TrayPopup::place() {
    const QRect area = screenArea_(icon_.center());
    if (!area.isValid()) return;
    view_.move(PopupPlacement::place(icon_, area, view_.size()));
}

bool TrayPopup::eventFilter(QObject *watched, QEvent *event) {
    // The window grew or shrank with its content: it may have to move to stay on the screen.
    if (watched == &view_ && event->type() == QEvent::Resize && icon_.isValid()) place();
    return QObject::eventFilter(watched, event);
}
