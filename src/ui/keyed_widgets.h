#pragma once

// Keeps one widget per item of a list in a box layout of its own, in the list's order. A widget
// stays with its item's id from one change to the next (a row keeps its hover light, a spinner
// keeps turning); a new id gets a new widget; the widget of an id that is gone is hidden and
// deleted later, since it may be the very one whose click took it away. The widgets are also
// their parent's children in the list's order, which is the order a screen reader reads them in.

#include <QBoxLayout>
#include <QString>
#include <QWidget>

#include <map>
#include <utility>
#include <vector>

template <class W> class KeyedWidgets {
public:
    explicit KeyedWidgets(QBoxLayout *layout) : layout_(layout) {}

    /// `idOf(item)` names an item; `make(item)` makes a widget for a new one; `update(widget,
    /// item)` brings a kept one up to date.
    template <class Items, class IdOf, class Make, class Update>
    void sync(const Items &items, IdOf idOf, Make make, Update update) {
        std::map<QString, W *> old;
        for (const auto &[id, widget] : entries_)
            old.emplace(id, widget);
        std::vector<std::pair<QString, W *>> next;
        next.reserve(items.size());
        for (const auto &item : items) {
            QString id = idOf(item);
            W *widget = nullptr;
            if (auto it = old.find(id); it != old.end()) {
                widget = it->second;
                old.erase(it);
                update(*widget, item);
            } else {
                widget = make(item);
            }
            next.emplace_back(std::move(id), widget);
        }

        if (widgetsOf(next) != widgetsOf(entries_)) {
            // Taken from the back, each in constant time; then put back in the new order.
            while (layout_->count() > 0)
                delete layout_->takeAt(layout_->count() - 1);
            for (const auto &entry : next) {
                layout_->addWidget(entry.second);
                entry.second->raise();
            }
        }
        for (const auto &entry : old) {
            entry.second->hide();
            entry.second->deleteLater();
        }
        entries_ = std::move(next);
    }

    void clear() {
        sync(
            std::vector<int>(), [](int) { return QString(); }, [](int) { return static_cast<W *>(nullptr); },
            [](W &, int) {});
    }

    std::vector<W *> widgets() const { return widgetsOf(entries_); }
    bool empty() const { return entries_.empty(); }

private:
    static std::vector<W *> widgetsOf(const std::vector<std::pair<QString, W *>> &entries) {
        std::vector<W *> widgets;
        widgets.reserve(entries.size());
        for (const auto &entry : entries)
            widgets.push_back(entry.second);
        return widgets;
    }

    QBoxLayout *layout_;
    std::vector<std::pair<QString, W *>> entries_;
};
