#pragma once

// A line of the window's text in one of the named colours. A title keeps to one line and ends in
// "…" where it does not fit; a sentence wraps onto further lines and keeps its full height.

#include "ui/tone.h"

#include <QLabel>

class TextLabel : public QLabel {
    Q_OBJECT

public:
    enum class Lines { one, wrapping };

    TextLabel(const QFont &font, Tone tone, Lines lines, QWidget *parent = nullptr);

    void setTone(Tone tone);
    Tone tone() const { return tone_; }
    /// The colour it is drawn in now.
    QColor color() const;

    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyColor();

    Tone tone_;
    Lines lines_;
};
