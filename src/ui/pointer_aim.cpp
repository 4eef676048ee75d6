#include "ui/pointer_aim.h"

#include "platform/timings.h"
#include "ui/row_frame.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

PointerAim::PointerAim(QWidget &list) : QObject(&list), list_(list) {
    list_.installEventFilter(this);
    watchWindow();
}

void PointerAim::watchWindow() {
    QWindow *window = list_.window()->windowHandle();
    if (window == window_) return;
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    if (window_) window_->installEventFilter(this);
}

QWidget *PointerAim::targetAt(QPoint global) const {
    const QPoint local = list_.mapFromGlobal(global);
    if (!list_.isVisible() || !list_.visibleRegion().contains(local)) return nullptr;
    QWidget *control = nullptr;
    for (QWidget *widget = list_.childAt(local); widget && widget != &list_; widget = widget->parentWidget()) {
        if (auto *row = qobject_cast<RowFrame *>(widget)) return row;
        if (!control && qobject_cast<QAbstractButton *>(widget)) control = widget;
    }
    return control;
}

void PointerAim::relightSoon() {
    if (relightPending_) return;
    relightPending_ = true;
    // After the layout requests already on their way: the rows stand where they show.
    QTimer::singleShot(0, this, [this] {
        if (relightPending_) relight();
    });
}

void PointerAim::relight() {
    relightPending_ = false;
    QWidget *now = pointer_ ? targetAt(*pointer_) : nullptr;
    if (scrolled_) {
        // The person scrolled: what came under the pointer is theirs.
        scrolled_ = false;
        aimed_ = now;
    }
    if (now != under_) {
        under_ = now;
        // Something else came under the pointer without it moving.
        if (now != aimed_) slidAt_ = std::chrono::steady_clock::now();
    }
    const auto *lit = qobject_cast<RowFrame *>(now);
    for (RowFrame *row : list_.findChildren<RowFrame *>()) {
        // A row whose menu is open stays lit, as it does when the pointer leaves for the menu.
        const bool on = row == lit || row->menu()->isVisible();
        if (row->hovering() != on) row->setHovering(on);
    }
}

bool PointerAim::strays(QPoint global) {
    // The rows may have moved since they were last lit.
    if (relightPending_) relight();
    if (!slidAt_) return false;
    if (std::chrono::steady_clock::now() - *slidAt_ > Timings::current().aimKept) return false;
    QWidget *target = targetAt(global);
    return target && target != aimed_;
}

bool PointerAim::eventFilter(QObject *watched, QEvent *event) {
    if (watched == &list_) {
        // Scrolled, resized or laid out anew: rows may stand elsewhere under the pointer.
        switch (event->type()) {
        case QEvent::Show: watchWindow(); [[fallthrough]];
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::LayoutRequest: relightSoon(); break;
        default: break;
        }
        return false;
    }
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::MouseMove:
    case QEvent::Wheel: {
        // The person moved the pointer, or scrolled: what is under it now is what they aim at.
        const auto *pointer = static_cast<QSinglePointEvent *>(event);
        pointer_ = pointer->globalPosition().toPoint();
        slidAt_.reset();
        if (event->type() == QEvent::Wheel) {
            scrolled_ = true;
            relightSoon();
        } else {
            aimed_ = under_ = targetAt(*pointer_);
        }
        break;
    }
    case QEvent::Leave:
        pointer_.reset();
        relightSoon();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (swallowing_ || strays(static_cast<QMouseEvent *>(event)->globalPosition().toPoint())) {
            swallowing_ = true;
            slidAt_.reset();
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (swallowing_) {
            swallowing_ = static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton;
            return true;
        }
        break;
    default: break;
    }
    return false;
}
