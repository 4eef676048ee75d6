/*
 * Paints a small rounded button itself. sizeHint measures the label. paintEvent picks the fill,
 * text colour and border from the style and the palette's theme, shades the body while pressed and
 * dims everything while disabled.
 */
#include "ui/small_button.h"

#include "ui/fonts.h"

#include <QPainter>

namespace {

// Space on each side of the label: a label 40 wide makes a button 56 wide.
constexpr int padding = 8;
constexpr qreal corner = 5;

} // namespace

SmallButton::SmallButton(const QString &text, Style style, QWidget *parent) : QAbstractButton(parent), style_(style) {
    setText(text);
    setFont(Fonts::system(11));
    // A popup's buttons take no keyboard focus, as the menu bar's own controls do not.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SmallButton::setTint(NamedColor tint) {
    // An equal tint skips the repaint.
    if (tint == tint_) return;
    tint_ = tint;
    update();
}

// The height is the class's fixed value, whatever the font's height.
QSize SmallButton::sizeHint() const { return {fontMetrics().horizontalAdvance(text()) + 2 * padding, height}; }

void SmallButton::paintEvent(QPaintEvent *) {
    const Theme theme = Theme::matching(palette());
    const bool dark = theme.appearance == Appearance::dark;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity applies to everything drawn after it: fill, border, press shade and label.
    if (!isEnabled()) painter.setOpacity(0.45);

    const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill;
    QColor text;
    QPen border(Qt::NoPen);
    if (style_ == Style::prominent) {
        fill = theme.color(tint_);
        text = Qt::white;
    } else {
        fill = dark ? QColor(255, 255, 255, 46) : QColor(Qt::white);
        text = theme.label();
        border = QPen(dark ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 38), 1);
    }
    painter.setPen(border);
    painter.setBrush(fill);
    painter.drawRoundedRect(body, corner, corner);
    // The press shade is a translucent black layer over the same shape, so it darkens either
    // style.
    if (isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 40));
        painter.drawRoundedRect(body, corner, corner);
    }
    painter.setPen(text);
    painter.drawText(rect(), Qt::AlignCenter, QAbstractButton::text());
}
