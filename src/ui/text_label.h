#pragma once

// A line of the window's text in one of the named colours. A title keeps to one line and ends in
// "…" where it does not fit; a sentence wraps onto further lines and keeps its full height. A
// sentence breaks between words, and inside a word only where one word alone is wider than the
// line (a long folder path, a long repository name), so it never makes the window wider.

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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyColor();
    /// The height of the sentence laid out in lines `width` wide, margins left out.
    int wrappedHeight(int width) const;

    Tone tone_;
    Lines lines_;
};
