// How fast a full status check of many projects is, next to the floor: one plain
// `git status --porcelain=v2 --branch` per project, six at a time, from `xargs -P 6`.
//
//     build/default/bench/status_bench [projects...=200 1000]
//
// Makes the projects under a temp folder (its own HOME and git configuration; a third of them
// with a new file), checks them all with Git::status six at a time, then runs the floor, and
// prints both times (best of three after a warm-up) and their ratio. Goal: ratio at most 1.5.

#include "bench_home.h"
#include "tools/git.h"
#include "tools/shell.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

QCoro::Task<> worker(const std::vector<fs::path> *projects, size_t *next) {
    while (*next < projects->size()) {
        const fs::path folder = (*projects)[(*next)++];
        LocalStatus status = co_await Git::status(folder, false);
        (void)status;
    }
}

QCoro::Task<> checkAll(const std::vector<fs::path> *projects) {
    size_t next = 0;
    std::vector<QCoro::Task<>> workers;
    for (int i = 0; i < 6; ++i)
        workers.push_back(worker(projects, &next));
    for (auto &w : workers)
        co_await w;
}

void measure(const fs::path &root, int count) {
    const fs::path folder = root / ("projects-" + std::to_string(count));
    const QString folderText = QString::fromStdString(folder.string());
    std::printf("making %d projects in %s\n", count, folder.c_str());
    bench::must(bench::sh(QString("mkdir -p '%1' && for i in $(seq 0 %2); do cp -a seed '%1'/p$i; "
                                  "[ $((i %% 3)) -eq 0 ] && echo x > '%1'/p$i/new.txt; done; true")
                              .arg(folderText)
                              .arg(count - 1)
                              .replace(QStringLiteral("%%"), QStringLiteral("%")),
                          root),
                "projects");
    std::vector<fs::path> projects;
    const fs::path list = root / ("list-" + std::to_string(count) + ".txt");
    {
        std::ofstream out(list);
        for (int i = 0; i < count; ++i) {
            projects.push_back(folder / ("p" + std::to_string(i)));
            out << projects.back().string() << "\n";
        }
    }

    auto timeOurs = [&] {
        QElapsedTimer clock;
        clock.start();
        QCoro::waitFor(checkAll(&projects));
        return clock.nsecsElapsed() / 1e6;
    };
    // The floor as asked, and a stricter one that also leaves the index alone, as our check does.
    auto floorScript = [&](const char *options) {
        return QString("xargs -P 6 -I{} git -C {} %1 status --porcelain=v2 --branch < '%2' > /dev/null")
            .arg(QString::fromLatin1(options), QString::fromStdString(list.string()));
    };
    auto timeFloor = [&](const QString &script) {
        QElapsedTimer clock;
        clock.start();
        bench::must(bench::sh(script, root), "floor");
        return clock.nsecsElapsed() / 1e6;
    };
    const QString plain = floorScript("");
    const QString lockless = floorScript("--no-optional-locks");

    timeOurs(); // warm the file cache for all
    timeFloor(plain);
    timeFloor(lockless);
    double ours = 1e18, floor = 1e18, strict = 1e18;
    for (int round = 0; round < 3; ++round) {
        ours = std::min(ours, timeOurs());
        floor = std::min(floor, timeFloor(plain));
        strict = std::min(strict, timeFloor(lockless));
    }
    std::printf("%5d projects: Git::status, 6 at a time %8.1f ms\n"
                "       one git status each, xargs -P 6 %8.1f ms: ratio %.2f (goal <= 1.50)\n"
                "       the same with --no-optional-locks %8.1f ms: ratio %.2f\n",
                count, ours, floor, ours / floor, strict, ours / strict);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const std::vector<int> counts = bench::counts(argc, argv, {200, 1000});

    const fs::path root = bench::seededHome();
    for (int count : counts)
        measure(root, count);

    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
