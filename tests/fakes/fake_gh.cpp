// A stand-in for GitHub's command-line tool: a small GitHub simulator that answers the command
// lines the app uses, from a state folder and a folder of bare repositories.
//
// Where things are
//   FOLDWRIGHT_FAKE_GH_STATE   the state folder (else ~/.fake-gh)
//   FOLDWRIGHT_FAKE_GH_GITHUB  the repositories: <github>/<owner>/<name>.git (else <state>/github)
//
// State files (all optional)
//   token          the signed-in token, kept as written. Absent = signed out. `auth token` prints
//                  it as stored (so a blank file gives a blank answer with exit 0); every command
//                  but `auth ...` and `--version` needs it to hold something other than blanks.
//   user.json      what `api user` prints, as stored; its "login" is the signed-in account.
//   orgs           what `api user/orgs --paginate --jq .[].login` prints, as stored (one login a
//                  line); elsewhere its lines are trimmed and blank ones dropped.
//   failures.json  a JSON array of rules; the first that matches a call answers it instead:
//                    {"args": [...]}    matches exactly this argument list
//                    {"prefix": [...]}  matches argument lists that start with these
//                    "exit": N          answer with this exit code (without it, the call goes on
//                                       normally after the sleep)
//                    "stderr", "stdout" the answer's output
//                    "sleep": S         wait S seconds first (a time-out ends the fake there)
//                    "times": N         the rule applies to the next N matching calls, then goes
//                    "killParent": true end the calling process (SIGKILL) after the sleep, as if the
//                                       app were killed while the call runs
//                    "createOnly": true `repo create` makes the repository and adds the remote but
//                                       does not push (it ends half-way); "exit" then comes after
//                    "floodBytes": N    before the answer, write N bytes of filler to standard
//                                       output (N < 0: without end, until the reader goes)
//   version        the version `--version` names (else 2.99.0). Below 2.17, `auth token` is an
//                  unknown command, as in those versions of the real tool.
//   login.json     the steps of `auth login`, a JSON array run in order:
//                    {"out": text} / {"err": text}  written at once, unbuffered
//                    {"sleep": S}   {"token": t} (sign in)   {"exit": N}
//                    {"ignoreStop": true}  from here on SIGTERM does nothing
//                  Without it: the code 1A2B-3C4D on standard error, a short wait, signed in with
//                  token "gho_fake_signed_in", exit 0.
//   calls.jsonl    written by the fake: one JSON object per call, in order:
//                    {"args": [...], "stdin": text, "pid": N, "cwd": path, "env": {...},
//                     "stdinIsNull": bool, "ownGroup": bool}
//                  "env" holds those of BROWSER, GH_BROWSER, GH_PROMPT_DISABLED,
//                  GH_NO_UPDATE_NOTIFIER and LC_ALL that are set. Standard input is read (and so
//                  logged) only by the commands that read it: `--input -` and `auth git-credential`.
//
// A repository is a bare git repository; its "description" file is its description, and the git
// configuration keys fakegh.private and fakegh.archived (true/false) its visibility and archive
// state. Its default branch is what HEAD names; an empty repository has none. A symbolic link
// <owner>/<old>.git → <new>.git (or ../<other owner>/<new>.git) is a renamed (or transferred)
// repository: git reaches it under both names, as GitHub forwards the old address; `repo list`
// names only the new one, `api repos/O/<old>` answers for the new one, and `repo create` may take
// the old name again (which ends the forwarding).
//
// Commands
//   --version
//   auth token [--hostname H] | auth status | auth logout | auth git-credential get|store|erase
//   auth login [...]                                           (runs login.json)
//   api user | api user/orgs [--paginate] [--jq .[].login]
//   api [-X METHOD] repos/O/R/contents/PATH [--input -]       (GET answers GitHub's reply with
//       base64 content in lines of 60; PUT takes {"message","content","sha"?} and commits on the
//       default branch; a missing or stale sha is refused like GitHub does)
//   api repos/O/R/readme [-H "Accept: application/vnd.github.raw"]
//   api repos/O/R
//   repo list OWNER [--limit N] [--json fields]                 (sorted by name)
//   repo create OWNER/NAME --private|--public|--internal [--description D] [--source PATH
//       [--remote NAME] [--push]]
// Unknown repositories and paths answer "gh: Not Found (HTTP 404)" with exit 1.

#include "fake_gh.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace fakegh {

bool skipPush = false;

fs::path stateFolder() {
    const char *s = std::getenv("FOLDWRIGHT_FAKE_GH_STATE");
    if (s && *s) return s;
    const char *home = std::getenv("HOME");
    return fs::path(home ? home : "/tmp") / ".fake-gh";
}

fs::path githubFolder() {
    const char *s = std::getenv("FOLDWRIGHT_FAKE_GH_GITHUB");
    if (s && *s) return s;
    return stateFolder() / "github";
}

std::string readFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
}

void writeFile(const fs::path &path, const std::string &text) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::optional<std::string> readState(const std::string &name) {
    std::error_code ec;
    if (!fs::exists(stateFolder() / name, ec)) return std::nullopt;
    return readFile(stateFolder() / name);
}

std::string trim(std::string s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string userLogin() {
    const auto user = nlohmann::json::parse(readState("user.json").value_or(""), nullptr, false);
    if (user.is_object() && user.contains("login") && user["login"].is_string()) return user["login"];
    return {};
}

std::vector<std::string> orgLogins() {
    std::vector<std::string> logins;
    std::istringstream lines(readState("orgs").value_or(""));
    for (std::string line; std::getline(lines, line);)
        if (!trim(line).empty()) logins.push_back(trim(line));
    return logins;
}

std::optional<std::string> option(const Args &args, const std::string &flag, const std::string &shortFlag) {
    for (size_t i = 0; i < args.size(); ++i) {
        if ((args[i] == flag || (!shortFlag.empty() && args[i] == shortFlag)) && i + 1 < args.size())
            return args[i + 1];
        if (args[i].rfind(flag + "=", 0) == 0) return args[i].substr(flag.size() + 1);
    }
    return std::nullopt;
}

bool hasFlag(const Args &args, const std::string &flag) {
    for (const auto &a : args)
        if (a == flag) return true;
    return false;
}

StateLock::StateLock() {
    std::error_code ec;
    fs::create_directories(stateFolder(), ec);
    fd_ = ::open((stateFolder() / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
}

StateLock::~StateLock() {
    if (fd_ >= 0) ::close(fd_);
}

namespace {

void writeAll(int fd, const std::string &text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

/// Writes `bytes` bytes of filler to standard output, or without end when `bytes` is negative;
/// stops early when nobody reads any more.
void flood(long long bytes) {
    const std::string chunk(65536, 'x');
    while (bytes != 0) {
        const size_t size = bytes < 0 ? chunk.size() : std::min<size_t>(chunk.size(), static_cast<size_t>(bytes));
        const ssize_t n = ::write(STDOUT_FILENO, chunk.data(), size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        if (bytes > 0) bytes -= n;
    }
}

void sleepFor(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

bool readsInput(const Args &args) {
    if (args.size() >= 2 && args[0] == "auth" && args[1] == "git-credential") return true;
    return option(args, "--input") == std::string("-");
}

bool stdinIsNull() {
    struct stat in {
    }, null{};
    if (::fstat(STDIN_FILENO, &in) != 0 || ::stat("/dev/null", &null) != 0) return false;
    return S_ISCHR(in.st_mode) && in.st_rdev == null.st_rdev;
}

void logCall(const Args &args, const std::string &input) {
    nlohmann::json env = nlohmann::json::object();
    for (const char *name : {"BROWSER", "GH_BROWSER", "GH_PROMPT_DISABLED", "GH_NO_UPDATE_NOTIFIER", "LC_ALL"})
        if (const char *value = std::getenv(name)) env[name] = value;
    std::error_code ec;
    const nlohmann::json entry{{"args", args},
                               {"stdin", input},
                               {"pid", ::getpid()},
                               {"cwd", fs::current_path(ec).string()},
                               {"env", env},
                               {"stdinIsNull", stdinIsNull()},
                               {"ownGroup", ::getpgrp() == ::getpid()}};
    const std::string line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    fs::create_directories(stateFolder(), ec);
    // One append per line, so calls made at the same time never interleave.
    const int fd = ::open((stateFolder() / "calls.jsonl").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    writeAll(fd, line);
    ::close(fd);
}

bool ruleMatches(const nlohmann::json &rule, const Args &args) {
    if (rule.contains("args")) return rule["args"].is_array() && rule["args"].get<Args>() == args;
    if (rule.contains("prefix") && rule["prefix"].is_array()) {
        const Args prefix = rule["prefix"].get<Args>();
        return prefix.size() <= args.size() && std::equal(prefix.begin(), prefix.end(), args.begin());
    }
    return false;
}

/// The failure rule for this call, used up by one when it counts its uses.
std::optional<nlohmann::json> takeRule(const Args &args) {
    StateLock lock;
    const fs::path file = stateFolder() / "failures.json";
    auto rules = nlohmann::json::parse(readFile(file), nullptr, false);
    if (!rules.is_array()) return std::nullopt;
    for (size_t i = 0; i < rules.size(); ++i) {
        nlohmann::json rule = rules[i];
        if (!ruleMatches(rule, args)) continue;
        if (rule.contains("times")) {
            const int left = rule["times"].get<int>() - 1;
            if (left <= 0)
                rules.erase(i);
            else
                rules[i]["times"] = left;
            writeFile(file, rules.dump(2));
        }
        return rule;
    }
    return std::nullopt;
}

bool signedIn() { return !trim(readState("token").value_or("")).empty(); }

Reply needsLogin() {
    return fail(4,
                "To get started with GitHub CLI, please run:  gh auth login\n"
                "Alternatively, populate the GH_TOKEN environment variable with a GitHub API authentication token.\n");
}

Reply credential(const Args &args) {
    const std::string token = trim(readState("token").value_or(""));
    if (args.size() >= 3 && args[2] == "get") {
        if (token.empty()) return Reply{1, {}, {}};
        return Reply{0, "protocol=https\nhost=github.com\nusername=x-access-token\npassword=" + token + "\n", {}};
    }
    return Reply{};
}

int login() {
    auto steps = nlohmann::json::parse(readState("login.json").value_or(""), nullptr, false);
    if (!steps.is_array()) {
        steps = nlohmann::json::array({
            {{"err", "! First copy your one-time code: 1A2B-3C4D\n"}},
            {{"err", "Open this URL to continue in your web browser: https://github.com/login/device\n"}},
            {{"sleep", 0.2}},
            {{"token", "gho_fake_signed_in"}},
            {{"err", "\u2713 Authentication complete.\n"}},
            {{"exit", 0}},
        });
    }
    for (const auto &step : steps) {
        if (step.contains("out")) writeAll(STDOUT_FILENO, step["out"].get<std::string>());
        if (step.contains("err")) writeAll(STDERR_FILENO, step["err"].get<std::string>());
        if (step.contains("ignoreStop")) std::signal(SIGTERM, SIG_IGN);
        if (step.contains("sleep")) sleepFor(step["sleep"].get<double>());
        if (step.contains("token")) writeFile(stateFolder() / "token", step["token"].get<std::string>() + "\n");
        if (step.contains("exit")) return step["exit"].get<int>();
    }
    return 0;
}

std::string version() { return trim(readState("version").value_or("2.99.0")); }

/// The version as (major, minor); a part that is not a number reads as 0.
std::pair<long, long> versionNumbers() {
    const std::string text = version();
    char *end = nullptr;
    const long major = std::strtol(text.c_str(), &end, 10);
    const long minor = end && *end == '.' ? std::strtol(end + 1, nullptr, 10) : 0;
    return {major, minor};
}

Reply auth(const Args &args) {
    const std::string sub = args.size() >= 2 ? args[1] : "";
    if (sub == "token" && versionNumbers() < std::pair<long, long>{2, 17})
        return fail(1, "unknown command \"token\" for \"gh auth\"\n\nUsage:  gh auth <command> [flags]\n");
    if (sub == "token") {
        if (auto token = readState("token")) return Reply{0, *token, {}};
        return fail(1, "no oauth token found for github.com\n");
    }
    if (sub == "status") {
        if (!signedIn()) return fail(1, "You are not logged into any GitHub hosts. To log in, run: gh auth login\n");
        return Reply{0, {}, "github.com\n  \u2713 Logged in to github.com account " + userLogin() + " (keyring)\n"};
    }
    if (sub == "logout") {
        std::error_code ec;
        fs::remove(stateFolder() / "token", ec);
        return Reply{};
    }
    if (sub == "git-credential") return credential(args);
    return fail(1, "fake gh: unknown auth command\n");
}

Reply api(const Args &args, const std::string &input) {
    std::string method = "GET";
    std::string endpoint;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string &a = args[i];
        const bool takesValue = a == "-X" || a == "--method" || a == "--input" || a == "-H" || a == "--header" ||
                                a == "--jq" || a == "-q" || a == "-f" || a == "-F" || a == "--raw-field" ||
                                a == "--field" || a == "--template" || a == "-t" || a == "--hostname";
        if (takesValue) {
            if (i + 1 < args.size() && (a == "-X" || a == "--method")) method = args[i + 1];
            ++i;
        } else if (a.rfind("-", 0) != 0 && endpoint.empty()) {
            endpoint = a;
        }
    }
    if (!endpoint.empty() && endpoint[0] == '/') endpoint.erase(0, 1);

    if (endpoint == "user" && method == "GET") {
        if (auto user = readState("user.json")) return Reply{0, *user, {}};
        return notFound();
    }
    if (endpoint == "user/orgs" && method == "GET") {
        const std::string listed = readState("orgs").value_or("");
        if (option(args, "--jq", "-q")) return Reply{0, listed, {}};
        nlohmann::json orgs = nlohmann::json::array();
        for (const auto &login : orgLogins())
            orgs.push_back({{"login", login}});
        return Reply{0, orgs.dump() + "\n", {}};
    }
    if (endpoint.rfind("repos/", 0) == 0) return repoApi(method, endpoint, args, input);
    return notFound();
}

Reply dispatch(const Args &args, const std::string &input) {
    if (args.empty()) return fail(1, "fake gh: no command\n");
    if (args[0] == "--version") return Reply{0, "gh version " + version() + " (fake)\n", {}};
    if (args[0] == "auth") return auth(args);
    if (!signedIn()) return needsLogin();
    if (args[0] == "api") return api(args, input);
    if (args[0] == "repo") return repoCommand(args);
    return fail(1, "fake gh: unknown command \"" + args[0] + "\"\n");
}

} // namespace
} // namespace fakegh

int main(int argc, char **argv) {
    using namespace fakegh;
    const Args args(argv + 1, argv + argc);
    std::string input;
    if (readsInput(args)) input.assign(std::istreambuf_iterator<char>(std::cin), {});

    logCall(args, input);

    std::optional<int> exitAfterwards;
    if (auto rule = takeRule(args)) {
        sleepFor(rule->value("sleep", 0.0));
        if (rule->contains("floodBytes")) flood((*rule)["floodBytes"].get<long long>());
        if (rule->value("killParent", false)) ::kill(::getppid(), SIGKILL);
        if (rule->value("createOnly", false)) {
            skipPush = true;
            if (rule->contains("exit")) exitAfterwards = (*rule)["exit"].get<int>();
        } else if (rule->contains("exit")) {
            writeAll(STDOUT_FILENO, rule->value("stdout", std::string()));
            writeAll(STDERR_FILENO, rule->value("stderr", std::string()));
            return (*rule)["exit"].get<int>();
        }
    }

    if (args.size() >= 2 && args[0] == "auth" && args[1] == "login") return login();

    const Reply reply = dispatch(args, input);
    writeAll(STDOUT_FILENO, reply.out);
    writeAll(STDERR_FILENO, reply.err);
    return exitAfterwards.value_or(reply.exit);
}
