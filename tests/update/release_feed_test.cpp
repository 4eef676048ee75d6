#include "kit/temp_home.h"
#include "kit/web_server.h"
#include "update/release_feed.h"

#include <QCoroTask>
#include <QTcpServer>

namespace fs = std::filesystem;

namespace {

const QByteArray releaseBody = R"({"tag_name":"v2.0","html_url":"https://example.com/r","assets":[
    {"name":"notes.txt","browser_download_url":"https://example.com/notes.txt"}]})";

/// A web server whose feed answers every request with the same status and body.
class FeedServer : public kit::WebServer {
public:
    FeedServer(int status, QByteArray body) { serve(QStringLiteral("/feed.json"), status, std::move(body)); }
    QUrl address() const { return WebServer::address(QStringLiteral("/feed.json")); }
};

std::optional<GitHub::Release> fetch(std::optional<QUrl> feed) {
    return QCoro::waitFor(GitHub::latestRelease(std::move(feed)));
}

TEST(ReleaseFeed, OneGetThatAsksForJson) {
    FeedServer server(200, releaseBody);
    const auto release = fetch(server.address());
    ASSERT_TRUE(release);
    EXPECT_EQ(release->tag_name, "v2.0");
    EXPECT_EQ(release->assets.size(), 1u);
    ASSERT_EQ(server.requests().size(), 1);
    const QByteArray request = server.requests().first();
    EXPECT_TRUE(request.startsWith("GET /feed.json HTTP/1.1\r\n")) << request.toStdString();
    EXPECT_TRUE(request.toLower().contains("\r\naccept: application/json\r\n")) << request.toStdString();
}

struct Answer {
    const char *name;
    int status;
    QByteArray body;
};

class ReleaseFeedAnswer : public ::testing::TestWithParam<Answer> {};

TEST_P(ReleaseFeedAnswer, GivesNoRelease) {
    FeedServer server(GetParam().status, GetParam().body);
    EXPECT_FALSE(fetch(server.address()));
    EXPECT_EQ(server.requests().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, ReleaseFeedAnswer,
                         ::testing::Values(Answer{"NotModified", 304, releaseBody},
                                           Answer{"NotFound", 404, releaseBody},
                                           Answer{"ServerError", 500, releaseBody}, Answer{"NoContent", 204, ""},
                                           Answer{"NotARelease", 200, R"({"tag_name":"v2.0","html_url":"h"})"},
                                           Answer{"NotJson", 200, "<html></html>"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ReleaseFeed, NoServerMeansNoRelease) {
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const QUrl address(QStringLiteral("http://127.0.0.1:%1/feed.json").arg(closed.serverPort()));
    closed.close();
    EXPECT_FALSE(fetch(address));
}

class ReleaseFeedAddress : public kit::TempHome {
protected:
    QString info(const std::string &text) const {
        kit::writeFile(home() / "Foldwright.app" / "Info.ini", text);
        return QString::fromStdString((home() / "Foldwright.app" / "Info.ini").string());
    }
};

TEST_F(ReleaseFeedAddress, OnlyWebAddressesAreRead) {
    kit::writeFile(home() / "feed.json", releaseBody.toStdString());
    const QUrl file = QUrl::fromLocalFile(QString::fromStdString((home() / "feed.json").string()));
    EXPECT_FALSE(fetch(file));
    EXPECT_FALSE(fetch(QUrl("feed.json")));
    EXPECT_FALSE(fetch(std::nullopt));
}

TEST_F(ReleaseFeedAddress, IsTrimmedAndMustParse) {
    const std::vector<std::pair<QString, std::optional<QUrl>>> cases{
        {"", std::nullopt},
        {" \t ", std::nullopt},
        {" \thttps://example.com/feed.json\t ", QUrl("https://example.com/feed.json")},
        {"https://exa mple.com/feed.json", std::nullopt},
        {"http://[::1", std::nullopt},
    };
    for (const auto &[value, address] : cases)
        EXPECT_EQ(GitHub::feedAddress(value), address) << value.toStdString();
}

TEST_F(ReleaseFeedAddress, ComesFromInfoIni) {
    FeedServer server(200, releaseBody);
    const std::string line = "FoldwrightUpdateFeed = " + server.address().toString().toStdString() + "  \n";

    EXPECT_EQ(GitHub::updateFeed(info("CFBundleShortVersionString=1.0\n" + line)), server.address());
    EXPECT_TRUE(fetch(GitHub::updateFeed(info(line))));

    EXPECT_FALSE(GitHub::updateFeed(info("CFBundleShortVersionString=1.0\n")));
    EXPECT_FALSE(GitHub::updateFeed(info("FoldwrightUpdateFeed=   \n")));
    EXPECT_FALSE(GitHub::updateFeed(info("FoldwrightUpdateFeed=\"  \t \"\n")));
    EXPECT_FALSE(GitHub::updateFeed(QString::fromStdString((home() / "missing.ini").string())));
    // A feed of blanks sends nothing.
    EXPECT_FALSE(fetch(GitHub::updateFeed(info("FoldwrightUpdateFeed=   \n"))));
    EXPECT_EQ(server.requests().size(), 1);
    // The test program is not an installed app.
    EXPECT_FALSE(GitHub::updateFeed());
}

} // namespace
