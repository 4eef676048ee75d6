#pragma once

// A row's pull-down menu: the symbol "ellipsis.circle" alone, borderless, without the menu's
// arrow, as big as the symbol. A click opens the menu below it.

#include <QToolButton>

class SymbolView;

class MenuButton : public QToolButton {
    Q_OBJECT

public:
    explicit MenuButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SymbolView *symbol_;
};
