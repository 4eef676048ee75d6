// The rows under a pointer that stays still while they move: the light goes with the row that is
// under the pointer now, and a press meant for the row that moved away (the second click of a
// double-click) never acts on the row that slid in.

#include "ui/flat_button.h"
#include "window_kit.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace rows;
using namespace std::chrono_literals;

class StillPointer : public WindowTest {
protected:
    /// Field Notes (Save) above Orchard (Sync), on the screen.
    void open() {
        show(RepoState::unsaved(1, 0), RepoState::both(1, 1, 0));
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        settle();
    }
    /// Field Notes' save started: it moves below Orchard, which now comes first.
    void saveStarts() {
        show(RepoState::working("Saving to GitHub…"), RepoState::both(1, 1, 0));
        settle();
    }
    QPoint centreOf(const QWidget *widget) const { return widget->mapTo(view.get(), widget->rect().center()); }
    /// The pointer moves to `point` in the window, as a mouse moves it.
    void moveTo(QPoint point) {
        QTest::mouseMove(view->windowHandle(), point);
        settle();
    }
    /// The left button goes down at `point` and comes up far from it: a press that clicks nothing,
    /// so that no project's action starts in these tests.
    void press(QPoint point) {
        QTest::mousePress(view->windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
        QTest::mouseRelease(view->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        settle();
    }
};

TEST_F(StillPointer, TheLightGoesWithTheRowUnderThePointer) {
    open();
    const QPoint padding = row("field-notes")->mapTo(view.get(), QPoint(4, row("field-notes")->height() / 2));
    moveTo(padding);
    ASSERT_TRUE(row("field-notes")->hovering());
    EXPECT_FALSE(row("orchard")->hovering());

    saveStarts();
    EXPECT_FALSE(row("field-notes")->hovering()) << "it moved away from the pointer";
    EXPECT_TRUE(row("orchard")->hovering()) << "it came under the pointer";
}

TEST_F(StillPointer, APressOnTheRowThatSlidInIsDroppedUntilThePointerMoves) {
    // Given the pointer on Field Notes' Save, and its save started (the row moves below
    // Orchard), we expect a press at the same place, on Orchard's Sync now, dropped, as the
    // second click of a double-click; once the pointer moved, a press there is taken.
    changeTimings([](Timings &timings) { timings.aimKept = 1h; }); // however slow the machine
    open();
    const QPoint aim = centreOf(row("field-notes")->actionButton());
    moveTo(aim);
    saveStarts();
    FlatButton *sync = row("orchard")->actionButton();
    ASSERT_TRUE(sync->geometry().contains(sync->parentWidget()->mapFrom(view.get(), aim))) << "Sync slid in";
    QSignalSpy syncs(sync, &QAbstractButton::pressed);
    press(aim);
    EXPECT_EQ(syncs.size(), 0) << "meant for Field Notes";

    moveTo(aim + QPoint(1, 0));
    press(aim + QPoint(1, 0));
    EXPECT_EQ(syncs.size(), 1) << "aimed anew";
}

TEST_F(StillPointer, APressAfterTheShortWhileIsThePersonsOwn) {
    changeTimings([](Timings &timings) { timings.aimKept = 0ms; });
    open();
    const QPoint aim = centreOf(row("field-notes")->actionButton());
    moveTo(aim);
    saveStarts();
    QSignalSpy syncs(row("orchard")->actionButton(), &QAbstractButton::pressed);
    press(aim);
    EXPECT_EQ(syncs.size(), 1);
}
