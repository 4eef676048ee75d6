// Undoing the linking when Foldwright leaves a computer: each link of Claude Code's folder that
// leads into the settings clone is replaced by a copy of what it leads to, so Claude Code keeps
// its settings, skills and memory once the clone is gone. A link is replaced only after its copy
// is whole; a copy that fails leaves the link as it was.

#include "claude/claude_config.h"

#include "platform/error_text.h"
#include "platform/projects_folder.h"
#include "platform/safe_files.h"

#include <cerrno>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// True when the link at `link` leads to `clone` or into it (a link that leads nowhere too).
bool leadsInto(const fs::path &link, const fs::path &clone) {
    std::error_code ec;
    fs::path target = fs::read_symlink(link, ec);
    if (ec) return false;
    if (target.is_relative()) target = link.parent_path() / target;
    const fs::path resolved = fs::weakly_canonical(target, ec);
    if (ec) return false;
    const std::string &r = resolved.native();
    const std::string &c = clone.native();
    return r == c || (r.size() > c.size() && r.starts_with(c) && r[c.size()] == '/');
}

/// "." + the item's name + `mark` + this process's id, beside the item: ours, recognisably.
fs::path besides(const fs::path &item, const char *mark) {
    return item.parent_path() / ("." + item.filename().native() + mark + std::to_string(::getpid()));
}

/// Replaces the link at `link` with a copy of what it leads to; the reason when it cannot.
std::optional<QString> replaceWithCopy(const fs::path &link) {
    std::error_code ec;
    const fs::path target = fs::canonical(link, ec);
    if (ec) {
        // It leads to nothing: there is nothing to keep.
        if (::unlink(link.c_str()) != 0) return ErrorText::plain(errno);
        return std::nullopt;
    }
    const bool folder = fs::is_directory(target, ec);
    const fs::path copy = besides(link, ".foldwright-copy-");
    fs::remove_all(copy, ec); // a leftover of an earlier run that stopped half-way
    ec.clear();
    fs::copy(target, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove_all(copy, ignored);
        return ErrorText::plain(ec.value());
    }
    if (!folder) {
        // A rename puts the file in the link's place in one step.
        if (::rename(copy.c_str(), link.c_str()) == 0) return std::nullopt;
        const int error = errno;
        ::unlink(copy.c_str());
        return ErrorText::plain(error);
    }
    // A folder cannot be renamed over a link: the link steps aside first and comes back if the
    // copy cannot take its place.
    const fs::path aside = besides(link, ".foldwright-link-");
    if (!SafeFiles::move(link, aside)) {
        const int error = errno;
        fs::remove_all(copy, ec);
        return ErrorText::plain(error);
    }
    if (!SafeFiles::move(copy, link)) {
        const int error = errno;
        SafeFiles::move(aside, link);
        fs::remove_all(copy, ec);
        return ErrorText::plain(error);
    }
    ::unlink(aside.c_str());
    return std::nullopt;
}

} // namespace

ClaudeConfig::Unlinked ClaudeConfig::unlink() const {
    // Both names depend on the marker, which goes at the end.
    const fs::path clone = repoDir();
    const fs::path mark = marker();
    std::error_code ec;
    fs::path resolvedClone = fs::weakly_canonical(clone, ec);
    if (ec) resolvedClone = clone.lexically_normal();

    std::vector<fs::path> items{claudeDir() / "CLAUDE.md", claudeDir() / "settings.json", claudeDir() / "skills"};
    for (fs::directory_iterator it(claudeDir() / "projects", ec), end; !ec && it != end; it.increment(ec))
        items.push_back(it->path() / "memory");

    Unlinked result;
    for (const fs::path &item : items) {
        if (!SafeFiles::isLink(item) || !leadsInto(item, resolvedClone)) continue;
        if (const std::optional<QString> why = replaceWithCopy(item))
            result.failures << ProjectsFolder::display(item) + QStringLiteral(" still leads into ") +
                                   ProjectsFolder::display(clone) + QStringLiteral(" (") + *why + QStringLiteral(").");
        else
            ++result.copied;
    }
    if (result.failures.isEmpty() && SafeFiles::isFile(mark)) ::unlink(mark.c_str());
    return result;
}
