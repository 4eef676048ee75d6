#include "main/status_mode.h"

#include "store/application.h"
#include "store/scanner.h"
#include "store/status_report.h"
#include "store/store.h"
#include "tools/plain_text.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>
#include <functional>
#include <utility>

namespace StatusMode {
namespace {

std::map<QString, QString> scanProjects(std::filesystem::path folder, QString owner) {
    return Scanner::scan(folder, owner);
}

} // namespace

QString looseLines(const Store &store) {
    QString text;
    for (const LooseFolder &folder : store.fields().looseFolders) {
        text += QStringLiteral("NOT ON GITHUB  ") + PlainText::escaped(folder.name) + QStringLiteral("  ") +
                folder.sizeText().value_or(QStringLiteral("?"));
        if (folder.tooBig()) text += QStringLiteral("  (too big)");
        text += QStringLiteral("  → ") + PlainText::escaped(folder.repoName()) + u'\n';
    }
    return text;
}

QCoro::Task<QString> produce(Application &app, bool fetch) {
    Store *store = &app.store();
    // The loose folders are listed and measured once, below, whatever the refresh ends in; the
    // refresh's own rescan of them would measure every folder a second time.
    RefreshCycle &cycle = app.refreshCycle();
    cycle.setListsLooseFolders(false);
    co_await cycle.refresh(fetch);
    cycle.setListsLooseFolders(true);
    // The refresh's own scan, or, when it stopped before one (signed out, no owner, no git), a
    // scan here: once either way, and off the main thread.
    const ListScope scope = store->scope();
    std::map<QString, QString> scanned;
    if (cycle.lastScan())
        scanned = *cycle.lastScan();
    else
        scanned = co_await QtConcurrent::run(&scanProjects, scope.folder, scope.owner);
    co_await app.looseFolders().refreshLooseFolders(scope, std::move(scanned));
    co_return StatusReport(*store).report() + u'\n' + looseLines(*store);
}

int run(int argc, char **argv, bool fetch) {
    QCoreApplication app(argc, argv);
    QTimer::singleShot(0, &app, [fetch] {
        QCoro::connect(produce(Application::shared(), fetch), qApp, [](const QString &text) {
            const QByteArray bytes = text.toUtf8();
            std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    });
    return QCoreApplication::exec();
}

} // namespace StatusMode
