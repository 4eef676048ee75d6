#pragma once

// Every test runs in a home of its own: a fresh temp folder becomes HOME, the XDG folders,
// TMPDIR and git's global configuration, and git reads no system configuration. The app looks
// for programs only in the home's ~/.local/bin (Tools::searchPathVariable), which holds nothing
// until `installFakeGh`. GitHub is a
// folder of bare repositories that git reaches through the test configuration's
// url.<folder>.insteadOf https://github.com/.

#include "kit/fake_github.h"
#include "platform/timings.h"

#include <gtest/gtest.h>

#include <QString>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace kit {

class TempHome : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// The test's home folder.
    std::filesystem::path home() const { return root_ / "home"; }
    /// The folder that stands in for GitHub: <github>/<owner>/<name>.git are bare repositories.
    std::filesystem::path github() const { return root_ / "github"; }
    /// The fake `gh`'s state folder (its call log among it).
    std::filesystem::path ghState() const { return root_ / "gh-state"; }
    std::filesystem::path root() const { return root_; }

    /// Puts the fake `gh` where the app looks for one (~/.local/bin/gh, the only place it looks
    /// in tests) and answers its path.
    QString installFakeGh();
    /// The fake `gh`'s state and repositories, to set up and to read its call log.
    FakeGitHub fakeGitHub() const { return FakeGitHub(ghState(), github()); }

    /// Sets (or with nullopt removes) an environment variable until the test ends.
    void setEnv(const char *name, std::optional<std::string> value);
    /// Changes the app's timings (platform/timings.h) until the test ends.
    void changeTimings(const std::function<void(Timings &)> &change);

    /// Makes this test's folders what `build` makes in them, building them only once per build
    /// of the test program: the first test to ask runs `build` in its own root and keeps a copy
    /// in the build tree; every later one, in any process, gets a copy of that, which costs far
    /// less than making repositories again. `build` may make only files that name no path of the
    /// root (clones of https://github.com/ addresses and bare repositories do not), and leaves
    /// process state (environment, settings read into memory) to the test's SetUp.
    void fromTemplate(const std::string &name, const std::function<void()> &build);

private:
    void writeGitConfig();

    std::filesystem::path root_;
    std::map<std::string, std::optional<std::string>> saved_;
};

/// Writes `text` to `path`, making its folders.
void writeFile(const std::filesystem::path &path, const std::string &text);
std::string readFile(const std::filesystem::path &path);

} // namespace kit
