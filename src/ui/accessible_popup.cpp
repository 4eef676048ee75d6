/*
 * Keeps a list of popup windows and installs an accessibility factory. The factory gives the
 * application object an interface that lists the popups showing now after the children Qt already
 * reports.
 */
#include "ui/accessible_popup.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace AccessiblePopup {
namespace {

QList<QPointer<QWidget>> &listed() {
    // QPointer entries turn null when their window is destroyed, so a popup that is gone is
    // skipped instead of being used.
    static QList<QPointer<QWidget>> windows;
    return windows;
}

/// The listed popups that show now.
QList<QWidget *> shown() {
    QList<QWidget *> windows;
    for (const QPointer<QWidget> &window : listed())
        if (window && window->isVisible() && window->windowType() == Qt::Popup) windows << window;
    return windows;
}

/// The application as Qt presents it, the listed popups after its other windows.
class WithPopups final : public QAccessibleApplication {
public:
    int childCount() const override { return QAccessibleApplication::childCount() + int(shown().size()); }

    QAccessibleInterface *child(int index) const override {
        const int own = QAccessibleApplication::childCount();
        if (index < own) return QAccessibleApplication::child(index);
        const QList<QWidget *> popups = shown();
        // An index past the application's own children maps into the shown popups, worked out
        // afresh on each call; an index past those gives nullptr.
        return index - own < popups.size() ? QAccessible::queryAccessibleInterface(popups.at(index - own)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override {
        const int own = QAccessibleApplication::indexOfChild(child);
        if (own >= 0 || !child) return own;
        // A child that Qt does not count is looked for among the shown popups and numbered after
        // the own children, the same way child() numbers them.
        const int at = shown().indexOf(qobject_cast<QWidget *>(child->object()));
        return at < 0 ? -1 : QAccessibleApplication::childCount() + at;
    }
};

QAccessibleInterface *factory(const QString &className, QObject *object) {
    // Only the application object itself, asked for under its own class name, gets the interface
    // with popups.
    return object == qApp && className == QLatin1String(qApp->metaObject()->className()) ? new WithPopups : nullptr;
}

} // namespace

void list(QWidget *window) {
    // The static initializer runs the factory setup only on the first call.
    static const bool installed = [] {
        // An interface made for the application before now would hide the popups: made again.
        if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(qApp))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
    if (!listed().contains(window)) listed() << window;
}

} // namespace AccessiblePopup
