#pragma once

// The self-test's temporary root, "foldwright-selftest-" and eight hexadecimal digits in the
// user's temporary folder. A run holds a lock on its folder for as long as it lives, so a run that
// was killed before it could remove its folder leaves one that nobody holds: the next run removes
// such folders, and never one whose run is still going.
//
//     RunFolder folder = RunFolder::make(tempDir);   // ended runs' folders go first
//     ... everything the run makes lies below folder.path() ...
//     folder.remove();                                // the folder, then the lock

#include <filesystem>

namespace SelfTest {

class RunFolder {
public:
    /// Removes the folders of ended runs in `parent`, then makes a fresh folder there (with
    /// `parent` itself when it is missing) and holds its lock. When no folder can be made, the
    /// path is still given, without a lock, and the run's checks report what failed.
    static RunFolder make(const std::filesystem::path &parent);

    RunFolder(RunFolder &&other) noexcept;
    RunFolder &operator=(RunFolder &&) = delete;
    RunFolder(const RunFolder &) = delete;
    ~RunFolder();

    const std::filesystem::path &path() const { return path_; }
    /// Removes the folder with everything below it (errors ignored), then lets go of the lock.
    void remove();

private:
    RunFolder(std::filesystem::path path, int lock) : path_(std::move(path)), lock_(lock) {}

    std::filesystem::path path_;
    /// The folder itself, opened and locked; -1 when there is no lock.
    int lock_ = -1;
};

/// Removes every folder in `parent` named like a run's root whose run has ended: a folder of this
/// user, not a link, whose lock nobody holds. Errors are ignored.
void removeEndedRuns(const std::filesystem::path &parent);

/// True when `name` is a run's root folder name: the prefix and eight upper-case hex digits.
bool isRunFolderName(const std::string &name);

} // namespace SelfTest
