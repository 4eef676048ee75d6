/*
 * Shows one symbol path as a fixed-size widget, coloured by its Tone resolved against the current
 * palette. turnTo() either sets the angle at once or runs a QVariantAnimation whose values update
 * angle_ and repaint. paintEvent hands the angle to paintSymbol, which rotates about the widget's
 * centre.
 */
#include "ui/symbol_view.h"

#include "ui/motion.h"

#include <QPainter>
#include <QtMath>

// Moves the origin to the centre, rotates, then shifts back by half the symbol so that it turns
// about its middle; save and restore leave the caller's painter state untouched.
void paintSymbol(QPainter &painter, const Symbols::Symbol &symbol, QPointF centre, const QColor &color, qreal degrees) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(centre);
    painter.rotate(degrees);
    painter.translate(-symbol.size.width() / 2, -symbol.size.height() / 2);
    painter.fillPath(symbol.path, color);
    painter.restore();
}

SymbolView::SymbolView(const QString &name, qreal pointSize, Symbols::Weight weight, Tone tone, bool squareBox,
                       QWidget *parent)
    : QWidget(parent), name_(name), symbol_(Symbols::symbol(name, pointSize, weight)), tone_(tone) {
    // For a name with no symbol the box is still pointSize square, so layouts keep their space
    // while paintEvent draws nothing.
    const QSizeF size = symbol_ ? symbol_->size : QSizeF(pointSize, pointSize);
    box_ = QSize(qCeil(size.width()), qCeil(size.height()));
    // A square box lets a turned symbol fit: a 7 × 12 chevron turned 90 degrees would overflow its
    // box, while the square box is 12 × 12.
    if (squareBox) box_ = QSize(std::max(box_.width(), box_.height()), std::max(box_.width(), box_.height()));
    setFixedSize(box_);
    turn_.setDuration(Motion::durationMs);
    turn_.setEasingCurve(Motion::easeInOut());
    connect(&turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        angle_ = value.toReal();
        update();
    });
}

void SymbolView::setTone(Tone tone) {
    if (tone == tone_) return;
    tone_ = tone;
    update();
}

void SymbolView::turnTo(qreal degrees, bool animated) {
    // Compares against where the symbol is heading rather than where it is, so asking for the same
    // target mid-animation does not restart it.
    const qreal target = turn_.state() == QAbstractAnimation::Running ? turn_.endValue().toReal() : angle_;
    // Adding 1 to both sides lets qFuzzyCompare work near zero, where it would otherwise demand an
    // exact match.
    if (qFuzzyCompare(target + 1, degrees + 1)) return;
    turn_.stop();
    if (!animated) {
        angle_ = degrees;
        update();
        return;
    }
    // Starts from the current angle, so reversing mid-turn continues smoothly from wherever the
    // symbol stopped.
    turn_.setStartValue(angle_);
    turn_.setEndValue(degrees);
    turn_.start();
}

QSize SymbolView::sizeHint() const { return box_; }

void SymbolView::paintEvent(QPaintEvent *) {
    if (!symbol_) return;
    QPainter painter(this);
    // A disabled control fades its symbol.
    if (!isEnabled()) painter.setOpacity(0.45);
    paintSymbol(painter, *symbol_, QRectF(rect()).center(), tone_.resolve(Theme::matching(palette())), angle_);
}
