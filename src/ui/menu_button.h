#pragma once

// A pull-down menu shown as a symbol alone ("ellipsis.circle" for a row's menu), borderless,
// without the menu's arrow, as big as the symbol. A click opens the menu below it.

#include "ui/symbol_button.h"

class MenuButton : public SymbolButton {
    Q_OBJECT

public:
    explicit MenuButton(QWidget *parent = nullptr, const QString &symbol = QStringLiteral("ellipsis.circle"),
                        qreal pointSize = 13);
};
