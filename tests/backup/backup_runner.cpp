// Backs one folder up the way the loose-folders service does, in a process of its own, so that tests can end it
// half-way (SIGKILL from a git hook, a git filter or the fake `gh`) as the app may be ended.
//
//     backup_runner <folder> <owner> <name> <on GitHub: 0 or 1>
//
// Its children find its process id in FOLDWRIGHT_TEST_RUNNER_PID. Exits 0 after a successful
// backup, else 1 with the failure's sentence on standard output.

#include "backup/backup.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::fputs("usage: backup_runner <folder> <owner> <name> <on GitHub: 0 or 1>\n", stderr);
        return 2;
    }
    ::setenv("FOLDWRIGHT_TEST_RUNNER_PID", std::to_string(::getpid()).c_str(), 1);
    const std::filesystem::path folder = argv[1];
    const Backup::Publish publish =
        Backup::toGitHub(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]), std::string(argv[4]) == "1", 1800);
    const Outcome outcome =
        QCoro::waitFor(Backup::run(folder, QStringLiteral("First backup to GitHub from Test"), std::nullopt, publish));
    if (outcome.succeeded()) return 0;
    std::puts(outcome.text().toUtf8().constData());
    return 1;
}
