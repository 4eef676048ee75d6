/*
 * Builds the list's parts once, then sync reshapes them on every store change and whenever a
 * section reports that it closed. sync shows or hides the notice, the hint and the two section
 * headers, and reconciles each group of rows through KeyedWidgets by id: it creates rows for new
 * ids and updates the ones it already has. Height leaves through measure, run on layout requests
 * and resizes, which signals only a value that differs from the last one reported. Each sync ends
 * by asking PointerAim to relight the rows.
 */
#include "ui/project_list_view.h"

#include "store/application.h"
#include "store/store.h"
#include "ui/disclosure.h"
#include "ui/fonts.h"
#include "ui/pointer_aim.h"
#include "ui/section_header.h"
#include "ui/symbol_label.h"
#include "ui/text_label.h"

#include <QEvent>
#include <QVBoxLayout>

namespace {

// Used by the main stack, the local rows and both sections, so the gap between any two rows is the
// same.
constexpr int rowSpacing = 1;

QVBoxLayout *rowStack(QWidget *area) {
    auto *stack = new QVBoxLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(rowSpacing);
    return stack;
}

} // namespace

ProjectListView::ProjectListView(Application &app, QWidget *parent)
    : QWidget(parent), app_(app), store_(app.store()),
      notice_(new SymbolLabel(QStringLiteral("wifi.exclamationmark"), Fonts::system(11), Tone::secondary(),
                              TextLabel::Lines::wrapping)),
      hint_(new TextLabel(Fonts::system(12), Tone::secondary(), TextLabel::Lines::wrapping)), localArea_(new QWidget),
      local_(rowStack(localArea_)), notOnMacHeader_(new SectionHeader), notOnMacSection_(new Disclosure),
      notOnMac_(notOnMacSection_->rows()), looseHeader_(new SectionHeader), looseSection_(new Disclosure),
      loose_(looseSection_->rows()) {
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(6, 6, 6, 6);
    stack->setSpacing(rowSpacing);
    notice_->setContentsMargins(10, 6, 10, 6);
    hint_->setContentsMargins(10, 10, 10, 10);
    hint_->setText(QStringLiteral("No projects on this computer yet. Download the ones you want below."));
    notOnMacSection_->rows()->setSpacing(rowSpacing);
    looseSection_->rows()->setSpacing(rowSpacing);
    looseHeader_->setToolTip(QStringLiteral("Folders in Documents that aren't backed up to GitHub"));
    for (QWidget *part : {static_cast<QWidget *>(notice_), static_cast<QWidget *>(hint_), localArea_,
                          static_cast<QWidget *>(notOnMacHeader_), static_cast<QWidget *>(notOnMacSection_),
                          static_cast<QWidget *>(looseHeader_), static_cast<QWidget *>(looseSection_)})
        stack->addWidget(part);
    // Room the window gives beyond the list stays below it.
    stack->addStretch(1);

    // animateNext_ is true only while the toggle call runs, so only a sync reached from inside
    // that call moves the section. Every other sync opens or closes it at once.
    connect(notOnMacHeader_, &QAbstractButton::clicked, this, [this] {
        animateNext_ = true;
        app_.actions().toggleNotOnMac();
        animateNext_ = false;
    });
    connect(looseHeader_, &QAbstractButton::clicked, this, [this] {
        animateNext_ = true;
        app_.looseFolders().toggleSection();
        animateNext_ = false;
    });
    // A section that finished closing lets its rows go.
    connect(notOnMacSection_, &Disclosure::closed, this, &ProjectListView::sync);
    connect(looseSection_, &Disclosure::closed, this, &ProjectListView::sync);
    connect(&store_, &Store::changed, this, &ProjectListView::sync);
    // Created before the first sync so that sync's relightSoon call reaches it. sync still tests
    // it against null.
    aim_ = new PointerAim(*this);
    sync();
}

// Until the widget has been resized, or when the layout has no height-for-width, the size hint is
// used. After that the height follows the present width, so wrapping text can make it taller as
// the width shrinks.
int ProjectListView::measuredHeight() const {
    QLayout *stack = layout();
    if (!testAttribute(Qt::WA_Resized) || !stack->hasHeightForWidth()) return stack->totalSizeHint().height();
    return stack->totalHeightForWidth(width());
}

bool ProjectListView::event(QEvent *event) {
    const bool handled = QWidget::event(event);
    // Something inside changed its size (a row, a sentence, a section in motion).
    if (event->type() == QEvent::LayoutRequest) measure();
    return handled;
}

void ProjectListView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    measure();
}

void ProjectListView::sync() {
    // Rows name the projects folder in their sentences and help texts; when another folder is
    // chosen their projects may read the same, so they are made anew.
    const QString folder = store_.projectsFolderName();
    // Only the project rows are dropped on a folder change; loose folder rows are kept and updated
    // as usual.
    if (folder != shownFolder_) {
        shownFolder_ = folder;
        local_.clear();
        notOnMac_.clear();
    }
    const std::optional<QString> &notice = store_.fields().notice;
    // The notice's text is set only when there is one. While hidden it keeps its old text.
    notice_->setVisible(notice.has_value());
    if (notice) notice_->setText(*notice);
    // During a refresh the list may be empty only for now.
    hint_->setVisible(store_.localRows().empty() && !store_.fields().refreshing);
    syncRows(local_, localArea_, store_.localRows());
    localArea_->setVisible(!store_.localRows().empty());

    const std::vector<StoreRow> &notOnMac = store_.notOnMacRows();
    notOnMacHeader_->setVisible(!notOnMac.empty());
    notOnMacHeader_->setTitle(QStringLiteral("Not on this computer (") + QString::number(notOnMac.size()) + u')');
    // The header shows the stored setting, while the section opens only when it also has rows. An
    // empty list therefore keeps the section closed without changing the setting.
    const bool notOnMacOpen = store_.fields().showNotOnMac && !notOnMac.empty();
    notOnMacHeader_->setOpen(store_.fields().showNotOnMac, animateNext_);
    notOnMacSection_->setOpen(notOnMacOpen, animateNext_);
    // Rows follow the store only while the section reports that it shows them; otherwise they are
    // cleared and rebuilt on the next sync that shows them.
    if (notOnMacSection_->showsRows())
        syncRows(notOnMac_, notOnMacSection_, notOnMac);
    else
        notOnMac_.clear();

    // Same pattern as the sections above, keyed by the folder's id, with new rows parented to the
    // section.
    const std::vector<LooseFolder> &loose = store_.fields().looseFolders;
    looseHeader_->setVisible(!loose.empty());
    looseHeader_->setTitle(QStringLiteral("Not on GitHub yet (") + QString::number(loose.size()) + u')');
    looseHeader_->setOpen(store_.fields().showLoose, animateNext_);
    looseSection_->setOpen(store_.fields().showLoose && !loose.empty(), animateNext_);
    if (looseSection_->showsRows()) {
        loose_.sync(
            loose, [](const LooseFolder &folder) { return folder.id(); },
            [this](const LooseFolder &folder) { return new LooseFolderRow(app_, folder, looseSection_); },
            [](LooseFolderRow &row, const LooseFolder &folder) { row.setFolder(folder); });
    } else {
        loose_.clear();
    }
    // The new height is told once the layout has taken the change in (the layout request).
    if (aim_) aim_->relightSoon();
}

// Shared by the local and not-on-this-computer rows. An id already present updates its RowView
// through setRow, and a new id gets a RowView parented to area.
void ProjectListView::syncRows(KeyedWidgets<RowView> &rows, QWidget *area, const std::vector<StoreRow> &list) {
    rows.sync(
        list, [](const StoreRow &row) { return row.id(); },
        [this, area](const StoreRow &row) { return new RowView(app_, row, area); },
        [](RowView &view, const StoreRow &row) { view.setRow(row); });
}

void ProjectListView::measure() {
    const int height = measuredHeight();
    // reported_ starts at −1, so the first measured height is always emitted, even 0.
    if (height == reported_) return;
    reported_ = height;
    emit heightChanged(height);
}
