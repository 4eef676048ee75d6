/*
 * Return or Enter clicks the button and returns true; any other key returns false for the caller
 * to handle.
 */
#include "ui/return_key.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace ReturnKey {

bool press(QAbstractButton &button, const QKeyEvent &event) {
    if (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter) return false;
    button.click();
    return true;
}

} // namespace ReturnKey
