#include "ui/menu_button.h"

#include "ui/window_style.h"

#include <QMenu>

MenuButton::MenuButton(QWidget *parent, const QString &symbol, qreal pointSize)
    : SymbolButton(symbol, pointSize, parent) {
    setMenu(new QMenu(this));
    // Its own face, which no platform theme's face for menus replaces.
    menu()->setFont(WindowStyle::font());
    setPopupMode(QToolButton::InstantPopup);
}
