#pragma once

// The row of projects that share a top folder: a head line like a project row's, whose title
// and sentence form a button that shows or hides the parts, and below it, while the group is
// open, one project row per part, 18 points further in. Whether it is open lives in the store
// (`StoreFields::expandedGroups`); the chevron turns and the parts slide open when the person opens
// it with the button, and change at once when the menu or anything else does.

#include "store/project_group.h"
#include "ui/keyed_widgets.h"
#include "ui/project_row.h"

#include <QWidget>

#include <vector>

class Disclosure;
class PlainButton;
class QAction;
class RowFrame;
class FlatButton;
class Spinner;
class Application;
class Store;
class SymbolView;
class TextLabel;

class GroupRow : public QWidget {
    Q_OBJECT

public:
    GroupRow(Application &app, ProjectGroup group, QWidget *parent = nullptr);

    void setGroup(ProjectGroup group);
    const ProjectGroup &group() const { return group_; }
    /// The store holds the group open.
    bool isOpen() const;

    RowFrame *head() const { return head_; }
    TextLabel *nameLabel() const { return name_; }
    TextLabel *subtitleLabel() const { return subtitle_; }
    SymbolView *chevron() const { return chevron_; }
    PlainButton *expandButton() const { return expand_; }
    FlatButton *actionButton() const { return action_; }
    Spinner *spinner() const { return spinner_; }
    /// The part rows shown now, in order.
    std::vector<ProjectRow *> parts() const { return parts_.widgets(); }
    Disclosure *partsArea() const { return partsArea_; }

private:
    void refresh();
    void syncParts();

    Application &app_;
    const Store &store_;
    ProjectGroup group_;
    RowFrame *head_;
    PlainButton *expand_;
    TextLabel *name_;
    SymbolView *chevron_;
    TextLabel *subtitle_;
    Spinner *spinner_;
    FlatButton *action_;
    QAction *showInFinder_;
    QAction *checkAgain_;
    QAction *toggle_;
    Disclosure *partsArea_;
    KeyedWidgets<ProjectRow> parts_;
    /// The next opening or closing came from the expand button, so it moves.
    bool animateNext_ = false;
    /// The store's values as last drawn: a change of anything else in the store leaves the row be.
    bool shownOpen_ = false;
    bool shownBulkRunning_ = false;
};
