/*
 * Draws eight spokes around the centre and moves the darkest one on each 100 ms tick, with the
 * timer started on show and stopped on hide.
 */
#include "ui/spinner.h"

#include "ui/theme.h"

#include <QPainter>

namespace {
constexpr int spokes = 8;
}

Spinner::Spinner(QWidget *parent) : QWidget(parent) {
    setFixedSize(sizeHint());
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Wraps 7 back to 0, so the step always names a spoke.
        step_ = (step_ + 1) % spokes;
        update();
    });
}

void Spinner::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    QColor color = Theme::matching(palette()).secondaryLabel();
    for (int i = 0; i < spokes; ++i) {
        // The spoke at the current step is the darkest; the others fade behind it.
        const int age = (step_ - i + spokes) % spokes;
        color.setAlphaF(1.0 - 0.1 * age);
        painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -3.5), QPointF(0, -7));
        // Turning 45 degrees after each spoke brings the painter back to its start after all
        // eight.
        painter.rotate(360.0 / spokes);
    }
}

void Spinner::showEvent(QShowEvent *event) {
    timer_.start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent *event) {
    timer_.stop();
    QWidget::hideEvent(event);
}
