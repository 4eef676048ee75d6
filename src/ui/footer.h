#pragma once

// The window's bottom line: whom the app is signed in as, the offer of a newer version (or its
// progress, or what went wrong with it), whether auto-save is on, and Quit. It follows the store
// on every change and keeps nothing of its own. When all of it does not fit side by side, the
// offer takes a line of its own above the rest, so that nothing is cut.

#include <QUrl>
#include <QWidget>

class FlatButton;
class QHBoxLayout;
class Spinner;
class Application;
class Store;
class SymbolLabel;
class TextLabel;

class Footer : public QWidget {
    Q_OBJECT

public:
    explicit Footer(Application &app, QWidget *parent = nullptr);

    SymbolLabel *login() const { return login_; }
    Spinner *spinner() const { return spinner_; }
    TextLabel *updating() const { return updating_; }
    FlatButton *updateButton() const { return update_; }
    FlatButton *getItButton() const { return getIt_; }
    SymbolLabel *autoSave() const { return autoSave_; }
    /// In place of "Auto-save on" while the app runs from elsewhere than its install place.
    SymbolLabel *autoSaveNeedsInstall() const { return autoSaveNeedsInstall_; }
    FlatButton *quitButton() const { return quit_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void sync();
    /// Puts the offer beside the rest when all of it fits at the footer's width, else above it.
    void arrange();

    Application &app_;
    const Store &store_;
    SymbolLabel *login_;
    Spinner *spinner_;
    TextLabel *updating_;
    FlatButton *update_;
    FlatButton *getIt_;
    SymbolLabel *autoSave_;
    SymbolLabel *autoSaveNeedsInstall_;
    FlatButton *quit_;
    /// The release page of the offer as shown.
    QString releasePage_;
    QHBoxLayout *line_ = nullptr;
    QHBoxLayout *offerLine_ = nullptr;
    bool offerApart_ = false;
    bool offerPlaced_ = false;
};
