#pragma once

// A push button at the small control size (20 points high, an 11-point label). The prominent
// style fills it with its tint and writes the label in white; the standard style is the plain
// bordered button.

#include "ui/theme.h"

#include <QAbstractButton>

class SmallButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Style { standard, prominent };

    static constexpr int height = 20;

    SmallButton(const QString &text, Style style, QWidget *parent = nullptr);

    Style style() const { return style_; }
    /// The fill of a prominent button; blue unless set.
    void setTint(NamedColor tint);
    NamedColor tint() const { return tint_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Style style_;
    NamedColor tint_ = NamedColor::blue;
};
