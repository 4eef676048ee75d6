// A stand-in for Git LFS's command-line program, as far as git's filter runs it:
//   clean -- <file>    reads the file's content from standard input and writes the pointer a
//                      commit holds in its place (the oid is a stand-in digest, not SHA-256)
//   smudge -- <file>   writes standard input back unchanged
//   filter-process     the same two as one long-running filter (git's pkt-line protocol)
//   --version          names itself
// With FOLDWRIGHT_FAKE_GIT_LFS_STALL set, `clean` never answers: it waits until it is ended, the
// way a filter stuck on something would.

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

std::string pointerFor(const std::string &content) {
    std::uint64_t digest = 1469598103934665603ULL;
    for (const char c : content)
        digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    char text[200];
    std::snprintf(text, sizeof text, "version https://git-lfs.github.com/spec/v1\noid sha256:%016llx%048d\nsize %zu\n",
                  static_cast<unsigned long long>(digest), 0, content.size());
    return text;
}

bool readAll(int fd, char *into, size_t size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, into, size);
        if (n <= 0) return false;
        into += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

/// One packet's data; none at the end of input; an empty one for a flush packet.
bool readPacket(std::string &data) {
    char length[5] = {};
    if (!readAll(0, length, 4)) return false;
    const size_t size = std::strtoul(length, nullptr, 16);
    data.assign(size > 4 ? size - 4 : 0, '\0');
    return data.empty() || readAll(0, data.data(), data.size());
}

void writePacket(const std::string &data) {
    char length[5];
    std::snprintf(length, sizeof length, "%04zx", data.size() + 4);
    std::string packet = std::string(length) + data;
    const char *at = packet.data();
    size_t left = packet.size();
    while (left > 0) {
        const ssize_t n = ::write(1, at, left);
        if (n <= 0) std::exit(1);
        at += n;
        left -= static_cast<size_t>(n);
    }
}

void flush() {
    if (::write(1, "0000", 4) != 4) std::exit(1);
}

/// Packets up to the next flush, joined.
bool readUntilFlush(std::string &joined, std::string *command = nullptr) {
    joined.clear();
    std::string data;
    for (;;) {
        if (!readPacket(data)) return false;
        if (data.empty()) return true;
        if (command && data.rfind("command=", 0) == 0) *command = data.substr(8, data.find('\n') - 8);
        joined += data;
    }
}

int filterProcess() {
    std::string text;
    if (!readUntilFlush(text)) return 1; // git-filter-client, version=2
    writePacket("git-filter-server\n");
    writePacket("version=2\n");
    flush();
    if (!readUntilFlush(text)) return 1; // capabilities
    writePacket("capability=clean\n");
    writePacket("capability=smudge\n");
    flush();
    for (;;) {
        std::string command, content;
        if (!readUntilFlush(text, &command)) return 0;
        if (!readUntilFlush(content)) return 1;
        if (command == "clean" && std::getenv("FOLDWRIGHT_FAKE_GIT_LFS_STALL"))
            for (;;)
                ::pause();
        const std::string answer = command == "clean" ? pointerFor(content) : content;
        writePacket("status=success\n");
        flush();
        for (size_t at = 0; at < answer.size(); at += 65516)
            writePacket(answer.substr(at, 65516));
        flush();
        flush();
    }
}

} // namespace

int main(int argc, char **argv) {
    if (argc >= 2 && std::strcmp(argv[1], "filter-process") == 0) return filterProcess();
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("git-lfs/3.3.0 (fake)");
        return 0;
    }
    if (argc < 2 || (std::strcmp(argv[1], "clean") != 0 && std::strcmp(argv[1], "smudge") != 0)) return 2;
    const bool clean = std::strcmp(argv[1], "clean") == 0;
    if (clean && std::getenv("FOLDWRIGHT_FAKE_GIT_LFS_STALL"))
        for (;;)
            ::pause();

    std::uint64_t digest = 1469598103934665603ULL;
    std::uint64_t size = 0;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n <= 0) break;
        size += static_cast<std::uint64_t>(n);
        if (!clean) {
            if (::write(1, buffer, static_cast<size_t>(n)) != n) return 1;
            continue;
        }
        for (ssize_t i = 0; i < n; ++i)
            digest = (digest ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ULL;
    }
    if (!clean) return 0;
    std::printf("version https://git-lfs.github.com/spec/v1\noid sha256:%016llx%048d\nsize %llu\n",
                static_cast<unsigned long long>(digest), 0, static_cast<unsigned long long>(size));
    return 0;
}
