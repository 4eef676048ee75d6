#pragma once

// One system symbol as a widget, in a named colour, centred in its box. A chevron turns about its
// centre (by 90 degrees to point down) without changing the space it takes.

#include "ui/symbols.h"
#include "ui/tone.h"

#include <QVariantAnimation>
#include <QWidget>

class QPainter;

/// Fills `symbol` in `color`, centred on `centre` and turned by `degrees` clockwise.
void paintSymbol(QPainter &painter, const Symbols::Symbol &symbol, QPointF centre, const QColor &color,
                 qreal degrees = 0);

class SymbolView : public QWidget {
    Q_OBJECT

public:
    /// The box is the symbol's size rounded up; `squareBox` makes it square, for a symbol that turns.
    SymbolView(const QString &name, qreal pointSize, Symbols::Weight weight, Tone tone, bool squareBox = false,
               QWidget *parent = nullptr);

    void setTone(Tone tone);
    Tone tone() const { return tone_; }
    QString name() const { return name_; }

    /// Turns the symbol to `degrees`, moving there in the list's ease-in-out when `animated`.
    void turnTo(qreal degrees, bool animated);
    /// The angle it is turned to now.
    qreal angle() const { return angle_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString name_;
    std::optional<Symbols::Symbol> symbol_;
    Tone tone_;
    QSize box_;
    qreal angle_ = 0;
    QVariantAnimation turn_;
};
