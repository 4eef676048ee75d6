#pragma once

// What the benchmarks share: a temp home of their own with one seed clone of 50 files whose
// origin is a bare repository beside it, and a shell that ends the run on the first failure.

#include "tools/shell.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

/// Ends the run with `what` and the error when `r` failed.
inline void must(const ShellResult &r, const char *what) {
    if (!r.ok()) {
        std::fprintf(stderr, "%s failed: %s\n", what, r.err.toLocal8Bit().constData());
        std::exit(1);
    }
}

inline ShellResult sh(const QString &script, const std::filesystem::path &cwd, double timeoutSeconds = 1200) {
    return Shell::runBlocking("/bin/sh", {"-c", script}, cwd, Shell::environment(), std::nullopt, timeoutSeconds);
}

/// The counts given on the command line, or `fallback`.
inline std::vector<int> counts(int argc, char **argv, std::vector<int> fallback) {
    std::vector<int> given;
    for (int i = 1; i < argc; ++i)
        given.push_back(std::atoi(argv[i]));
    return given.empty() ? fallback : given;
}

/// A new temp folder made HOME (git's settings in it too), holding `origin.git` and its clone
/// `seed` of 50 committed files. The caller removes it.
inline std::filesystem::path seededHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "foldwright-bench-XXXXXX").string();
    const std::filesystem::path root = ::mkdtemp(pattern.data());
    ::setenv("HOME", root.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / ".config").c_str(), 1);
    ::setenv("GIT_CONFIG_GLOBAL", (root / ".gitconfig").c_str(), 1);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    std::ofstream(root / ".gitconfig")
        << "[user]\n\tname = Bench\n\temail = bench@example.com\n[init]\n\tdefaultBranch = main\n";
    must(sh("git init -q --bare origin.git && git clone -q origin.git seed 2>/dev/null && cd seed && "
            "for i in $(seq 1 50); do echo $i > f$i.txt; done && git add -A && git commit -qm first && git push -q "
            "origin main",
            root),
         "seed");
    return root;
}

} // namespace bench
