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
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(14, 8, 14, 8);
    line->setSpacing(10);
    line->addWidget(login_);
    line->addWidget(spinner_);
    line->addWidget(updating_);
    line->addWidget(update_);
    line->addWidget(getIt_);
    line->addStretch(1);
    line->addWidget(autoSave_);
    line->addWidget(autoSaveNeedsInstall_);
    line->addWidget(quit_);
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
    const auto *signedIn = store_.fields().auth.as<Store::Auth::SignedIn>();
    login_->setVisible(signedIn);
    if (signedIn) {
        login_->setText(signedIn->login);
        login_->setToolTip(QStringLiteral("Signed in to GitHub as ") + signedIn->login);
    }

    const std::optional<GitHub::Release> &release = store_.fields().update;
    const bool updating = release && store_.fields().updating;
    const std::optional<QString> &error = store_.fields().updateError;
    spinner_->setVisible(updating);
    updating_->setVisible(updating);
    update_->setVisible(release && !updating);
    getIt_->setVisible(release && !updating && error);
    if (release) {
        // The tag as the feed gives it, a leading "v" included.
        const QString label = QStringLiteral("Update to ") + release->tag_name;
        if (update_->text() != label) update_->setText(label);
        update_->setToolTip(error.value_or(QStringLiteral("Download, check and install the new version, then reopen")));
        getIt_->setToolTip(error.value_or(QString()));
        releasePage_ = release->html_url;
    }

    // A copy run from anywhere else writes no hook, so it must not claim that auto-save is on.
    autoSave_->setVisible(store_.autoSave() && store_.fields().installed);
    autoSaveNeedsInstall_->setVisible(store_.autoSave() && !store_.fields().installed);
    const std::optional<QString> &last = store_.fields().lastAutoSave;
    autoSave_->setToolTip(last ? QStringLiteral("Last auto-save: ") + *last
                               : QStringLiteral("Saves projects Claude changed, after 3 quiet minutes"));
}
