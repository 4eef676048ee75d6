/*
 * Holds one list row and swaps the widget inside it when the store row's kind changes: a
 * ProjectRow for a single project or the settings row, a GroupRow for a group. When the kind stays
 * the same, present updates the existing widget in place. Otherwise it hides the old widget,
 * schedules its deletion and adds the new one to a vertical layout with no margins or spacing.
 */
#include "ui/row_view.h"

#include "store/application.h"
#include "ui/group_row.h"
#include "ui/project_row.h"

#include <QVBoxLayout>

RowView::RowView(Application &app, StoreRow row, QWidget *parent) : QWidget(parent), app_(app), row_(std::move(row)) {
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    present(row_);
}

void RowView::setRow(StoreRow row) {
    // An equal row changes nothing, so the shown widget is neither rebuilt nor reset.
    if (row == row_) return;
    row_ = std::move(row);
    present(row_);
}

void RowView::present(const StoreRow &row) {
    const Project *project = row.asSingle();
    const ClaudeSettingsRow *settings = row.asClaudeSettings();
    if (project || settings) {
        // One ProjectRow takes both project and settings rows, so switching between those two
        // needs no new widget.
        if (project_) {
            if (project)
                project_->setProject(*project);
            else
                project_->setProject(*settings);
            return;
        }
        if (group_) {
            // Hidden now but deleted later, so the old widget leaves the screen at once while any
            // event it is handling still finishes.
            group_->hide();
            group_->deleteLater();
            group_ = nullptr;
        }
        project_ = project ? new ProjectRow(app_, *project) : new ProjectRow(app_, *settings);
        layout()->addWidget(project_);
        return;
    }
    // A row that is neither a single project nor the settings row is read as a group.
    const ProjectGroup &group = *row.asGroup();
    if (group_) {
        group_->setGroup(group);
        return;
    }
    if (project_) {
        project_->hide();
        project_->deleteLater();
        project_ = nullptr;
    }
    group_ = new GroupRow(app_, group);
    layout()->addWidget(group_);
}
