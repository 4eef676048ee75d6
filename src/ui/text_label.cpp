#include "ui/text_label.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>

namespace {

/// Lays the text out in lines of `width`, breaking a word only where it is wider than a line;
/// answers the height of the lines.
int layOut(QTextLayout &layout, int width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QFontMetricsF metrics(layout.font());
    qreal top = 0;
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, top));
        top += metrics.lineSpacing();
        ++lines;
    }
    layout.endLayout();
    // One line is as high as the font; each further one adds the line spacing.
    return lines == 0 ? qCeil(metrics.height()) : qCeil(top - metrics.lineSpacing() + metrics.height());
}

} // namespace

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

QColor TextLabel::color() const {
    const Theme theme = Theme::matching(palette());
    return theme.textColor(tone_.resolve(theme));
}

int TextLabel::wrappedHeight(int width) const {
    QTextLayout layout(text(), font());
    return layOut(layout, width);
}

QSize TextLabel::sizeHint() const {
    if (lines_ == Lines::one) return QLabel::sizeHint();
    // As wide as the sentence on one line, up to about 80 characters.
    const QMargins margins = contentsMargins();
    const QFontMetrics metrics(font());
    const int width = std::min(metrics.horizontalAdvance(text()) + 1, metrics.averageCharWidth() * 80);
    return {width + margins.left() + margins.right(), wrappedHeight(width) + margins.top() + margins.bottom()};
}

QSize TextLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    const QFontMetrics metrics(font());
    // A title gives way down to its ellipsis; a sentence down to a few characters a line.
    const int width = lines_ == Lines::one ? metrics.horizontalAdvance(QStringLiteral("…"))
                                           : metrics.horizontalAdvance(QStringLiteral("WWW"));
    return {width + margins.left() + margins.right(), metrics.height() + margins.top() + margins.bottom()};
}

int TextLabel::heightForWidth(int width) const {
    if (lines_ == Lines::one) return QLabel::heightForWidth(width);
    const QMargins margins = contentsMargins();
    return wrappedHeight(width - margins.left() - margins.right()) + margins.top() + margins.bottom();
}

void TextLabel::changeEvent(QEvent *event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColor();
}

void TextLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect area = contentsRect();
    if (lines_ == Lines::one) {
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
        return;
    }
    QTextLayout layout(text(), font());
    const int height = layOut(layout, area.width());
    // Any room beyond the sentence's height is shared above and below it.
    layout.draw(&painter, QPointF(area.left(), area.top() + std::max(0, (area.height() - height) / 2)));
}

void TextLabel::applyColor() {
    const QColor wanted = color();
    // Setting the palette comes back here as a palette change: stop once the colour holds.
    if (palette().color(QPalette::WindowText) == wanted && testAttribute(Qt::WA_SetPalette)) return;
    QPalette colored = palette();
    colored.setColor(QPalette::WindowText, wanted);
    setPalette(colored);
}
