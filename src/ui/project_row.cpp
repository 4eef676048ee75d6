#include "ui/project_row.h"

#include "store/application.h"
#include "store/store.h"
#include "ui/flat_button.h"
#include "ui/fonts.h"
#include "ui/row_colors.h"
#include "ui/row_texts.h"
#include "ui/spinner.h"
#include "ui/start_task.h"
#include "ui/text_label.h"

#include <QMenu>
#include <QVBoxLayout>

ProjectRow::ProjectRow(Application &app, Project project, std::optional<QString> titleOverride, QWidget *parent)
    : RowFrame(parent), app_(app), store_(app.store()), project_(std::move(project)),
      titleOverride_(std::move(titleOverride)),
      title_(new TextLabel(Fonts::system(13, QFont::Medium), Tone::primary(), TextLabel::Lines::one)),
      subtitle_(new TextLabel(Fonts::system(11), Tone::secondary(), TextLabel::Lines::wrapping)), spinner_(new Spinner),
      tryAgain_(new FlatButton(QStringLiteral("Try again"), FlatButton::Style::standard)),
      action_(new FlatButton(QString(), FlatButton::Style::prominent)) {
    addTitleAndSentence(title_, subtitle_);
    addTrailing(spinner_);
    addTrailing(tryAgain_);
    addTrailing(action_);

    // A click acts on the project as the row shows it.
    connect(action_, &QAbstractButton::clicked, this, [this] {
        if (const std::optional<StoreAction> action = project_.primaryAction())
            startTask(app_.actions().perform(*action, project_.key));
    });
    connect(tryAgain_, &QAbstractButton::clicked, this, [this] { startTask(app_.actions().recheck(project_.key)); });

    QMenu *entries = menu();
    showInFinder_ =
        entries->addAction(QStringLiteral("Show in Finder"), this, [this] { app_.actions().showInFinder(project_); });
    checkAgain_ = entries->addAction(QStringLiteral("Check again"), this,
                                     [this] { startTask(app_.actions().recheck(project_.key)); });
    openOnGitHub_ =
        entries->addAction(QStringLiteral("Open on GitHub"), this, [this] { app_.actions().openOnGitHub(project_); });
    claudeDivider_ = entries->addSeparator();
    syncAutomatically_ = entries->addAction(QStringLiteral("Sync automatically"), this,
                                            [this] { store_.setAutoSyncClaude(!store_.autoSyncClaude()); });
    syncAutomatically_->setCheckable(true);

    connect(&store_, &Store::changed, this, [this] {
        if (store_.bulkRunning() != shownBulkRunning_ || store_.autoSyncClaude() != shownAutoSync_) refresh();
    });
    refresh();
}

void ProjectRow::setProject(Project project, std::optional<QString> titleOverride) {
    if (project == project_ && titleOverride == titleOverride_) return;
    project_ = std::move(project);
    titleOverride_ = std::move(titleOverride);
    refresh();
}

void ProjectRow::refresh() {
    shownBulkRunning_ = store_.bulkRunning();
    shownAutoSync_ = store_.autoSyncClaude();
    const RepoState &state = project_.state;
    setMark({Tone::named(color(state)),
             project_.isClaudeSettings
                 ? std::optional<Mark::Symbol>(Mark::Symbol{QStringLiteral("sparkles"), 11, Symbols::Weight::semibold})
                 : std::nullopt});

    const QString title = titleOverride_.value_or(project_.title());
    if (title_->text() != title) title_->setText(title);
    const QString sentence = subtitle(project_, shownAutoSync_);
    if (subtitle_->text() != sentence) subtitle_->setText(sentence);
    subtitle_->setTone(isProblem(state) ? Tone::named(NamedColor::red) : Tone::secondary());

    // The one control: a spinner while work runs, "Try again" after a failure with nothing else
    // to offer, else the action button, if the state offers an action.
    const bool busy = state.is<RepoState::Working>() || state.is<RepoState::Checking>();
    const std::optional<StoreAction> action = project_.primaryAction();
    spinner_->setVisible(busy);
    tryAgain_->setVisible(!busy && !action && state.is<RepoState::Failed>());
    action_->setVisible(!busy && action);
    if (action) {
        const QString label = actionLabel(project_, *action);
        if (action_->text() != label) action_->setText(label);
        action_->setToolTip(actionHelp(project_, *action));
        action_->setTint(color(state));
    }
    action_->setEnabled(!shownBulkRunning_);

    const bool here = project_.isLocal && !state.is<RepoState::NotOnMac>();
    showInFinder_->setVisible(here);
    checkAgain_->setVisible(here);
    claudeDivider_->setVisible(project_.isClaudeSettings);
    syncAutomatically_->setVisible(project_.isClaudeSettings);
    syncAutomatically_->setChecked(shownAutoSync_);
}
