#pragma once

// TarStream: reads a tar archive's bytes as they pass on their way to tar, and says how far they
// may go. Headers are read, data is only counted. It stops before the header of the first entry
// that would take the archive past its bounds (bytes read by tar, entries made) or that is
// anything but a folder, a plain file or a symbolic link, and after the archive's end, to which it
// adds the second zero block tar expects. So whatever tar writes stays within the bounds:
//
//     TarStream walk({2LL << 30, 100'000});
//     std::string pass;
//     walk.take(chunk, pass);   // write `pass` on to tar
//     if (walk.verdict() != TarStream::Verdict::More) ... stop reading
//     walk.finish(pass);        // when the input has ended

#include <cstdint>
#include <string>
#include <string_view>

class TarStream {
public:
    struct Limits {
        /// The most bytes tar may read: headers, names and data together.
        std::int64_t maxBytes;
        /// The most folders, files and links it may make.
        std::int64_t maxEntries;
    };

    enum class Verdict {
        /// Nothing wrong so far; more may come.
        More,
        /// The archive's end has passed, whole.
        End,
        /// The next entry would pass `maxBytes`.
        TooLarge,
        /// The next entry would pass `maxEntries`.
        TooMany,
        /// An entry that is no folder, plain file or link (a device, a pipe, a hard link, a
        /// sparse file...).
        Unsupported,
        /// Not a tar archive, or one cut off or spoilt.
        Damaged,
    };

    explicit TarStream(Limits limits) : limits_(limits) {}

    /// Takes the next bytes of the archive and appends to `pass` those that may go on to tar.
    /// Once the verdict is no longer `More`, nothing more passes.
    void take(std::string_view bytes, std::string &pass);
    /// The input has ended: an archive that ends between two entries counts as whole, and the
    /// zero blocks that close it are appended to `pass`; one that ends inside an entry is damaged.
    void finish(std::string &pass);

    Verdict verdict() const { return verdict_; }
    /// Folders, files and links so far.
    std::int64_t entries() const { return entries_; }

private:
    enum class Part { Header, Data, Meta };

    void takeBlock(std::string_view block, std::string &pass);
    void takeHeader(std::string_view header, std::string &pass);
    void endMeta();
    void stop(Verdict verdict) { verdict_ = verdict; }

    Limits limits_;
    Verdict verdict_ = Verdict::More;
    Part part_ = Part::Header;
    /// A block that has not arrived whole yet.
    std::string partial_;
    /// Blocks of the current entry's data still to come.
    std::int64_t blocksLeft_ = 0;
    /// The data of a meta entry (a long name, extended attributes) and its kind.
    std::string meta_;
    std::int64_t metaSize_ = 0;
    char metaKind_ = 0;
    /// The size an extended header set for the next entry; -1 when none.
    std::int64_t nextSize_ = -1;
    std::int64_t bytes_ = 0;
    std::int64_t entries_ = 0;
};
