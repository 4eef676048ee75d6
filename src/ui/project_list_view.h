#pragma once

// The list in the middle of the window, from top to bottom: the store's notice, a hint while no
// project is on this computer, the rows of the projects on this computer, and two parts that open and
// close: the projects not on this computer, and the loose folders not on GitHub yet. It follows the
// store on every change, keeps nothing of its own (which parts are open lives in the store), and
// tells the window its full height so that the window can size its scrolling area. Rows that move
// under a still pointer take the light, and never a press meant for another (PointerAim).
//
//     auto *list = new ProjectListView(store);
//     connect(list, &ProjectListView::heightChanged, window, [window](int h) { window->fitList(h); });

#include "backup/loose_folder.h"
#include "store/store_row.h"
#include "ui/keyed_widgets.h"
#include "ui/loose_folder_row.h"
#include "ui/row_view.h"

#include <QWidget>

class Disclosure;
class PointerAim;
class SectionHeader;
class Application;
class Store;
class SymbolLabel;
class TextLabel;

class ProjectListView : public QWidget {
    Q_OBJECT

public:
    explicit ProjectListView(Application &app, QWidget *parent = nullptr);

    /// The full height of the list, its padding included, at its present width.
    int measuredHeight() const;

    SymbolLabel *notice() const { return notice_; }
    TextLabel *hint() const { return hint_; }
    std::vector<RowView *> localRows() const { return local_.widgets(); }
    SectionHeader *notOnMacHeader() const { return notOnMacHeader_; }
    Disclosure *notOnMacSection() const { return notOnMacSection_; }
    std::vector<RowView *> notOnMacRows() const { return notOnMac_.widgets(); }
    SectionHeader *looseHeader() const { return looseHeader_; }
    Disclosure *looseSection() const { return looseSection_; }
    std::vector<LooseFolderRow *> looseRows() const { return loose_.widgets(); }

signals:
    /// The measured height changed: each new value once the layout has taken the change in,
    /// the first when the list is first laid out.
    void heightChanged(int height);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void sync();
    void syncRows(KeyedWidgets<RowView> &rows, QWidget *area, const std::vector<StoreRow> &list);
    void measure();

    Application &app_;
    const Store &store_;
    SymbolLabel *notice_;
    TextLabel *hint_;
    QWidget *localArea_;
    KeyedWidgets<RowView> local_;
    SectionHeader *notOnMacHeader_;
    Disclosure *notOnMacSection_;
    KeyedWidgets<RowView> notOnMac_;
    SectionHeader *looseHeader_;
    Disclosure *looseSection_;
    KeyedWidgets<LooseFolderRow> loose_;
    /// The next opening or closing of a section came from its header, so it moves.
    bool animateNext_ = false;
    int reported_ = -1;
    /// The projects folder the rows speak of.
    QString shownFolder_;
    /// Keeps the light and the clicks on the rows the pointer is really over as rows move.
    PointerAim *aim_ = nullptr;
};
