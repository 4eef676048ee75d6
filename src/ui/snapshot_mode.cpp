/*
 * Renders the window into a PNG without showing it on a display. run picks the offscreen platform,
 * reads the options, applies the theme and, once the event loop runs, starts snapshot, whose
 * result becomes the exit code. snapshot fills the store from demo data or a real refresh, then
 * builds a ContentView far off to the side. It waits for the view to settle and lay out, grabs it
 * into an image clipped to a rounded outline and saves that image.
 */
#include "ui/snapshot_mode.h"

#include "platform/byte_text.h"
#include "platform/install_location.h"
#include "platform/timings.h"
#include "store/application.h"
#include "ui/content_view.h"
#include "ui/window_style.h"

#include <QApplication>
#include <QCoroTimer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace SnapshotMode {
namespace {

// Prefix that keys a group in the store's expandedGroups set.
const QString groupPrefix = QStringLiteral("group:");

/// Made-up accounts for the owner chooser: one personal, two organizations.
std::vector<GitHub::Account> sampleAccounts() {
    return {{QStringLiteral("sam-rivera"), true},
            {QStringLiteral("northwind-labs"), false},
            {QStringLiteral("paper-lantern-studio"), false}};
}

QCoro::Task<> fill(Application &app, Options options) {
    Store *store = &app.store();
    if (options.demo) {
        app.demo().loadDemo(options.signedOut);
        // The chooser picture is built only from demo data: the store asks for an owner, drops the
        // projects and settings and offers the sample accounts.
        if (options.choose) {
            store->set(&StoreFields::needsOwner, true);
            store->setProjects({});
            store->setClaudeSettings(std::nullopt);
            store->set(&StoreFields::accounts, sampleAccounts());
        }
    } else {
        // This computer's real state, where auto-save works only in the installed app.
        store->set(&StoreFields::installed, InstallLocation::isInstalled());
        // Waits for one refresh to finish so the picture shows the fetched state.
        co_await app.refreshCycle().refresh(false);
    }
    // Applied after either source of data, so demo and real pictures both honour the expanded and
    // open-group options.
    store->set(&StoreFields::showNotOnMac, options.expanded);
    if (!options.openGroup.isNull()) {
        // The set is copied, added to and written back whole, so groups already open stay open.
        std::set<QString> groups = store->fields().expandedGroups;
        groups.insert(groupPrefix + options.openGroup);
        store->set(&StoreFields::expandedGroups, std::move(groups));
    }
}

/// The window's picture inside its rounded outline; a null image when nothing could be drawn.
QImage render(ContentView &view) {
    const QPixmap cached = view.grab();
    // A view with zero width gives no scale to compute, so it counts as nothing drawn.
    if (cached.isNull() || view.width() == 0) return {};
    const int w = cached.width();
    const int h = cached.height();
    // The grab is in device pixels, so its ratio to the view's width is the pixel ratio. A 2x grab
    // of a view 360 wide is 720 wide, giving scale 2, so the 12-unit corner becomes 24 pixels.
    const qreal scale = static_cast<qreal>(w) / view.width();
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    // Starts transparent so the corners clipped off by the outline stay see-through in the PNG.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.setFillRule(Qt::WindingFill);
    outline.addRoundedRect(QRectF(0, 0, w, h), 12 * scale, 12 * scale);
    painter.setClipPath(outline);
    painter.drawPixmap(QRect(0, 0, w, h), cached);
    painter.end();
    return image;
}

} // namespace

QCoro::Task<bool> snapshot(Application &app, Options options, QString path) {
    co_await fill(app, options);

    const Theme theme = options.dark ? Theme::dark() : Theme::light();
    auto view = std::make_unique<ContentView>(app);
    view->setPalette(WindowStyle::palette(theme));
    if (options.tall) view->setListMaxHeight(2000);
    view->setWindowFlags(Qt::FramelessWindowHint);
    view->setAttribute(Qt::WA_ShowWithoutActivating);
    // Placed far to the left and shown without activating, so it neither appears in view nor takes
    // focus.
    view->move(-4000, 0);
    // The height of 900 is only a start; adjustSize below fits the view to its content.
    view->resize(ContentView::columnWidth, 900);
    view->show();

    // The first wait lets the view settle before redraw and adjustSize run; the second lets the
    // new layout finish before the grab.
    co_await QCoro::sleepFor(Timings::current().snapshotSettle);
    view->redraw();
    view->adjustSize();
    co_await QCoro::sleepFor(Timings::current().snapshotLayout);

    const QImage image = render(*view);
    if (image.isNull()) {
        std::fprintf(stderr, "foldwright: could not draw the window.\n");
        co_return false;
    }
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "foldwright: could not write the picture to %s\n", ByteText::toBytes(path).c_str());
        co_return false;
    }
    co_return true;
}

Options options(const QStringList &arguments) {
    Options result;
    result.demo = arguments.contains(QStringLiteral("--demo"));
    // --signed-out and --choose count only together with --demo.
    result.signedOut = result.demo && arguments.contains(QStringLiteral("--signed-out"));
    result.choose = result.demo && arguments.contains(QStringLiteral("--choose"));
    result.expanded = arguments.contains(QStringLiteral("--expanded"));
    result.tall = arguments.contains(QStringLiteral("--tall"));
    result.dark = arguments.contains(QStringLiteral("--dark"));
    const qsizetype group = arguments.indexOf(QStringLiteral("--open-group"));
    // Only the first --open-group is read, and only when another argument follows it.
    if (group >= 0 && group + 1 < arguments.size()) result.openGroup = arguments.at(group + 1);
    return result;
}

int run(int argc, char **argv, const QString &path) {
    // Drawn off-screen: no display is needed, and nothing appears on one.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Foldwright"));
    const Options chosen = options(QApplication::arguments());
    // Menus and tooltips aside, the picture shows only the window, which takes the theme itself.
    WindowStyle::apply(chosen.dark ? Theme::dark() : Theme::light());
    // Started from the event loop, which the task's timed waits need. The callback then ends exec
    // with 0 when the picture was written and 1 otherwise.
    QTimer::singleShot(0, &app, [chosen, path] {
        QCoro::connect(snapshot(Application::shared(), chosen, path), qApp,
                       [](bool written) { QApplication::exit(written ? 0 : 1); });
    });
    return QApplication::exec();
}

} // namespace SnapshotMode
