#pragma once

// A label: a system symbol followed by a text, both in one colour, the symbol sized to the text.

#include "ui/text_label.h"

#include <QWidget>

class SymbolView;

class SymbolLabel : public QWidget {
    Q_OBJECT

public:
    SymbolLabel(const QString &symbol, const QFont &font, Tone tone, TextLabel::Lines lines, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
    QString symbolName() const;
    TextLabel *textLabel() const { return text_; }

private:
    SymbolView *symbol_;
    TextLabel *text_;
};
