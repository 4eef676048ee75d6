/*
 * Reads a repository's configuration files directly, without running git, and turns what it finds
 * into the options and environment for git commands run on a person's folder.
 * `readRepositoryConfig` finds the shared git directory through `commondir`, then reads `config`
 * and both `config.worktree` files with `ConfigReader`, following include and includeIf paths up
 * to ten levels deep. From those files it keeps the filter driver names and the `core.worktree`
 * values. `checkConfig` adds the fixed options, then uses the environment to empty every filter
 * driver except Git LFS, which it points at the installed program. `uncheckedFilters` and
 * `needsMissingGitLfs` answer from the same read.
 */
#include "tools/git_check_config.h"

#include "platform/byte_text.h"
#include "platform/safe_files.h"
#include "tools/git.h"
#include "tools/git_repository.h"
#include "tools/shell_quote.h"
#include "tools/tools.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>

namespace Git {
namespace {

namespace fs = std::filesystem;

/// git stops following includes at this depth too.
constexpr int includeDepth = 10;

// Leading git options: no optional locks, no fsmonitor, hooks looked up in /dev/null, an empty
// alternate-refs command, ssh taken only from GIT_SSH or plain ssh, and the ext protocol refused.
const QStringList fixedOptions{
    "--no-optional-locks",
    "-c",
    "core.fsmonitor=false",
    "-c",
    "core.hooksPath=/dev/null",
    "-c",
    "core.alternateRefsCommand=",
    "-c",
    "core.sshCommand=\"${GIT_SSH:-ssh}\"",
    "-c",
    "protocol.ext.allow=never",
    // No housekeeping in the person's repository after a fetch: that is their git's to do.
    "-c",
    "maintenance.auto=false",
    "-c",
    "gc.auto=0",
};

// Section and key names may hold letters, digits and '-'; `header` also admits '.' for the old
// subsection form.
bool isKeyChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; }
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

/// Reads a configuration file the way git does, as far as the sections, their subsections and
/// the values of `path` keys go. Parsing stops where git would refuse the file.
class ConfigReader {
public:
    // Keeps a view of the text rather than a copy, so the text must outlive the reader; `pos_`
    // only moves forward.
    explicit ConfigReader(std::string_view text) : text_(text) {}

    /// Calls `entry(section, subsection, key, value)` for every variable.
    template <class Entry> void read(Entry entry) {
        // The section and subsection persist from one header to the next, so a variable before any
        // header is reported with an empty section.
        std::string section, subsection;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '\n' || std::isspace(static_cast<unsigned char>(c))) continue;
            if (c == '#' || c == ';') {
                skipLine();
                continue;
            }
            if (c == '[') {
                if (!header(section, subsection)) return;
                continue;
            }
            // Anything but a letter, comment or header at the start of an entry stops parsing;
            // entries already reported stay reported.
            if (!std::isalpha(static_cast<unsigned char>(c))) return;
            std::string key(1, lower(c));
            while (pos_ < text_.size() && isKeyChar(text_[pos_]))
                key += lower(text_[pos_++]);
            while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t'))
                ++pos_;
            std::string value;
            // A key with no '=' (such as `bare` alone) gets an empty value; any other text after
            // the key stops parsing.
            if (pos_ < text_.size() && text_[pos_] == '=') {
                ++pos_;
                if (!readValue(value)) return;
            } else if (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '#' && text_[pos_] != ';') {
                return;
            }
            entry(section, subsection, key, value);
        }
    }

private:
    void skipLine() {
        while (pos_ < text_.size() && text_[pos_] != '\n')
            ++pos_;
    }

    // Returns false on a malformed header, which stops `read`. `[remote "Origin"]` gives section
    // "remote" and subsection "Origin", keeping its case; `[Filter.LFS]` gives section "filter"
    // and subsection "lfs".
    bool header(std::string &section, std::string &subsection) {
        section.clear();
        subsection.clear();
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == ']') break;
            if (std::isspace(static_cast<unsigned char>(c))) {
                while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
                    ++pos_;
                if (pos_ >= text_.size() || text_[pos_++] != '"') return false;
                for (;;) {
                    if (pos_ >= text_.size() || text_[pos_] == '\n') return false;
                    char s = text_[pos_++];
                    if (s == '"') break;
                    if (s == '\\') {
                        if (pos_ >= text_.size() || text_[pos_] == '\n') return false;
                        s = text_[pos_++];
                    }
                    subsection += s;
                }
                // The closing quote must be followed at once by ']'.
                return pos_ < text_.size() && text_[pos_++] == ']';
            }
            if (!isKeyChar(c) && c != '.') return false;
            section += lower(c);
        }
        // The old form [section.subsection]: the subsection was lowered with the rest.
        const auto dot = section.find('.');
        if (dot != std::string::npos) {
            subsection = section.substr(dot + 1);
            section.resize(dot);
        }
        return true;
    }

    // Unquoted whitespace is counted, not kept, and is written out only before the next kept
    // character. As a result, leading and trailing spaces are dropped while inner ones survive: `
    // a  b  # c` gives "a  b".
    bool readValue(std::string &value) {
        bool quoted = false, comment = false;
        size_t spaces = 0;
        while (pos_ < text_.size()) {
            char c = text_[pos_++];
            if (c == '\n') {
                if (quoted) return false;
                return true;
            }
            if (comment) continue;
            if (std::isspace(static_cast<unsigned char>(c)) && !quoted) {
                if (!value.empty()) ++spaces;
                continue;
            }
            if (!quoted && (c == ';' || c == '#')) {
                comment = true;
                continue;
            }
            value.append(spaces, ' ');
            spaces = 0;
            // A backslash before a newline joins the next line. Any escape other than t, b, n,
            // backslash or quote, or a quote still open at the newline, makes this return false.
            if (c == '\\') {
                if (pos_ >= text_.size()) return false;
                c = text_[pos_++];
                switch (c) {
                case '\n': continue;
                case 't': c = '\t'; break;
                case 'b': c = '\b'; break;
                case 'n': c = '\n'; break;
                case '\\':
                case '"': break;
                default: return false;
                }
                value += c;
                continue;
            }
            if (c == '"') {
                quoted = !quoted;
                continue;
            }
            value += c;
        }
        return !quoted;
    }

    std::string_view text_;
    size_t pos_ = 0;
};

// "~/x" resolves under HOME; any other relative path resolves against the including file's folder.
// For example, "extra.inc" included from /r/.git/config becomes /r/.git/extra.inc.
fs::path includeTarget(const fs::path &from, const std::string &value) {
    if (value.rfind("~/", 0) == 0) {
        const char *home = std::getenv("HOME");
        return fs::path(home ? home : "") / value.substr(2);
    }
    const fs::path target(value);
    return target.is_absolute() ? target : from.parent_path() / target;
}

// The depth limit and the set of lexically normalised paths read so far bound the recursion, so a
// cycle or a repeated include is read only once.
void collect(const fs::path &file, int depth, std::set<fs::path> &seen, RepositoryConfig &config) {
    if (depth > includeDepth || !seen.insert(file.lexically_normal()).second) return;
    const SafeFiles::SmallFile read = SafeFiles::readSmallFile(file, largestGitFile);
    // git skips a file that is not there; anything else it would stall on, read without end or
    // refuse.
    if (read.status == SafeFiles::SmallFile::Status::missing) return;
    // A forbidden file only sets `forbidden`; every other failure sets `damaged`, which never goes
    // back to false once set.
    if (read.status == SafeFiles::SmallFile::Status::forbidden) config.forbidden = true;
    if (read.status != SafeFiles::SmallFile::Status::read) {
        config.damaged = read.status != SafeFiles::SmallFile::Status::forbidden || config.damaged;
        return;
    }
    // Includes are followed only after the whole file has been parsed, so an included file's
    // entries are reported after the including file's own.
    std::vector<fs::path> includes;
    ConfigReader(read.bytes)
        .read([&](const std::string &section, const std::string &subsection, const std::string &key,
                  const std::string &value) {
            // Any subsection of `filter` counts as a driver, in whatever case the quoted header
            // wrote it.
            if (section == "filter" && !subsection.empty()) config.filterDrivers.push_back(subsection);
            if (section == "core" && subsection.empty() && key == "worktree") config.worktrees.push_back(value);
            // Every conditional include counts: a driver defined in one must not slip through.
            if ((section == "include" || section == "includeif") && key == "path" && !value.empty())
                includes.push_back(includeTarget(file, value));
        });
    for (const fs::path &included : includes)
        collect(included, depth + 1, seen, config);
}

/// Appends `entries` to the configuration passed in the environment, after any the app inherited.
void addConfigEntries(Shell::Environment &env, const std::vector<std::pair<std::string, std::string>> &entries) {
    // Numbering starts after any GIT_CONFIG_COUNT the app inherited, so the inherited KEY_n and
    // VALUE_n pairs stay in effect; a negative or non-numeric count starts at 0. With an inherited
    // count of 2 and three entries, this writes indices 2, 3 and 4 and sets the count to 5.
    int first = 0;
    if (const char *inherited = std::getenv("GIT_CONFIG_COUNT")) first = std::max(0, std::atoi(inherited));
    int index = first;
    for (const auto &[key, value] : entries) {
        env.insert(QStringLiteral("GIT_CONFIG_KEY_%1").arg(index), ByteText::fromBytes(key));
        env.insert(QStringLiteral("GIT_CONFIG_VALUE_%1").arg(index), ByteText::fromBytes(value));
        ++index;
    }
    env.insert(QStringLiteral("GIT_CONFIG_COUNT"), QString::number(index));
}

const std::string gitLfsDriver = "lfs";

} // namespace

// With no `commondir` file, the git directory is its own common directory; an unreadable one gives
// nullopt. Only the first line is used, with trailing CR and spaces trimmed, and a relative path
// is joined to `gitDir` without normalising.
std::optional<fs::path> commonDirectory(const fs::path &gitDir) {
    const SafeFiles::SmallFile common = SafeFiles::readSmallFile(gitDir / "commondir", largestGitFile);
    if (common.status == SafeFiles::SmallFile::Status::missing) return gitDir;
    if (common.status != SafeFiles::SmallFile::Status::read) return std::nullopt;
    std::string line = common.bytes.substr(0, common.bytes.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    if (line.empty()) return gitDir;
    const fs::path target(line);
    return target.is_absolute() ? target : gitDir / target;
}

// When the common directory is `gitDir` itself, the third file equals the second and `seen` skips
// it. Filter drivers end up sorted and unique; worktree values keep their order and duplicates.
RepositoryConfig readRepositoryConfig(const fs::path &gitDir) {
    RepositoryConfig config;
    const std::optional<fs::path> common = commonDirectory(gitDir);
    if (!common) {
        config.damaged = true;
        return config;
    }
    std::set<fs::path> seen;
    for (const fs::path &file : {*common / "config", *common / "config.worktree", gitDir / "config.worktree"})
        collect(file, 0, seen, config);
    std::sort(config.filterDrivers.begin(), config.filterDrivers.end());
    config.filterDrivers.erase(std::unique(config.filterDrivers.begin(), config.filterDrivers.end()),
                               config.filterDrivers.end());
    return config;
}

// For drivers {"crypt", "lfs"} with Git LFS installed, this writes eight entries: empty clean,
// smudge and process plus required=false for crypt, then lfs's four.
CheckConfig checkConfig(const fs::path &folder, Reach reach) {
    CheckConfig config{fixedOptions, {}};

    // An emptied driver runs nothing; one marked required would then fail the whole check.
    std::vector<std::pair<std::string, std::string>> entries;
    const std::optional<QString> lfs = Tools::gitLfs();
    for (const std::string &driver : readRepositoryConfig(gitDirectory(folder)).filterDrivers) {
        if (driver == gitLfsDriver && lfs) {
            // Git LFS's own standard filter from where it is installed, not what the repository
            // says: it turns a stored file back into the pointer the commit holds, reading only.
            const std::string program = ShellQuote::doubleQuoted(*lfs).toStdString();
            entries.emplace_back("filter.lfs.clean", program + " clean -- %f");
            entries.emplace_back("filter.lfs.smudge", program + " smudge -- %f");
            entries.emplace_back("filter.lfs.process", program + " filter-process");
            entries.emplace_back("filter.lfs.required", "true");
            continue;
        }
        for (const char *key : {"clean", "smudge", "process"})
            entries.emplace_back("filter." + driver + "." + key, std::string());
        entries.emplace_back("filter." + driver + ".required", "false");
    }
    // With no drivers, GIT_CONFIG_COUNT is left exactly as inherited.
    if (!entries.empty()) addConfigEntries(config.environment, entries);

    config.environment.insert(ceiling(folder));
    // A listing needs no other repository; in a partial clone a missing object would otherwise
    // be fetched from the promisor remote with the upload-pack program its configuration names.
    if (reach == Reach::localOnly) config.environment.insert(QStringLiteral("GIT_ALLOW_PROTOCOL"), QString());
    // git runs the first proxy command its configuration names; only the environment comes first.
    if (!std::getenv("GIT_PROXY_COMMAND")) config.environment.insert(QStringLiteral("GIT_PROXY_COMMAND"), QString());
    return config;
}

// The same drivers whose commands `checkConfig` empties: all of them, apart from lfs when Git LFS
// is installed.
std::vector<std::string> uncheckedFilters(const fs::path &folder) {
    std::vector<std::string> unchecked = readRepositoryConfig(gitDirectory(folder)).filterDrivers;
    if (Tools::gitLfs()) std::erase(unchecked, gitLfsDriver);
    return unchecked;
}

// Only matters when Git LFS is not installed. It answers true if the configuration declares the
// lfs driver, or if the top-level .gitattributes contains "filter=lfs" anywhere in its text.
bool needsMissingGitLfs(const fs::path &folder) {
    if (Tools::gitLfs()) return false;
    const std::vector<std::string> drivers = readRepositoryConfig(gitDirectory(folder)).filterDrivers;
    if (std::find(drivers.begin(), drivers.end(), gitLfsDriver) != drivers.end()) return true;
    const SafeFiles::SmallFile attributes = SafeFiles::readSmallFile(folder / ".gitattributes", largestGitFile);
    return attributes.status == SafeFiles::SmallFile::Status::read &&
           attributes.bytes.find("filter=lfs") != std::string::npos;
}

// Submodules are not fetched, and the upload-pack program is named outright rather than taken from
// the remote's configuration.
QStringList checkFetchOptions() {
    return {QStringLiteral("--no-recurse-submodules"), QStringLiteral("--upload-pack=git-upload-pack")};
}

} // namespace Git
