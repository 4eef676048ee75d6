/*
 * Shows either a Project or a ClaudeSettingsRow held in one variant. Both public constructors lead
 * into the private one, both setProject overloads into present, and everything visible is set by
 * refresh. refresh reads the shown value and two store switches (bulk running, automatic Claude
 * sync), and from them sets the mark, texts, accessible name, the single trailing control and the
 * menu's entries. The row refreshes from a store change only when one of those two switches
 * differs from what it last drew. Its other content arrives only through setProject.
 */
#include "ui/project_row.h"

#include "platform/overloaded.h"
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
    : ProjectRow(app, Shown(std::move(project)), std::move(titleOverride), parent) {}

ProjectRow::ProjectRow(Application &app, ClaudeSettingsRow row, QWidget *parent)
    : ProjectRow(app, Shown(std::move(row)), std::nullopt, parent) {}

ProjectRow::ProjectRow(Application &app, Shown shown, std::optional<QString> titleOverride, QWidget *parent)
    : RowFrame(parent), app_(app), store_(app.store()), shown_(std::move(shown)),
      titleOverride_(std::move(titleOverride)),
      title_(new TextLabel(Fonts::system(13, QFont::Medium), Tone::primary(), TextLabel::Lines::one)),
      subtitle_(new TextLabel(Fonts::system(11), Tone::secondary(), TextLabel::Lines::wrapping)), spinner_(new Spinner),
      tryAgain_(new FlatButton(QStringLiteral("Try again"), FlatButton::Style::standard)),
      action_(new FlatButton(QString(), FlatButton::Style::prominent)) {
    // addTrailing inserts before the menu button, so the line reads texts, spinner, Try again,
    // action, menu; refresh shows at most one of the three controls.
    addTitleAndSentence(title_, subtitle_);
    addTrailing(spinner_);
    addTrailing(tryAgain_);
    addTrailing(action_);

    // A click acts on the row as it shows it; the Claude-settings row's button is its service's.
    connect(action_, &QAbstractButton::clicked, this, [this] {
        // The action is worked out again at click time from the present state, so a click after
        // the state changed acts on the new state. A state with no action does nothing.
        const std::optional<StoreAction> action = Project::actionFor(state());
        if (!action) return;
        if (claudeSettings())
            startTask(app_.claudeSettings().perform(*action));
        else
            startTask(app_.actions().perform(*action, key()));
    });
    // Try again and Check again both recheck by the row's key, whichever kind of row it shows.
    connect(tryAgain_, &QAbstractButton::clicked, this, [this] { startTask(app_.actions().recheck(key())); });

    QMenu *entries = menu();
    showInFinder_ = entries->addAction(QStringLiteral("Show in File Manager"), this, [this] {
        // std::visit picks the showInFinder overload for whichever alternative the row holds. Open
        // on GitHub does the same below.
        std::visit([this](const auto &shown) { app_.actions().showInFinder(shown); }, shown_);
    });
    checkAgain_ =
        entries->addAction(QStringLiteral("Check again"), this, [this] { startTask(app_.actions().recheck(key())); });
    openOnGitHub_ = entries->addAction(QStringLiteral("Open on GitHub"), this, [this] {
        std::visit([this](const auto &shown) { app_.actions().openOnGitHub(shown); }, shown_);
    });
    claudeDivider_ = entries->addSeparator();
    syncAutomatically_ = entries->addAction(QStringLiteral("Sync automatically"), this,
                                            [this] { app_.claudeSettings().setAutoSync(!store_.autoSyncClaude()); });
    syncAutomatically_->setCheckable(true);

    connect(&store_, &Store::changed, this, [this] {
        // Any other store change is ignored here. The list hands the row its new content through
        // setProject.
        if (store_.fields().bulkRunning != shownBulkRunning_ || store_.autoSyncClaude() != shownAutoSync_) refresh();
    });
    refresh();
}

void ProjectRow::setProject(Project project, std::optional<QString> titleOverride) {
    present(Shown(std::move(project)), std::move(titleOverride));
}

void ProjectRow::setProject(ClaudeSettingsRow row) { present(Shown(std::move(row)), std::nullopt); }

void ProjectRow::present(Shown shown, std::optional<QString> titleOverride) {
    // An unchanged value and title leave the row as drawn, with no refresh.
    if (shown == shown_ && titleOverride == titleOverride_) return;
    shown_ = std::move(shown);
    titleOverride_ = std::move(titleOverride);
    refresh();
}

const RepoState &ProjectRow::state() const {
    return std::visit([](const auto &shown) -> const RepoState & { return shown.state; }, shown_);
}

QString ProjectRow::key() const {
    return std::visit([](const auto &shown) { return shown.id(); }, shown_);
}

void ProjectRow::refresh() {
    // Recorded first, so the store-change filter compares against exactly what this refresh draws.
    shownBulkRunning_ = store_.fields().bulkRunning;
    shownAutoSync_ = store_.autoSyncClaude();
    const RepoState &state = this->state();
    const ClaudeSettingsRow *settings = claudeSettings();
    setMark({Tone::named(color(state)), settings ? std::optional<Mark::Symbol>(Mark::Symbol{
                                                       QStringLiteral("sparkles"), 11, Symbols::Weight::semibold})
                                                 : std::nullopt});

    // The override wins when present. value_or still builds the shown title first.
    const QString title = titleOverride_.value_or(std::visit([](const auto &shown) { return shown.title(); }, shown_));
    if (title_->text() != title) title_->setText(title);
    const QString projectsFolder = store_.projectsFolderName();
    const QString sentence =
        std::visit(Overloaded{[&](const Project &p) { return subtitle(p, projectsFolder); },
                              [&](const ClaudeSettingsRow &r) { return subtitle(r, shownAutoSync_); }},
                   shown_);
    if (subtitle_->text() != sentence) subtitle_->setText(sentence);
    subtitle_->setTone(state.inTrouble() ? Tone::named(NamedColor::red) : Tone::secondary());
    describe(title, sentence);

    // The one control: a spinner while work runs, "Try again" after a failure with nothing else
    // to offer, else the action button, if the state offers an action.
    const bool busy = state.is<RepoState::Working>() || state.is<RepoState::Checking>();
    const std::optional<StoreAction> action = Project::actionFor(state);
    spinner_->setVisible(busy);
    tryAgain_->setVisible(!busy && !action && state.is<RepoState::Failed>());
    action_->setVisible(!busy && action);
    // Label, help and tint change only when there is an action; otherwise the hidden button keeps
    // its old ones.
    if (action) {
        const QString label = std::visit([&](const auto &shown) { return actionLabel(shown, *action); }, shown_);
        if (action_->text() != label) action_->setText(label);
        action_->setToolTip(
            std::visit(Overloaded{[&](const Project &p) { return actionHelp(p, *action, projectsFolder); },
                                  [&](const ClaudeSettingsRow &r) { return actionHelp(r, *action); }},
                       shown_));
        action_->setTint(color(state));
    }
    // Disabled during a bulk sync whether shown or not, so it comes back disabled if it reappears
    // mid-run.
    action_->setEnabled(!shownBulkRunning_);

    // The settings clone counts as here once it exists.
    const Project *project = std::get_if<Project>(&shown_);
    // When settings is null the variant holds a Project, so project is not null here. A project
    // not local, or any row in the NotOnMac state, hides Show in File Manager and Check again.
    const bool here = (settings || project->isLocal) && !state.is<RepoState::NotOnMac>();
    showInFinder_->setVisible(here);
    checkAgain_->setVisible(here);
    // The divider and Sync automatically appear only on the Claude-settings row; the check mirrors
    // the switch last read.
    claudeDivider_->setVisible(settings != nullptr);
    syncAutomatically_->setVisible(settings != nullptr);
    syncAutomatically_->setChecked(shownAutoSync_);
}
