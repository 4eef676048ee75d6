/*
 * Builds a clickable section header from a chevron symbol and a one-line title laid out side by
 * side. The title doubles as the button's accessible name, and setOpen only turns the chevron.
 */
#include "ui/section_header.h"

#include "ui/fonts.h"
#include "ui/symbol_view.h"
#include "ui/text_label.h"

#include <QHBoxLayout>

SectionHeader::SectionHeader(QWidget *parent)
    : PlainButton(parent),
      chevron_(new SymbolView(QStringLiteral("chevron.right"), 10, Symbols::Weight::semibold, Tone::secondary(), true)),
      title_(new TextLabel(Fonts::system(12, QFont::DemiBold), Tone::secondary(), TextLabel::Lines::one)) {
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(10, 10, 10, 4);
    line->setSpacing(6);
    line->addWidget(chevron_, 0, Qt::AlignVCenter);
    line->addWidget(title_);
    line->addStretch(1);
}

void SectionHeader::setTitle(const QString &title) {
    // An unchanged title returns early, so the label and the accessible name are not set again.
    if (title_->text() == title) return;
    title_->setText(title);
    setAccessibleName(title);
}

QString SectionHeader::title() const { return title_->text(); }

// The chevron points right at 0 degrees and turns to 90 while open.
void SectionHeader::setOpen(bool open, bool animated) { chevron_->turnTo(open ? 90 : 0, animated); }
