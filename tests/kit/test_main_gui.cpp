// The main() of test programs that draw: fonts, pictures and widgets need a QApplication, which
// also serves QCoro::waitFor and queued calls as the plain kit's QCoreApplication does.

#include <QApplication>
#include <gtest/gtest.h>

#include "platform/thread_checks.h"

#include <csignal>

int main(int argc, char **argv) {
    std::signal(SIGPIPE, SIG_IGN);
    // The tests check the program as it ships, thread checks and all.
    ThreadChecks::turnOn();
    // Pictures are checked pixel by pixel, never on a screen; test discovery at build time runs
    // without ctest's environment, so the choice is made here too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
