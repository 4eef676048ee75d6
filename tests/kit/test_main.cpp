// One Qt application object for the whole test program: coroutines awaited with QCoro::waitFor
// and queued calls need its event loop.

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "platform/thread_checks.h"

#include <csignal>

int main(int argc, char **argv) {
    std::signal(SIGPIPE, SIG_IGN);
    // The tests check the program as it ships, thread checks and all.
    ThreadChecks::turnOn();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
