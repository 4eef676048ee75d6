// The window as a screen reader finds it through Qt's accessibility interface: the tray's popup
// among the application's windows, every control named from the texts it shows, and the rows in
// the order they show.

#include "ui/tray_popup.h"
#include "window_kit.h"

#include <QAccessible>
#include <QTest>
#include <gtest/gtest.h>

using namespace rows;

namespace {

/// The names of the buttons a screen reader meets under `root`, in the tree's order; those that
/// do not show are passed over.
QStringList buttonNames(QAccessibleInterface *root) {
    QStringList names;
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface *child = root->child(i);
        if (!child || child->state().invisible) continue;
        if (child->role() == QAccessible::Button || child->role() == QAccessible::ButtonMenu)
            names << child->text(QAccessible::Name);
        names << buttonNames(child);
    }
    return names;
}

/// The accessible interface of `object` among the children of `parent`.
QAccessibleInterface *childFor(QAccessibleInterface *parent, const QObject *object) {
    for (int i = 0; i < parent->childCount(); ++i)
        if (QAccessibleInterface *child = parent->child(i); child && child->object() == object) return child;
    return nullptr;
}

QAccessibleInterface *find(QAccessibleInterface *root, const QString &name, QAccessible::Role role) {
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface *child = root->child(i);
        if (!child) continue;
        if (child->role() == role && child->text(QAccessible::Name) == name) return child;
        if (QAccessibleInterface *deeper = find(child, name, role)) return deeper;
    }
    return nullptr;
}

} // namespace

class ScreenReader : public WindowTest {};

TEST_F(ScreenReader, FindsThePopupAndEveryControlNamedInTheOrderTheyShow) {
    // Given Field Notes made before Orchard, then Orchard needing a Sync while Field Notes is up
    // to date (so Orchard shows first), in the tray's popup, we expect the popup among the app's
    // windows and, in it, the header's buttons, each row's button and "More for" menu in the
    // rows' new order, the section and Quit, each named from what it shows or says.
    show(RepoState::unsaved(1, 0), RepoState::upToDate());
    TrayPopup popup(*view, [](QPoint) { return QRect(0, 0, 1280, 1000); });
    popup.open(QRect(1240, 1004, 24, 24));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    show(RepoState::upToDate(), RepoState::both(1, 1, 0));
    settle();

    QAccessibleInterface *application = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_TRUE(application);
    QAccessibleInterface *window = childFor(application, view.get());
    ASSERT_TRUE(window) << "the popup is one of the application's windows";
    EXPECT_EQ(window->text(QAccessible::Name), "Foldwright");
    EXPECT_EQ(window->parent()->object(), qApp);
    EXPECT_EQ(application->indexOfChild(window), application->childCount() - 1);

    EXPECT_EQ(buttonNames(window), (QStringList{"Check GitHub now", "Settings", "Sync", "More for orchard",
                                                "More for field-notes", "Not on this Mac (1)", "Quit"}));

    QAccessibleInterface *sync = find(window, "Sync", QAccessible::Button);
    ASSERT_TRUE(sync);
    EXPECT_EQ(sync->text(QAccessible::Description), "Save this Mac's changes and bring in GitHub's");
    QAccessibleInterface *row = sync->parent();
    EXPECT_EQ(row->text(QAccessible::Name), "orchard");
    EXPECT_EQ(row->text(QAccessible::Description), "Changed here and on GitHub (1 newer there)");

    view->hide();
    EXPECT_FALSE(childFor(application, view.get())) << "a closed popup is no window of the app's";
}
