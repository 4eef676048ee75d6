#include "ui/row_frame.h"

#include "ui/menu_button.h"
#include "ui/symbol_view.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

constexpr int markSide = 9;
constexpr int spacing = 10;
/// The spacer's least length, 6, with the line's spacing on both of its sides: a spacer item
/// takes no spacing of its own.
constexpr int gap = 6 + spacing;

} // namespace

RowFrame::RowFrame(QWidget *parent)
    : QWidget(parent), line_(new QHBoxLayout(this)), markBox_(new QWidget), gap_(new QSpacerItem(gap, 0)),
      menuButton_(new MenuButton) {
    line_->setContentsMargins(10, 6, 10, 6);
    line_->setSpacing(spacing);
    // The mark is painted by the row, so a symbol may reach past its 9-point box.
    markBox_->setFixedSize(markSide, markSide);
    line_->addWidget(markBox_, 0, Qt::AlignVCenter);
    line_->addSpacerItem(gap_);
    line_->addWidget(menuButton_, 0, Qt::AlignVCenter);
    // While its menu is open the row stays lit; once the menu closes the light follows the
    // pointer again, which may have left meanwhile without the row hearing of it.
    connect(menuButton_->menu(), &QMenu::aboutToHide, this, &RowFrame::followPointer);
}

void RowFrame::setHovering(bool on) {
    if (on == hovering_) return;
    hovering_ = on;
    update();
}

void RowFrame::followPointer() { setHovering(isVisible() && rect().contains(mapFromGlobal(QCursor::pos()))); }

void RowFrame::setMark(Mark mark) {
    if (mark == mark_) return;
    mark_ = std::move(mark);
    update(markRect().adjusted(-markSide, -markSide, markSide, markSide));
}

QRect RowFrame::markRect() const { return markBox_->geometry(); }

void RowFrame::addContent(QWidget *content) {
    line_->insertWidget(line_->indexOf(gap_), content, 1);
    keepMenuLast();
}

void RowFrame::addTitleAndSentence(QWidget *title, QWidget *sentence) {
    auto *texts = new QWidget;
    auto *column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addWidget(title);
    column->addWidget(sentence);
    addContent(texts);
}

void RowFrame::addTrailing(QWidget *control) {
    line_->insertWidget(line_->indexOf(menuButton_), control, 0, Qt::AlignVCenter);
    keepMenuLast();
}

QMenu *RowFrame::menu() const { return menuButton_->menu(); }

void RowFrame::keepMenuLast() {
    // A screen reader lists a row's parts in the order they were added; the menu comes last, as it shows.
    menuButton_->raise();
}

void RowFrame::openMenu() { menuButton_->showMenu(); }

void RowFrame::describe(const QString &title, const QString &sentence) {
    if (accessibleName() != title) {
        setAccessibleName(title);
        menuButton_->setAccessibleName(QStringLiteral("More for ") + title);
    }
    if (accessibleDescription() != sentence) setAccessibleDescription(sentence);
}

void RowFrame::paintEvent(QPaintEvent *) {
    const Theme theme = Theme::matching(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hovering_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.rowHighlight());
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }

    const QColor color = mark_.tone.resolve(theme);
    const QRectF box = markRect();
    if (!mark_.symbol) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(box);
    } else if (const auto symbol = Symbols::symbol(mark_.symbol->name, mark_.symbol->pointSize, mark_.symbol->weight)) {
        paintSymbol(painter, *symbol, box.center(), color);
    }
}

void RowFrame::enterEvent(QEnterEvent *event) {
    QWidget::enterEvent(event);
    setHovering(true);
}

void RowFrame::leaveEvent(QEvent *event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

void RowFrame::keyPressEvent(QKeyEvent *event) {
    // A control of the row passed the key on.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)
        openMenu();
    else
        QWidget::keyPressEvent(event);
}

void RowFrame::contextMenuEvent(QContextMenuEvent *event) {
    // The menu key; a right click is not the row's to answer.
    if (event->reason() == QContextMenuEvent::Keyboard)
        openMenu();
    else
        QWidget::contextMenuEvent(event);
}

void RowFrame::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    // A closed window shows no row lit when it opens again.
    setHovering(false);
}
