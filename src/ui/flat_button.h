#pragma once

// Every push button of the window, in one flat look: a rounded rectangle of one solid colour with
// its label centred (or at the left for a wide button), no gradient and no bevel. The prominent
// style fills it with its tint, deepened where needed so that its label stays readable; the
// standard style is a plain light (or, in dark, grey) button with a hairline border. Labels are
// written in a colour that stands out from the fill by at least 4.5:1. Tab reaches it (a click
// does not take the focus, as in a menu); Space or Return presses it.
//
//     auto *open = new FlatButton(QStringLiteral("Open GitHub"), FlatButton::Style::prominent,
//                                 FlatButton::Size::regular);
//     open->setSymbol(QStringLiteral("doc.on.doc")); // a symbol before the label

#include "ui/theme.h"

#include <QAbstractButton>

class FlatButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Style { standard, prominent };
    /// small: the rows' and the footer's buttons; regular: the cards' buttons; large: a
    /// full-width choice with its label at the left.
    enum class Size { small, regular, large };

    /// The solid colours a button is drawn in.
    struct Colors {
        QColor fill;
        QColor text;
        /// Transparent for none.
        QColor border;
    };

    FlatButton(const QString &text, Style style, Size size = Size::small, QWidget *parent = nullptr);

    /// The button's height at `size`, in points.
    static int heightOf(Size size);
    /// The colours of an enabled button of `style` tinted `tint`, on `theme`'s window.
    static Colors colors(Style style, NamedColor tint, const Theme &theme);

    Style style() const { return style_; }
    Size size() const { return size_; }
    /// The fill of a prominent button; blue unless set.
    void setTint(NamedColor tint);
    NamedColor tint() const { return tint_; }
    /// A system symbol before the label, drawn in the label's colour; also kept in the "symbol"
    /// property. An empty name removes it.
    void setSymbol(const QString &name);
    QString symbol() const { return symbol_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Style style_;
    Size size_;
    NamedColor tint_ = NamedColor::blue;
    QString symbol_;
};
