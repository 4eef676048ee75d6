#include "ui/menu_button.h"

#include <QMenu>

MenuButton::MenuButton(QWidget *parent, const QString &symbol, qreal pointSize)
    : SymbolButton(symbol, pointSize, parent) {
    setMenu(new QMenu(this));
    setPopupMode(QToolButton::InstantPopup);
}
