#include "tools/git_porcelain.h"

#include <charconv>

namespace Git {
namespace {

std::optional<int> signedCount(std::string_view text, char sign) {
    if (text.size() < 2 || text.front() != sign) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data() + 1, text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

void readHeader(std::string_view header, Porcelain &status) {
    const auto space = header.find(' ');
    const std::string_view name = header.substr(0, space);
    const std::string_view value = space == std::string_view::npos ? std::string_view() : header.substr(space + 1);
    if (name == "branch.oid") {
        status.initial = value == "(initial)";
        if (!status.initial) status.head = std::string(value);
    } else if (name == "branch.head") {
        status.detached = value == "(detached)";
        if (!status.detached) status.branch = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
    } else if (name == "branch.upstream") {
        status.hasUpstream = true;
        status.upstream = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
    } else if (name == "branch.ab") {
        const auto gap = value.find(' ');
        if (gap == std::string_view::npos) return;
        status.ahead = signedCount(value.substr(0, gap), '+');
        status.behind = signedCount(value.substr(gap + 1), '-');
    }
}

/// The path of an ordinary ("1") or renamed ("2") entry: after the given number of fields.
std::string_view entryPath(std::string_view record, int fields) {
    size_t from = 0;
    for (int i = 0; i < fields; ++i) {
        const size_t space = record.find(' ', from);
        if (space == std::string_view::npos) return {};
        from = space + 1;
    }
    return record.substr(from);
}

/// Records the entry when its work-tree side (the second of "XY") changed.
void noteWorkTreeChange(std::string_view record, int fields, Porcelain &status) {
    if (record.size() < 4 || record[3] == '.') return;
    const std::string_view path = entryPath(record, fields);
    if (!path.empty()) status.changedInWorkTree.emplace_back(path);
}

} // namespace

std::vector<std::string> nulSeparated(std::string_view bytes) {
    std::vector<std::string> items;
    anyNulSeparated(bytes, [&](std::string_view item) {
        items.emplace_back(item);
        return false;
    });
    return items;
}

Porcelain readPorcelain(std::string_view bytes) {
    Porcelain status;
    size_t start = 0;
    bool originalPathNext = false;
    while (start < bytes.size()) {
        size_t end = bytes.find('\0', start);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view record = bytes.substr(start, end - start);
        start = end + 1;
        if (originalPathNext) {
            // A rename or copy is followed by the path it came from: part of the same entry.
            originalPathNext = false;
            continue;
        }
        if (record.size() < 2 || record[1] != ' ') continue;
        switch (record[0]) {
        case '#': readHeader(record.substr(2), status); break;
        case '2':
            originalPathNext = true;
            ++status.entries;
            noteWorkTreeChange(record, 9, status);
            break;
        case 'u':
            status.unmerged = true;
            ++status.entries;
            break;
        case '1':
            ++status.entries;
            noteWorkTreeChange(record, 8, status);
            break;
        case '?': ++status.entries; break;
        default: break;
        }
    }
    return status;
}

} // namespace Git
