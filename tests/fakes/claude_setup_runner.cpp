// Sets a computer's Claude settings up from GitHub, as the app does, so that a test can kill the
// process half-way:
//
//     claude_setup_runner <home> <address> <pid file>
//
// It writes its process id to <pid file> first.

#include "claude/claude_config.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <csignal>
#include <fstream>
#include <unistd.h>

int main(int argc, char **argv) {
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    if (argc != 4) return 2;
    std::ofstream(argv[3]) << ::getpid() << "\n";
    const ClaudeConfig computer{std::filesystem::path(argv[1])};
    const Outcome done = QCoro::waitFor(computer.setUpFromGitHub(QString::fromLocal8Bit(argv[2])));
    return done.succeeded() ? 0 : 1;
}
