// The tray app started where no display can be had, run as the built program in a home of its
// own: one sentence on standard error and exit code 1, never Qt's abort.

#include "kit/git_fixture.h"

namespace {

class AppStart : public kit::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
            setEnv(name, std::nullopt);
    }
    ShellResult start() { return kit::runNow(QString(FOLDWRIGHT_EXE), {}, home()); }
};

TEST_F(AppStart, WithNoDisplayAtAllItSaysSoAndExitsWithOne) {
    const ShellResult r = start();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Foldwright needs a desktop to show its window, and this session has none (neither DISPLAY "
                     "nor WAYLAND_DISPLAY is set).\n");
    EXPECT_EQ(r.out, "");
}

TEST_F(AppStart, ADisplayThatCannotBeReachedIsNamedInOneSentence) {
    // No X server listens on display 9137; Qt's own messages about it are held back.
    setEnv("DISPLAY", ":9137");
    const ShellResult r = start();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Foldwright can't reach the desktop's display (DISPLAY=:9137), so it can't show its window.\n");
    EXPECT_EQ(r.out, "");
}

} // namespace
