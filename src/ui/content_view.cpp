#include "ui/content_view.h"

#include "ui/footer.h"
#include "ui/project_list_view.h"

#include "platform/desktop.h"
#include "platform/install_location.h"
#include "platform/projects_folder.h"
#include "store/application.h"
#include "store/store.h"
#include "tools/tools.h"
#include "ui/flat_button.h"
#include "ui/focus_order.h"
#include "ui/focus_ring.h"
#include "ui/fonts.h"
#include "ui/menu_button.h"
#include "ui/spinner.h"
#include "ui/status_line.h"
#include "ui/symbol_button.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"
#include "ui/theme.h"
#include "update/version.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString signInTitle = QStringLiteral("Sign in to GitHub");
const QString signInBody = QStringLiteral("Sign in once on this computer to see your projects. Your login is kept by "
                                          "the GitHub CLI (gh), in the system's keyring or in gh's own settings.");
const QString signInAgainTitle = QStringLiteral("Sign in to GitHub again");
const QString signInAgainBody = QStringLiteral("GitHub refused something Foldwright asked for, because your sign-in "
                                               "doesn't allow it. Signing in again allows it.");
const QString approveTitle = QStringLiteral("Approve on GitHub");
const QString approveBody =
    QStringLiteral("Click the button, paste the code on the GitHub page (it's already copied), then click Authorize.");
const QString toolsTitle = QStringLiteral("This computer needs git");
const QString toolsBody = QStringLiteral(
    "Foldwright uses git to download and save projects. The system's software installer takes a few minutes.");
const QString oldGitTitle = QStringLiteral("This computer needs a newer git");
const QString noInstaller = QStringLiteral("No software installer answered. Install the \"git\" package yourself "
                                           "(sudo apt install git); Foldwright finds it at its next check.");
const QString ownerTitle = QStringLiteral("Where are your projects?");
const QString ownerBody = QStringLiteral("Pick the GitHub account or organization that holds the projects you want "
                                         "on your computers. You can change this later from the gear menu.");
const QString autoSaveNote =
    QStringLiteral("Auto-save waits for 3 quiet minutes and only saves changed projects. It never pulls.");

Theme themeOf(const QWidget *widget) { return Theme::matching(widget->palette()); }

QLabel *textLabel(const QString &text, const QFont &font, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    return label;
}

/// A text of the window in `tone`: a sentence wraps, breaking a word only where it is wider than
/// the line; a single line ends in "…" where it does not fit.
TextLabel *toneLabel(const QString &text, int size, Tone tone, TextLabel::Lines lines, QWidget *parent) {
    auto *label = new TextLabel(Fonts::system(size), tone, lines, parent);
    label->setText(text);
    return label;
}

FlatButton *cardButton(const QString &text, FlatButton::Style style, const char *name) {
    auto *button = new FlatButton(text, style, FlatButton::Size::regular);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

/// A menu entry's text shown as it stands: "&" marks no shortcut.
QString menuText(QString text) { return text.replace(u'&', QStringLiteral("&&")); }

/// A thin scroll bar without arrow buttons: a rounded thumb on a clear track.
QString scrollBarStyle(const Theme &theme) {
    QColor thumb = theme.label();
    thumb.setAlphaF(0.28f);
    QColor pressed = theme.label();
    pressed.setAlphaF(0.45f);
    const auto rgba = [](const QColor &c) {
        return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
    };
    return QStringLiteral("QScrollBar:vertical { background: transparent; width: %1px; margin: 0; border: none; }"
                          "QScrollBar::handle:vertical { background: %2; border-radius: 3px; min-height: 24px;"
                          " margin: 2px 2px 2px 1px; }"
                          "QScrollBar::handle:vertical:pressed { background: %3; }"
                          "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none;"
                          " background: none; }"
                          "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
        .arg(ContentView::scrollBarWidth)
        .arg(rgba(thumb), rgba(pressed));
}

/// A hairline across the column, in the theme of the moment.
class Divider final : public QWidget {
public:
    explicit Divider(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override {
        QColor color = themeOf(this).label();
        color.setAlphaF(0.12);
        QPainter(this).fillRect(rect(), color);
    }
};

QAction *textEntry(QMenu &menu, const QString &text) {
    QAction *action = menu.addAction(menuText(text));
    action->setEnabled(false);
    return action;
}

} // namespace

QWidget *ContentView::standardList(Application &app, QWidget *parent) { return new ProjectListView(app, parent); }

QWidget *ContentView::standardFooter(Application &app, QWidget *parent) { return new Footer(app, parent); }

int ContentView::listAreaHeight(double maxHeight, double listHeight) {
    return qRound(std::min(maxHeight, std::max(60.0, listHeight)));
}

ContentView::ContentView(Application &app, MakePart makeList, MakePart makeFooter, QWidget *parent)
    : QWidget(parent), app_(app), store_(app.store()) {
    setObjectName(QStringLiteral("contentView"));
    setAccessibleName(QStringLiteral("Foldwright"));
    setFixedWidth(columnWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header.
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(8);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(textLabel(QStringLiteral("Foldwright"), Fonts::system(14, QFont::DemiBold), header));
    status_ = toneLabel(QStringLiteral(" "), 11, Tone::secondary(), TextLabel::Lines::one, header);
    status_->setObjectName(QStringLiteral("status"));
    titles->addWidget(status_);
    row->addLayout(titles);
    row->addStretch(1);

    syncAll_ = new FlatButton(QString(), FlatButton::Style::standard, FlatButton::Size::small, header);
    syncAll_->setObjectName(QStringLiteral("syncAll"));
    syncAll_->setToolTip(
        QStringLiteral("Pull, Save or Sync every project below that needs it. Never downloads new projects."));
    connect(syncAll_, &QAbstractButton::clicked, this, [this] { app_.actions().syncAll(); });
    row->addWidget(syncAll_);

    refresh_ = new SymbolButton(QStringLiteral("arrow.clockwise"), 14, header);
    refresh_->setObjectName(QStringLiteral("refresh"));
    refresh_->setToolTip(QStringLiteral("Check GitHub now"));
    refresh_->setAccessibleName(refresh_->toolTip());
    connect(refresh_, &QAbstractButton::clicked, this, [this] { app_.refreshCycle().refresh(true); });
    row->addWidget(refresh_);

    gear_ = new MenuButton(header, QStringLiteral("gearshape"), 14);
    gear_->setObjectName(QStringLiteral("gear"));
    gear_->setToolTip(QStringLiteral("Settings"));
    gear_->setAccessibleName(gear_->toolTip());
    gearMenu_ = gear_->menu();
    connect(gearMenu_, &QMenu::aboutToShow, this, [this] {
        gearMenu_->clear();
        fillGearMenu(*gearMenu_);
    });
    row->addWidget(gear_);

    column->addWidget(header);
    column->addWidget(new Divider(this));

    auto *cardsHost = new QWidget(this);
    cards_ = new QVBoxLayout(cardsHost);
    cards_->setContentsMargins(0, 0, 0, 0);
    cards_->setSpacing(0);
    column->addWidget(cardsHost);

    listArea_ = new QScrollArea(this);
    listArea_->setObjectName(QStringLiteral("listArea"));
    listArea_->setFrameShape(QFrame::NoFrame);
    listArea_->setWidgetResizable(true);
    listArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll bar shows only while the list is higher than its area (fitHeight), and is thin.
    listArea_->verticalScrollBar()->setStyleSheet(scrollBarStyle(themeOf(this)));
    // The window paints the background behind the rows; Tab goes to the rows' controls, and the
    // list scrolls to show the one it reaches.
    listArea_->viewport()->setAutoFillBackground(false);
    listArea_->setFocusPolicy(Qt::NoFocus);
    QWidget *list = makeList(app_, listArea_);
    listArea_->setWidget(list);
    // A list that measures itself tells us its height; anything else keeps the first guess.
    if (list->metaObject()->indexOfSignal("heightChanged(int)") >= 0)
        connect(list, SIGNAL(heightChanged(int)), this, SLOT(setListHeight(int)));
    column->addWidget(listArea_);

    column->addWidget(new Divider(this));
    column->addWidget(makeFooter(app_, this));

    connect(&store_, &Store::changed, this, &ContentView::scheduleRedraw);
    // The ring shows where the keyboard is; a click never puts the focus on a control.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        const bool ours = now && isAncestorOf(now);
        if (ours && !ring_) ring_ = new FocusRing(this);
        if (ring_) ring_->setWidget(ours ? now : nullptr);
    });
    // The relative time in the status line moves on even when nothing else changes.
    auto *clock = new QTimer(this);
    clock->setInterval(30 * 1000);
    connect(clock, &QTimer::timeout, this, &ContentView::redrawHeader);
    clock->start();
    redraw();
}

void ContentView::setListHeight(int height) {
    listHeight_ = height;
    // At once, before anything is drawn: the list area and the window grow and shrink with the
    // list at every step of a section's movement, so no frame shows the list taller than its
    // area (whose scroll bar would narrow the rows and wrap their sentences anew) or the window
    // shorter than its content.
    fitHeight();
}

void ContentView::setListMaxHeight(double height) {
    listMaxHeight_ = height;
    scheduleRedraw();
}

void ContentView::scheduleRedraw() {
    if (redrawPending_) return;
    redrawPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (redrawPending_) redraw();
    });
}

void ContentView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Each opening starts with the keyboard on the window itself: the first Tab goes to the
    // first control, and no control stands out before the person uses the keyboard.
    setFocus(Qt::OtherFocusReason);
    // Drawing does not wait for it: the results arrive through the store.
    if (quickRefreshOnShow_) app_.refreshCycle().quickRefresh();
}

void ContentView::setFramed(bool framed) {
    if (framed == framed_) return;
    framed_ = framed;
    const int edge = framed ? 1 : 0;
    layout()->setContentsMargins(edge, edge, edge, edge);
    setFixedWidth(columnWidth + 2 * edge);
    update();
}

void ContentView::paintEvent(QPaintEvent *) {
    const Theme theme = themeOf(this);
    QPainter painter(this);
    painter.fillRect(rect(), theme.windowBackground());
    if (!framed_) return;
    QColor edge = theme.label();
    edge.setAlphaF(0.25);
    painter.setPen(QPen(edge, 1));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void ContentView::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange || !listArea_) return;
    // Light or dark changed: what is drawn from the theme follows at once; the cards' symbols are
    // made again with the next redraw.
    listArea_->verticalScrollBar()->setStyleSheet(scrollBarStyle(themeOf(this)));
    update();
    scheduleRedraw();
}

bool ContentView::focusNextPrevChild(bool next) {
    // From the window's own focus, which holds even while the desktop has not yet told the app
    // that the window is the active one.
    QWidget *target = FocusOrder::next(this, window()->focusWidget(), next);
    if (!target) return false;
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // A control of a row that lies outside the list's sight scrolls into it, its row's padding too.
    if (listArea_->isAncestorOf(target)) listArea_->ensureWidgetVisible(target, 0, 8);
    return true;
}

void ContentView::redraw() {
    redrawPending_ = false;
    redrawHeader();
    rebuildCards();
    const bool showList = store_.fields().auth.is<Store::Auth::SignedIn>() && !store_.fields().needsOwner;
    listArea_->setVisible(showList);
    fitHeight();
}

void ContentView::setHeightLimit(int height) {
    if (height == heightLimit_) return;
    heightLimit_ = height;
    fitHeight();
}

int ContentView::contentHeight() const {
    const QLayout *column = layout();
    return column->hasHeightForWidth() ? column->totalHeightForWidth(width()) : column->totalSizeHint().height();
}

void ContentView::fitHeight() {
    int area = listAreaHeight(listMaxHeight_, listHeight_);
    if (heightLimit_ > 0 && !listArea_->isHidden()) {
        // What the rest of the column takes stays; the list area gives up what passes the limit.
        const int rest = contentHeight() - listArea_->minimumHeight();
        area = std::min(area, std::max(60, heightLimit_ - rest));
    }
    // The scroll bar only where the list is cut short; a list that its area holds whole never
    // shows one, not even for a moment while both grow, which would narrow the rows.
    listArea_->setVerticalScrollBarPolicy(listHeight_ > area ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    if (listArea_->minimumHeight() != area || listArea_->maximumHeight() != area) listArea_->setFixedHeight(area);
    const int height = contentHeight();
    if (height != minimumHeight() || height != maximumHeight()) setFixedHeight(height);
}

bool ContentView::event(QEvent *event) {
    const bool handled = QWidget::event(event);
    // Something inside asked for another size and the column has just been laid out again.
    if (event->type() == QEvent::LayoutRequest) fitHeight();
    return handled;
}

void ContentView::redrawHeader() {
    status_->setText(StatusLine::text(store_, QDateTime::currentDateTime()));
    const int needs = store_.needsCount();
    syncAll_->setVisible(needs >= 2);
    syncAll_->setText(QStringLiteral("Sync all (") + QString::number(needs) + u')');
    syncAll_->setEnabled(!store_.fields().bulkRunning);
    refresh_->setEnabled(!store_.fields().refreshing);
}

void ContentView::rebuildCards() {
    while (QLayoutItem *item = cards_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget *host = cards_->parentWidget();
    const auto add = [this](QWidget *card) {
        cards_->addWidget(card);
        // Shown now, not on a later turn as a layout would: the window measures it at once.
        card->show();
    };
    if (store_.fields().gitMissing) add(gitMissingCard());
    const Store::Auth &auth = store_.fields().auth;
    if (auth.is<Store::Auth::SignedIn>() && store_.fields().signInAgain) add(signInCard());
    if (auth.is<Store::Auth::Unknown>())
        add(spinnerArea());
    else if (auth.is<Store::Auth::SignedOut>())
        add(signInCard());
    else if (store_.fields().needsOwner)
        add(ownerChooser());
    host->setVisible(cards_->count() > 0);
    // Laid out now, so that the window measures the new cards, not the ones they replace.
    cards_->activate();
}

QWidget *ContentView::card(const QString &icon, const QString &title, const QString &text, QWidget *actions) {
    const Theme theme = themeOf(this);
    auto *box = new QWidget(this);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);

    auto *symbol = new QLabel(box);
    symbol->setObjectName(QStringLiteral("cardSymbol"));
    symbol->setProperty("symbol", icon);
    symbol->setFixedWidth(28);
    symbol->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    symbol->setPixmap(SymbolIcon::icon(icon, 22, theme.color(NamedColor::blue)).pixmap(QSize(28, 28)));
    row->addWidget(symbol, 0, Qt::AlignTop);

    auto *stack = new QVBoxLayout;
    stack->setSpacing(6);
    QLabel *titleLabel = textLabel(title, Fonts::system(13, QFont::DemiBold), box);
    titleLabel->setObjectName(QStringLiteral("cardTitle"));
    stack->addWidget(titleLabel);
    QLabel *body = toneLabel(text, 12, Tone::secondary(), TextLabel::Lines::wrapping, box);
    body->setObjectName(QStringLiteral("cardBody"));
    stack->addWidget(body);
    stack->addSpacing(2);
    actions->setParent(box);
    stack->addWidget(actions);
    row->addLayout(stack, 1);
    return box;
}

QWidget *ContentView::gitMissingCard() {
    auto *actions = new QWidget;
    auto *stack = new QVBoxLayout(actions);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    const std::optional<QString> &oldGit = store_.fields().oldGit;
    // The installer would answer that git is there already: an old one is updated by the person.
    if (!oldGit) {
        FlatButton *install = cardButton(QStringLiteral("Install"), FlatButton::Style::prominent, "install");
        connect(install, &QAbstractButton::clicked, this, [this] { app_.signIn().installGitTools(); });
        stack->addWidget(install, 0, Qt::AlignLeft);
    }
    if (store_.fields().noGitInstaller && !oldGit) {
        QLabel *error = toneLabel(noInstaller, 11, Tone::named(NamedColor::red), TextLabel::Lines::wrapping, actions);
        error->setObjectName(QStringLiteral("gitInstallError"));
        stack->addWidget(error);
    }
    QWidget *result = oldGit ? card(QStringLiteral("hammer"), oldGitTitle, Tools::oldGitText(*oldGit), actions)
                             : card(QStringLiteral("hammer"), toolsTitle, toolsBody, actions);
    result->setObjectName(QStringLiteral("gitMissingCard"));
    return result;
}

QWidget *ContentView::signInCard() {
    auto *actions = new QWidget;
    auto *stack = new QVBoxLayout(actions);
    stack->setContentsMargins(0, 0, 0, 0);
    QWidget *result = nullptr;

    if (!store_.fields().signInCode) {
        stack->setSpacing(6);
        FlatButton *button =
            cardButton(store_.fields().signingIn ? QStringLiteral("Starting…") : QStringLiteral("Sign in with GitHub"),
                       FlatButton::Style::prominent, "signIn");
        button->setEnabled(!store_.fields().signingIn);
        connect(button, &QAbstractButton::clicked, this, [this] { app_.signIn().beginSignIn(); });
        stack->addWidget(button, 0, Qt::AlignLeft);
        // A failed sign-in says why; before any, a GitHub CLI that cannot sign in says so.
        const std::optional<QString> &why =
            store_.fields().signInError ? store_.fields().signInError : store_.fields().ghProblem;
        if (why) {
            QLabel *error = toneLabel(*why, 11, Tone::named(NamedColor::red), TextLabel::Lines::wrapping, actions);
            error->setObjectName(QStringLiteral("signInError"));
            stack->addWidget(error);
        }
        const bool again = store_.fields().auth.is<Store::Auth::SignedIn>();
        result = card(QStringLiteral("person.crop.circle.badge.questionmark"), again ? signInAgainTitle : signInTitle,
                      again ? signInAgainBody : signInBody, actions);
    } else {
        stack->setSpacing(10);
        auto *codeRow = new QHBoxLayout;
        codeRow->setSpacing(10);
        QFont mono(QStringLiteral("JetBrains Mono"));
        mono.setPixelSize(26);
        mono.setWeight(QFont::DemiBold);
        QLabel *code = textLabel(*store_.fields().signInCode, mono, actions);
        code->setObjectName(QStringLiteral("code"));
        code->setTextInteractionFlags(Qt::TextSelectableByMouse);
        codeRow->addWidget(code);
        const bool copied = store_.fields().codeCopied;
        FlatButton *copy = cardButton(copied ? QStringLiteral("Copied") : QStringLiteral("Copy"),
                                      FlatButton::Style::standard, "copyCode");
        copy->setSymbol(copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
        copy->setToolTip(QStringLiteral("Copy the code"));
        connect(copy, &QAbstractButton::clicked, this, [this] { app_.signIn().copySignInCode(); });
        codeRow->addWidget(copy, 0, Qt::AlignVCenter);
        codeRow->addStretch(1);
        stack->addLayout(codeRow);

        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        FlatButton *open = cardButton(QStringLiteral("Open GitHub"), FlatButton::Style::prominent, "openGitHub");
        connect(open, &QAbstractButton::clicked, this, [this] { app_.signIn().openDevicePage(); });
        FlatButton *cancel = cardButton(QStringLiteral("Cancel"), FlatButton::Style::standard, "cancelSignIn");
        connect(cancel, &QAbstractButton::clicked, this, [this] { app_.signIn().cancelSignIn(); });
        buttons->addWidget(open);
        buttons->addWidget(cancel);
        buttons->addStretch(1);
        stack->addLayout(buttons);

        QLabel *waiting = toneLabel(QStringLiteral("Waiting for you to approve…"), 11, Tone::secondary(),
                                    TextLabel::Lines::one, actions);
        stack->addWidget(waiting);
        result = card(QStringLiteral("person.badge.key"), approveTitle, approveBody, actions);
    }
    result->setObjectName(QStringLiteral("signInCard"));
    return result;
}

void ContentView::chooseProjectsFolder() {
    if (const std::optional<std::filesystem::path> picked = ProjectsFolder::pick(Desktop::current()))
        app_.choices().useProjectsFolder(*picked);
}

QWidget *ContentView::ownerChooser() {
    auto *actions = new QWidget;
    auto *stack = new QVBoxLayout(actions);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    if (store_.fields().accounts.empty()) {
        auto *spinner = new Spinner(actions);
        spinner->setObjectName(QStringLiteral("accountsSpinner"));
        stack->addWidget(spinner, 0, Qt::AlignLeft);
    }

    auto *folderRow = new QHBoxLayout;
    folderRow->setSpacing(6);
    QLabel *folder = toneLabel(QStringLiteral("Local projects folder: ") + store_.projectsFolderName(), 11,
                               Tone::secondary(), TextLabel::Lines::wrapping, actions);
    folder->setObjectName(QStringLiteral("folderLine"));
    folderRow->addWidget(folder);
    auto *change = new FlatButton(QStringLiteral("Change…"), FlatButton::Style::standard, FlatButton::Size::small);
    change->setObjectName(QStringLiteral("changeFolder"));
    connect(change, &QAbstractButton::clicked, this, [this] { chooseProjectsFolder(); });
    folderRow->addWidget(change);
    folderRow->addStretch(1);
    stack->addLayout(folderRow);
    stack->addSpacing(4);

    for (const GitHub::Account &account : store_.fields().accounts) {
        const QString label =
            account.isPersonal ? account.login + QStringLiteral(" (your own account)") : account.login;
        auto *button = new FlatButton(label, FlatButton::Style::standard, FlatButton::Size::large);
        button->setObjectName(QStringLiteral("account"));
        button->setSymbol(account.isPersonal ? QStringLiteral("person.crop.circle") : QStringLiteral("building.2"));
        const QString login = account.login;
        connect(button, &QAbstractButton::clicked, this, [this, login] { app_.choices().chooseOwner(login); });
        stack->addWidget(button);
    }
    QWidget *result = card(QStringLiteral("building.2"), ownerTitle, ownerBody, actions);
    result->setObjectName(QStringLiteral("ownerChooser"));
    return result;
}

QWidget *ContentView::spinnerArea() {
    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("authSpinner"));
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(30, 30, 30, 30);
    layout->addWidget(new Spinner(area), 0, Qt::AlignHCenter);
    return area;
}

void ContentView::fillGearMenu(QMenu &menu) {
    const Store *store = &store_;
    Updates *updates = &app_.updates();
    AutoSave *autoSaving = &app_.autoSave();
    ClaudeSettings *claude = &app_.claudeSettings();
    // Only the installed app can be started by Claude Code's hook; a copy run from elsewhere says
    // so instead of offering a switch that would do nothing.
    const bool installed = store->fields().installed;
    QAction *autoSave = menu.addAction(installed ? QStringLiteral("Auto-save work done with Claude")
                                                 : QStringLiteral("Auto-save work done with Claude (needs the "
                                                                  "installed app)"));
    autoSave->setCheckable(true);
    autoSave->setChecked(installed && store->autoSave());
    autoSave->setEnabled(installed);
    connect(autoSave, &QAction::triggered, this, [store, autoSaving] { autoSaving->setAutoSave(!store->autoSave()); });

    QAction *autoSync = menu.addAction(QStringLiteral("Sync Claude settings automatically"));
    autoSync->setCheckable(true);
    autoSync->setChecked(store->autoSyncClaude());
    connect(autoSync, &QAction::triggered, this, [store, claude] { claude->setAutoSync(!store->autoSyncClaude()); });

    QAction *login = menu.addAction(QStringLiteral("Open at login"));
    login->setCheckable(true);
    login->setChecked(store->fields().launchAtLogin);
    connect(login, &QAction::triggered, this, [this, store, login] {
        app_.openAtLogin().setLaunchAtLogin(!store->fields().launchAtLogin);
        // The check shows what the login item really is now, not what was asked for.
        login->setChecked(store->fields().launchAtLogin);
    });

    menu.addSeparator();
    const QString org = store_.owner();
    if (!org.isEmpty()) {
        QAction *owner =
            menu.addAction(menuText(QStringLiteral("GitHub organization: ") + org + QStringLiteral(" (change…)")));
        connect(owner, &QAction::triggered, this, [this] { app_.choices().changeOwner(); });
    }
    QAction *folder = menu.addAction(menuText(QStringLiteral("Local projects folder: ") + store_.projectsFolderName() +
                                              QStringLiteral(" (change…)")));
    connect(folder, &QAction::triggered, this, [this] { chooseProjectsFolder(); });
    textEntry(menu, store->fields().lastAutoSave ? QStringLiteral("Last auto-save: ") + *store->fields().lastAutoSave
                                                 : QStringLiteral("No auto-saves yet"));
    textEntry(menu, autoSaveNote);

    menu.addSeparator();
    textEntry(menu, QStringLiteral("Foldwright ") + InstallLocation::version());
    if (store->fields().update) {
        QAction *update = menu.addAction(
            menuText(QStringLiteral("Update to ") + GitHub::bareVersion(store->fields().update->tag_name)));
        update->setEnabled(!store->fields().updating);
        connect(update, &QAction::triggered, this, [updates] { updates->installUpdate(); });
    } else {
        textEntry(menu, QStringLiteral("You're on the latest version"));
    }
    QAction *check = menu.addAction(QStringLiteral("Check for updates"));
    connect(check, &QAction::triggered, this, [updates] { updates->checkForUpdates(true); });
}
