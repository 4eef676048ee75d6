#pragma once

// The window under the tray icon, and what --snapshot draws: a column 390 points wide holding the
// header (name, status line, Sync all, refresh, gear menu), the developer-tools card while git is
// missing, then by sign-in state a spinner, the sign-in card, the owner chooser or the scrolling
// project list, and the footer at the bottom.
//
// Everything shown is worked out from the store again whenever it changes; the window only reads
// it, and controls call the application's services. Its only values of its own are the project
// list's measured height and the greatest height the list may take.
//
// The window is always exactly as high as its laid-out content at its width: whenever anything
// inside asks for another size (a card comes or goes, a sentence wraps, the list grows), the
// window takes the height of its content again, on the same turn of the event loop that lays the
// content out.
//
// The keyboard reaches every control: Tab and Shift+Tab in the order they show, Space or Return
// to press, the menu key or Shift+F10 for a row's menu, Escape to close the tray's window. The
// control the keyboard is on wears a blue ring.
//
//     ContentView view(Application::shared());
//     view.show(); // runs the refresh cycle's quickRefresh()

#include <QPointer>
#include <QWidget>

#include <functional>

class FlatButton;
class FocusRing;
class MenuButton;
class QMenu;
class QScrollArea;
class QVBoxLayout;
class QLabel;
class Application;
class Store;
class SymbolButton;

class ContentView final : public QWidget {
    Q_OBJECT

public:
    /// Makes one part of the window (the project list, the footer) for the application.
    using MakePart = std::function<QWidget *(Application &app, QWidget *parent)>;
    /// The parts the app and --snapshot use.
    static QWidget *standardList(Application &app, QWidget *parent);
    static QWidget *standardFooter(Application &app, QWidget *parent);

    /// A list that reports its content height through a `heightChanged(int)` signal sizes the
    /// list area.
    explicit ContentView(Application &app, MakePart makeList = standardList, MakePart makeFooter = standardFooter,
                         QWidget *parent = nullptr);

    static constexpr int columnWidth = 390;
    /// The list's scroll bar, shown only while the list is higher than its area.
    static constexpr int scrollBarWidth = 8;
    /// The list area's height: as high as the list, at least 60 points, at most `maxHeight`.
    static int listAreaHeight(double maxHeight, double listHeight);

    /// Shows the store's current state now; changes of the store are shown on the next turn of
    /// the event loop, never while one of our own controls is still reacting to a click.
    void redraw();
    /// Fills `menu` with the gear menu's entries as of now.
    void fillGearMenu(QMenu &menu);

    double listHeight() const { return listHeight_; }
    /// The list area's greatest height in points.
    double listMaxHeight() const { return listMaxHeight_; }
    void setListMaxHeight(double height);

    /// The most the window may be high (0: no limit): the list area gives up height, down to its
    /// 60 points, so that the window fits on the screen.
    void setHeightLimit(int height);
    /// The height of the column's content laid out at the window's width.
    int contentHeight() const;

    /// A hairline around the whole window, for a window without the desktop's frame (the tray's
    /// popup) that would otherwise melt into a light desktop; the column stays 390 points wide
    /// inside it.
    void setFramed(bool framed);

    /// Whether showing the window runs a quick refresh: for the tray's popup, which
    /// opens again and again. The window shown at launch (or for a snapshot) is filled by the
    /// refresh that launch (or the snapshot) runs anyway, so it starts none of its own.
    void setQuickRefreshOnShow(bool on) { quickRefreshOnShow_ = on; }

public slots:
    /// The list's content height, as it measured itself.
    void setListHeight(int height);

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    /// Tab and Shift+Tab go through the controls in the order they show (FocusOrder).
    bool focusNextPrevChild(bool next) override;

private:
    void scheduleRedraw();
    /// Makes the window as high as its content, the list area as high as the list allows.
    void fitHeight();
    void redrawHeader();
    void rebuildCards();
    QWidget *card(const QString &icon, const QString &title, const QString &text, QWidget *actions);
    QWidget *gitMissingCard();
    QWidget *signInCard();
    QWidget *ownerChooser();
    /// Asks for a new projects folder and hands a picked one to the refresh cycle.
    void chooseProjectsFolder();
    QWidget *spinnerArea();

    Application &app_;
    const Store &store_;
    double listHeight_ = 120;
    double listMaxHeight_ = 520;
    int heightLimit_ = 0;
    bool redrawPending_ = false;
    bool quickRefreshOnShow_ = false;
    bool framed_ = false;

    QLabel *status_ = nullptr;
    FlatButton *syncAll_ = nullptr;
    SymbolButton *refresh_ = nullptr;
    MenuButton *gear_ = nullptr;
    QMenu *gearMenu_ = nullptr;
    /// Holds the cards, made again on every redraw.
    QVBoxLayout *cards_ = nullptr;
    QScrollArea *listArea_ = nullptr;
    QPointer<FocusRing> ring_;
};
