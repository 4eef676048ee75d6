// The fake `gh`'s repositories: listing, creation, and the contents interface over bare git
// repositories. Every change is an ordinary git commit, so clones see what the API wrote.

#include "fake_gh.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The process's own environment, copied by runGit as the base for each git child's environment.
extern char **environ;

namespace fakegh {

namespace {

// The base64 alphabet: a character's position is its 6-bit value, so alphabet[19] is 'T' and
// letters.find('T') gives 19 back.
constexpr const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string lower(std::string s) {
    // Each char goes through unsigned char first, since std::tolower on a negative char is
    // undefined.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

/// GitHub's own rule for names, enough to refuse paths that would leave the repositories' folder.
bool validName(const std::string &name) {
    // Only letters, digits, '-', '_' and '.' may appear, so no '/' can reach a path, and the two
    // names that walk upward are refused outright.
    if (name.empty() || name == "." || name == "..") return false;
    return std::all_of(name.begin(), name.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_' || c == '.'; });
}

// Empty pieces are kept: "a,,b" gives three parts, "" gives one empty part, and text ending in the
// separator gives a trailing empty part, which callers skip or never match.
std::vector<std::string> split(const std::string &text, char sep) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == sep) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

std::string webUrl(const std::string &owner, const std::string &name) {
    // The same address serves as the reply text of `repo create` and as the remote URL added to a
    // source checkout.
    return "https://github.com/" + owner + "/" + name;
}

/// The repository's name as it lies on disk (GitHub keeps the spelling it was created with).
std::string spelledName(const fs::path &bare) {
    // Drops the last four characters, so the entry must end in ".git": "Tools.git" gives "Tools".
    std::string file = bare.filename().string();
    return file.substr(0, file.size() - 4);
}

GitResult gitIn(const fs::path &bare, Args args, const std::map<std::string, std::string> &env = {},
                const std::string &input = {}) {
    // --git-dir is a global option and must come before the subcommand, so it goes in front of the
    // caller's arguments.
    args.insert(args.begin(), "--git-dir=" + bare.string());
    return runGit(args, env, input);
}

// Listing hundreds of repositories must not cost processes per repository, so the fake reads
// the few files it needs itself: the repository's config for its own keys, HEAD and the refs.

/// A boolean `<section>.<key>` from the repository's config file, as `git config` writes it.
bool configFlag(const fs::path &bare, const std::string &section, const std::string &key) {
    // The section of the line being read, lowercased; subsection headers such as [remote "origin"]
    // keep their quotes and so never equal a plain section name.
    std::string current;
    bool value = false;
    for (std::string line : split(readFile(bare / "config"), '\n')) {
        line = trim(line);
        // Blank lines and both of git's comment markers are skipped.
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            // Lowercased because git treats section names without regard to case; the key is
            // lowercased the same way below.
            current = lower(trim(line.substr(1, line.find(']') - 1)));
            continue;
        }
        const auto equals = line.find('=');
        if (current != section || lower(trim(line.substr(0, equals))) != key) continue;
        // A key with no '=' is true under git's rules; otherwise the text after '=' is compared
        // with git's true spellings, and anything else, "false" included, gives false.
        const std::string text = equals == std::string::npos ? "true" : lower(trim(line.substr(equals + 1)));
        // Every matching line overwrites the value, so the last one wins; a key that never appears
        // leaves false.
        value = text == "true" || text == "yes" || text == "on" || text == "1";
    }
    return value;
}

/// The branch HEAD names, once it has a commit.
std::optional<std::string> defaultBranch(const fs::path &bare) {
    const std::string head = trim(readFile(bare / "HEAD"));
    const std::string prefix = "ref: refs/heads/";
    // A HEAD that is not a symbolic ref to a branch, such as a detached commit id, has no default
    // branch.
    if (head.rfind(prefix, 0) != 0) return std::nullopt;
    // Drops "ref: " (five characters), leaving "refs/heads/<branch>", which is both the loose
    // ref's path under the repository and its name in packed-refs.
    const std::string ref = head.substr(5);
    std::error_code ec;
    // The branch exists if its loose ref file is there or packed-refs has a "<sha> <ref>" line for
    // it; right after `git init` HEAD names main but neither exists, so the answer is absent.
    if (!fs::is_regular_file(bare / ref, ec) &&
        readFile(bare / "packed-refs").find(" " + ref + "\n") == std::string::npos)
        return std::nullopt;
    return head.substr(prefix.size());
}

std::string description(const fs::path &bare) {
    std::string text = trim(readFile(bare / "description"));
    // git's own placeholder is no description.
    if (text.rfind("Unnamed repository", 0) == 0) return {};
    return text;
}

// Builds every field `repo list --json` can pick, in the field names gh uses; defaultBranchRef is
// JSON null until the default branch has a commit.
nlohmann::json repoFields(const fs::path &bare, const std::string &owner) {
    const std::string name = spelledName(bare);
    const auto branch = defaultBranch(bare);
    const bool isPrivate = configFlag(bare, "fakegh", "private");
    return {{"name", name},
            {"nameWithOwner", owner + "/" + name},
            {"isArchived", configFlag(bare, "fakegh", "archived")},
            {"isPrivate", isPrivate},
            {"visibility", isPrivate ? "PRIVATE" : "PUBLIC"},
            {"url", webUrl(owner, name)},
            {"description", description(bare)},
            {"defaultBranchRef", branch ? nlohmann::json{{"name", *branch}} : nlohmann::json()}};
}

bool knownOwner(const std::string &owner) {
    // Logins are compared without regard to case, against the signed-in user and then each
    // organization.
    if (lower(owner) == lower(userLogin())) return true;
    for (const auto &org : orgLogins())
        if (lower(org) == lower(owner)) return true;
    return false;
}

Reply repoList(const Args &args) {
    // args[0] and args[1] are the command words; a third argument that is not a flag names the
    // owner, otherwise the signed-in user is listed.
    std::string owner = args.size() >= 3 && args[2].rfind("-", 0) != 0 ? args[2] : userLogin();
    if (!validName(owner)) return fail(1, "fake gh: invalid owner\n");
    std::error_code ec;
    const fs::path folder = githubFolder() / owner;
    // An owner with no folder yet but known as the user or an organization gets an empty listing,
    // since the directory iteration below then fails into ec and yields nothing.
    if (!fs::is_directory(folder, ec) && !knownOwner(owner))
        return fail(1, "GraphQL: Could not resolve to a RepositoryOwner with the login of '" + owner +
                           "'. (repositoryOwner)\n");
    size_t limit = 30;
    if (auto text = option(args, "--limit", "-L"))
        limit = static_cast<size_t>(std::strtoul(text->c_str(), nullptr, 10));

    std::vector<fs::path> bares;
    // A symbolic link is the old name of a renamed repository, which GitHub does not list.
    for (const auto &entry : fs::directory_iterator(folder, ec))
        if (entry.is_directory() && !entry.is_symlink() && entry.path().extension() == ".git")
            bares.push_back(entry.path());
    // Sorted by name without regard to case before the limit is applied, so the limit keeps the
    // alphabetically first repositories.
    std::sort(bares.begin(), bares.end(),
              [](const fs::path &a, const fs::path &b) { return lower(spelledName(a)) < lower(spelledName(b)); });
    if (bares.size() > limit) bares.resize(limit);

    const auto fields = option(args, "--json");
    // Without --json the output is one tab-separated line per repository:
    // "<owner>/<name>\t<description>".
    if (!fields) {
        std::string out;
        for (const auto &bare : bares)
            out += owner + "/" + spelledName(bare) + "\t" + description(bare) + "\n";
        return Reply{0, out, {}};
    }
    nlohmann::json list = nlohmann::json::array();
    for (const auto &bare : bares) {
        const nlohmann::json all = repoFields(bare, owner);
        nlohmann::json picked = nlohmann::json::object();
        // Fields come from a comma list such as "name,isPrivate"; one unknown field fails the
        // whole command, though with no repositories to list no field is checked and the reply is
        // [].
        for (const auto &field : split(*fields, ',')) {
            if (!all.contains(field)) return fail(1, "Unknown JSON field: \"" + field + "\"\n");
            picked[field] = all[field];
        }
        list.push_back(picked);
    }
    return Reply{0, list.dump(2) + "\n", {}};
}

Reply repoCreate(const Args &args) {
    std::string target;
    // Options that take a value skip it, so in "-d text repo" the text is not mistaken for the
    // target; the first remaining non-flag argument is the target.
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--description" || a == "-d" || a == "--source" || a == "-s" || a == "--remote" || a == "-r" ||
            a == "--homepage" || a == "-h" || a == "--team" || a == "-t" || a == "--template" || a == "-p" ||
            a == "--gitignore" || a == "-g" || a == "--license" || a == "-l") {
            ++i;
        } else if (a.rfind("-", 0) != 0 && target.empty()) {
            target = a;
        }
    }
    const int visibilities =
        int(hasFlag(args, "--private")) + int(hasFlag(args, "--public")) + int(hasFlag(args, "--internal"));
    // Exactly one visibility flag is required; giving two fails just as giving none does.
    if (visibilities != 1)
        return fail(1, "--public, --private, or --internal required when not running interactively\n");
    const auto source = option(args, "--source", "-s");
    if (hasFlag(args, "--push") && !source) return fail(1, "the `--push` option is only supported with `--source`\n");

    // A bare name belongs to the signed-in user; "owner/name" splits at the first slash, and a
    // second slash leaves a name that validName refuses.
    std::string owner = userLogin();
    std::string name = target;
    if (auto slash = target.find('/'); slash != std::string::npos) {
        owner = target.substr(0, slash);
        name = target.substr(slash + 1);
    }
    if (!validName(owner) || !validName(name)) return fail(1, "fake gh: invalid repository name\n");
    if (!knownOwner(owner))
        return fail(1, "GraphQL: Could not resolve to a RepositoryOwner with the login of '" + owner +
                           "'. (repositoryOwner)\n");

    fs::path bare;
    {
        // The lock spans the name check and the creation, so two concurrent creates cannot both
        // find the name free; it is released before the source's remote and push steps.
        StateLock lock;
        std::error_code ec;
        if (const auto taken = findRepo(owner, name)) {
            // The old name of a renamed repository may be taken again; its forwarding ends.
            if (!fs::is_symlink(*taken, ec))
                return fail(1, "GraphQL: Name already exists on this account (createRepository)\n");
            // Only the link is removed, not the repository it leads to.
            fs::remove(*taken, ec);
        }
        bare = githubFolder() / owner / (name + ".git");
        fs::create_directories(bare, ec);
        // The new repository's HEAD names main, which has no commit until a push or a contents PUT
        // writes one.
        const GitResult init = runGit({"init", "--quiet", "--bare", "--initial-branch=main", bare.string()});
        if (!init.ok()) return fail(1, init.err);
        writeFile(bare / "description", option(args, "--description", "-d").value_or("") + "\n");
        // Only --public stores false, so --internal is recorded as private.
        gitIn(bare, {"config", "fakegh.private", hasFlag(args, "--public") ? "false" : "true"});
        gitIn(bare, {"config", "fakegh.archived", "false"});
    }
    const std::string url = webUrl(owner, name);

    if (source) {
        const std::string remote = option(args, "--remote", "-r").value_or("origin");
        // Each failing step returns an error, but the bare repository created above stays in
        // place.
        if (!runGit({"-C", *source, "rev-parse", "--git-dir"}).ok())
            return fail(1, "current directory is not a git repository. Run `git init` to initialize it\n");
        if (!runGit({"-C", *source, "remote", "add", remote, url}).ok())
            return fail(1, "Unable to add remote \"" + remote + "\"\n");
        // After the push, the bare repository's HEAD is pointed at the branch the source had
        // checked out, so its default branch matches; a detached source makes symbolic-ref fail
        // and HEAD stays at main.
        if (hasFlag(args, "--push") && !skipPush) {
            const GitResult push = runGit({"-C", *source, "push", "--quiet", "--set-upstream", remote, "HEAD"});
            if (!push.ok()) return fail(1, push.err);
            const GitResult branch = runGit({"-C", *source, "symbolic-ref", "--short", "HEAD"});
            if (branch.ok()) gitIn(bare, {"symbolic-ref", "HEAD", "refs/heads/" + branch.line()});
        }
    }
    return Reply{0, url + "\n", {}};
}

std::string wrapped(const std::string &base64) {
    // Cuts the encoded text into lines of 60 characters, each ending in a newline: 130 characters
    // become lines of 60, 60 and 10.
    std::string out;
    for (size_t i = 0; i < base64.size(); i += 60)
        out += base64.substr(i, 60) + "\n";
    return out;
}

std::optional<std::string> blobSha(const fs::path &bare, const std::string &file) {
    // Absent when HEAD has no commit or the path is not in its tree; a folder path yields its
    // tree's id, which the blob read in getContents then rejects.
    const GitResult r = gitIn(bare, {"rev-parse", "--verify", "--quiet", "HEAD:" + file});
    if (!r.ok()) return std::nullopt;
    return r.line();
}

Reply getContents(const fs::path &bare, const std::string &file) {
    const auto sha = blobSha(bare, file);
    if (!sha) return notFound();
    const GitResult blob = gitIn(bare, {"cat-file", "blob", *sha});
    if (!blob.ok()) return notFound();
    const nlohmann::json reply{{"name", fs::path(file).filename().string()},
                               {"path", file},
                               {"sha", *sha},
                               {"size", blob.out.size()},
                               {"type", "file"},
                               {"encoding", "base64"},
                               {"content", wrapped(base64Encode(blob.out))}};
    return Reply{0, reply.dump() + "\n", {}};
}

Reply putContents(const fs::path &bare, const std::string &file, const std::string &input) {
    // Parsing without exceptions: malformed input yields a discarded value, which is not an object
    // and so gets the 400 answer.
    const auto body = nlohmann::json::parse(input, nullptr, false);
    if (!body.is_object()) return fail(1, "gh: Problems parsing JSON (HTTP 400)\n");
    if (!body.contains("message") || !body["message"].is_string() || !body.contains("content") ||
        !body["content"].is_string())
        return fail(1, "gh: Invalid request.\n\n\"message\" and \"content\" are required. (HTTP 422)\n");
    // Decoding accepts no line breaks, so the wrapped content that getContents returns has to be
    // unwrapped before it is sent back here.
    const auto bytes = base64Decode(body["content"].get<std::string>());
    if (!bytes) return fail(1, "gh: content is not valid Base64 (HTTP 422)\n");

    // Taken after validation, so a bad request never waits on the lock; the sha check and the
    // commit then happen without another writer in between.
    StateLock lock;
    const auto current = blobSha(bare, file);
    const bool sent = body.contains("sha");
    // Changing an existing file requires its current blob sha; a new file may omit sha, or send
    // "", which equals the absent current value and passes the next check.
    if (current && !sent) return fail(1, "gh: Invalid request.\n\n\"sha\" wasn't supplied. (HTTP 422)\n");
    if (sent && (!body["sha"].is_string() || body["sha"].get<std::string>() != current.value_or("")))
        return fail(1, "gh: " + file + " does not match " +
                           (body["sha"].is_string() ? body["sha"].get<std::string>() : "") + " (HTTP 409)\n");

    // A private index named after the process id, because a bare repository has no work tree index
    // and concurrent fake processes must not share one.
    const fs::path index = stateFolder() / ("index-" + std::to_string(::getpid()));
    const std::map<std::string, std::string> env{{"GIT_INDEX_FILE", index.string()},
                                                 {"GIT_AUTHOR_NAME", "GitHub"},
                                                 {"GIT_AUTHOR_EMAIL", "noreply@github.com"},
                                                 {"GIT_COMMITTER_NAME", "GitHub"},
                                                 {"GIT_COMMITTER_EMAIL", "noreply@github.com"}};
    // The content is stored as a blob first; its id goes into the index entry below.
    const GitResult blob = gitIn(bare, {"hash-object", "-w", "--stdin"}, env, *bytes);
    const GitResult parent = gitIn(bare, {"rev-parse", "--verify", "--quiet", "HEAD^{commit}"});
    // The index starts from HEAD's tree so every other file stays in the new commit; an empty
    // repository starts from an empty tree and the commit has no parent.
    if (parent.ok())
        gitIn(bare, {"read-tree", "HEAD"}, env);
    else
        gitIn(bare, {"read-tree", "--empty"}, env);
    // Mode 100644 records a plain non-executable file at the given path, replacing any entry
    // already there.
    gitIn(bare, {"update-index", "--add", "--cacheinfo", "100644," + blob.line() + "," + file}, env);
    const GitResult tree = gitIn(bare, {"write-tree"}, env);
    Args commitArgs{"commit-tree", tree.line(), "-m", body["message"].get<std::string>()};
    if (parent.ok()) commitArgs.insert(commitArgs.end(), {"-p", parent.line()});
    const GitResult commit = gitIn(bare, commitArgs, env);
    std::error_code ec;
    // The index is removed before results are checked so a failed step does not leave it behind.
    fs::remove(index, ec);
    // update-ref on HEAD follows the symbolic ref and moves the branch HEAD names, so the first
    // PUT into a new repository creates main.
    if (!blob.ok() || !tree.ok() || !commit.ok() || !gitIn(bare, {"update-ref", "HEAD", commit.line()}).ok())
        return fail(1, "gh: Server Error (HTTP 500)\n");

    const nlohmann::json reply{
        {"content", {{"name", fs::path(file).filename().string()}, {"path", file}, {"sha", blob.line()}}},
        {"commit", {{"sha", commit.line()}, {"message", body["message"]}}}};
    return Reply{0, reply.dump() + "\n", {}};
}

Reply readme(const fs::path &bare, const Args &args) {
    std::string file;
    const GitResult tree = gitIn(bare, {"ls-tree", "--name-only", "HEAD"});
    for (const auto &entry : split(tree.out, '\n'))
        if (lower(entry).rfind("readme", 0) == 0) {
            file = entry;
            break;
        }
    if (!tree.ok() || file.empty()) return notFound();
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if ((args[i] == "-H" || args[i] == "--header") && lower(args[i + 1]) == "accept: application/vnd.github.raw") {
            const GitResult blob = gitIn(bare, {"cat-file", "blob", "HEAD:" + file});
            return blob.ok() ? Reply{0, blob.out, {}} : notFound();
        }
    return getContents(bare, file);
}

} // namespace

GitResult runGit(const Args &args, const std::map<std::string, std::string> &env, const std::string &input) {
    int out[2], err[2], in[2];
    // Close-on-exec keeps every pipe end out of the child except the three dup2 places on its
    // standard streams, since a dup2 target does not carry the flag.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);

    std::map<std::string, std::string> vars;
    for (char **e = environ; e && *e; ++e) {
        const std::string entry = *e;
        const auto eq = entry.find('=');
        if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    // Inherited git location variables are dropped so they cannot redirect the child to another
    // repository or index; the caller's entries, applied next, can still set them.
    for (const char *name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE"})
        vars.erase(name);
    for (const auto &[k, v] : env)
        vars[k] = v;
    std::vector<std::string> envStrings;
    for (const auto &[k, v] : vars)
        envStrings.push_back(k + "=" + v);
    std::vector<char *> envp;
    for (auto &s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings{"git"};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    // Spawn failure leaves status at -1, so ok() is false and err explains.
    const int spawned = ::posix_spawn(&pid, "/usr/bin/git", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    GitResult result;
    if (spawned != 0) {
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        result.err = "cannot run git\n";
        return result;
    }
    size_t written = 0;
    int inFd = in[1];
    // With no input, standard input is closed at once so a git reading it sees end of file
    // immediately.
    if (input.empty()) {
        ::close(inFd);
        inFd = -1;
    }
    bool outOpen = true, errOpen = true;
    char buffer[65536];
    // Output and error are drained while input is written, in one poll loop, so git cannot block
    // on a full pipe while this side blocks writing to it.
    while (outOpen || errOpen) {
        pollfd fds[3];
        int n = 0;
        int outIdx = -1, errIdx = -1, inIdx = -1;
        if (outOpen) outIdx = n, fds[n++] = {out[0], POLLIN, 0};
        if (errOpen) errIdx = n, fds[n++] = {err[0], POLLIN, 0};
        if (inFd >= 0) inIdx = n, fds[n++] = {inFd, POLLOUT, 0};
        if (::poll(fds, static_cast<nfds_t>(n), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        auto readInto = [&](int idx, int fd, std::string &into, bool &open) {
            // A read interrupted by a signal leaves the stream open for the next round; end of
            // file or any other error closes it.
            if (idx < 0 || !fds[idx].revents) return;
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0)
                into.append(buffer, static_cast<size_t>(got));
            else if (got == 0 || errno != EINTR)
                open = false;
        };
        readInto(outIdx, out[0], result.out, outOpen);
        readInto(errIdx, err[0], result.err, errOpen);
        if (inIdx >= 0 && fds[inIdx].revents) {
            const ssize_t put =
                (fds[inIdx].revents & POLLOUT) ? ::write(inFd, input.data() + written, input.size() - written) : -1;
            if (put > 0) written += static_cast<size_t>(put);
            if (put < 0 || written >= input.size()) {
                ::close(inFd);
                inFd = -1;
            }
        }
    }
    if (inFd >= 0) ::close(inFd);
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    // The wait is retried only when interrupted by a signal.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal reports 128.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return result;
}

std::string base64Encode(const std::string &bytes) {
    std::string out;
    size_t i = 0;
    // Each full group of three bytes gives four characters of six bits each.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v =
            (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        out += {alphabet[v >> 18 & 63], alphabet[v >> 12 & 63], alphabet[v >> 6 & 63], alphabet[v & 63]};
    }
    // A leftover byte gives two characters and "==", two leftover bytes three characters and "=";
    // "Ma" encodes as "TWE=".
    if (i + 1 == bytes.size()) {
        const unsigned v = (unsigned char)bytes[i] << 16;
        out += {alphabet[v >> 18 & 63], alphabet[v >> 12 & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
        out += {alphabet[v >> 18 & 63], alphabet[v >> 12 & 63], alphabet[v >> 6 & 63], '='};
    }
    return out;
}

std::optional<std::string> base64Decode(const std::string &text) {
    // The length must be a multiple of four; the empty string decodes to an empty result.
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    const std::string letters = alphabet;
    for (size_t i = 0; i < text.size(); i += 4) {
        unsigned v = 0;
        int pad = 0;
        for (size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            // '=' is padding only in the third or fourth place of the last group; each one still
            // shifts so the bytes stay aligned.
            if (c == '=' && i + 4 == text.size() && j >= 2) {
                ++pad;
                v <<= 6;
                continue;
            }
            const auto at = letters.find(c);
            // A letter after padding fails, so "TW=E" is refused while "TWE=" gives "Ma".
            if (at == std::string::npos || pad) return std::nullopt;
            v = v << 6 | static_cast<unsigned>(at);
        }
        out += static_cast<char>(v >> 16 & 255);
        // One pad drops the last byte and two pads drop the last two.
        if (pad < 2) out += static_cast<char>(v >> 8 & 255);
        if (pad < 1) out += static_cast<char>(v & 255);
    }
    return out;
}

std::optional<fs::path> findRepo(const std::string &owner, const std::string &name) {
    // Invalid names are refused before any path is built from them.
    if (!validName(owner) || !validName(name)) return std::nullopt;
    std::error_code ec;
    for (const auto &ownerEntry : fs::directory_iterator(githubFolder(), ec)) {
        // Owners and names are both matched without regard to case, and the first match in
        // directory order is returned; is_directory follows links, so an old name's link is found
        // too.
        if (!ownerEntry.is_directory() || lower(ownerEntry.path().filename().string()) != lower(owner)) continue;
        for (const auto &entry : fs::directory_iterator(ownerEntry.path(), ec))
            if (entry.is_directory() && lower(entry.path().filename().string()) == lower(name + ".git"))
                return entry.path();
    }
    return std::nullopt;
}

Reply repoCommand(const Args &args) {
    // args[1] picks the subcommand; any other word, or none, is an error.
    const std::string sub = args.size() >= 2 ? args[1] : "";
    if (sub == "list") return repoList(args);
    if (sub == "create") return repoCreate(args);
    return fail(1, "fake gh: unknown repo command\n");
}

Reply repoApi(const std::string &method, const std::string &path, const Args &args, const std::string &input) {
    // repos/<owner>/<name>[/<rest>]
    const std::vector<std::string> parts = split(path, '/');
    // "repos/o/n/contents/a.txt" splits into repos, o, n, contents, a.txt; the first part is not
    // checked, and fewer than three parts is not found.
    if (parts.size() < 3) return notFound();
    const auto found = findRepo(parts[1], parts[2]);
    if (!found) return notFound();
    // An old name answers for the repository it now leads to, under that one's owner and name.
    std::error_code ec;
    // canonical resolves an old name's link to the repository it leads to, whose folder then
    // supplies the real name.
    const fs::path bare = fs::canonical(*found, ec);
    if (ec) return notFound();
    // The owner comes from the target's parent folder only for a link; otherwise it keeps the
    // spelling given in the path.
    const std::string owner = fs::is_symlink(*found, ec) ? bare.parent_path().filename().string() : parts[1];
    std::string rest;
    for (size_t i = 3; i < parts.size(); ++i)
        rest += (rest.empty() ? "" : "/") + parts[i];

    if (rest.empty() && method == "GET") {
        const nlohmann::json fields = repoFields(bare, owner);
        const nlohmann::json reply{{"name", fields["name"]},
                                   {"full_name", fields["nameWithOwner"]},
                                   {"private", fields["isPrivate"]},
                                   {"archived", fields["isArchived"]},
                                   {"description", fields["description"]},
                                   {"html_url", fields["url"]},
                                   {"default_branch", defaultBranch(bare).value_or("main")}};
        return Reply{0, reply.dump() + "\n", {}};
    }
    if (rest == "readme" && method == "GET") return readme(bare, args);
    if (rest.rfind("contents/", 0) == 0) {
        // Drops "contents/" (nine characters); "contents/a/b.txt" gives "a/b.txt".
        const std::string file = rest.substr(9);
        for (const auto &part : split(file, '/'))
            if (part.empty() || part == "." || part == "..") return notFound();
        if (method == "GET") return getContents(bare, file);
        if (method == "PUT") return putContents(bare, file, input);
    }
    // Methods other than GET on the repository or readme, and other than GET or PUT on contents,
    // get not found too.
    return notFound();
}

} // namespace fakegh
