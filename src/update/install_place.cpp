#include "update/install_place.h"

#include "platform/byte_text.h"
#include "platform/error_text.h"

#include <QCoroTimer>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace InstallPlace {
namespace {

namespace fs = std::filesystem;

/// How often a waiting update looks whether the other one is done.
constexpr std::chrono::milliseconds lookAgain{200};

QString folderText(const fs::path &folder) { return ByteText::fromPath(folder); }

/// Gives the person's own folders below `app` (not through links) the owner's write permission,
/// so that they can be removed.
void makeRemovable(const fs::path &app) {
    std::error_code ec;
    const auto writable = [](const fs::path &folder) {
        std::error_code ignored;
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, ignored);
    };
    if (fs::symlink_status(app, ec).type() != fs::file_type::directory) return;
    writable(app);
    for (fs::recursive_directory_iterator it(app, ec), end; !ec && it != end; it.increment(ec))
        if (it->symlink_status(ec).type() == fs::file_type::directory) writable(it->path());
}

} // namespace

Turn::~Turn() {
    if (fd_ >= 0) ::close(fd_);
}

QCoro::Task<std::shared_ptr<Turn>> waitForTurn(fs::path place) {
    const int fd = ::open(place.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) co_return std::shared_ptr<Turn>();
    auto turn = std::make_shared<Turn>(fd);
    // Polled, never a blocking wait: a thread stuck in flock would keep the app from quitting.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) co_return std::shared_ptr<Turn>();
        co_await QCoro::sleepFor(lookAgain);
    }
    co_return turn;
}

void removeLeftovers(const fs::path &place) {
    std::error_code ec;
    std::vector<fs::path> found;
    for (fs::directory_iterator it(place, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().starts_with(stagePrefix)) found.push_back(it->path());
    for (const fs::path &leftover : found)
        InstallPlace::remove(leftover);
}

fs::path stagePath(const fs::path &place, const std::string &id) { return place / (stagePrefix + id); }

std::optional<QString> makeStage(const fs::path &stage) {
    std::error_code ec;
    if (fs::create_directory(stage, ec) && !ec) return std::nullopt;
    const int error = ec ? ec.value() : EEXIST;
    return QStringLiteral("the folder ") + folderText(stage.parent_path()) + QStringLiteral(" can't be changed (") +
           ErrorText::plain(error) + QStringLiteral(").");
}

void remove(const fs::path &app) {
    makeRemovable(app);
    std::error_code ignored;
    fs::remove_all(app, ignored);
}

std::optional<QString> exchange(const fs::path &installed, const fs::path &staged) {
    const auto failed = [&installed](int error) {
        return QStringLiteral("the app in ") + folderText(installed.parent_path()) +
               QStringLiteral(" can't be replaced (") + ErrorText::plain(error) + QStringLiteral(").");
    };
    if (::renameat2(AT_FDCWD, installed.c_str(), AT_FDCWD, staged.c_str(), RENAME_EXCHANGE) == 0) return std::nullopt;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return failed(errno);

    // A file system without the exchange: two renames, with no app in place for a moment.
    fs::path aside = staged;
    aside += ".old";
    if (::rename(installed.c_str(), aside.c_str()) != 0) return failed(errno);
    if (::rename(staged.c_str(), installed.c_str()) != 0) {
        const int error = errno;
        ::rename(aside.c_str(), installed.c_str());
        return failed(error);
    }
    // Where the exchange would have put it; left as it is, the next update removes it.
    ::rename(aside.c_str(), staged.c_str());
    return std::nullopt;
}

} // namespace InstallPlace
