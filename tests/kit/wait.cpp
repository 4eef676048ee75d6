#include "kit/wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace kit {

bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds ceiling) {
    const QDeadlineTimer deadline(ceiling, Qt::PreciseTimer);
    for (;;) {
        if (condition()) return true;
        if (deadline.hasExpired()) return false;
        // Events are handled as they come; the condition is looked at again every few
        // milliseconds, since it may turn true on another thread or in another process.
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(2), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void afterTimersOf(std::chrono::milliseconds duration) {
    bool fired = false;
    QObject context;
    QTimer::singleShot(duration, Qt::PreciseTimer, &context, [&fired] { fired = true; });
    (void)waitUntil([&fired] { return fired; });
}

void runPosted() { afterTimersOf(std::chrono::milliseconds(0)); }

} // namespace kit
