#pragma once

// What the pointer is over in the project list, kept true while the rows move on their own.
//
// Rows move without the pointer moving: a project whose Save starts drops below the rows that
// still need an action, a refresh reorders the list, a section opens. Qt tells a row that the
// pointer entered or left only when the pointer moves, so here the rows are lit again after
// every such change: the one now under the pointer lights up, the one that left goes dark.
//
// And a press keeps to the row the person aimed at. When the row under a still pointer changed
// (another project's row slid in), a press there within `Timings::aimKept`, before the pointer
// moved, is the second click of a double-click meant for the row that moved away: it is dropped,
// with the rest of its click, so that it never acts on another project. Once the pointer moves,
// or after that short time, a press is the person's own again.
//
//     auto *aim = new PointerAim(*list);
//     connect(&store, &Store::changed, aim, &PointerAim::relightSoon);

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <chrono>
#include <optional>

class QWidget;
class QWindow;

class PointerAim : public QObject {
    Q_OBJECT

public:
    /// Follows the pointer over `list` (the rows inside it) through the events of its window.
    explicit PointerAim(QWidget &list);

    /// The rows may have moved: they are lit again once they are laid out.
    void relightSoon();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using Time = std::chrono::steady_clock::time_point;

    /// The row (or other control of the list) at `global`, as the person sees it now; none
    /// outside the part of the list that shows.
    QWidget *targetAt(QPoint global) const;
    /// Lights the row under the pointer and notes when another row came under it unmoved.
    void relight();
    /// The press at `global` lands on another row than was aimed at, just after it slid in.
    bool strays(QPoint global);
    void watchWindow();

    QWidget &list_;
    QPointer<QWindow> window_;
    /// Where the pointer is (global), while it is over the window.
    std::optional<QPoint> pointer_;
    /// What the pointer was over when the person last moved it, and what it is over as last seen.
    QPointer<QWidget> aimed_;
    QPointer<QWidget> under_;
    /// When something else came under the pointer without it moving.
    std::optional<Time> slidAt_;
    bool scrolled_ = false;
    bool relightPending_ = false;
    bool swallowing_ = false;
};
