/*
 * Builds a group's row: a RowFrame head whose expand button holds the name, chevron and subtitle,
 * with a spinner and an action button at its trailing end, and a Disclosure below that holds one
 * ProjectRow per child. Every visible value is drawn by refresh, which the constructor, setGroup
 * and some store changes call. After refresh, syncParts keeps the part rows keyed by each child's
 * key while the disclosure shows rows. The expand button raises animateNext_ around its toggle, so
 * only that path animates.
 */
#include "ui/group_row.h"

#include "store/application.h"
#include "store/store.h"
#include "ui/disclosure.h"
#include "ui/flat_button.h"
#include "ui/fonts.h"
#include "ui/plain_button.h"
#include "ui/row_colors.h"
#include "ui/row_frame.h"
#include "ui/row_texts.h"
#include "ui/spinner.h"
#include "ui/start_task.h"
#include "ui/symbol_view.h"
#include "ui/text_label.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

namespace {

// Left inset of the part rows, in points.
constexpr int partIndent = 18;

} // namespace

GroupRow::GroupRow(Application &app, ProjectGroup group, QWidget *parent)
    : QWidget(parent), app_(app), store_(app.store()), group_(std::move(group)), head_(new RowFrame),
      expand_(new PlainButton),
      name_(new TextLabel(Fonts::system(13, QFont::Medium), Tone::primary(), TextLabel::Lines::one)),
      chevron_(new SymbolView(QStringLiteral("chevron.right"), 9, Symbols::Weight::semibold, Tone::secondary(), true)),
      subtitle_(new TextLabel(Fonts::system(11), Tone::secondary(), TextLabel::Lines::wrapping)), spinner_(new Spinner),
      action_(new FlatButton(QString(), FlatButton::Style::prominent)), partsArea_(new Disclosure),
      parts_(partsArea_->rows()) {
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(head_);
    stack->addWidget(partsArea_);
    // parts_ was built on this same layout, so every part row it adds gets this inset.
    partsArea_->rows()->setContentsMargins(partIndent, 0, 0, 0);

    // The expand button's label: the name with its chevron, the sentence under them.
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(5);
    titleLine->addWidget(name_);
    titleLine->addWidget(chevron_, 0, Qt::AlignVCenter);
    titleLine->addStretch(1);
    auto *column = new QVBoxLayout(expand_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addLayout(titleLine);
    column->addWidget(subtitle_);
    head_->addContent(expand_);
    head_->addTrailing(spinner_);
    head_->addTrailing(action_);

    // animateNext_ is true only during this call, so a refresh that runs inside toggleExpanded
    // animates the chevron and the disclosure. A toggle from the menu or elsewhere leaves it
    // false, and the change shows at once.
    connect(expand_, &QAbstractButton::clicked, this, [this] {
        animateNext_ = true;
        app_.actions().toggleExpanded(group_);
        animateNext_ = false;
    });
    connect(action_, &QAbstractButton::clicked, this, [this] { startTask(app_.actions().perform(group_)); });

    QMenu *entries = head_->menu();
    showInFinder_ = entries->addAction(QStringLiteral("Show in File Manager"), this,
                                       [this] { app_.actions().showInFinder(group_); });
    checkAgain_ =
        entries->addAction(QStringLiteral("Check again"), this, [this] { startTask(app_.actions().recheck(group_)); });
    // Its text depends on whether the group is open, so refresh sets it.
    toggle_ = entries->addAction(QString(), this, [this] { app_.actions().toggleExpanded(group_); });

    // Once the disclosure has closed, syncParts finds it no longer shows rows and drops the part
    // rows.
    connect(partsArea_, &Disclosure::closed, this, &GroupRow::syncParts);
    connect(&store_, &Store::changed, this, [this] {
        // Only a change to the open state or the bulk-running flag, compared against what was last
        // drawn, redraws the row.
        if (isOpen() != shownOpen_ || store_.fields().bulkRunning != shownBulkRunning_) refresh();
    });
    refresh();
}

void GroupRow::setGroup(ProjectGroup group) {
    // An equal group leaves every widget as it is; a different one redraws them all.
    if (group == group_) return;
    group_ = std::move(group);
    refresh();
}

// Open means the store's expandedGroups holds this group's id.
bool GroupRow::isOpen() const { return store_.fields().expandedGroups.count(group_.id()) > 0; }

void GroupRow::refresh() {
    // Recorded so that the store handler can tell whether a change concerns this row.
    shownOpen_ = isOpen();
    const bool open = shownOpen_;
    shownBulkRunning_ = store_.fields().bulkRunning;
    head_->setMark({Tone::named(color(group_)), std::nullopt});
    if (name_->text() != group_.name) name_->setText(group_.name);
    // 90 degrees turns the right-pointing chevron down for an open group; 0 points it right again.
    chevron_->turnTo(open ? 90 : 0, animateNext_);
    const QString projectsFolder = store_.projectsFolderName();
    const QString sentence = subtitle(group_, projectsFolder);
    if (subtitle_->text() != sentence) subtitle_->setText(sentence);
    // A group with a problem shows its sentence in red.
    subtitle_->setTone(group_.problem() ? Tone::named(NamedColor::red) : Tone::secondary());
    expand_->setToolTip(expandHelp(group_, open));
    head_->describe(group_.name, sentence);
    // The expand button shows the name over the sentence; its help text says what it does.
    expand_->setAccessibleName(group_.name);

    // A busy group shows the spinner and no button, and a group without a label shows no button.
    // For example, busy false with no label hides both the spinner and the button.
    const bool busy = group_.busy();
    const std::optional<QString> label = buttonLabel(group_);
    spinner_->setVisible(busy);
    action_->setVisible(!busy && label);
    // With no label the old text stays, since the button is hidden then.
    if (label && action_->text() != *label) action_->setText(*label);
    action_->setTint(color(group_));
    action_->setToolTip(actionHelp(group_, projectsFolder));
    // A bulk run disables the button, which is why the store handler watches that flag.
    action_->setEnabled(!shownBulkRunning_);

    // The two entries that act on the folders show only while group_.local() is not empty.
    const bool anyHere = !group_.local().empty();
    showInFinder_->setVisible(anyHere);
    checkAgain_->setVisible(anyHere);
    toggle_->setText(open ? QStringLiteral("Hide the parts") : QStringLiteral("Show the parts"));

    // setOpen comes before syncParts, so syncParts sees the disclosure's new showsRows state.
    partsArea_->setOpen(open, animateNext_);
    syncParts();
}

void GroupRow::syncParts() {
    // While rows aren't shown, every part row is hidden and deleted later. Otherwise each child
    // gets a ProjectRow, matched by child.key, that is made or updated with its part title, in the
    // children's order.
    if (!partsArea_->showsRows()) {
        parts_.clear();
        return;
    }
    const ProjectGroup &group = group_;
    parts_.sync(
        group_.children, [](const Project &child) { return child.key; },
        [this, &group](const Project &child) {
            return new ProjectRow(app_, child, group.partTitle(child), partsArea_);
        },
        [&group](ProjectRow &row, const Project &child) { row.setProject(child, group.partTitle(child)); });
}
