#include "ui/spinner.h"

#include "ui/theme.h"

#include <QPainter>

namespace {

constexpr int spokes = 8;
constexpr int side = 16;

} // namespace

Spinner::Spinner(QWidget *parent) : QWidget(parent) {
    setFixedSize(side, side);
    timer_.setInterval(1000 / spokes);
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % spokes;
        update();
    });
}

QSize Spinner::sizeHint() const { return {side, side}; }

void Spinner::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(side / 2.0, side / 2.0);
    QColor color = Theme::matching(palette()).label();
    const qreal alpha = color.alphaF();
    QPen pen;
    pen.setWidthF(1.6);
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < spokes; ++i) {
        // The spoke at the current step is darkest; those behind it fade.
        const int behind = (step_ - i + spokes) % spokes;
        color.setAlphaF(alpha * (1.0 - 0.8 * behind / spokes));
        pen.setColor(color);
        painter.setPen(pen);
        painter.save();
        painter.rotate(360.0 * i / spokes);
        painter.drawLine(QPointF(0, -3.6), QPointF(0, -6.8));
        painter.restore();
    }
}

void Spinner::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    timer_.start();
}

void Spinner::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    timer_.stop();
}
