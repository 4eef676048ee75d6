#pragma once

// A borderless button that is a system symbol alone, as big as the symbol: the header's refresh
// button, and (with a menu) the gear and the rows' menus. It shows nothing of its own but a faint
// round press, and its symbol fades while it is disabled. Tab reaches it; Space or Return presses
// it (or opens its menu). Having no text, it is named for a screen reader by what it does.

#include "ui/symbols.h"
#include "ui/tone.h"

#include <QToolButton>

class SymbolView;

class SymbolButton : public QToolButton {
    Q_OBJECT

public:
    SymbolButton(const QString &symbol, qreal pointSize, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    SymbolView *symbol_;
};
