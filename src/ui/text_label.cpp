#include "ui/text_label.h"

#include <QEvent>
#include <QPainter>

TextLabel::TextLabel(const QFont &font, Tone tone, Lines lines, QWidget *parent)
    : QLabel(parent), tone_(tone), lines_(lines) {
    setFont(font);
    setTextFormat(Qt::PlainText);
    setWordWrap(lines == Lines::wrapping);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Inside a button a label would take the button's text colour.
    setForegroundRole(QPalette::WindowText);
    applyColor();
}

void TextLabel::setTone(Tone tone) {
    if (tone == tone_) return;
    tone_ = tone;
    applyColor();
}

QColor TextLabel::color() const { return tone_.resolve(Theme::matching(palette())); }

QSize TextLabel::minimumSizeHint() const {
    if (lines_ == Lines::wrapping) return QLabel::minimumSizeHint();
    // A title gives way down to its ellipsis.
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QStringLiteral("…")), QLabel::minimumSizeHint().height()};
}

void TextLabel::changeEvent(QEvent *event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColor();
}

void TextLabel::paintEvent(QPaintEvent *event) {
    if (lines_ == Lines::wrapping) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect area = contentsRect();
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

void TextLabel::applyColor() {
    const QColor wanted = color();
    // Setting the palette comes back here as a palette change: stop once the colour holds.
    if (palette().color(QPalette::WindowText) == wanted && testAttribute(Qt::WA_SetPalette)) return;
    QPalette colored = palette();
    colored.setColor(QPalette::WindowText, wanted);
    setPalette(colored);
}
