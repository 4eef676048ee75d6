#include "platform/defaults.h"

#include "platform/error_text.h"
#include "platform/safe_files.h"

#include <QByteArray>
#include <QDate>
#include <QThreadPool>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

namespace Defaults {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

/// What a stat tells of the file; when any of it changes the file is read again.
struct Identity {
    fs::path path;
    /// The errno of a stat that failed; 0 when it worked.
    int error = 0;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;

    bool missing() const { return error == ENOENT; }
    bool operator==(const Identity &) const = default;
};

std::int64_t nanoseconds(const timespec &t) { return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

/// The clock the kernel stamps files with: a change within the same tick leaves the same times.
std::int64_t fileClockNow() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return nanoseconds(now);
}

Identity identityOf(const fs::path &path, const struct stat &info) {
    Identity id;
    id.path = path;
    id.device = info.st_dev;
    id.inode = info.st_ino;
    id.size = info.st_size;
    id.modified = nanoseconds(info.st_mtim);
    id.changed = nanoseconds(info.st_ctim);
    return id;
}

Identity identify(const fs::path &path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        Identity id;
        id.path = path;
        // Missing is missing, whether the file or a folder on its way is.
        id.error = errno == ENOTDIR ? ENOENT : errno;
        return id;
    }
    return identityOf(path, info);
}

/// True when arrays and objects nest deeper than `limit` anywhere in `text`. Counts brackets
/// outside strings, so a parser never has to recurse through a hostile file.
bool nestedDeeperThan(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

/// The settings as the file holds them, or why the file cannot be used as settings.
std::variant<json, QString> parse(const std::string &text) {
    if (nestedDeeperThan(text, File::deepestNesting))
        return QStringLiteral("its values nest more than %1 levels deep").arg(File::deepestNesting);
    json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return QStringLiteral("it is not valid JSON");
    if (!parsed.is_object()) return QStringLiteral("it holds no JSON object");
    return parsed;
}

/// Where a write of `path` lands: the file at the end of its links, so a settings file kept as a
/// link stays one. A relative link leads on from the folder it sits in.
fs::path throughLinks(const fs::path &path) {
    fs::path at = path;
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(at, ec))) return at;
        const fs::path next = fs::read_symlink(at, ec);
        if (ec) return at;
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return at; // a loop: the rename below fails and says so
}

/// A path's bytes when they are UTF-8 (which JSON text must be).
bool isUtf8(const std::string &bytes) { return QString::fromUtf8(bytes).toUtf8().toStdString() == bytes; }

/// Writes all of `bytes` to `fd`; the errno of the failure, or 0.
int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(std::size_t(n));
    }
    return 0;
}

} // namespace

struct File::Memory {
    std::mutex lock;
    /// The file as last read, written or found missing.
    std::optional<Identity> known;
    /// When `known` was taken, on the file clock.
    std::int64_t knownAt = 0;
    json values = json::object();
    /// The file on disk is there but could not be used as settings.
    bool unusable = false;
    /// `values` holds a change the file lacks (its write failed).
    bool unsaved = false;
    Trouble trouble;
    std::uint64_t opens = 0;

    /// Makes `values` the file's, reading it only when it is not the one already in memory.
    void refresh(const fs::path &path) {
        if (known && known->path != path) trouble = Trouble{}; // another file (another home)
        const Identity now = identify(path);
        // A change only in memory is kept until the file itself changes.
        if (known && *known == now && (unsaved || !racy())) return;
        load(path, now);
    }

    /// The file was written in the same tick of the file clock as it was read: another write in
    /// that tick would leave the same time and size, so the file is read once more.
    bool racy() const { return known && known->error == 0 && known->modified >= knownAt; }

    void load(const fs::path &path, const Identity &seen) {
        values = json::object();
        unusable = false;
        unsaved = false;
        trouble.unusable.reset();
        known = seen;
        knownAt = fileClockNow();
        if (seen.missing()) return;
        const std::variant<json, QString> read = readWhole(path, seen);
        if (const json *parsed = std::get_if<json>(&read)) {
            values = *parsed;
            return;
        }
        unusable = true;
        trouble.unusable = std::get<QString>(read);
    }

    /// The settings in the file, or why it cannot be used.
    std::variant<json, QString> readWhole(const fs::path &path, const Identity &seen) {
        if (seen.error != 0) return ErrorText::plain(seen.error);
        // Not blocking: a pipe put in its place must not stall the app.
        ++opens;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) return ErrorText::plain(errno);
        struct stat info {};
        std::string text;
        std::optional<QString> failure;
        if (::fstat(fd, &info) != 0) {
            failure = ErrorText::plain(errno);
        } else {
            known = identityOf(path, info); // what was read, even if the path changes meanwhile
            if (!S_ISREG(info.st_mode)) {
                failure = S_ISDIR(info.st_mode) ? ErrorText::plain(EISDIR) : QStringLiteral("it is not a plain file");
            } else if (info.st_size > largestFile) {
                failure = QStringLiteral("it is larger than 1 MiB");
            } else {
                text.resize(std::size_t(largestFile) + 1);
                std::size_t got = 0;
                for (;;) {
                    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
                    if (n < 0 && errno == EINTR) continue;
                    if (n < 0) failure = ErrorText::plain(errno);
                    if (n <= 0) break;
                    got += std::size_t(n);
                    if (got == text.size()) {
                        failure = QStringLiteral("it is larger than 1 MiB"); // grew while being read
                        break;
                    }
                }
                text.resize(got);
            }
        }
        ::close(fd);
        if (failure) return *failure;
        return parse(text);
    }

    /// Moves the unusable file aside under a name that is free; the reason when it cannot.
    std::optional<QString> setAside(const fs::path &path) {
        const std::string base =
            path.filename().string() + ".unreadable-" + QDate::currentDate().toString(Qt::ISODate).toStdString();
        for (int n = 1; n <= 100; ++n) {
            const fs::path aside = path.parent_path() / (n == 1 ? base : base + "-" + std::to_string(n));
            if (SafeFiles::move(path, aside)) {
                trouble.setAside = aside;
                trouble.unusable.reset();
                unusable = false;
                known = identify(path);
                knownAt = fileClockNow();
                return std::nullopt;
            }
            const int error = errno;
            if (!SafeFiles::exists(aside)) return ErrorText::plain(error);
        }
        return ErrorText::plain(EEXIST);
    }

    /// Writes `all` to `path` through a temporary file beside it, so a reader never sees half a
    /// file, and through its links, which stay; the reason when it cannot.
    std::optional<QString> write(const fs::path &path, const json &all) {
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        if (ec) return ErrorText::plain(ec.value());
        const std::string text = all.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
        const fs::path target = throughLinks(path);
        const fs::path temp =
            target.parent_path() / ("." + target.filename().string() + "." + std::to_string(::getpid()) + ".tmp");

        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) return ErrorText::plain(errno);
        int error = writeAll(fd, text);
        if (error == 0 && ::fsync(fd) != 0) error = errno;
        if (::close(fd) != 0 && error == 0) error = errno;
        if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
        if (error != 0) {
            ::unlink(temp.c_str());
            return ErrorText::plain(error);
        }
        known = identify(path);
        knownAt = fileClockNow();
        unusable = false;
        return std::nullopt;
    }
};

File::File(std::function<fs::path()> location, QObject *parent)
    : QObject(parent), location_(std::move(location)), memory_(std::make_unique<Memory>()) {}

File::~File() = default;

fs::path File::path() const { return location_(); }

void File::read(const QString &key, const std::function<void(const json &)> &use) {
    const fs::path where = path();
    Trouble before;
    Trouble after;
    {
        std::lock_guard guard(memory_->lock);
        before = memory_->trouble;
        memory_->refresh(where);
        after = memory_->trouble;
        auto it = memory_->values.find(key.toStdString());
        if (it != memory_->values.end()) use(*it);
    }
    // A file that cannot be used is told as soon as it is read, not at the first write.
    if (!(before == after)) emit troubleChanged();
}

bool File::change(const QString &key, const json *newValue) {
    const fs::path where = path();
    Trouble before;
    Trouble after;
    std::optional<QString> failure;
    {
        std::lock_guard guard(memory_->lock);
        Memory &m = *memory_;
        before = m.trouble;
        m.refresh(where);
        json next = m.values;
        if (newValue)
            next[key.toStdString()] = *newValue;
        else
            next.erase(key.toStdString());

        // Never written over: a file that could not be used goes aside first.
        if (m.unusable) failure = m.setAside(where);
        if (!failure) failure = m.write(where, next);
        // The change holds for this run even when the file did not take it.
        m.values = std::move(next);
        m.unsaved = failure.has_value();
        m.trouble.writeFailure = failure;
        after = m.trouble;
    }
    if (!(before == after)) emit troubleChanged();
    return !failure;
}

std::optional<QString> File::string(const QString &key) {
    std::optional<QString> result;
    read(key, [&](const json &v) {
        if (v.is_string()) result = QString::fromStdString(v.get<std::string>());
    });
    return result;
}

std::optional<bool> File::boolean(const QString &key) {
    std::optional<bool> result;
    read(key, [&](const json &v) {
        if (v.is_boolean()) result = v.get<bool>();
    });
    return result;
}

std::optional<double> File::number(const QString &key) {
    std::optional<double> result;
    read(key, [&](const json &v) {
        if (v.is_number()) result = v.get<double>();
    });
    return result;
}

std::optional<QStringList> File::stringList(const QString &key) {
    std::optional<QStringList> result;
    read(key, [&](const json &v) {
        if (!v.is_array()) return;
        QStringList list;
        for (const json &item : v) {
            if (!item.is_string()) return;
            list << QString::fromStdString(item.get<std::string>());
        }
        result = std::move(list);
    });
    return result;
}

bool File::set(const QString &key, const QString &v) {
    const json value(v.toStdString());
    return change(key, &value);
}
std::optional<fs::path> File::location(const QString &key) {
    std::optional<fs::path> result;
    read(key, [&](const json &v) {
        if (v.is_string()) {
            result = fs::path(v.get<std::string>());
            return;
        }
        const auto bytes = v.is_object() ? v.find("base64") : v.end();
        if (bytes == v.end() || !bytes->is_string()) return;
        const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(bytes->get<std::string>()),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (decoded) result = fs::path(decoded.decoded.toStdString());
    });
    return result;
}

bool File::set(const QString &key, const char *v) { return set(key, QString::fromUtf8(v)); }
bool File::set(const QString &key, bool v) {
    const json value(v);
    return change(key, &value);
}
bool File::set(const QString &key, double v) {
    const json value(v);
    return change(key, &value);
}
bool File::set(const QString &key, const QStringList &v) {
    json array = json::array();
    for (const QString &s : v)
        array.push_back(s.toStdString());
    return change(key, &array);
}
bool File::setLocation(const QString &key, const fs::path &v) {
    const std::string &bytes = v.native();
    const json value =
        isUtf8(bytes) ? json(bytes) : json{{"base64", QByteArray::fromStdString(bytes).toBase64().toStdString()}};
    return change(key, &value);
}
bool File::remove(const QString &key) { return change(key, nullptr); }

File::Trouble File::trouble() const {
    const fs::path where = path();
    std::lock_guard guard(memory_->lock);
    if (memory_->known && memory_->known->path != where) return Trouble{};
    return memory_->trouble;
}

std::uint64_t File::opens() const {
    std::lock_guard guard(memory_->lock);
    return memory_->opens;
}

fs::path file() {
    const char *config = std::getenv("XDG_CONFIG_HOME");
    fs::path base;
    if (config && *config == '/')
        base = config;
    else {
        const char *home = std::getenv("HOME");
        base = fs::path(home ? home : "") / ".config";
    }
    return base / "foldwright" / "defaults.json";
}

File &shared() {
    // Never destroyed: it lives as long as the process.
    static File *settings = new File(&file);
    return *settings;
}

std::optional<QString> string(const QString &key) { return shared().string(key); }
std::optional<bool> boolean(const QString &key) { return shared().boolean(key); }
std::optional<double> number(const QString &key) { return shared().number(key); }
std::optional<QStringList> stringList(const QString &key) { return shared().stringList(key); }
std::optional<fs::path> location(const QString &key) { return shared().location(key); }

bool set(const QString &key, const QString &value) { return shared().set(key, value); }
bool set(const QString &key, const char *value) { return shared().set(key, value); }
bool set(const QString &key, bool value) { return shared().set(key, value); }
bool set(const QString &key, double value) { return shared().set(key, value); }
bool set(const QString &key, const QStringList &value) { return shared().set(key, value); }
bool setLocation(const QString &key, const fs::path &value) { return shared().setLocation(key, value); }
bool remove(const QString &key) { return shared().remove(key); }

namespace {

/// One thread: the writes land in the order they were asked for.
QThreadPool &writer() {
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(1);
        return made;
    }();
    return *pool;
}

} // namespace

void setSoon(const QString &key, bool value) {
    writer().start([key, value] { set(key, value); });
}

void finishWrites() { writer().waitForDone(); }

} // namespace Defaults
