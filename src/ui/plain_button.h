#pragma once

// A button with no look of its own: whatever its layout holds is its label, and its whole
// rectangle, empty space included, takes the click. Tab reaches it; Space or Return presses it.

#include <QAbstractButton>

class PlainButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit PlainButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
