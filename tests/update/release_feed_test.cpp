/*
 * Tests reading the release feed over HTTP from a local kit::WebServer. It covers the request that
 * is sent, the answers that give no release and the reason each reports, the deadline, idle and
 * size limits, an unreachable server, where the feed address comes from, and quitting while
 * requests are open. fetch and read block on the coroutines with QCoro::waitFor, so each exchange
 * runs to its end before the test checks what the server saw.
 */
#include "kit/git_fixture.h"
#include "kit/temp_home.h"
#include "kit/web_server.h"
#include "update/release_feed.h"

#include <QCoroTask>
#include <QTcpServer>

namespace fs = std::filesystem;

namespace {

// A minimal release with one asset; the padded and cut answers below are built from it.
const QByteArray releaseBody = R"({"tag_name":"v2.0","html_url":"https://example.com/r","assets":[
    {"name":"notes.txt","browser_download_url":"https://example.com/notes.txt"}]})";

/// A web server whose feed answers every request with the same status and body.
class FeedServer : public kit::WebServer {
public:
    // Every request to this server goes to the single route /feed.json.
    FeedServer(int status, QByteArray body) { serve(QStringLiteral("/feed.json"), status, std::move(body)); }
    QUrl address() const { return WebServer::address(QStringLiteral("/feed.json")); }
};

std::optional<GitHub::Release> fetch(std::optional<QUrl> feed) {
    return QCoro::waitFor(GitHub::latestRelease(std::move(feed)));
}

// Uses the app's own feed limits unless a test passes its own deadline, idle limit and byte cap,
// in that order.
GitHub::FeedReading read(const QUrl &feed, Web::Limits limits = GitHub::feedLimits) {
    return QCoro::waitFor(GitHub::readFeed(feed, limits));
}

using Pace = kit::WebServer::Pace;
using std::chrono::milliseconds;

TEST(ReleaseFeed, OneGetThatAsksForJson) {
    FeedServer server(200, releaseBody);
    const auto release = fetch(server.address());
    ASSERT_TRUE(release);
    EXPECT_EQ(release->tag_name, "v2.0");
    EXPECT_EQ(release->assets.size(), 1u);
    ASSERT_EQ(server.requests().size(), 1);
    const QByteArray request = server.requests().first();
    EXPECT_TRUE(request.startsWith("GET /feed.json HTTP/1.1\r\n")) << request.toStdString();
    // The request is lowercased so the header name's case does not matter; this lowercases the
    // value as well.
    EXPECT_TRUE(request.toLower().contains("\r\naccept: application/json\r\n")) << request.toStdString();
}

struct Answer {
    const char *name;
    int status;
    QByteArray body;
};

class ReleaseFeedAnswer : public ::testing::TestWithParam<Answer> {};

// Exactly one request each time: a refused answer is not retried.
TEST_P(ReleaseFeedAnswer, GivesNoRelease) {
    FeedServer server(GetParam().status, GetParam().body);
    EXPECT_FALSE(fetch(server.address()));
    EXPECT_EQ(server.requests().size(), 1);
}

// The 304, 404 and 500 answers carry a valid release body and still give none; a 200 needs a body
// that decodes as a whole release.
INSTANTIATE_TEST_SUITE_P(Answers, ReleaseFeedAnswer,
                         ::testing::Values(Answer{"NotModified", 304, releaseBody},
                                           Answer{"NotFound", 404, releaseBody},
                                           Answer{"ServerError", 500, releaseBody}, Answer{"NoContent", 204, ""},
                                           Answer{"NotARelease", 200, R"({"tag_name":"v2.0","html_url":"h"})"},
                                           Answer{"NotJson", 200, "<html></html>"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ReleaseFeed, SaysWhyItGaveNoRelease) {
    kit::WebServer server;
    server.serve("/missing", 404, releaseBody);
    // A body cut short after 20 bytes.
    server.serve("/cut", kit::WebServer::Answer{200, releaseBody, Pace::Cut, 20});
    server.serve("/html", 200, "<html></html>");
    const std::vector<std::pair<QString, QString>> cases{
        {"/missing", "The server answered with HTTP status 404."},
        {"/html", "The answer is not a release."},
    };
    // Each reason is compared word for word.
    for (const auto &[path, reason] : cases) {
        const GitHub::FeedReading reading = read(server.address(path));
        ASSERT_TRUE(reading.failure()) << path.toStdString();
        EXPECT_EQ(*reading.failure(), reason);
    }
    // A body cut short is a failed exchange, whatever the part that came would decode to.
    const GitHub::FeedReading cut = read(server.address("/cut"));
    ASSERT_TRUE(cut.failure());
    EXPECT_FALSE(cut.failure()->isEmpty());
    EXPECT_NE(*cut.failure(), "The answer is not a release.");
}

TEST(ReleaseFeed, AStalledFeedEndsWhenItFallsSilent) {
    // Given a feed that stops part-way and keeps the connection open, we expect the reading to end
    // once it has been silent for the idle limit, with the coroutine resumed and nothing left.
    kit::WebServer server;
    server.serve("/feed.json", kit::WebServer::Answer{200, releaseBody, Pace::Stall, 10});
    // A 60 s deadline with a 1 s idle limit, so only the silence can end this reading.
    const GitHub::FeedReading reading =
        read(server.address("/feed.json"), {milliseconds(60'000), milliseconds(1000), 1024});
    ASSERT_TRUE(reading.failure());
    EXPECT_EQ(*reading.failure(), Web::tooSlow());
}

TEST(ReleaseFeed, ATricklingFeedEndsByTheDeadline) {
    // One byte every 20 ms is never silent for long, but the whole exchange has a deadline.
    kit::WebServer server;
    server.serve("/feed.json", kit::WebServer::Answer{200, releaseBody, Pace::Trickle, 0, milliseconds(20)});
    // A 300 ms deadline with a 60 s idle limit: at 20 ms a byte, only about 15 bytes go out before
    // the deadline, well short of the body.
    const GitHub::FeedReading reading =
        read(server.address("/feed.json"), {milliseconds(300), milliseconds(60'000), 1024});
    ASSERT_TRUE(reading.failure());
    EXPECT_EQ(*reading.failure(), Web::tooSlow());
    EXPECT_LT(server.bodyBytesSent(), releaseBody.size());
}

TEST(ReleaseFeed, AFeedOverOneMebibyteIsRefused) {
    // A valid release padded with blanks past 1 MiB: refused by its announced length, and when no
    // length is announced, once the bytes pass the limit.
    const QByteArray padded = releaseBody + QByteArray(GitHub::feedLimits.maxBytes, ' ');
    kit::WebServer server;
    server.serve("/announced", 200, padded);
    server.serve("/unannounced", kit::WebServer::Answer{200, padded, Pace::Whole, 0, {}, -2});
    // Padded to exactly maxBytes, which shows the limit is inclusive.
    server.serve("/fits", 200, releaseBody + QByteArray(GitHub::feedLimits.maxBytes - releaseBody.size(), ' '));
    for (const char *path : {"/announced", "/unannounced"}) {
        const GitHub::FeedReading reading = read(server.address(path));
        ASSERT_TRUE(reading.failure()) << path;
        EXPECT_EQ(*reading.failure(), "The answer is larger than 1 MiB.") << path;
    }
    EXPECT_TRUE(read(server.address("/fits")).release()) << "exactly 1 MiB is still read";
}

TEST(ReleaseFeed, NoServerMeansNoRelease) {
    QTcpServer closed;
    // Listening and then closing at once leaves a port on this machine with no listener, so the
    // connection is refused.
    closed.listen(QHostAddress::LocalHost);
    const QUrl address(QStringLiteral("http://127.0.0.1:%1/feed.json").arg(closed.serverPort()));
    closed.close();
    EXPECT_FALSE(fetch(address));
    const GitHub::FeedReading reading = read(address);
    ASSERT_TRUE(reading.failure());
    EXPECT_FALSE(reading.failure()->isEmpty());
}

class ReleaseFeedAddress : public kit::TempHome {
protected:
    // Writes Info.ini inside the app folder under the temp home and returns its path, for
    // updateFeed to read.
    QString info(const std::string &text) const {
        kit::writeFile(home() / "Foldwright.app" / "Info.ini", text);
        return QString::fromStdString((home() / "Foldwright.app" / "Info.ini").string());
    }
};

// A local file address, a relative address and no address at all each give none, even though the
// file holds a valid release.
TEST_F(ReleaseFeedAddress, OnlyWebAddressesAreRead) {
    kit::writeFile(home() / "feed.json", releaseBody.toStdString());
    const QUrl file = QUrl::fromLocalFile(QString::fromStdString((home() / "feed.json").string()));
    EXPECT_FALSE(fetch(file));
    EXPECT_FALSE(fetch(QUrl("feed.json")));
    EXPECT_FALSE(fetch(std::nullopt));
}

TEST_F(ReleaseFeedAddress, IsTrimmedAndMustParse) {
    // Leading and trailing blanks are trimmed; empty or blank text, a host with a space in it and
    // an unclosed IPv6 bracket each give none.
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
    // The spaces around the equals sign and after the address are part of what is tested.
    const std::string line = "FoldwrightUpdateFeed = " + server.address().toString().toStdString() + "  \n";

    EXPECT_EQ(GitHub::updateFeed(info("CFBundleShortVersionString=1.0\n" + line)), server.address());
    EXPECT_TRUE(fetch(GitHub::updateFeed(info(line))));

    EXPECT_FALSE(GitHub::updateFeed(info("CFBundleShortVersionString=1.0\n")));
    EXPECT_FALSE(GitHub::updateFeed(info("FoldwrightUpdateFeed=   \n")));
    // Quotes around blanks still leave an empty address.
    EXPECT_FALSE(GitHub::updateFeed(info("FoldwrightUpdateFeed=\"  \t \"\n")));
    EXPECT_FALSE(GitHub::updateFeed(QString::fromStdString((home() / "missing.ini").string())));
    // A feed of blanks sends nothing.
    EXPECT_FALSE(fetch(GitHub::updateFeed(info("FoldwrightUpdateFeed=   \n"))));
    // Only the fetch at the real Info.ini line reached the server.
    EXPECT_EQ(server.requests().size(), 1);
    // The test program is not an installed app.
    EXPECT_FALSE(GitHub::updateFeed());
}

} // namespace

namespace {

class QuitMidRequest : public kit::TempHome {};

TEST_F(QuitMidRequest, LeavesNothingBehindThatCrashes) {
    // The application ends while a feed reading and a download wait on stalled servers.
    const ShellResult result = kit::runNow(QStringLiteral(FOLDWRIGHT_QUIT_PROBE), {});
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    // The printed line shows that exec returned once both requests had reached the stalled server,
    // before the objects were destroyed.
    EXPECT_EQ(result.out, "quit with both requests open\n");
}

} // namespace
