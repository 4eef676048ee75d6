#pragma once

// ListScope: what the list is about, the owner and the projects folder, with the generation the
// person's choices of either count. Work takes it once when it starts (`Store::scope()`) and hands
// it down, so every step of it speaks of one owner and one folder, also off the main thread, where
// the settings are never read. Before keeping a result, the work asks whether it is still current:
//
//     const ListScope scope = store.scope();
//     const auto found = co_await QtConcurrent::run(&Scanner::scanFolder, scope.folder, scope.owner, 4);
//     if (scope.stale()) co_return; // another owner or projects folder was chosen meanwhile

#include <QString>

#include <cstdint>
#include <filesystem>

class Store;

/// One generation of the list: answers, on the main thread, whether another owner or projects
/// folder was chosen since it was taken. Copied freely; valid while its store lives.
class Generation {
public:
    /// Another owner or projects folder was chosen since this generation began.
    bool stale() const { return *counter_ != number_; }

private:
    friend class Store;
    Generation(const std::uint64_t &counter, std::uint64_t number) : counter_(&counter), number_(number) {}

    const std::uint64_t *counter_;
    std::uint64_t number_;
};

/// The owner, the projects folder and their generation, as one value.
struct ListScope {
    /// The owner's login; empty while none is chosen.
    QString owner;
    std::filesystem::path folder;
    Generation generation;

    /// `generation.stale()`.
    bool stale() const { return generation.stale(); }
};
