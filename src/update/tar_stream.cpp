#include "update/tar_stream.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::size_t block = 512;
/// A long name or an extended header is a few hundred bytes; far more is no archive of ours.
constexpr std::int64_t maxMeta = 64 * 1024;
constexpr std::int64_t huge = std::numeric_limits<std::int64_t>::max();

bool isZero(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

/// An octal number as tar writes it: blanks first, digits, then a blank or NUL (or the field's end).
bool readOctal(std::string_view field, std::int64_t &value) {
    std::size_t at = 0;
    while (at < field.size() && field[at] == ' ')
        ++at;
    const std::size_t first = at;
    value = 0;
    for (; at < field.size() && field[at] >= '0' && field[at] <= '7'; ++at) {
        if (value > (huge >> 3)) return false;
        value = value * 8 + (field[at] - '0');
    }
    return at > first && (at == field.size() || field[at] == ' ' || field[at] == '\0');
}

/// A size field: octal, or GNU's base-256 for large values (a first byte of 0x80, then big-endian).
bool readSize(std::string_view field, std::int64_t &value) {
    const auto first = static_cast<unsigned char>(field[0]);
    if ((first & 0x80) == 0) return readOctal(field, value);
    if (first != 0x80) return false; // negative
    value = 0;
    for (std::size_t at = 1; at < field.size(); ++at) {
        if (value > (huge >> 8)) {
            value = huge; // more than any bound
            return true;
        }
        value = (value << 8) | static_cast<unsigned char>(field[at]);
    }
    return true;
}

/// tar accepts the sum of the header's bytes read as unsigned or as signed, the checksum field
/// counting as blanks.
bool checksumHolds(std::string_view header) {
    std::int64_t stored = 0;
    if (!readOctal(header.substr(148, 8), stored)) return false;
    std::int64_t asUnsigned = 0;
    std::int64_t asSigned = 0;
    for (std::size_t at = 0; at < block; ++at) {
        const char c = at >= 148 && at < 156 ? ' ' : header[at];
        asUnsigned += static_cast<unsigned char>(c);
        asSigned += static_cast<signed char>(c);
    }
    return stored == asUnsigned || stored == asSigned;
}

bool isEntry(char type) { return type == '0' || type == '\0' || type == '7' || type == '5' || type == '2'; }
/// Extended headers (pax) and GNU long names: they describe the entry that follows.
bool isMeta(char type) { return type == 'x' || type == 'g' || type == 'L' || type == 'K'; }

} // namespace

void TarStream::take(std::string_view bytes, std::string &pass) {
    while (!bytes.empty() && verdict_ == Verdict::More) {
        // The bulk of an archive is data: whole blocks of it go on in one piece.
        if (part_ == Part::Data && partial_.empty()) {
            const auto whole = std::min<std::int64_t>(blocksLeft_, static_cast<std::int64_t>(bytes.size() / block));
            if (whole > 0) {
                const std::size_t length = static_cast<std::size_t>(whole) * block;
                pass.append(bytes.substr(0, length));
                bytes.remove_prefix(length);
                blocksLeft_ -= whole;
                if (blocksLeft_ == 0) part_ = Part::Header;
                continue;
            }
        }
        const std::size_t length = std::min(block - partial_.size(), bytes.size());
        partial_.append(bytes.substr(0, length));
        bytes.remove_prefix(length);
        if (partial_.size() < block) return;
        std::string whole;
        whole.swap(partial_);
        takeBlock(whole, pass);
    }
}

void TarStream::finish(std::string &pass) {
    if (verdict_ != Verdict::More) return;
    if (part_ != Part::Header || !partial_.empty()) return stop(Verdict::Damaged);
    pass.append(2 * block, '\0');
    stop(Verdict::End);
}

void TarStream::takeBlock(std::string_view bytes, std::string &pass) {
    switch (part_) {
    case Part::Header: takeHeader(bytes, pass); return;
    case Part::Data:
        pass.append(bytes);
        if (--blocksLeft_ == 0) part_ = Part::Header;
        return;
    case Part::Meta:
        pass.append(bytes);
        meta_.append(bytes.substr(
            0, static_cast<std::size_t>(std::min<std::int64_t>(block, metaSize_ - std::int64_t(meta_.size())))));
        if (--blocksLeft_ == 0) endMeta();
        return;
    }
}

void TarStream::takeHeader(std::string_view header, std::string &pass) {
    if (isZero(header)) {
        // The end: tar reads up to a second zero block.
        pass.append(header);
        pass.append(block, '\0');
        return stop(Verdict::End);
    }
    if (!checksumHolds(header)) return stop(Verdict::Damaged);
    const char type = header[156];
    std::int64_t size = 0;
    if (!readSize(header.substr(124, 12), size)) return stop(Verdict::Damaged);
    const bool meta = isMeta(type);
    if (!meta && !isEntry(type)) return stop(Verdict::Unsupported);
    if (meta && size > maxMeta) return stop(Verdict::Damaged);
    if (!meta && nextSize_ >= 0) size = nextSize_;
    // tar reads no data after a folder or a link: a size there would part its reading from ours.
    if ((type == '5' || type == '2') && size != 0) return stop(Verdict::Unsupported);

    const std::int64_t blocks = size / std::int64_t(block) + (size % std::int64_t(block) != 0);
    const std::int64_t room = (limits_.maxBytes - bytes_) / std::int64_t(block) - 1; // less this header
    if (!meta && entries_ >= limits_.maxEntries) return stop(Verdict::TooMany);
    if (room < 0 || blocks > room) return stop(Verdict::TooLarge);
    bytes_ += (blocks + 1) * std::int64_t(block);
    pass.append(header);
    blocksLeft_ = blocks;

    if (meta) {
        metaKind_ = type;
        metaSize_ = size;
        meta_.clear();
        part_ = Part::Meta;
        if (blocks == 0) endMeta();
        return;
    }
    ++entries_;
    nextSize_ = -1;
    part_ = blocks == 0 ? Part::Header : Part::Data;
}

void TarStream::endMeta() {
    part_ = Part::Header;
    if (metaKind_ != 'x' && metaKind_ != 'g') return; // a long name or link target
    // Records of the form "<length> <key>=<value>\n"; the length counts the whole record.
    std::string_view records(meta_);
    while (!records.empty() && verdict_ == Verdict::More) {
        if (records.front() == '\0') break; // padding after the last record
        const std::size_t blank = records.find(' ');
        std::int64_t length = 0;
        for (std::size_t at = 0; at < blank && blank != std::string_view::npos; ++at) {
            if (records[at] < '0' || records[at] > '9' || length > maxMeta) return stop(Verdict::Damaged);
            length = length * 10 + (records[at] - '0');
        }
        if (blank == std::string_view::npos || blank == 0 || length <= std::int64_t(blank) + 1 ||
            length > std::int64_t(records.size()) || records[std::size_t(length) - 1] != '\n')
            return stop(Verdict::Damaged);
        const std::string_view record = records.substr(blank + 1, std::size_t(length) - blank - 2);
        records.remove_prefix(std::size_t(length));
        const std::size_t equals = record.find('=');
        if (equals == std::string_view::npos) return stop(Verdict::Damaged);
        const std::string_view key = record.substr(0, equals);
        const std::string_view value = record.substr(equals + 1);
        // A sparse file unpacks to more than the archive holds.
        if (key.starts_with("GNU.sparse")) return stop(Verdict::Unsupported);
        if (key != "size") continue;
        if (metaKind_ == 'g') return stop(Verdict::Unsupported);
        std::int64_t size = 0;
        if (value.empty()) return stop(Verdict::Damaged);
        for (const char c : value) {
            if (c < '0' || c > '9') return stop(Verdict::Damaged);
            if (size > (huge - 9) / 10) {
                size = huge;
                break;
            }
            size = size * 10 + (c - '0');
        }
        nextSize_ = size;
    }
}
