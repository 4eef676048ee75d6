/*
 * Unpacks a .tar.gz archive into a folder by feeding /bin/tar through a named pipe, so every byte
 * tar reads has first passed a `TarStream` that enforces size and entry limits. `run` creates the
 * pipe beside the target folder, starts `feed` on a worker thread and runs tar on the pipe. `feed`
 * opens the pipe once tar reads it, inflates the gzip input in chunks and writes only what the
 * walk lets pass. The two sides share an atomic flag that tells the feeder tar has ended. The
 * walk's verdict outranks tar's own result when the error text is chosen.
 */
#include "update/unpack.h"

#include "platform/byte_count.h"
#include "platform/byte_text.h"
#include "platform/error_text.h"
#include "platform/safe_files.h"
#include "tools/shell.h"
#include "update/tar_stream.h"

#include <QCoroFuture>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace Unpack {
namespace {

namespace fs = std::filesystem;

const QString tar = QStringLiteral("/bin/tar");

/// What the feeding side saw.
struct Fed {
    // Stays More when the input or the pipe failed before the walk reached a verdict.
    TarStream::Verdict verdict = TarStream::Verdict::More;
    /// The archive or the pipe failed us (tar stopped reading, or never started to).
    bool cutShort = false;
};

// Owns one descriptor and closes it on destruction; copying is deleted, so no two owners can close
// it.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

/// Opens the pipe for writing once tar has opened it for reading; -1 when tar has ended first.
int openWhenRead(const fs::path &pipe, const std::atomic<bool> &tarEnded) {
    while (!tarEnded.load()) {
        // With O_NONBLOCK, opening a pipe for writing fails with ENXIO while no reader has it
        // open, instead of blocking until tar opens it. Blocking is restored at once, so later
        // writes wait for tar.
        const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        // Any other error gives up. ENXIO and EINTR retry every 10 ms until tar is marked ended.
        if (errno != ENXIO && errno != EINTR) return -1;
        QThread::msleep(10); // tar is starting
    }
    return -1;
}

/// Decompresses `archive` (gzip, one member or several in a row, as gzip reads them) and writes
/// what `walk` lets pass into the pipe. Runs on a worker thread while tar reads.
Fed feed(const fs::path &archive, const fs::path &pipe, Limits limits, std::shared_ptr<std::atomic<bool>> tarEnded) {
    Fed fed;
    // Both descriptors are opened before either is checked; each is closed by its Fd whichever
    // fails.
    Fd out(openWhenRead(pipe, *tarEnded));
    Fd in(::open(archive.c_str(), O_RDONLY | O_CLOEXEC));
    if (out.get() < 0 || in.get() < 0) {
        fed.cutShort = true;
        return fed;
    }
    TarStream walk({limits.maxBytes, limits.maxEntries});
    z_stream zip{};
    // 16 + MAX_WBITS makes zlib expect a gzip header and trailer, not a raw or zlib stream.
    if (inflateInit2(&zip, 16 + MAX_WBITS) != Z_OK) {
        fed.cutShort = true;
        return fed;
    }
    std::string input(64 * 1024, '\0');
    std::string output(256 * 1024, '\0');
    std::string pass;
    bool memberEnded = false;
    bool inputEnded = false;
    // Runs until the walk reaches a verdict or a write to tar fails. Input is read only after zlib
    // has used up the previous chunk.
    while (walk.verdict() == TarStream::Verdict::More && !fed.cutShort) {
        if (zip.avail_in == 0) {
            const ssize_t got = ::read(in.get(), input.data(), input.size());
            // A read interrupted by a signal is retried; 0 or another error ends the input.
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                inputEnded = true;
                break;
            }
            zip.next_in = reinterpret_cast<Bytef *>(input.data());
            zip.avail_in = static_cast<uInt>(got);
        }
        // After Z_STREAM_END, the remaining or newly read input starts the next gzip member.
        // inflateReset keeps the gzip mode and window size set at init.
        if (memberEnded) {
            // Another member follows the one that ended.
            inflateReset(&zip);
            memberEnded = false;
        }
        zip.next_out = reinterpret_cast<Bytef *>(output.data());
        zip.avail_out = static_cast<uInt>(output.size());
        const int status = inflate(&zip, Z_NO_FLUSH);
        // Z_BUF_ERROR only means no progress was possible this round and is not fatal; any other
        // error marks the archive damaged.
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            inflateEnd(&zip);
            return Fed{TarStream::Verdict::Damaged, fed.cutShort};
        }
        memberEnded = status == Z_STREAM_END;
        pass.clear();
        // Only the bytes produced this round go to the walk: the buffer size minus what zlib left
        // unused.
        walk.take(std::string_view(output.data(), output.size() - zip.avail_out), pass);
        // A failed write means tar stopped reading; the loop ends and the flag is reported.
        if (!SafeFiles::writeAll(out.get(), pass)) fed.cutShort = true;
    }
    inflateEnd(&zip);
    fed.verdict = walk.verdict();
    if (inputEnded && fed.verdict == TarStream::Verdict::More) {
        // A compressed stream cut off inside a member is damaged, whatever tar would make of it.
        if (!memberEnded) return Fed{TarStream::Verdict::Damaged, fed.cutShort};
        pass.clear();
        // Appends the closing zero blocks when the archive ended between entries, or marks it
        // damaged when it ended inside one.
        walk.finish(pass);
        if (!SafeFiles::writeAll(out.get(), pass)) fed.cutShort = true;
        fed.verdict = walk.verdict();
    }
    return fed;
}

} // namespace

QString tooLarge(const Limits &limits) {
    return QStringLiteral("It unpacks to more than ") + ByteCount::limitText(limits.maxBytes) + u'.';
}

QString tooMany(const Limits &limits) {
    return QStringLiteral("It holds more than ") + QString::number(limits.maxEntries) +
           QStringLiteral(" files and folders.");
}

QString unsupported() { return QStringLiteral("It holds something other than files, folders and links."); }

QString damaged() { return QStringLiteral("It is not a whole .tar.gz archive."); }

QCoro::Task<std::optional<QString>> run(fs::path archive, fs::path into, Limits limits, double timeoutSeconds) {
    // The pipe sits in the parent of `into`. A leftover from an earlier run is removed first so
    // mkfifo can create it.
    const fs::path pipe = into.parent_path() / pipeName;
    std::error_code ignored;
    fs::remove(pipe, ignored);
    if (::mkfifo(pipe.c_str(), 0600) != 0)
        co_return QStringLiteral("Its work folder can't be used (") + ErrorText::plain(errno) + QStringLiteral(").");

    auto tarEnded = std::make_shared<std::atomic<bool>>(false);
    // The feeder runs alongside tar; it gets a descriptor only once tar opens the pipe for
    // reading.
    QFuture<Fed> feeding = QtConcurrent::run(feed, archive, pipe, limits, tarEnded);
    QStringList args;
    // -B lets tar reassemble short reads from the pipe into whole records. The two --no-same flags
    // stop tar from applying owners and permissions recorded in the archive.
    args << QStringLiteral("-x") << QStringLiteral("-B") << QStringLiteral("-f") << ByteText::fromPath(pipe)
         << QStringLiteral("-C") << ByteText::fromPath(into) << QStringLiteral("--no-same-owner")
         << QStringLiteral("--no-same-permissions");
    const ShellResult unpacked =
        co_await Shell::run(tar, args, std::nullopt, Shell::Environment(), std::nullopt, timeoutSeconds);
    // Set once tar has exited, so a feeder still waiting in openWhenRead gives up instead of
    // polling forever.
    tarEnded->store(true);
    // Awaited before the pipe is removed and before either result is judged.
    const Fed fed = co_await feeding;
    fs::remove(pipe, ignored);

    // When the walk stopped the stream, its reason is reported in place of tar's error.
    switch (fed.verdict) {
    case TarStream::Verdict::TooLarge: co_return tooLarge(limits);
    case TarStream::Verdict::TooMany: co_return tooMany(limits);
    case TarStream::Verdict::Unsupported: co_return unsupported();
    case TarStream::Verdict::Damaged: co_return damaged();
    case TarStream::Verdict::More:
    case TarStream::Verdict::End: break;
    }
    // tar's own message is used only when the walk found nothing wrong.
    if (!unpacked.ok()) co_return unpacked.message();
    // tar took what it was given, but it was not the whole archive.
    if (fed.verdict != TarStream::Verdict::End || fed.cutShort) co_return damaged();
    co_return std::nullopt;
}

} // namespace Unpack
