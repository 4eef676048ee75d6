/*
 * Snapshots the process environment once under a mutex and returns that snapshot, or a fresh
 * reading when none was taken.
 */
#include "platform/start_environment.h"

#include "platform/byte_text.h"

#include <mutex>
#include <optional>

extern char **environ;

namespace StartEnvironment {
namespace {

std::mutex guard;
std::optional<QMap<QString, QString>> kept;

QMap<QString, QString> current() {
    QMap<QString, QString> env;
    for (char **entry = environ; entry && *entry; ++entry) {
        const QString text = ByteText::fromBytes(*entry);
        const qsizetype eq = text.indexOf(u'=');
        // Entries without "=", or starting with it, are skipped; a repeated name keeps its last
        // value.
        if (eq <= 0) continue;
        env.insert(text.left(eq), text.mid(eq + 1));
    }
    return env;
}

} // namespace

void capture() {
    const std::lock_guard lock(guard);
    if (!kept) kept = current();
}

QMap<QString, QString> get() {
    const std::lock_guard lock(guard);
    return kept ? *kept : current();
}

} // namespace StartEnvironment
