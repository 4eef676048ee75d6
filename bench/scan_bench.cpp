// How long the folder scan takes over many clones. A refresh runs it after GitHub's list has come
// back, so its time adds to every refresh.
//
//     build/default/bench/scan_bench [clones...=200 1000]
//
// Makes the clones under a temp folder (its own HOME and settings), 50 to a group folder, each a
// copy of one seed clone of 50 files whose origin names a repository of the owner; scans them
// with the refresh's depth (best of five after a warm-up) and prints the time. Goal: at most
// 100 ms for 1,000 clones with a warm file cache.

#include "bench_home.h"
#include "store/scanner.h"
#include "tools/github_owner.h"
#include "tools/shell.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void measure(const fs::path &root, int count) {
    const fs::path folder = root / ("projects-" + std::to_string(count));
    std::printf("making %d clones in %s\n", count, folder.c_str());
    std::fflush(stdout);
    // Copied in-process: a process per clone makes the setup, not the scan, take minutes.
    std::ifstream seedConfig(root / "seed" / ".git" / "config");
    const std::string config((std::istreambuf_iterator<char>(seedConfig)), std::istreambuf_iterator<char>());
    const std::string origin = (root / "origin.git").string();
    const std::size_t at = config.find(origin);
    if (at == std::string::npos) {
        std::fprintf(stderr, "the seed's origin is not in its config\n");
        std::exit(1);
    }
    for (int i = 0; i < count; ++i) {
        const fs::path clone = folder / ("g" + std::to_string(i / 50)) / ("p" + std::to_string(i));
        std::error_code ec;
        fs::create_directories(clone, ec);
        if (!ec) fs::copy(root / "seed", clone, fs::copy_options::recursive, ec);
        if (ec) {
            std::fprintf(stderr, "copying the seed failed: %s\n", ec.message().c_str());
            std::exit(1);
        }
        std::string own = config;
        own.replace(at, origin.size(), "https://github.com/bench/p" + std::to_string(i));
        std::ofstream(clone / ".git" / "config", std::ios::trunc) << own;
    }

    auto timeScan = [&] {
        QElapsedTimer clock;
        clock.start();
        // On a thread of its own, as the app scans (never on the main thread).
        const Scanner::Findings findings = std::async(std::launch::async, [&] {
                                               return Scanner::scanFolder(folder, QStringLiteral("bench"), 4);
                                           }).get();
        const double ms = clock.nsecsElapsed() / 1e6;
        if (findings.found.size() != static_cast<std::size_t>(count)) {
            std::fprintf(stderr, "found %zu clones, not %d\n", findings.found.size(), count);
            std::exit(1);
        }
        return ms;
    };
    timeScan(); // warm the file cache
    double best = 1e18;
    for (int round = 0; round < 5; ++round)
        best = std::min(best, timeScan());
    std::printf("%5d clones: scan %8.1f ms (goal <= 100 ms for 1,000)\n", count, best);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const std::vector<int> counts = bench::counts(argc, argv, {200, 1000});

    const fs::path root = bench::seededHome();
    GitHub::setOwner(QString("bench"));
    for (int count : counts)
        measure(root, count);

    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
