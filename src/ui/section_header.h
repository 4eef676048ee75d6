#pragma once

// The header of a part of the list that opens and closes: a chevron, pointing down while open,
// and the section's title with its count, in the secondary colour; the whole line takes the click.

#include "ui/plain_button.h"

class SymbolView;
class TextLabel;

class SectionHeader : public PlainButton {
    Q_OBJECT

public:
    explicit SectionHeader(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    /// Turns the chevron, moving it when `animated`.
    void setOpen(bool open, bool animated);
    SymbolView *chevron() const { return chevron_; }

private:
    SymbolView *chevron_;
    TextLabel *title_;
};
