// `foldwright --update-now`, run as the built program in a home of its own.

#include "kit/temp_home.h"
#include "kit/web_server.h"
#include "tools/shell.h"

#include <QCoroTask>

namespace fs = std::filesystem;

class UpdateMode : public kit::TempHome {
protected:
    ShellResult updateNow(const QString &program) {
        return QCoro::waitFor(
            Shell::run(program, QStringList{"--update-now"}, home(), Shell::environment(), std::nullopt, 120));
    }
};

TEST_F(UpdateMode, WithoutAFeedItIsUpToDate) {
    // The built program sits in no app folder: no version, no feed.
    const ShellResult result = updateNow(QString(FOLDWRIGHT_EXE));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "Already up to date (dev)\n");
}

class UpdateModeInApp : public UpdateMode {
protected:
    void SetUp() override {
        UpdateMode::SetUp();
        app = root() / "Apps" / "Foldwright.app";
        fs::create_directories(app / "bin");
        fs::copy_file(FOLDWRIGHT_EXE, app / "bin" / "foldwright");
        kit::writeFile(app / "Info.ini", "CFBundleShortVersionString=1.0\nFoldwrightUpdateFeed=" +
                                             server.address("/feed.json").toString().toStdString() + "\n");
    }
    void publish(const std::string &tag) {
        const std::string archive = server.address("/Foldwright-2.0-linux-x86_64.tar.gz").toString().toStdString();
        server.serve("/feed.json", 200,
                     QByteArray::fromStdString("{\"tag_name\":\"" + tag +
                                               "\",\"html_url\":\"https://example.com/r\",\"assets\":[{\"name\":"
                                               "\"Foldwright-2.0-linux-x86_64.tar.gz\",\"browser_download_url\":\"" +
                                               archive + "\"}]}"));
    }
    QString program() const { return QString::fromStdString((app / "bin" / "foldwright").string()); }

    kit::WebServer server;
    fs::path app;
};

TEST_F(UpdateModeInApp, AReleaseThatIsNotNewerLeavesItAlone) {
    publish("v1.0");
    const ShellResult result = updateNow(program());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "Already up to date (1.0)\n");
}

TEST_F(UpdateModeInApp, ANewerReleaseThatCannotBePreparedFailsWithOne) {
    // The archive is not there: the download fails.
    publish("v2.0");
    const ShellResult result = updateNow(program());
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.out.startsWith("Updating 1.0 → v2.0\nFAILED: ")) << result.out.toStdString();
    EXPECT_EQ(result.out.count(u'\n'), 2);
    EXPECT_FALSE(fs::exists(app.parent_path() / "previous.app"));
}
