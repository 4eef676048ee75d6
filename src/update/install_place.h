#pragma once

// The install place: the folder that holds the installed app (~/Applications or /opt). An update
// takes its turn there (a lock on that folder), so two updates never work at once: the second
// waits, and then finds the app up to date. It stages the new app beside the installed one, as
// "<place>/.foldwright-update-XXXXXXXX" on the same file system, so that putting it in place is
// one exchange of two names: at no moment is there no app in place, and the old app stays beside
// until it is removed. What an ended update left there goes with the next one.
//
//     std::shared_ptr<InstallPlace::Turn> turn = co_await InstallPlace::waitForTurn(place);
//     InstallPlace::removeLeftovers(place);
//     const fs::path staged = InstallPlace::stagePath(place, id);
//     ... copy the new app there and check it ...
//     if (std::optional<QString> failed = InstallPlace::exchange(installed, staged)) ...

#include <QCoroTask>
#include <QString>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace InstallPlace {

/// How the names of staged apps beside the installed one begin.
inline constexpr const char *stagePrefix = ".foldwright-update-";

/// One update's turn at an install place: a lock on the place's folder, held while this lives.
class Turn {
public:
    explicit Turn(int fd) : fd_(fd) {}
    Turn(const Turn &) = delete;
    Turn &operator=(const Turn &) = delete;
    ~Turn();

private:
    int fd_;
};

/// Waits, without holding up the caller's thread, until no other update works at `place`, and
/// answers the turn; none when the folder cannot be opened.
QCoro::Task<std::shared_ptr<Turn>> waitForTurn(std::filesystem::path place);

/// Removes what ended updates left at `place`: staged apps that never moved in and old apps that
/// were not removed. Only while holding the turn.
void removeLeftovers(const std::filesystem::path &place);

/// Where the update `id` stages the new app at `place`.
std::filesystem::path stagePath(const std::filesystem::path &place, const std::string &id);

/// Makes the empty folder `stage`; why not, as the end of a sentence, when it cannot.
std::optional<QString> makeStage(const std::filesystem::path &stage);

/// Removes a staged or old app (or anything else of ours), also one whose folders are read-only.
void remove(const std::filesystem::path &app);

/// Puts the app at `staged` in `installed`'s place and the installed one at `staged`: one
/// exchange of the two names where the file system has it, else two renames of which the first
/// is undone when the second fails. Why nothing moved, as the end of a sentence, when it failed.
std::optional<QString> exchange(const std::filesystem::path &installed, const std::filesystem::path &staged);

} // namespace InstallPlace
