#pragma once

// A click that starts a service's operation returns at once; the operation runs on by itself on the
// main thread.

#include <QCoroTask>

/// Keeps `task` running until its end, then lets it go. The task has already run up to its
/// first wait (tasks start at once), so a row turns working before the click returns.
void startTask(QCoro::Task<> task);
