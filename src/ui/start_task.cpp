/*
 * Hands a task to QCoro with the application object as context and an empty callback, so the task
 * runs to its end with no caller waiting on it.
 */
#include "ui/start_task.h"

#include <QCoreApplication>

void startTask(QCoro::Task<> task) {
    QCoro::connect(std::move(task), QCoreApplication::instance(), [] {});
}
