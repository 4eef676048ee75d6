#include "main/status_mode.h"

#include "store/scanner.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace StatusMode {

QString looseLines(const Store &store) {
    QString text;
    for (const LooseFolder &folder : store.looseFolders()) {
        text += QStringLiteral("NOT ON GITHUB  ") + folder.name + QStringLiteral("  ") +
                folder.sizeText().value_or(QStringLiteral("?"));
        if (folder.tooBig()) text += QStringLiteral("  (too big)");
        text += QStringLiteral("  → ") + folder.repoName() + u'\n';
    }
    return text;
}

QCoro::Task<QString> produce(Store *store, bool fetch) {
    co_await store->refresh(fetch);
    // The loose folders are listed whatever the refresh ended in, from a scan of their own. The
    // scan has no other use here, so without a loose-folder step there is none.
    if (store->hooks.refreshLooseFolders) {
        std::map<QString, QString> scanned = Scanner::scan(store->documents());
        co_await store->hooks.refreshLooseFolders(*store, scanned);
    }
    co_return store->report() + u'\n' + looseLines(*store);
}

int run(int argc, char **argv, bool fetch) {
    QCoreApplication app(argc, argv);
    QTimer::singleShot(0, &app, [fetch] {
        QCoro::connect(produce(&Store::shared(), fetch), qApp, [](const QString &text) {
            const QByteArray bytes = text.toUtf8();
            std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    });
    return QCoreApplication::exec();
}

} // namespace StatusMode
