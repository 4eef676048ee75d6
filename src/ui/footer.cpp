/*
 * Builds the footer's widgets on two horizontal lines, an offer line above the main line, and
 * keeps them in step with the store: each Store::changed runs sync, which sets visibility, texts
 * and tooltips from the store's fields and then calls arrange, which also runs on resize. arrange
 * measures what shows and moves the four offer widgets between the lines only when whether they
 * fit has changed, then raises the children into reading order.
 */
#include "ui/footer.h"

#include "platform/desktop.h"
#include "store/application.h"
#include "store/store.h"
#include "ui/flat_button.h"
#include "ui/fonts.h"
#include "ui/spinner.h"
#include "ui/start_task.h"
#include "ui/symbol_label.h"
#include "ui/text_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <vector>

Footer::Footer(Application &app, QWidget *parent)
    : QWidget(parent), app_(app), store_(app.store()),
      login_(new SymbolLabel(QStringLiteral("person.crop.circle"), Fonts::system(11), Tone::secondary(),
                             TextLabel::Lines::one)),
      spinner_(new Spinner), updating_(new TextLabel(Fonts::system(11), Tone::secondary(), TextLabel::Lines::one)),
      update_(new FlatButton(QString(), FlatButton::Style::prominent)),
      getIt_(new FlatButton(QStringLiteral("Get it on GitHub"), FlatButton::Style::standard)),
      autoSave_(new SymbolLabel(QStringLiteral("checkmark.circle"), Fonts::system(11), Tone::secondary(),
                                TextLabel::Lines::one)),
      autoSaveNeedsInstall_(new SymbolLabel(QStringLiteral("exclamationmark.circle"), Fonts::system(11),
                                            Tone::secondary(), TextLabel::Lines::one)),
      quit_(new FlatButton(QStringLiteral("Quit"), FlatButton::Style::standard)) {
    auto *lines = new QVBoxLayout(this);
    lines->setContentsMargins(14, 8, 14, 8);
    lines->setSpacing(8);
    line_ = new QHBoxLayout;
    line_->setSpacing(10);
    line_->addWidget(login_);
    // The stretch keeps the login at the left and the auto-save labels and Quit at the right;
    // arrange inserts the offer at index 1, after the login and before this stretch.
    line_->addStretch(1);
    line_->addWidget(autoSave_);
    line_->addWidget(autoSaveNeedsInstall_);
    line_->addWidget(quit_);
    offerLine_ = new QHBoxLayout;
    offerLine_->setSpacing(10);
    offerLine_->addStretch(1);
    // Added first so that it sits above the main line; it holds only a stretch until arrange
    // inserts the offer before it, which keeps the offer at the left.
    lines->addLayout(offerLine_);
    lines->addLayout(line_);
    updating_->setText(QStringLiteral("Updating…"));
    autoSave_->setText(QStringLiteral("Auto-save on"));
    autoSaveNeedsInstall_->setText(QStringLiteral("Auto-save needs the installed app"));
    autoSaveNeedsInstall_->setToolTip(
        QStringLiteral("Claude Code can start Foldwright only from ~/Applications/Foldwright.app. Install it with "
                       "scripts/install.sh, then open it from there."));

    connect(update_, &QAbstractButton::clicked, this, [this] { startTask(app_.updates().installUpdate()); });
    connect(getIt_, &QAbstractButton::clicked, this, [this] {
        // A page address that does not parse opens nothing.
        const QUrl page(releasePage_, QUrl::StrictMode);
        if (page.isValid()) Desktop::current().openAddress(page);
    });
    connect(quit_, &QAbstractButton::clicked, this, [] { Desktop::current().quit(); });

    connect(&store_, &Store::changed, this, &Footer::sync);
    sync();
}

void Footer::sync() {
    // The pointer is null unless the auth state is SignedIn, so the login shows only while signed
    // in.
    const auto *signedIn = store_.fields().auth.as<Store::Auth::SignedIn>();
    login_->setVisible(signedIn);
    if (signedIn) {
        login_->setText(signedIn->login);
        login_->setToolTip(QStringLiteral("Signed in to GitHub as ") + signedIn->login);
    }

    const std::optional<GitHub::Release> &release = store_.fields().update;
    // An updating flag without a release shows no spinner.
    const bool updating = release && store_.fields().updating;
    const std::optional<QString> &error = store_.fields().updateError;
    spinner_->setVisible(updating);
    updating_->setVisible(updating);
    update_->setVisible(release && !updating);
    // Get it shows only when an error is known, beside the update button, which shows whenever a
    // release is offered and no update runs.
    getIt_->setVisible(release && !updating && error);
    if (release) {
        // The tag as the feed gives it, a leading "v" included.
        const QString label = QStringLiteral("Update to ") + release->tag_name;
        if (update_->text() != label) update_->setText(label);
        // With an error both tooltips carry its message; without one the update button explains
        // itself and Get it has none.
        update_->setToolTip(error.value_or(QStringLiteral("Download, check and install the new version, then reopen")));
        getIt_->setToolTip(error.value_or(QString()));
        // Kept for the Get it click, which parses it only then.
        releasePage_ = release->html_url;
    }

    // A copy run from anywhere else writes no hook, so it must not claim that auto-save is on.
    autoSave_->setVisible(store_.autoSave() && store_.fields().installed);
    // While auto-save is on exactly one of the two labels shows, chosen by whether the app is
    // installed; with it off neither shows.
    autoSaveNeedsInstall_->setVisible(store_.autoSave() && !store_.fields().installed);
    const std::optional<QString> &last = store_.fields().lastAutoSave;
    autoSave_->setToolTip(last ? QStringLiteral("Last auto-save: ") + *last
                               : QStringLiteral("Saves projects Claude changed, after 3 quiet minutes"));
    // Called on every sync because a change in what shows changes the widths arrange measures.
    arrange();
}

void Footer::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    arrange();
}

void Footer::arrange() {
    // Everything that shows, side by side at its full size, with the gaps and the margins.
    const std::vector<QWidget *> offer{spinner_, updating_, update_, getIt_};
    std::vector<QWidget *> all{login_, autoSave_, autoSaveNeedsInstall_, quit_};
    all.insert(all.end(), offer.begin(), offer.end());
    const QMargins margins = layout()->contentsMargins();
    // Starts one spacing short because n parts have n−1 gaps: margins 14 and 14 with two parts 60
    // and 40 wide and spacing 10 give 28−10+70+50 = 138.
    int wanted = margins.left() + margins.right() - line_->spacing();
    for (const QWidget *part : all)
        if (!part->isHidden()) wanted += part->sizeHint().width() + line_->spacing();
    // Until the footer has been resized its own width is not yet its real one, so the parent's
    // width stands in; without a parent its own width is used.
    const int width = testAttribute(Qt::WA_Resized) || !parentWidget() ? this->width() : parentWidget()->width();
    // When it does not fit, the offer takes a line of its own above the rest.
    const bool apart = wanted > width;
    // offerPlaced_ makes the first call place the offer even when apart is false, as the offer
    // widgets start in neither line.
    if (apart == offerApart_ && offerPlaced_) return;
    offerApart_ = apart;
    offerPlaced_ = true;
    QHBoxLayout *into = apart ? offerLine_ : line_;
    int at = apart ? 0 : 1;
    // Removing from both lines covers a part sitting in either one or in neither; inserting at
    // rising indices keeps the offer's order.
    for (QWidget *part : offer) {
        line_->removeWidget(part);
        offerLine_->removeWidget(part);
        into->insertWidget(at++, part);
    }
    // A screen reader reads them in the order of the footer's children: as they show.
    std::vector<QWidget *> order{login_};
    // Apart, the offer comes before the login because its line is above; side by side, it follows
    // the login.
    order.insert(apart ? order.begin() : order.end(), offer.begin(), offer.end());
    order.insert(order.end(), {autoSave_, autoSaveNeedsInstall_, quit_});
    // Each raise moves the widget to the end of the footer's children, so raising them in turn
    // leaves them in the order listed.
    for (QWidget *part : order)
        part->raise();
}
