/*
 * Reveals a share of a content widget: shown_, from 0 to 1, scales the height that sizeHint and
 * heightForWidth report, while placeRows gives content_ its full rows height from the top, so what
 * lies below the reported height falls outside this widget. setOpen sets the share at once or
 * animates motion_, whose values feed setShown; a finished close hides the widget and emits
 * closed.
 */
#include "ui/disclosure.h"

#include "ui/motion.h"

#include <QEvent>
#include <QtMath>

Disclosure::Disclosure(QWidget *parent)
    : QWidget(parent), content_(new QWidget(this)), rows_(new QVBoxLayout(content_)) {
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    motion_.setDuration(Motion::durationMs);
    motion_.setEasingCurve(Motion::easeInOut());
    connect(&motion_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setShown(value.toReal()); });
    connect(&motion_, &QVariantAnimation::finished, this, [this] {
        if (open_) return;
        hide();
        emit closed();
    });
    setVisible(false);
}

void Disclosure::setOpen(bool open, bool animated) {
    // A repeated request is ignored, so a running movement is not restarted.
    if (open == open_) return;
    open_ = open;
    motion_.stop();
    if (!animated) {
        setShown(open ? 1 : 0);
        setVisible(open);
        if (!open) emit closed();
        return;
    }
    if (open) show();
    // Starting from the current share lets a reversed movement continue where it stands: closing
    // at 0.4 animates from 0.4 down to 0.
    motion_.setStartValue(shown_);
    motion_.setEndValue(open ? 1.0 : 0.0);
    motion_.start();
}

QSize Disclosure::sizeHint() const {
    const QSize full = content_->sizeHint();
    // Rounded up, so a share of 0.5 of 101 pixels gives 51.
    return {full.width(), qCeil(shown_ * full.height())};
}

QSize Disclosure::minimumSizeHint() const { return {content_->minimumSizeHint().width(), 0}; }

int Disclosure::heightForWidth(int width) const { return qCeil(shown_ * rowsHeight(width)); }

bool Disclosure::event(QEvent *event) {
    // The rows changed their size: place them again and let the list measure anew.
    if (event->type() == QEvent::LayoutRequest) {
        placeRows();
        updateGeometry();
    }
    return QWidget::event(event);
}

void Disclosure::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeRows();
}

int Disclosure::rowsHeight(int width) const {
    return content_->hasHeightForWidth() ? content_->heightForWidth(width) : content_->sizeHint().height();
}

void Disclosure::setShown(qreal shown) {
    shown_ = shown;
    updateGeometry();
}

void Disclosure::placeRows() { content_->setGeometry(0, 0, width(), rowsHeight(width())); }
