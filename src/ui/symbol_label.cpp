/*
 * Lays a SymbolView and a TextLabel side by side in a margin-free row, with 4 pixels between them,
 * the symbol sized from the font's pixel size and in the same tone as the text.
 */
#include "ui/symbol_label.h"

#include "ui/symbol_view.h"

#include <QHBoxLayout>

SymbolLabel::SymbolLabel(const QString &symbol, const QFont &font, Tone tone, TextLabel::Lines lines, QWidget *parent)
    : QWidget(parent), symbol_(new SymbolView(symbol, font.pixelSize(), Symbols::Weight::regular, tone)),
      text_(new TextLabel(font, tone, lines)) {
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    // A sentence that wraps keeps its symbol beside its first line.
    line->addWidget(symbol_, 0, lines == TextLabel::Lines::wrapping ? Qt::AlignTop : Qt::AlignVCenter);
    // Stretch 1 gives all spare width to the text, while the symbol keeps its fixed size.
    line->addWidget(text_, 1);
}

void SymbolLabel::setText(const QString &text) {
    // Passes only a changed text on to the label, so repeating the same text costs nothing.
    if (text_->text() != text) text_->setText(text);
}

QString SymbolLabel::text() const { return text_->text(); }

QString SymbolLabel::symbolName() const { return symbol_->name(); }
