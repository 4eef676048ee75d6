#include "selftest/self_test.h"

#include "platform/byte_text.h"
#include "platform/held_folder.h"
#include "selftest/auto_save_backup_checks.h"
#include "selftest/claude_checks.h"
#include "selftest/git_checks.h"

#include <QDir>

#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

extern char **environ;

namespace SelfTest {
namespace {

/// Sets environment variables for as long as it lives and then puts the old values back. The
/// children of the run inherit them: their home and git configuration lie in the run's root.
class ScopedEnvironment {
public:
    void set(const std::string &name, const std::string &value) {
        save(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void unset(const std::string &name) {
        save(name);
        ::unsetenv(name.c_str());
    }
    ~ScopedEnvironment() {
        for (const auto &[name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    void save(const std::string &name) {
        if (saved_.count(name)) return;
        const char *old = std::getenv(name.c_str());
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }

    std::map<std::string, std::optional<std::string>> saved_;
};

/// The names of the variables of this process's environment that git reads ("GIT_…").
std::vector<std::string> gitVariables() {
    std::vector<std::string> names;
    for (char **entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        if (text.rfind("GIT_", 0) == 0) names.emplace_back(text.substr(0, text.find('=')));
    }
    return names;
}

/// Runs one group; an error that escapes it ends the group, and what it did not reach fails.
QCoro::Task<> runGroup(CheckGroup::Body body, Run &run) {
    if (!body) co_return;
    try {
        co_await body(run);
    } catch (...) {
    }
}

} // namespace

std::vector<CheckGroup> standardGroups(PushStep pushTo) {
    std::vector<CheckGroup> groups;
    groups.emplace_back(gitChecks, gitCheckNames());
    groups.emplace_back(std::bind_front(claudeChecks, pushTo), claudeCheckNames());
    groups.emplace_back(autoSaveChecks, autoSaveCheckNames());
    groups.emplace_back(std::bind_front(backupChecks, pushTo), backupCheckNames());
    return groups;
}

QCoro::Task<bool> run() {
    bool passed = co_await run(standardGroups(), printToStandardOutput);
    co_return passed;
}

QCoro::Task<bool> run(std::vector<CheckGroup> groups, Printer print) {
    // The folders of killed runs go first.
    const std::filesystem::path temp = ByteText::toPath(QDir::tempPath());
    HeldFolder::forEachEnded(temp, runFolderPrefix, [](const std::filesystem::path &ended) {
        std::error_code ignored;
        std::filesystem::remove_all(ended, ignored);
    });
    HeldFolder folder = HeldFolder::make(temp, runFolderPrefix);
    const std::filesystem::path root = folder.path();

    ScopedEnvironment environment;
    // The person's own git variables change what git does (a template whose hook refuses every
    // commit, another program folder, traces on standard error): the run's git is plain git.
    for (const std::string &name : gitVariables())
        environment.unset(name);
    environment.set("HOME", root.string());
    environment.set("XDG_CONFIG_HOME", (root / ".config").string());
    environment.set("GIT_CONFIG_GLOBAL", (root / ".gitconfig").string());
    environment.set("GIT_CONFIG_NOSYSTEM", "1");

    Run state(root, std::move(print));
    co_await Run::makeBare(root / "github.git");
    co_await Run::makeWorkingCopy(root / "home-mac", root / "github.git");

    for (const CheckGroup &group : groups) {
        state.startGroup();
        co_await runGroup(group.body, state);
        for (const QString &name : group.checks)
            if (!state.reached(name)) state.check(name, false, QString("did not run"));
    }

    state.say(state.passed() ? QString("\nALL PASSED") : QString("\nSOME FAILED"));
    folder.remove();
    co_return state.passed();
}

} // namespace SelfTest
