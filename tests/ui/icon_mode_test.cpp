// The --menubar-icon mode, run as the built executable.

#include "kit/git_fixture.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// Each test runs the built executable inside a temporary home, passing absolute paths built by
// path().
class IconMode_ : public kit::TempHome {
protected:
    void SetUp() override {
        kit::TempHome::SetUp();
        // As on a machine with no desktop session: the mode needs no screen.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            setEnv(name, std::nullopt);
    }
    // runNow starts the executable, whose path is fixed at compile time, and returns its exit
    // status with the captured output and errors.
    ShellResult run(const QStringList &args) { return kit::runNow(QStringLiteral(FOLDWRIGHT_EXECUTABLE), args); }
    QString path(const char *name) const { return QString::fromStdString((home() / name).string()); }
};

TEST_F(IconMode_, WritesThePreviewSheetAndExitsWithZero) {
    // The file already holds "old", so a sheet of the expected size proves it was overwritten. The
    // extra flag after the path does not change the exit status.
    kit::writeFile(home() / "icon.png", "old");
    const ShellResult r = run({QStringLiteral("--menubar-icon"), path("icon.png"), QStringLiteral("--autosave-hook")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    const QImage sheet(path("icon.png"));
    EXPECT_EQ(sheet.size(), QSize(816, 416));
    EXPECT_EQ(sheet.pixel(1, 1), qRgb(237, 237, 237));
    EXPECT_EQ(sheet.pixel(1, 415), qRgb(41, 41, 41));
}

TEST_F(IconMode_, AnUnwritablePathSaysSoInOneLineAndExitsWithOne) {
    // The parent folders do not exist, so the write fails: the test expects exit 1, one line on
    // the error stream, nothing on output, and no folder created.
    const ShellResult r = run({QStringLiteral("--menubar-icon"), path("no/such/folder/icon.png")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "foldwright: could not write the icon preview to " + path("no/such/folder/icon.png") + "\n");
    EXPECT_EQ(r.out, "");
    std::error_code ec;
    EXPECT_FALSE(std::filesystem::exists(home() / "no", ec));
}

} // namespace
