/*
 * Implements a look-less button: its size hints come from its layout, painting draws nothing, and
 * keys go to ReturnKey before the usual button handling.
 */
#include "ui/plain_button.h"

#include "ui/return_key.h"

#include <QLayout>

PlainButton::PlainButton(QWidget *parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// Without a layout, the empty QSize gives no preferred size.
QSize PlainButton::sizeHint() const { return layout() ? layout()->totalSizeHint() : QSize(); }

QSize PlainButton::minimumSizeHint() const { return layout() ? layout()->totalMinimumSize() : QSize(); }

void PlainButton::paintEvent(QPaintEvent *) {}

void PlainButton::keyPressEvent(QKeyEvent *event) {
    // Keys that ReturnKey::press does not take fall through to QAbstractButton, which presses on
    // Space.
    if (!ReturnKey::press(*this, *event)) QAbstractButton::keyPressEvent(event);
}
