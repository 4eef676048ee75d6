// Unpacks an update's archive the way a preparation does, in a work folder of its own that it
// holds, so that tests can kill it while tar runs:
//
//     unpack_runner <archive> <temporary folder> <pid file>
//
// It writes its process id and its work folder to <pid file> (one per line) first. Exits 0 when
// the archive was unpacked, else 1 with the reason on standard output.

#include "platform/held_folder.h"
#include "update/unpack.h"
#include "update/updater.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <unistd.h>

int main(int argc, char **argv) {
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    if (argc != 4) return 2;
    const HeldFolder work = HeldFolder::make(argv[2], Updater::workPrefix);
    const std::filesystem::path mount = work.path() / Updater::mountName;
    std::filesystem::create_directories(mount);
    std::ofstream(argv[3]) << ::getpid() << "\n" << work.path().string() << "\n";
    const std::optional<QString> failed = QCoro::waitFor(Unpack::run(argv[1], mount, Unpack::Limits{}, 120));
    if (!failed) return 0;
    std::puts(failed->toUtf8().constData());
    return 1;
}
