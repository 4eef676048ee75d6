#include "ui/focus_order.h"

#include <QLayout>

#include <algorithm>
#include <unordered_set>

namespace FocusOrder {
namespace {

void fromLayout(QLayout *layout, std::vector<QWidget *> &ordered) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *widget = item->widget())
            ordered.push_back(widget);
        else if (QLayout *inner = item->layout())
            fromLayout(inner, ordered);
    }
}

/// `parent`'s child widgets in reading order: those of its layout in the layout's order, then any
/// others by their place.
std::vector<QWidget *> childrenInOrder(QWidget *parent) {
    std::vector<QWidget *> ordered;
    if (QLayout *layout = parent->layout()) fromLayout(layout, ordered);
    const std::unordered_set<QWidget *> placed(ordered.begin(), ordered.end());
    std::vector<QWidget *> rest;
    for (QObject *child : parent->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget && !widget->isWindow() && !placed.count(widget)) rest.push_back(widget);
    }
    std::stable_sort(rest.begin(), rest.end(), [](const QWidget *a, const QWidget *b) {
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    ordered.insert(ordered.end(), rest.begin(), rest.end());
    return ordered;
}

void collect(QWidget *widget, QWidget *root, const QWidget *keep, std::vector<QWidget *> &found) {
    for (QWidget *child : childrenInOrder(widget)) {
        if (child->parentWidget() != widget) continue; // a layout may hold a widget of another parent
        const bool reachable = child->isVisibleTo(root) && child->isEnabled() && (child->focusPolicy() & Qt::TabFocus);
        if (reachable || child == keep) found.push_back(child);
        // A hidden part is passed over, unless the control that went away is inside it.
        if (child->isVisibleTo(root) || (keep && child->isAncestorOf(keep))) collect(child, root, keep, found);
    }
}

} // namespace

std::vector<QWidget *> controls(QWidget *root, const QWidget *keep) {
    std::vector<QWidget *> found;
    collect(root, root, keep, found);
    return found;
}

QWidget *next(QWidget *root, const QWidget *from, bool forward) {
    const bool inside = from && root->isAncestorOf(from);
    std::vector<QWidget *> order = controls(root, inside ? from : nullptr);
    const auto at = std::find(order.begin(), order.end(), from);
    if (at == order.end()) {
        if (order.empty()) return nullptr;
        if (!inside) return forward ? order.front() : order.back();
        // Taken out of the window's order (its row went away): the first control below its place.
        const int y = from->mapTo(root, QPoint()).y();
        for (QWidget *control : order)
            if (control->mapTo(root, QPoint()).y() >= y) return control;
        return order.back();
    }
    std::size_t index = std::size_t(at - order.begin());
    if (!from->isVisibleTo(root)) {
        // Gone from sight (a button became a spinner): the control after it takes its place.
        order.erase(at);
        if (order.empty()) return nullptr;
        return order[(forward ? index : index + order.size() - 1) % order.size()];
    }
    return order[(forward ? index + 1 : index + order.size() - 1) % order.size()];
}

} // namespace FocusOrder
