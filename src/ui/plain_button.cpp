#include "ui/plain_button.h"

#include <QLayout>

PlainButton::PlainButton(QWidget *parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize PlainButton::sizeHint() const { return layout() ? layout()->totalSizeHint() : QSize(); }

QSize PlainButton::minimumSizeHint() const { return layout() ? layout()->totalMinimumSize() : QSize(); }

void PlainButton::paintEvent(QPaintEvent *) {}
