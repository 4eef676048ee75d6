#include "selftest/self_test.h"

#include "selftest/git_checks.h"

#include <QDir>
#include <QUuid>

#include <cstdlib>
#include <map>
#include <string>

namespace SelfTest {
namespace {

/// Sets environment variables for as long as it lives and then puts the old values back. The
/// children of the run inherit them: their home and git configuration lie in the run's root.
class ScopedEnvironment {
public:
    void set(const std::string &name, const std::string &value) {
        if (!saved_.count(name)) {
            const char *old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        ::setenv(name.c_str(), value.c_str(), 1);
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
    std::map<std::string, std::optional<std::string>> saved_;
};

std::filesystem::path freshRoot() {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper();
    return std::filesystem::path(QDir::tempPath().toStdString()) / ("foldwright-selftest-" + id.toStdString());
}

} // namespace

std::vector<CheckGroup> standardGroups() {
    std::vector<CheckGroup> groups;
    groups.push_back(gitChecks);
    return groups;
}

QCoro::Task<bool> run() {
    bool passed = co_await run(standardGroups(), printToStandardOutput);
    co_return passed;
}

QCoro::Task<bool> run(std::vector<CheckGroup> groups, Printer print) {
    const std::filesystem::path root = freshRoot();
    std::error_code ec;
    std::filesystem::create_directories(root, ec);

    ScopedEnvironment environment;
    environment.set("HOME", root.string());
    environment.set("XDG_CONFIG_HOME", (root / ".config").string());
    environment.set("GIT_CONFIG_GLOBAL", (root / ".gitconfig").string());
    environment.set("GIT_CONFIG_NOSYSTEM", "1");

    Run state(root, std::move(print));
    co_await Run::makeBare(root / "github.git");
    co_await Run::makeWorkingCopy(root / "home-mac", root / "github.git");

    for (const CheckGroup &group : groups)
        co_await group(state);

    state.say(state.passed() ? QString("\nALL PASSED") : QString("\nSOME FAILED"));
    std::filesystem::remove_all(root, ec);
    co_return state.passed();
}

} // namespace SelfTest
