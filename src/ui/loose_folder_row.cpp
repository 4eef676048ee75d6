/*
 * Shows one loose folder as a RowFrame: an orange warning mark, the name over a status line, a
 * spinner and a Back up button. The button and both menu entries hand folder_ to the application's
 * loose-folder service. refresh redraws the name, status, tone and the visibility of the spinner
 * and button from folder_. setFolder calls refresh only when the folder it gets differs from the
 * one shown.
 */
#include "ui/loose_folder_row.h"

#include "store/application.h"
#include "store/loose_folders.h"
#include "store/store.h"
#include "ui/flat_button.h"
#include "ui/fonts.h"
#include "ui/row_texts.h"
#include "ui/spinner.h"
#include "ui/start_task.h"
#include "ui/text_label.h"

#include <QMenu>
#include <QVBoxLayout>

LooseFolderRow::LooseFolderRow(Application &app, LooseFolder folder, QWidget *parent)
    : RowFrame(parent), app_(app), store_(app.store()), folder_(std::move(folder)),
      name_(new TextLabel(Fonts::system(13, QFont::Medium), Tone::primary(), TextLabel::Lines::one)),
      status_(new TextLabel(Fonts::system(11), Tone::secondary(), TextLabel::Lines::wrapping)), spinner_(new Spinner),
      backUp_(new FlatButton(QStringLiteral("Back up"), FlatButton::Style::prominent)) {
    // The mark is orange with an exclamation symbol for every loose folder, whatever its state.
    setMark({Tone::named(NamedColor::orange),
             Mark::Symbol{QStringLiteral("exclamationmark.circle"), 10, Symbols::Weight::semibold}});
    addTitleAndSentence(name_, status_);
    addTrailing(spinner_);
    addTrailing(backUp_);
    backUp_->setTint(NamedColor::orange);
    backUp_->setToolTip(QStringLiteral("Make a private GitHub repo for this folder and save it there"));

    // The loose folders' service sets the row working and then its outcome; the row changes nothing
    // itself.
    connect(backUp_, &QAbstractButton::clicked, this, [this] { startTask(app_.looseFolders().backUp(folder_)); });

    QMenu *entries = menu();
    entries->addAction(QStringLiteral("Show in File Manager"), this,
                       [this] { app_.looseFolders().showInFinder(folder_); });
    entries->addAction(QStringLiteral("Hide from this list"), this,
                       [this] { app_.looseFolders().hideLooseFolder(folder_); });

    // Draws the first state, since setFolder skips a folder equal to the one given here.
    refresh();
}

void LooseFolderRow::setFolder(LooseFolder folder) {
    if (folder == folder_) return;
    folder_ = std::move(folder);
    refresh();
}

void LooseFolderRow::refresh() {
    // Texts are set only when they differ, so unchanged labels are left alone.
    if (name_->text() != folder_.name) name_->setText(folder_.name);
    const QString line = subtitle(folder_);
    if (status_->text() != line) status_->setText(line);
    const bool failed = folder_.state.is<LooseFolder::State::Failed>();
    // A Failed state turns the status line red; every other state keeps it secondary.
    status_->setTone(failed ? Tone::named(NamedColor::red) : Tone::secondary());
    describe(folder_.name, line);

    const bool working = folder_.state.is<LooseFolder::State::Working>();
    // The spinner shows exactly while the folder is in the Working state.
    spinner_->setVisible(working);
    // A folder being measured, not measurable or too big has no button; a failed one may try again.
    backUp_->setVisible(!working && folder_.sizeKB && !folder_.tooBig());
}
