// How long the window's reads of the row lists take on a large project list.
//
//     build/default/bench/rows_bench [projects=1000] [reads=1000]
//
// Fills a store with projects in groups and alone, some not on this computer, then times: the
// first read after a change (grouping and sorting), and many reads of `needsCount`,
// `localRows` and `notOnMacRows` without a change in between, as every redraw does. Goal: the
// repeated reads cost a small fraction of one rebuild each, since the list is not sorted again.

#include "store/store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    // A home of its own, so the store reads no real settings.
    QTemporaryDir home;
    ::setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit().constData(), 1);
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int reads = argc > 2 ? std::atoi(argv[2]) : 1000;

    std::vector<Project> projects;
    for (int i = 0; i < count; ++i) {
        Project p;
        const QString top = QStringLiteral("Folder %1").arg(i / 3);
        p.relativePath = i % 3 == 0 ? top : top + QStringLiteral("/part %1").arg(i);
        p.key = QStringLiteral("repo-%1").arg(i);
        p.repoName = p.key;
        p.isLocal = i % 5 != 0;
        p.state = p.isLocal ? (i % 7 == 0 ? RepoState::behind(1) : RepoState::upToDate()) : RepoState::notOnMac();
        projects.push_back(p);
    }
    Store store;

    QElapsedTimer clock;
    clock.start();
    store.setProjects(projects);
    const int first = store.needsCount();
    const double rebuild = clock.nsecsElapsed() / 1e6;

    clock.restart();
    long long sum = 0;
    for (int i = 0; i < reads; ++i)
        sum += store.needsCount() + int(store.localRows().size()) + int(store.notOnMacRows().size());
    const double perRead = clock.nsecsElapsed() / 1e6 / reads;

    std::printf("projects %d: first read after a change %.2f ms; later reads %.4f ms each (%d rows counted, %lld)\n",
                count, rebuild, perRead, first, sum);
    std::printf("ratio read/rebuild: %.4f\n", perRead / rebuild);
    return 0;
}
