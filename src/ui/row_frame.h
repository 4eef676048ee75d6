#pragma once

// The frame every row of the project list shares: one line, its parts vertically centred, spaced
// 10 and padded 10 points left and right and 6 above and below. It starts with a 9-point mark
// and ends with the row's menu; a spacer of at least 6 points keeps the trailing control apart
// from the texts. Under the pointer the row lights up faintly: a rounded rectangle (corner
// radius 6) of the primary colour at opacity 0.06. The menu key or Shift+F10 on any of its
// controls opens its menu. A screen reader finds it named by its title, its sentence as its
// description, and its menu button as "More for" its title.

#include "ui/symbols.h"
#include "ui/tone.h"

#include <QWidget>

#include <optional>

class MenuButton;
class QHBoxLayout;
class QMenu;
class QSpacerItem;

class RowFrame : public QWidget {
    Q_OBJECT

public:
    /// The mark at the row's start: a filled circle, or a symbol, in `tone`.
    struct Mark {
        struct Symbol {
            QString name;
            qreal pointSize = 0;
            Symbols::Weight weight = Symbols::Weight::regular;
            bool operator==(const Symbol &) const = default;
        };
        Tone tone;
        /// None: the filled circle.
        std::optional<Symbol> symbol;
        bool operator==(const Mark &) const = default;
    };

    explicit RowFrame(QWidget *parent = nullptr);

    void setMark(Mark mark);
    const Mark &mark() const { return mark_; }
    /// Where the mark sits (9 by 9 points), in the row's coordinates.
    QRect markRect() const;

    /// Puts `content` after the mark; it takes the free width of the line.
    void addContent(QWidget *content);
    /// Puts the row's title over its sentence, 1 point apart, as the content.
    void addTitleAndSentence(QWidget *title, QWidget *sentence);
    /// Puts `control` at the end of the line, before the menu.
    void addTrailing(QWidget *control);

    QMenu *menu() const;
    MenuButton *menuButton() const { return menuButton_; }
    /// Opens the menu under its button.
    void openMenu();

    /// Names the row and its menu button for a screen reader.
    void describe(const QString &title, const QString &sentence);

    bool hovering() const { return hovering_; }
    /// Lights the row or puts its light out: the pointer came or went without crossing its edge
    /// (the row moved, or the list did).
    void setHovering(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    /// Lights the row when the pointer is over it now, else not.
    void followPointer();
    void keepMenuLast();

    QHBoxLayout *line_;
    QWidget *markBox_;
    QSpacerItem *gap_;
    MenuButton *menuButton_;
    Mark mark_;
    bool hovering_ = false;
};
