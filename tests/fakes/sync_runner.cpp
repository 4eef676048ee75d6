// Runs one Sync of a folder, as the app does, so that a test can kill the process half-way:
//
//     sync_runner <folder> <pid file>
//
// It writes its process id to <pid file> first, then syncs with the message "Saved from test".

#include "tools/git_actions.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <csignal>
#include <fstream>
#include <unistd.h>

int main(int argc, char **argv) {
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    if (argc != 3) return 2;
    std::ofstream(argv[2]) << ::getpid() << "\n";
    const Outcome synced = QCoro::waitFor(Git::sync(argv[1], QStringLiteral("Saved from test"), std::nullopt));
    return synced.succeeded() ? 0 : 1;
}
