#pragma once

// The app's settings: one JSON object in $XDG_CONFIG_HOME/foldwright/defaults.json (else
// ~/.config/foldwright/defaults.json), held in memory by one `Defaults::File` per process.
//
// The file is read once and again only when its identity on disk changes (inode, size, times):
// each read costs one stat, never an open and a parse. A value of the wrong JSON type counts as
// absent. Writes replace the file atomically; a write that fails keeps the new value in memory
// for this run and says why in `trouble()`.
//
// A file that exists but cannot be used (unreadable, not JSON, not an object, over 1 MiB, nested
// too deep) reads as empty and is never written over: `trouble()` says why as soon as it is read,
// and the first write moves it aside as "defaults.json.unreadable-<date>" and says where it went.
// A settings file kept as a link (into a dotfiles folder) stays a link: writes go through it.
//
//     Defaults::set("owner", "acme");                 // the shared file
//     std::optional<QString> owner = Defaults::string("owner");
//     QObject::connect(&Defaults::shared(), &Defaults::File::troubleChanged, ...);

#include <QObject>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace Defaults {

/// One settings file, held in memory. Safe to use from any thread.
class File final : public QObject {
    Q_OBJECT

public:
    /// What went wrong with the file in this run, for the person to read.
    struct Trouble {
        /// Why the file in place cannot be used ("it is not valid JSON"): until the first change
        /// moves it aside, the settings are the standard ones and the file stays as it is.
        std::optional<QString> unusable;
        /// Where a file that could not be used was moved before the first write.
        std::optional<std::filesystem::path> setAside;
        /// Why the last write failed; none once a write has worked.
        std::optional<QString> writeFailure;

        bool operator==(const Trouble &) const = default;
    };

    /// A larger file is not read at all.
    static constexpr std::int64_t largestFile = 1024 * 1024;
    /// More nested arrays and objects than this, and the file is not parsed.
    static constexpr int deepestNesting = 16;

    /// `location` answers the file's path at every use (the environment can change it).
    explicit File(std::function<std::filesystem::path()> location, QObject *parent = nullptr);
    ~File() override;

    std::filesystem::path path() const;

    std::optional<QString> string(const QString &key);
    std::optional<bool> boolean(const QString &key);
    /// Any JSON number.
    std::optional<double> number(const QString &key);
    /// A JSON array of texts; an array holding anything else counts as absent.
    std::optional<QStringList> stringList(const QString &key);
    /// A path stored by `setLocation`, byte for byte; a plain text counts too.
    std::optional<std::filesystem::path> location(const QString &key);

    /// Each answers whether the file now holds the change; the value holds in memory either way.
    bool set(const QString &key, const QString &value);
    bool set(const QString &key, const char *value);
    bool set(const QString &key, bool value);
    bool set(const QString &key, double value);
    bool set(const QString &key, const QStringList &value);
    /// A path as text when it is UTF-8, else as {"base64": its bytes}: a file name is bytes, and
    /// JSON text can hold only UTF-8.
    bool setLocation(const QString &key, const std::filesystem::path &value);
    bool remove(const QString &key);

    Trouble trouble() const;

    /// How many times the file was opened for reading: the seam that shows reads come from memory.
    std::uint64_t opens() const;

signals:
    /// `trouble()` changed; sent on the thread that read or wrote.
    void troubleChanged();

private:
    struct Memory;
    /// Hands the value under `key`, from memory, to `use`; nothing when there is none.
    void read(const QString &key, const std::function<void(const nlohmann::json &)> &use);
    /// Stores `newValue` under `key`, or removes the key without one. Answers whether the file
    /// now holds the change.
    bool change(const QString &key, const nlohmann::json *newValue);

    std::function<std::filesystem::path()> location_;
    std::unique_ptr<Memory> memory_;
};

/// $XDG_CONFIG_HOME/foldwright/defaults.json, else ~/.config/foldwright/defaults.json.
std::filesystem::path file();

/// The settings file of the process, over `file()`; made on first use and kept to the end.
File &shared();

// The shared file's values.
std::optional<QString> string(const QString &key);
std::optional<bool> boolean(const QString &key);
std::optional<double> number(const QString &key);
std::optional<QStringList> stringList(const QString &key);
std::optional<std::filesystem::path> location(const QString &key);

bool set(const QString &key, const QString &value);
bool set(const QString &key, const char *value);
bool set(const QString &key, bool value);
bool set(const QString &key, double value);
bool set(const QString &key, const QStringList &value);
bool setLocation(const QString &key, const std::filesystem::path &value);
bool remove(const QString &key);

/// `set` for the main thread: the write (which ends with an fsync) runs on a worker thread, one
/// after another in the order asked, so the window never waits for the disk. Reads of the file
/// see the value once it is written.
void setSoon(const QString &key, bool value);
/// Waits for the writes `setSoon` started. The app waits for them before it ends.
void finishWrites();

} // namespace Defaults
