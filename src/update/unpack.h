#pragma once

// Unpack: opens an update's .tar.gz into a folder, within bounds. We decompress the archive
// ourselves and hand tar the plain stream through a named pipe, read by TarStream on the way, so:
// - what tar may write is bounded in bytes and entries, and it meets nothing but folders, plain
//   files and links (the stream stops before the first entry that is over a bound or anything
//   else);
// - tar ends with us: when this process dies, the pipe closes and tar reads the end;
// - tar makes everything as this user, with the archive's modes less the umask
//   (--no-same-owner --no-same-permissions), also when it runs as root.
//
//     std::optional<QString> failed = co_await Unpack::run(archive, work / "mnt", Unpack::Limits{}, 120);
//     if (failed) co_return failure(openFailed + *failed);

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace Unpack {

/// The named pipe tar reads, beside the folder unpacked into.
inline constexpr const char *pipeName = "Foldwright.tar";

struct Limits {
    /// The most bytes tar may read: far beyond any release, far below a full disk.
    std::int64_t maxBytes = std::int64_t(2) << 30;
    /// The most folders, files and links.
    std::int64_t maxEntries = 100'000;
};

/// The sentences for an archive that is over a bound.
QString tooLarge(const Limits &limits);
QString tooMany(const Limits &limits);
/// The sentence for an entry that is no folder, plain file or link.
QString unsupported();
/// The sentence for something that is no whole .tar.gz.
QString damaged();

/// Unpacks the .tar.gz `archive` into the existing folder `into` with /bin/tar, within `limits`
/// and `timeoutSeconds`; the named pipe lies beside `into` while it runs. None when the whole
/// archive was unpacked, else why not, as a sentence. What was unpacked stays for the caller.
QCoro::Task<std::optional<QString>> run(std::filesystem::path archive, std::filesystem::path into, Limits limits,
                                        double timeoutSeconds);

} // namespace Unpack
