#pragma once

// A working folder that tells, after a crash, whether its run is still going: "<prefix>XXXXXXXX"
// (eight upper-case hexadecimal digits) in the user's temporary folder. A run holds a lock on its
// folder for as long as it works there, so a folder left by a run that was killed is one that
// nobody holds: the next run cleans such folders up, and never one whose run is still going.
//
//     HeldFolder::forEachEnded(temp, prefix, [](const fs::path &ended) { fs::remove_all(ended); });
//     HeldFolder folder = HeldFolder::make(temp, prefix);
//     ... everything the run makes lies below folder.path() ...
//     folder.remove();   // the folder, then the lock

#include <filesystem>
#include <functional>
#include <string>

class HeldFolder {
public:
    /// Makes a fresh folder in `parent` (with `parent` itself when it is missing) and holds its
    /// lock. When no folder can be made, the path is still given, without a lock, and what the
    /// run then does there fails with its own reason.
    static HeldFolder make(const std::filesystem::path &parent, const std::string &prefix);

    /// Hands every folder in `parent` named like a run's folder whose run has ended to `clean`,
    /// while holding its lock: a folder of this user, not a link, whose lock nobody holds.
    static void forEachEnded(const std::filesystem::path &parent, const std::string &prefix,
                             const std::function<void(const std::filesystem::path &)> &clean);

    /// True when `name` is `prefix` followed by eight upper-case hexadecimal digits.
    static bool isName(const std::string &name, const std::string &prefix);

    HeldFolder(HeldFolder &&other) noexcept;
    HeldFolder &operator=(HeldFolder &&) = delete;
    HeldFolder(const HeldFolder &) = delete;
    ~HeldFolder();

    const std::filesystem::path &path() const { return path_; }
    /// Removes the folder with everything below it (errors ignored), then lets go of the lock.
    void remove();

private:
    HeldFolder(std::filesystem::path path, int lock) : path_(std::move(path)), lock_(lock) {}

    std::filesystem::path path_;
    /// The folder itself, opened and locked; -1 when there is no lock.
    int lock_ = -1;
};
