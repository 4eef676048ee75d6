#pragma once

// Reading `git status --porcelain=v2 --branch -z`: the branch headers and the entries, from the
// bytes git wrote. Paths are never decoded; the reader only counts them.

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Git {

struct Porcelain {
    /// The branch has no commit yet ("# branch.oid (initial)").
    bool initial = false;
    /// The checked-out commit ("# branch.oid <id>"); empty when there is none yet.
    std::string head;
    /// No branch is checked out ("# branch.head (detached)").
    bool detached = false;
    /// The checked-out branch; absent when detached or when git printed no branch header.
    std::optional<QString> branch;
    /// The branch has an upstream configured ("# branch.upstream").
    bool hasUpstream = false;
    /// That upstream as git names it ("origin/main").
    std::optional<QString> upstream;
    /// Commits only here and only on the upstream; absent when the upstream is gone.
    std::optional<int> ahead;
    std::optional<int> behind;
    /// Changed, staged, unmerged and untracked entries: one per line of `status --porcelain`.
    int entries = 0;
    /// The tracked entries whose file differs from the index, as bytes, in git's order.
    std::vector<std::string> changedInWorkTree;
    /// At least one entry is unmerged: a conflict waits to be resolved.
    bool unmerged = false;

    /// An upstream is configured but its branch is gone (deleted on GitHub, then pruned).
    bool upstreamGone() const { return hasUpstream && (!ahead || !behind); }
};

/// Reads the listing; records it does not know are passed over.
Porcelain readPorcelain(std::string_view bytes);

/// The NUL-separated items of -z output, empty ones dropped, as bytes.
std::vector<std::string> nulSeparated(std::string_view bytes);

/// Calls `each` with every item `nulSeparated` would give, in order, without copying any: a
/// listing of a large project holds tens of thousands of names. Stops at the first item for
/// which `each` answers true, and says whether one did.
template <typename Each> bool anyNulSeparated(std::string_view bytes, Each each) {
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\0', start);
        if (end == std::string_view::npos) end = bytes.size();
        if (end > start && each(bytes.substr(start, end - start))) return true;
        start = end + 1;
    }
    return false;
}

} // namespace Git
