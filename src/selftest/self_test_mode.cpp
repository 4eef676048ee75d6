/*
 * Starts the self-test once the main loop runs, then ends the loop with exit code 0 when every
 * check passed, else 1.
 */
#include "selftest/self_test_mode.h"

#include "selftest/self_test.h"

#include <QCoreApplication>
#include <QTimer>

namespace SelfTestMode {

int run(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTimer::singleShot(0, &app, [] {
        QCoro::connect(SelfTest::run(), qApp, [](bool passed) { QCoreApplication::exit(passed ? 0 : 1); });
    });
    return QCoreApplication::exec();
}

} // namespace SelfTestMode
