#include "store/folder_locks.h"

#include "platform/byte_text.h"

#include <QTimer>

namespace {

/// Suspends until the holder hands the folder over (the queue entry stays held throughout).
struct WaitTurn {
    std::deque<std::coroutine_handle<>> *waiting;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> me) { waiting->push_back(me); }
    void await_resume() const noexcept {}
};

} // namespace

QString FolderLocks::keyOf(const std::filesystem::path &folder) {
    QString key = ByteText::fromPath(folder.lexically_normal());
    while (key.size() > 1 && key.endsWith(u'/'))
        key.chop(1);
    return key;
}

bool FolderLocks::busy(const std::filesystem::path &folder) const {
    auto it = table_->find(keyOf(folder));
    return it != table_->end() && it->second.held;
}

QCoro::Task<FolderLocks::Guard> FolderLocks::acquire(std::filesystem::path folder) {
    const QString key = keyOf(folder);
    Queue &queue = (*table_)[key];
    if (!queue.held) {
        queue.held = true;
    } else {
        co_await WaitTurn{&queue.waiting};
    }
    co_return Guard(table_, key);
}

FolderLocks::Guard &FolderLocks::Guard::operator=(Guard &&other) noexcept {
    if (this != &other) {
        release();
        table_ = std::move(other.table_);
        key_ = std::move(other.key_);
        other.table_.reset();
    }
    return *this;
}

void FolderLocks::Guard::release() {
    auto table = table_.lock();
    table_.reset();
    if (!table) return;
    auto it = table->find(key_);
    if (it == table->end()) return;
    Queue &queue = it->second;
    if (queue.waiting.empty()) {
        table->erase(it);
        return;
    }
    // Hand the folder straight to the next one; it resumes on a later turn of the event loop, not
    // inside whatever destroyed this guard.
    std::coroutine_handle<> next = queue.waiting.front();
    queue.waiting.pop_front();
    QTimer::singleShot(0, [next] { next.resume(); });
}
