#pragma once

// Tar archives made byte by byte, for the tests of what unpacking lets through: any entry type,
// any size field and any owner, without a tar program that would refuse to make them.
//
//     const std::string archive = kit::tarArchive({kit::folder("Foldwright.app/"), kit::file("Foldwright.app/a",
//     "hi")}); kit::writeFile(path, kit::gzip(archive));

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace kit {

struct TarEntry {
    std::string name;
    char type = '0';
    std::string data;
    int mode = 0644;
    int uid = 0;
    std::string link;
    /// The size the header claims, when not the data's (the data is then cut or padded to it, up
    /// to 1 MiB; a larger claim carries no data at all).
    std::optional<std::int64_t> claimed;
    /// The size field written as GNU's base-256 number.
    bool base256 = false;
    /// A header whose checksum does not add up.
    bool spoilChecksum = false;
};

inline TarEntry entry(const std::string &name, char type, const std::string &data = {}, int mode = 0644) {
    TarEntry made;
    made.name = name;
    made.type = type;
    made.data = data;
    made.mode = mode;
    return made;
}
inline TarEntry folder(const std::string &name, int mode = 0755) { return entry(name, '5', {}, mode); }
inline TarEntry file(const std::string &name, const std::string &data, int mode = 0644) {
    return entry(name, '0', data, mode);
}
inline TarEntry symlink(const std::string &name, const std::string &target) {
    TarEntry made = entry(name, '2', {}, 0777);
    made.link = target;
    return made;
}
/// GNU's long name for the entry that follows.
inline TarEntry longName(const std::string &name) { return entry("././@LongLink", 'L', name); }
/// A pax record: "<length> key=value\n", the length counting the whole record.
inline std::string paxRecord(const std::string &key, const std::string &value) {
    const std::string body = " " + key + "=" + value + "\n";
    std::size_t length = body.size() + 1;
    while (std::to_string(length).size() + body.size() != length)
        ++length;
    return std::to_string(length) + body;
}
/// An extended header for the entry that follows.
inline TarEntry pax(const std::vector<std::string> &records) {
    std::string data;
    for (const std::string &record : records)
        data += record;
    return entry("PaxHeaders/x", 'x', data);
}

inline std::string octal(std::int64_t value, std::size_t width) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*llo", static_cast<int>(width - 1), static_cast<long long>(value));
    return std::string(buffer, width - 1) + '\0';
}

inline std::string tarHeader(const TarEntry &entry) {
    std::string header(512, '\0');
    const auto put = [&header](std::size_t at, const std::string &text, std::size_t width) {
        std::memcpy(header.data() + at, text.data(), std::min(text.size(), width));
    };
    const std::int64_t size = entry.claimed.value_or(static_cast<std::int64_t>(entry.data.size()));
    put(0, entry.name, 100);
    put(100, octal(entry.mode, 8), 8);
    put(108, octal(entry.uid, 8), 8);
    put(116, octal(entry.uid, 8), 8);
    if (entry.base256) {
        header[124] = static_cast<char>(0x80);
        for (int at = 0; at < 8; ++at)
            header[135 - at] = static_cast<char>((size >> (8 * at)) & 0xff);
    } else {
        put(124, octal(size, 12), 12);
    }
    put(136, octal(1700000000, 12), 12);
    header[156] = entry.type;
    put(157, entry.link, 100);
    put(257,
        std::string("ustar\0"
                    "00",
                    8),
        8);
    put(148, std::string(8, ' '), 8);
    unsigned sum = 0;
    for (const char c : header)
        sum += static_cast<unsigned char>(c);
    char checksum[8];
    std::snprintf(checksum, sizeof checksum, "%06o", sum);
    std::memcpy(header.data() + 148, checksum, 6);
    header[154] = '\0';
    header[155] = ' ';
    if (entry.spoilChecksum) header[99] ^= 1;
    return header;
}

/// One entry as it stands in an archive: header, data, padding to whole blocks.
inline std::string tarBlocks(const TarEntry &entry) {
    std::string data = entry.data;
    if (entry.claimed && *entry.claimed <= (1 << 20)) data.resize(static_cast<std::size_t>(*entry.claimed), 'x');
    if (entry.claimed && *entry.claimed > (1 << 20)) data.clear();
    data.resize((data.size() + 511) / 512 * 512, '\0');
    return tarHeader(entry) + data;
}

/// The entries in a row, closed by two zero blocks when `closed`.
inline std::string tarArchive(const std::vector<TarEntry> &entries, bool closed = true) {
    std::string archive;
    for (const TarEntry &entry : entries)
        archive += tarBlocks(entry);
    if (closed) archive.append(1024, '\0');
    return archive;
}

/// `bytes` compressed as one gzip member.
inline std::string gzip(const std::string &bytes) {
    z_stream zip{};
    deflateInit2(&zip, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zip, static_cast<uLong>(bytes.size())) + 64, '\0');
    zip.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    zip.avail_in = static_cast<uInt>(bytes.size());
    zip.next_out = reinterpret_cast<Bytef *>(out.data());
    zip.avail_out = static_cast<uInt>(out.size());
    deflate(&zip, Z_FINISH);
    out.resize(zip.total_out);
    deflateEnd(&zip);
    return out;
}

} // namespace kit
