#pragma once

// The row of one loose folder, in the list's "Not on GitHub yet" section: an orange warning mark,
// the folder's name over its status line (size, too big, being measured, being backed up, or the
// last failure), a Back up button when the folder may be backed up, and a menu with "Show in
// Finder" and "Hide from this list".

#include "backup/loose_folder.h"
#include "ui/row_frame.h"

class QAction;
class FlatButton;
class Spinner;
class Application;
class Store;
class TextLabel;

class LooseFolderRow : public RowFrame {
    Q_OBJECT

public:
    LooseFolderRow(Application &app, LooseFolder folder, QWidget *parent = nullptr);

    void setFolder(LooseFolder folder);
    const LooseFolder &folder() const { return folder_; }

    TextLabel *nameLabel() const { return name_; }
    TextLabel *statusLabel() const { return status_; }
    FlatButton *backUpButton() const { return backUp_; }
    Spinner *spinner() const { return spinner_; }

private:
    void refresh();

    Application &app_;
    const Store &store_;
    LooseFolder folder_;
    TextLabel *name_;
    TextLabel *status_;
    Spinner *spinner_;
    FlatButton *backUp_;
};
