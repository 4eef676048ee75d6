#pragma once

// One git command at a time per project folder. A status check and an action, or two actions,
// that reach the same folder take turns instead of failing on git's index.lock. Main thread only.
//
//     FolderLocks::Guard turn = co_await locks.acquire(folder);
//     ... run git in `folder` ...
//     // the next one waiting for `folder` goes on when `turn` is destroyed

#include <QCoroTask>
#include <QString>

#include <coroutine>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>

class FolderLocks {
    struct Queue {
        bool held = false;
        std::deque<std::coroutine_handle<>> waiting;
    };
    using Table = std::map<QString, Queue>;

public:
    class Guard {
    public:
        Guard() = default;
        Guard(std::weak_ptr<Table> table, QString key) : table_(std::move(table)), key_(std::move(key)) {}
        Guard(Guard &&other) noexcept { *this = std::move(other); }
        Guard &operator=(Guard &&other) noexcept;
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;
        ~Guard() { release(); }
        void release();

    private:
        std::weak_ptr<Table> table_;
        QString key_;
    };

    /// Waits until nobody else works in `folder`, then holds it until the guard goes.
    QCoro::Task<Guard> acquire(std::filesystem::path folder);
    /// True while someone holds `folder`.
    bool busy(const std::filesystem::path &folder) const;

private:
    static QString keyOf(const std::filesystem::path &folder);
    std::shared_ptr<Table> table_ = std::make_shared<Table>();
};
