// The window with the keyboard alone: Tab and Shift+Tab go through the controls in the order
// they show, Return and Space press, the menu key and Shift+F10 open a row's menu, Escape closes
// the tray's window; the keyboard stays with a row whose button goes away.

#include "ui/flat_button.h"
#include "ui/menu_button.h"
#include "ui/tray_popup.h"
#include "window_kit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace rows;

namespace {

/// A control as a person hears it: its name, else its text.
QString nameOf(const QWidget *widget) {
    if (!widget) return QStringLiteral("<none>");
    if (!widget->accessibleName().isEmpty()) return widget->accessibleName();
    const auto *button = qobject_cast<const QAbstractButton *>(widget);
    return button ? button->text() : QString::fromLatin1(widget->metaObject()->className());
}

/// Presses `key` where the keyboard is, and answers where it is then.
QString press(QWidget *window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(target, Qt::Key(key), modifiers);
    return nameOf(QApplication::focusWidget());
}

} // namespace

class KeyboardUse : public WindowTest {
protected:
    /// Shows the window active, with Orchard (Sync) above Field Notes although made after it.
    void open() {
        show(RepoState::unsaved(1, 0), RepoState::upToDate());
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        show(RepoState::upToDate(), RepoState::both(1, 1, 0));
        settle();
    }
};

TEST_F(KeyboardUse, TabGoesThroughTheControlsAsTheyShowAndShiftTabBack) {
    open();
    const QStringList order{"Check GitHub now",    "Settings", "Sync", "More for orchard", "More for field-notes",
                            "Not on this Mac (1)", "Quit"};
    QStringList forward, backward;
    for (int i = 0; i < order.size() + 1; ++i)
        forward << press(view.get(), Qt::Key_Tab);
    EXPECT_EQ(forward, order + QStringList{"Check GitHub now"}) << "round to the first again";
    for (int i = 0; i < order.size(); ++i)
        backward << press(view.get(), Qt::Key_Backtab);
    QStringList reversed(order.rbegin(), order.rend());
    EXPECT_EQ(backward, reversed);
}

TEST_F(KeyboardUse, ReturnAndSpacePressAndTheKeyboardStaysWithTheRowWhoseButtonWent) {
    open();
    FlatButton *sync = row("orchard")->actionButton();
    // What the click starts is the store's business, not this test's: only the click is counted.
    QObject::disconnect(sync, &QAbstractButton::clicked, nullptr, nullptr);
    QSignalSpy clicked(sync, &QAbstractButton::clicked);
    for (int i = 0; i < 3; ++i)
        press(view.get(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), sync);
    press(view.get(), Qt::Key_Return);
    press(view.get(), Qt::Key_Space);
    EXPECT_EQ(clicked.size(), 2);

    // The sync started: the button gives way to a spinner, and the row moves below Field Notes.
    store->setProjects({project("field-notes", RepoState::upToDate()), notHere("blog"),
                        project("orchard", RepoState::working("Syncing…"))});
    settle();
    EXPECT_EQ(QApplication::focusWidget(), row("orchard")->menuButton()) << "on the same row's menu";
    EXPECT_EQ(press(view.get(), Qt::Key_Tab), "Not on this Mac (1)") << "on from the row's place now";
}

TEST_F(KeyboardUse, TheMenuKeyAndShiftF10OpenTheRowsMenuAndEscapeClosesTheWindow) {
    TrayPopup popup(*view, [](QPoint) { return QRect(0, 0, 1280, 1000); });
    popup.open(QRect(1240, 1004, 24, 24));
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    show(RepoState::upToDate(), RepoState::both(1, 1, 0));
    settle();
    for (int i = 0; i < 3; ++i)
        press(view.get(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), row("orchard")->actionButton());

    const auto opened = [&](const std::function<void()> &open) {
        const QWidget *shown = nullptr;
        // The menu runs its own loop until it closes: seen and closed from inside it.
        QTimer::singleShot(0, [&] {
            shown = QApplication::activePopupWidget();
            if (shown) const_cast<QWidget *>(shown)->close();
        });
        open();
        return shown;
    };
    EXPECT_EQ(opened([&] { press(view.get(), Qt::Key_F10, Qt::ShiftModifier); }), row("orchard")->menu());
    EXPECT_EQ(opened([&] {
                  QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), QPoint());
                  QApplication::sendEvent(QApplication::focusWidget(), &menuKey);
              }),
              row("orchard")->menu());

    press(view.get(), Qt::Key_Escape);
    EXPECT_FALSE(view->isVisible()) << "Escape closes the tray's window";
}
