// How fast a full status check of many projects is, next to the plainest shell loop that asks
// git the same questions with the same parallelism.
//
//     build/default/bench/status_bench [projects=200]
//
// Makes the projects under a temp folder (its own HOME and git configuration), checks them all
// with Git::status six at a time, then runs `xargs -P 6` over a shell script doing the same git
// queries, and prints both times and their ratio. Goal: ratio at most 1.2.

#include "tools/git.h"
#include "tools/shell.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

void must(const ShellResult &r, const char *what) {
    if (!r.ok()) {
        std::fprintf(stderr, "%s failed: %s\n", what, r.err.toLocal8Bit().constData());
        std::exit(1);
    }
}

ShellResult sh(const QString &script, const fs::path &cwd) {
    return Shell::runBlocking("/bin/sh", {"-c", script}, cwd, Shell::environment(), std::nullopt, 600);
}

QCoro::Task<> worker(const std::vector<fs::path> *projects, size_t *next, int *done) {
    while (*next < projects->size()) {
        const fs::path folder = (*projects)[(*next)++];
        LocalStatus status = co_await Git::status(folder, false);
        (void)status;
        ++*done;
    }
}

QCoro::Task<> checkAll(const std::vector<fs::path> *projects) {
    size_t next = 0;
    int done = 0;
    std::vector<QCoro::Task<>> workers;
    for (int i = 0; i < 6; ++i)
        workers.push_back(worker(projects, &next, &done));
    for (auto &w : workers)
        co_await w;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 200;

    std::string pattern = (fs::temp_directory_path() / "foldwright-bench-XXXXXX").string();
    const fs::path root = ::mkdtemp(pattern.data());
    ::setenv("HOME", root.c_str(), 1);
    ::setenv("GIT_CONFIG_GLOBAL", (root / ".gitconfig").c_str(), 1);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    std::ofstream(root / ".gitconfig")
        << "[user]\n\tname = Bench\n\temail = bench@example.com\n[init]\n\tdefaultBranch = main\n";

    std::printf("making %d projects in %s\n", count, root.c_str());
    must(sh("git init -q --bare origin.git && git clone -q origin.git seed 2>/dev/null && cd seed && "
            "for i in $(seq 1 50); do echo $i > f$i.txt; done && git add -A && git commit -qm first && git push -q "
            "origin main",
            root),
         "seed");
    std::vector<fs::path> projects;
    for (int i = 0; i < count; ++i) {
        const fs::path p = root / "projects" / ("p" + std::to_string(i));
        projects.push_back(p);
    }
    must(sh(QString("mkdir -p projects && for i in $(seq 0 %1); do git clone -q origin.git projects/p$i; "
                    "[ $((i % 3)) -eq 0 ] && echo x > projects/p$i/new.txt; done; true")
                .arg(count - 1),
            root),
         "clones");
    {
        std::ofstream list(root / "list.txt");
        for (auto &p : projects)
            list << p.string() << "\n";
        std::ofstream script(root / "check.sh");
        script << "cd \"$1\" || exit 0\n"
                  "git --no-optional-locks rev-parse --abbrev-ref HEAD >/dev/null\n"
                  "git --no-optional-locks status --porcelain | wc -l >/dev/null\n"
                  "git --no-optional-locks rev-parse --abbrev-ref --symbolic-full-name @{u} >/dev/null 2>&1\n"
                  "git --no-optional-locks rev-list --left-right --count HEAD...@{u} >/dev/null\n";
    }

    auto timeOurs = [&] {
        QElapsedTimer clock;
        clock.start();
        QCoro::waitFor(checkAll(&projects));
        return clock.nsecsElapsed() / 1e6;
    };
    auto timeShell = [&] {
        QElapsedTimer clock;
        clock.start();
        must(sh("xargs -P 6 -n 1 sh check.sh < list.txt", root), "shell loop");
        return clock.nsecsElapsed() / 1e6;
    };

    timeOurs(); // warm the file cache for both
    double ours = 1e18, shell = 1e18;
    for (int round = 0; round < 3; ++round) {
        ours = std::min(ours, timeOurs());
        shell = std::min(shell, timeShell());
    }
    std::printf("Git::status, 6 at a time:  %8.1f ms for %d projects\n", ours, count);
    std::printf("xargs -P 6 shell loop:     %8.1f ms\n", shell);
    std::printf("ratio: %.2f (goal <= 1.20)\n", ours / shell);

    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
