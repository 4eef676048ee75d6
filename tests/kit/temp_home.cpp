#include "kit/temp_home.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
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
                            "tmp", "github", "gh-state"})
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
    setEnv("FOLDWRIGHT_FAKE_GH_STATE", ghState().string());
    setEnv("FOLDWRIGHT_FAKE_GH_GITHUB", github().string());
    for (const char *name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_AUTHOR_NAME", "GIT_AUTHOR_EMAIL",
                             "GIT_COMMITTER_NAME", "GIT_COMMITTER_EMAIL", "GH_TOKEN", "GITHUB_TOKEN", "GH_HOST"})
        setEnv(name, std::nullopt);

    writeFile(home() / ".gitconfig", "[user]\n\tname = Test Person\n\temail = test@example.com\n"
                                     "[init]\n\tdefaultBranch = main\n"
                                     "[advice]\n\tdetachedHead = false\n"
                                     "[url \"file://" +
                                         github().string() + "/\"]\n\tinsteadOf = https://github.com/\n");
}

void TempHome::TearDown() {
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
