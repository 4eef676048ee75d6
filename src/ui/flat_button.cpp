#include "ui/flat_button.h"

#include "ui/fonts.h"
#include "ui/return_key.h"
#include "ui/symbol_view.h"
#include "ui/symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include <algorithm>

namespace {

constexpr qreal corner = 5;
constexpr int symbolGap = 5;
constexpr double readable = 4.5;

struct Metrics {
    int height;
    int fontSize;
    int padding;
};

Metrics metricsOf(FlatButton::Size size) {
    switch (size) {
    case FlatButton::Size::small: return {20, 11, 8};
    case FlatButton::Size::regular: return {24, 13, 12};
    case FlatButton::Size::large: return {30, 13, 10};
    }
    return {20, 11, 8};
}

/// `color` with each channel scaled by `factor`: the same hue, darker.
QColor deepened(const QColor &color, double factor) {
    return QColor(qRound(color.red() * factor), qRound(color.green() * factor), qRound(color.blue() * factor));
}

} // namespace

FlatButton::FlatButton(const QString &text, Style style, Size size, QWidget *parent)
    : QAbstractButton(parent), style_(style), size_(size) {
    setText(text);
    setFont(Fonts::system(metricsOf(size).fontSize, size == Size::small ? QFont::Normal : QFont::Medium));
    // The keyboard reaches it; a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(size == Size::large ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

int FlatButton::heightOf(Size size) { return metricsOf(size).height; }

FlatButton::Colors FlatButton::colors(Style style, NamedColor tint, const Theme &theme) {
    const bool dark = theme.appearance == Appearance::dark;
    if (style == Style::standard) {
        const QColor fill = theme.onWindow(dark ? QColor(255, 255, 255, 46) : QColor(Qt::white));
        return {fill, Theme::flatten(theme.label(), fill),
                Theme::flatten(dark ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 38), fill)};
    }
    // White on the tint, the tint deepened a little where white needs it; a tint too light for
    // that (orange, green, a dimmed grey) keeps its colour and takes dark text instead.
    const QColor base = theme.onWindow(theme.color(tint));
    const QColor white(Qt::white);
    for (double factor = 1.0; factor >= 0.85; factor -= 0.01) {
        const QColor fill = deepened(base, factor);
        if (Theme::contrast(white, fill) >= readable) return {fill, white, Qt::transparent};
    }
    const QColor ink(20, 20, 20);
    if (Theme::contrast(ink, base) >= readable) return {base, ink, Qt::transparent};
    for (double factor = 0.85; factor > 0; factor -= 0.01) {
        const QColor fill = deepened(base, factor);
        if (Theme::contrast(white, fill) >= readable) return {fill, white, Qt::transparent};
    }
    return {QColor(Qt::black), white, Qt::transparent};
}

void FlatButton::setTint(NamedColor tint) {
    if (tint == tint_) return;
    tint_ = tint;
    update();
}

void FlatButton::setSymbol(const QString &name) {
    setProperty("symbol", name);
    if (name == symbol_) return;
    symbol_ = name;
    updateGeometry();
    update();
}

QSize FlatButton::sizeHint() const {
    const Metrics m = metricsOf(size_);
    int width = 2 * m.padding + qCeil(QFontMetricsF(font()).horizontalAdvance(text()));
    if (!symbol_.isEmpty())
        if (const auto symbol = Symbols::symbol(symbol_, m.fontSize, Symbols::Weight::regular))
            width += qCeil(symbol->size.width()) + symbolGap;
    return {width, m.height};
}

QSize FlatButton::minimumSizeHint() const {
    if (size_ != Size::large) return sizeHint();
    // A wide button may be narrower than its label, which then ends in "…".
    return {2 * metricsOf(size_).padding + 4 * fontMetrics().averageCharWidth(), metricsOf(size_).height};
}

void FlatButton::paintEvent(QPaintEvent *) {
    const Metrics m = metricsOf(size_);
    const Colors look = colors(style_, tint_, Theme::matching(palette()));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.45);

    // A border is a hairline inside the edge; without one the fill reaches the edge.
    const bool bordered = look.border.alpha() > 0;
    const QRectF body = bordered ? QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5) : QRectF(rect());
    painter.setPen(bordered ? QPen(look.border, 1) : QPen(Qt::NoPen));
    painter.setBrush(look.fill);
    painter.drawRoundedRect(body, corner, corner);
    if (isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 40));
        painter.drawRoundedRect(body, corner, corner);
    }

    // The label: centred, or from the left edge for a wide button.
    const std::optional<Symbols::Symbol> symbol =
        symbol_.isEmpty() ? std::nullopt : Symbols::symbol(symbol_, m.fontSize, Symbols::Weight::regular);
    const int symbolWidth = symbol ? qCeil(symbol->size.width()) + symbolGap : 0;
    const QRect inner = rect().adjusted(m.padding, 0, -m.padding, 0);
    const QFontMetricsF metrics(font());
    // Only a wide button narrower than its label cuts it short.
    const qreal room = inner.width() - symbolWidth;
    const QString label = metrics.horizontalAdvance(text()) <= room + 0.5
                              ? text()
                              : metrics.elidedText(text(), Qt::ElideRight, std::max<qreal>(0, room));
    const int labelWidth = symbolWidth + qCeil(metrics.horizontalAdvance(label));
    const int left = size_ == Size::large ? inner.left() : (width() - labelWidth) / 2;
    if (symbol)
        paintSymbol(painter, *symbol, QPointF(left + symbol->size.width() / 2, QRectF(rect()).center().y()), look.text);
    painter.setPen(look.text);
    painter.drawText(QRect(left + symbolWidth, 0, width() - left - symbolWidth, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, label);
}

void FlatButton::keyPressEvent(QKeyEvent *event) {
    if (!ReturnKey::press(*this, *event)) QAbstractButton::keyPressEvent(event);
}
