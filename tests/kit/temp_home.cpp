#include "kit/temp_home.h"

#include "platform/defaults.h"
#include "tools/tools.h"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

namespace kit {
namespace {

std::filesystem::path makeRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "foldwright-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temp folder");
    return std::filesystem::canonical(pattern);
}

} // namespace

void TempHome::setEnv(const char *name, std::optional<std::string> value) {
    if (!saved_.count(name)) {
        const char *old = std::getenv(name);
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

void TempHome::SetUp() {
    root_ = makeRoot();
    for (const char *sub : {"home", "home/.config", "home/.local/share", "home/.cache", "home/.local/state", "runtime",
                            "tmp", "github", "gh-state", "git-template/hooks"})
        std::filesystem::create_directories(root_ / sub);
    std::filesystem::permissions(root_ / "runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);

    setEnv("HOME", home().string());
    setEnv("XDG_CONFIG_HOME", (home() / ".config").string());
    setEnv("XDG_DATA_HOME", (home() / ".local/share").string());
    setEnv("XDG_CACHE_HOME", (home() / ".cache").string());
    setEnv("XDG_STATE_HOME", (home() / ".local/state").string());
    setEnv("XDG_RUNTIME_DIR", (root_ / "runtime").string());
    setEnv("TMPDIR", (root_ / "tmp").string());
    setEnv("GIT_CONFIG_GLOBAL", (home() / ".gitconfig").string());
    setEnv("GIT_CONFIG_NOSYSTEM", "1");
    // Programs are looked for only in the home's own ~/.local/bin, where `installFakeGh` puts the
    // fake: a gh installed on the machine is never found, by this process (Tools::gh, and Qt's
    // searches through PATH) nor by the built program that a test runs.
    setEnv(Tools::searchPathVariable, (home() / ".local/bin").string());
    setEnv("PATH", (home() / ".local/bin").string());
    setEnv("FOLDWRIGHT_FAKE_GH_STATE", ghState().string());
    setEnv("FOLDWRIGHT_FAKE_GH_GITHUB", github().string());
    for (const char *name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_AUTHOR_NAME", "GIT_AUTHOR_EMAIL",
                             "GIT_COMMITTER_NAME", "GIT_COMMITTER_EMAIL", "GH_TOKEN", "GITHUB_TOKEN", "GH_HOST"})
        setEnv(name, std::nullopt);

    writeGitConfig();
}

void TempHome::writeGitConfig() {
    writeFile(home() / ".gitconfig", "[user]\n\tname = Test Person\n\temail = test@example.com\n"
                                     "[init]\n\tdefaultBranch = main\n"
                                     // A template of an empty hooks folder: new repositories get no
                                     // sample hooks, a dozen fewer files to write and to copy.
                                     "\ttemplateDir = " +
                                         (root_ / "git-template").string() +
                                         "\n"
                                         "[advice]\n\tdetachedHead = false\n"
                                         // No housekeeping after commits, fetches and pushes: it
                                         // only costs processes in folders that live for one test.
                                         "[maintenance]\n\tauto = false\n"
                                         "[gc]\n\tauto = 0\n"
                                         "[receive]\n\tautogc = false\n"
                                         "[url \"file://" +
                                         github().string() + "/\"]\n\tinsteadOf = https://github.com/\n");
}

void TempHome::fromTemplate(const std::string &name, const std::function<void()> &build) {
    namespace fs = std::filesystem;
    // One template per build of the test program: a rebuilt program may make different files.
    std::error_code ec;
    const auto built = std::uint64_t(fs::last_write_time("/proc/self/exe", ec).time_since_epoch().count());
    const fs::path cache = FOLDWRIGHT_FIXTURE_CACHE;
    const std::string prefix = name + "-";
    const fs::path kept = cache / (prefix + std::to_string(built));
    const auto copyInto = [](const fs::path &from, const fs::path &to) {
        std::error_code failed;
        for (auto it = fs::recursive_directory_iterator(from, failed);
             !failed && it != fs::recursive_directory_iterator(); it.increment(failed)) {
            const fs::path target = to / it->path().lexically_relative(from);
            std::error_code ignored;
            if (it->is_symlink(ignored)) {
                fs::remove(target, ignored);
                fs::copy_symlink(it->path(), target, failed);
            } else if (it->is_directory(ignored)) {
                fs::create_directories(target, failed);
            } else {
                fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, failed);
            }
            if (failed) break;
        }
        if (failed) ADD_FAILURE() << "cannot copy " << from << " to " << to << ": " << failed.message();
    };

    if (!fs::is_directory(kept, ec)) {
        // Tests of the program may start side by side: one builds, the others wait for it.
        fs::create_directories(cache, ec);
        const int lock = ::open((cache / (name + ".lock")).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock >= 0) ::flock(lock, LOCK_EX);
        if (!fs::is_directory(kept, ec)) {
            build();
            if (!::testing::Test::HasFailure()) {
                const fs::path partial = cache / (prefix + "partial-" + std::to_string(::getpid()));
                fs::remove_all(partial, ec);
                fs::create_directories(partial, ec);
                copyInto(root_, partial);
                fs::rename(partial, kept, ec);
                fs::remove_all(partial, ec);
                // Templates of earlier builds of the program go.
                for (const auto &entry : fs::directory_iterator(cache, ec)) {
                    const std::string other = entry.path().filename().string();
                    if (entry.path() != kept && other.starts_with(prefix) && other != name + ".lock")
                        fs::remove_all(entry.path(), ec);
                }
            }
            if (lock >= 0) ::close(lock);
            return;
        }
        if (lock >= 0) ::close(lock);
    }
    copyInto(kept, root_);
    // The copies name the template's root; this test's own come back.
    writeGitConfig();
    fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace, ec);
}

void TempHome::changeTimings(const std::function<void(Timings &)> &change) {
    Timings timings = Timings::current();
    change(timings);
    Timings::replace(timings);
}

void TempHome::TearDown() {
    // A settings write still on its way belongs in this home, not in the next test's.
    Defaults::finishWrites();
    Timings::replace(Timings{});
    for (auto &[name, value] : saved_) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    saved_.clear();
    std::error_code ec;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(root_, ec);
}

QString TempHome::installFakeGh() {
    const auto bin = home() / ".local/bin";
    std::filesystem::create_directories(bin);
    std::error_code ec;
    std::filesystem::remove(bin / "gh", ec);
    std::filesystem::create_symlink(FOLDWRIGHT_FAKE_GH, bin / "gh");
    return QString::fromStdString((bin / "gh").string());
}

void writeFile(const std::filesystem::path &path, const std::string &text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string readFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

} // namespace kit
