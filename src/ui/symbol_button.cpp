#include "ui/symbol_button.h"

#include "ui/return_key.h"
#include "ui/symbol_view.h"

#include <QPainter>

SymbolButton::SymbolButton(const QString &symbol, qreal pointSize, QWidget *parent)
    : QToolButton(parent),
      symbol_(new SymbolView(symbol, pointSize, Symbols::Weight::regular, Tone::secondary(), false, this)) {
    setProperty("symbol", symbol);
    setFocusPolicy(Qt::TabFocus);
    setAutoRaise(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The symbol is drawn by a child that lets the clicks through to the button.
    symbol_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

QSize SymbolButton::sizeHint() const { return symbol_->sizeHint(); }

void SymbolButton::paintEvent(QPaintEvent *) {
    // Borderless: nothing of the button's own but a faint press.
    if (!isDown()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(128, 128, 128, 60));
    painter.drawEllipse(QRectF(rect()));
}

void SymbolButton::keyPressEvent(QKeyEvent *event) {
    if (!ReturnKey::press(*this, *event)) QToolButton::keyPressEvent(event);
}
