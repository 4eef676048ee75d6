#pragma once

// One row of the project list as the store lists it: a project row for a project alone under its
// top folder or for the Claude-settings row, a group row for a group.

#include "store/store_row.h"

#include <QWidget>

class GroupRow;
class ProjectRow;
class Application;

class RowView : public QWidget {
    Q_OBJECT

public:
    RowView(Application &app, StoreRow row, QWidget *parent = nullptr);

    void setRow(StoreRow row);
    const StoreRow &row() const { return row_; }

    /// The view drawing the row: exactly one of them is set.
    ProjectRow *projectRow() const { return project_; }
    GroupRow *groupRow() const { return group_; }

private:
    void present(const StoreRow &row);

    Application &app_;
    StoreRow row_;
    ProjectRow *project_ = nullptr;
    GroupRow *group_ = nullptr;
};
