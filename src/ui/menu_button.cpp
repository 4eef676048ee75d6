#include "ui/menu_button.h"

#include "ui/symbol_view.h"

#include <QMenu>
#include <QPainter>

MenuButton::MenuButton(QWidget *parent)
    : QToolButton(parent), symbol_(new SymbolView(QStringLiteral("ellipsis.circle"), 13, Symbols::Weight::regular,
                                                  Tone::secondary(), false, this)) {
    setMenu(new QMenu(this));
    setPopupMode(QToolButton::InstantPopup);
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The symbol is drawn by a child that lets the clicks through to the button.
    symbol_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

QSize MenuButton::sizeHint() const { return symbol_->sizeHint(); }

void MenuButton::paintEvent(QPaintEvent *) {
    // Borderless: nothing of the button's own but a faint press.
    if (!isDown()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(128, 128, 128, 60));
    painter.drawEllipse(QRectF(rect()));
}
