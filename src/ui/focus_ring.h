#pragma once

// The ring around the control the keyboard is on: a line of the theme's blue just outside the
// control's edge. It follows the control as it moves and goes with it.

#include <QFocusFrame>

class FocusRing : public QFocusFrame {
    Q_OBJECT

public:
    using QFocusFrame::QFocusFrame;

protected:
    void paintEvent(QPaintEvent *event) override;
};
