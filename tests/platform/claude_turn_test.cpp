/*
 * Tests the ClaudeTurn message format and the local socket that carries it. encode writes a list
 * of folders as one JSON line, decode accepts only an object whose "dirs" is an array of strings,
 * post sends a line to socketPath, and ClaudeTurnListener accepts connections there and emits
 * turnFinished with the decoded list. Each test runs inside a kit::TempHome and uses raw POSIX
 * sockets to act as a client or as a competing server, waiting on a QSignalSpy for the signal. The
 * cases pin down one message per connection, the maxMessageBytes cap, the peer-user check, the
 * private-folder check and the replacing of stale sockets.
 */
#include "kit/temp_home.h"
#include "kit/wait.h"
#include "platform/claude_turn.h"
#include "platform/claude_turn_listener.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// QSignalSpy::wait takes whole milliseconds as an int, so the shared hang duration is converted
// once here.
constexpr int hangMs = static_cast<int>(kit::hang.count());

// The address is zero-initialised and at most one byte less than sun_path is copied, so the last
// byte always stays a terminator; a longer path is cut short.
sockaddr_un addressOf(const fs::path &path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

/// A plain client: connects to `path`; -1 when it cannot.
int connectTo(const fs::path &path) {
    // On success the caller owns the returned descriptor and must close it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(path);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// send may write only part of the buffer, so this loops until every byte is out. MSG_NOSIGNAL
// turns a closed peer into an error return rather than a SIGPIPE that would end the test run; on
// any error it simply stops.
void sendAll(int fd, const std::string &bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0) return;
        done += static_cast<std::size_t>(sent);
    }
}

/// True when the listener has closed `fd`: a read sees the end (or a reset).
bool closedByPeer(int fd) {
    // The non-blocking recv is polled until something other than EAGAIN/EWOULDBLOCK happens. Only
    // end-of-stream or a reset count as closed; data arriving or another error also end the wait
    // but return false, as does running out of time.
    bool closed = false;
    (void)kit::waitUntil([&] {
        char byte;
        const ssize_t got = ::recv(fd, &byte, 1, MSG_DONTWAIT);
        closed = got == 0 || (got < 0 && errno == ECONNRESET);
        return closed || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK) || got > 0;
    });
    return closed;
}

TEST(ClaudeTurnMessage, DecodesOnlyAListOfTexts) {
    // Only the first row decodes. The rest expect an empty list for a wrong element type, a string
    // in place of an array, a wrong key, a top-level array, empty input or cut-off JSON.
    const std::vector<std::pair<std::string, QStringList>> cases{
        {R"({"dirs":["/a","/b c"]})", {"/a", "/b c"}},
        {R"({"dirs":[], "other": 1})", {}},
        {R"({"dirs":["/a", 1]})", {}},
        {R"({"dirs":"/a"})", {}},
        {R"({"dir":["/a"]})", {}},
        {R"([["/a"]])", {}},
        {"", {}},
        {"{\"dirs\":[\"/a\"", {}},
    };
    for (const auto &[message, dirs] : cases)
        EXPECT_EQ(ClaudeTurn::decode(message), dirs) << message;
}

TEST(ClaudeTurnMessage, EncodesOneLineThatDecodesBack) {
    // One folder holds a quote and a line feed and one is empty. The line still has exactly one
    // line feed, at its end, so the embedded one must be escaped inside the JSON.
    const std::vector<std::string> dirs{"/p/ünï", "/p/\"q\"\n/x", ""};
    const std::string line = ClaudeTurn::encode(dirs);
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
    // The trailing line feed is dropped before decoding, as the listener sees a line.
    EXPECT_EQ(ClaudeTurn::decode(line.substr(0, line.size() - 1)), (QStringList{"/p/ünï", "/p/\"q\"\n/x", ""}));
    // A byte that is not valid UTF-8 is expected to come out as the bytes shown here in its place.
    EXPECT_EQ(ClaudeTurn::encode({"/p/\xff"}), "{\"dirs\":[\"/p/\xEF\xBF\xBD\"]}\n");
}

// Fixture that derives the socket path from the environment the TempHome sets up and posts with a
// two-second limit.
class ClaudeTurn_ : public kit::TempHome {
protected:
    fs::path socket() const { return ClaudeTurn::socketPath(); }
    bool post(const std::vector<std::string> &dirs) { return ClaudeTurn::post(dirs, socket(), 2s); }
};

TEST_F(ClaudeTurn_, TheSocketLivesInAPrivateFolderOfTheRuntimeFolder) {
    // When XDG_RUNTIME_DIR is unset or relative, folder() is expected to fall back to a /tmp
    // folder named by the effective user id.
    EXPECT_EQ(socket(), root() / "runtime" / "foldwright" / "app.foldwright.claudeTurn");
    setEnv("XDG_RUNTIME_DIR", std::nullopt);
    EXPECT_EQ(ClaudeTurn::folder(), fs::path("/tmp/foldwright-" + std::to_string(::geteuid())));
    setEnv("XDG_RUNTIME_DIR", "relative/run");
    EXPECT_EQ(ClaudeTurn::folder(), fs::path("/tmp/foldwright-" + std::to_string(::geteuid())));
}

TEST_F(ClaudeTurn_, APostedTurnReachesTheListener) {
    ClaudeTurnListener listener;
    ASSERT_TRUE(listener.listen());
    // listen is expected to leave the socket's folder with owner-only permissions.
    EXPECT_EQ(fs::status(ClaudeTurn::folder()).permissions(), fs::perms::owner_all);
    QSignalSpy spy(&listener, &ClaudeTurnListener::turnFinished);
    ASSERT_TRUE(post({"/p/a", "/p/b"}));
    ASSERT_TRUE(spy.wait(hangMs));
    EXPECT_EQ(spy.takeFirst().at(0).toStringList(), (QStringList{"/p/a", "/p/b"}));

    // Each connection is one message; a closing connection ends it as well as a line feed.
    const int fd = connectTo(socket());
    ASSERT_GE(fd, 0);
    // No line feed is sent; shutting down the writing side is what must end the message.
    sendAll(fd, "{\"dirs\":[\"/p/c\"]}");
    ::shutdown(fd, SHUT_WR);
    ASSERT_TRUE(spy.wait(hangMs));
    EXPECT_EQ(spy.takeFirst().at(0).toStringList(), QStringList{"/p/c"});
    ::close(fd);
}

TEST_F(ClaudeTurn_, OnlyTheFirstLineOfAConnectionCounts) {
    ClaudeTurnListener listener;
    ASSERT_TRUE(listener.listen());
    QSignalSpy spy(&listener, &ClaudeTurnListener::turnFinished);
    const int fd = connectTo(socket());
    // Both lines arrive together. The listener is expected to take the first, close the connection
    // and emit exactly once.
    sendAll(fd, "{\"dirs\":[\"/p/a\"]}\n{\"dirs\":[\"/p/b\"]}\n");
    EXPECT_TRUE(closedByPeer(fd));
    ::close(fd);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).toStringList(), QStringList{"/p/a"});
}

TEST_F(ClaudeTurn_, ALongerMessageIsDroppedUnread) {
    ClaudeTurnListener listener;
    ASSERT_TRUE(listener.listen());
    QSignalSpy spy(&listener, &ClaudeTurnListener::turnFinished);
    const int fd = connectTo(socket());
    // The body alone is maxMessageBytes long. Only the first maxMessageBytes + 1 bytes are sent,
    // and they hold no line feed, so no complete message fits within the cap.
    std::string huge = "{\"dirs\":[\"" + std::string(ClaudeTurn::maxMessageBytes, 'x') + "\"]}\n";
    sendAll(fd, huge.substr(0, ClaudeTurn::maxMessageBytes + 1));
    EXPECT_TRUE(closedByPeer(fd));
    ::close(fd);
    EXPECT_EQ(spy.count(), 0);

    // A message of the greatest length still counts.
    const int again = connectTo(socket());
    const std::string padded = "{\"dirs\":[\"/p/a\"]}";
    // The message is padded with spaces to exactly maxMessageBytes before its line feed. It is
    // still accepted, so the line feed itself is not counted against the cap.
    sendAll(again, padded + std::string(ClaudeTurn::maxMessageBytes - padded.size(), ' ') + "\n");
    ASSERT_TRUE(spy.wait(hangMs));
    EXPECT_EQ(spy.takeFirst().at(0).toStringList(), QStringList{"/p/a"});
    ::close(again);
}

TEST_F(ClaudeTurn_, APeerOfAnotherUserIsDropped) {
    // Given a listener that accepts only another user, our connection is closed unread.
    ClaudeTurnListener listener(nullptr, ::geteuid() + 1);
    ASSERT_TRUE(listener.listen());
    QSignalSpy spy(&listener, &ClaudeTurnListener::turnFinished);
    const int fd = connectTo(socket());
    ASSERT_GE(fd, 0);
    sendAll(fd, "{\"dirs\":[\"/p/a\"]}\n");
    EXPECT_TRUE(closedByPeer(fd));
    ::close(fd);
    EXPECT_EQ(spy.count(), 0);

    // On a socketpair the peer is this process, so peerUid must give the effective uid; for an
    // invalid descriptor it is expected to give uid_t(-1).
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    EXPECT_EQ(ClaudeTurn::peerUid(pair[0]), ::geteuid());
    ::close(pair[0]);
    ::close(pair[1]);
    EXPECT_EQ(ClaudeTurn::peerUid(-1), static_cast<uid_t>(-1));
}

TEST_F(ClaudeTurn_, NeitherEndUsesAFolderOthersCanReach) {
    // Given the socket's folder open to others (or a link to a private one), the listener
    // refuses it and the sender sends nothing there.
    const fs::path folder = ClaudeTurn::folder();
    fs::create_directory(folder);
    // Mode 0755 lets group and others into the folder, which both ends must refuse.
    fs::permissions(folder,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec,
                    fs::perm_options::replace);
    ClaudeTurnListener listener;
    EXPECT_FALSE(listener.listen());
    EXPECT_FALSE(listener.isListening());

    // The test's own non-blocking server sits at the socket path so it can check that post never
    // connects: accept then fails instead of returning a connection.
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const sockaddr_un address = addressOf(socket());
    ASSERT_EQ(::bind(server, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(server, 4), 0);
    EXPECT_FALSE(post({"/p/a"}));
    EXPECT_LT(::accept(server, nullptr, nullptr), 0) << "nobody connected";
    ::close(server);
    fs::remove_all(folder);

    fs::create_directory(root() / "private");
    fs::permissions(root() / "private", fs::perms::owner_all, fs::perm_options::replace);
    // The folder path is now a link to a private folder. Both sides still refuse, so the check is
    // made on the link itself and not on its target.
    fs::create_directory_symlink(root() / "private", folder);
    EXPECT_FALSE(listener.listen());
    EXPECT_FALSE(ClaudeTurn::post({"/p/a"}, socket(), 1s));
}

TEST_F(ClaudeTurn_, ASecondListenerDoesNotTakeTheSocketAway) {
    auto first = std::make_unique<ClaudeTurnListener>();
    ASSERT_TRUE(first->listen());
    ClaudeTurnListener second;
    // A second listener cannot take a socket that a live listener holds, and the first keeps
    // receiving.
    EXPECT_FALSE(second.listen());
    QSignalSpy spy(first.get(), &ClaudeTurnListener::turnFinished);
    ASSERT_TRUE(post({"/p/a"}));
    ASSERT_TRUE(spy.wait(hangMs));

    // A socket left behind by a listener that is gone is replaced.
    first.reset();
    EXPECT_FALSE(fs::exists(socket())) << "a listener removes its own socket";
    // Binding and then closing leaves a socket file that nobody accepts on. post fails against it,
    // and a new listen is expected to replace it.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(socket());
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    ::close(stale);
    EXPECT_FALSE(post({"/p/a"}));
    ASSERT_TRUE(second.listen());
    QSignalSpy secondSpy(&second, &ClaudeTurnListener::turnFinished);
    ASSERT_TRUE(post({"/p/b"}));
    ASSERT_TRUE(secondSpy.wait(hangMs));
    EXPECT_EQ(secondSpy.takeFirst().at(0).toStringList(), QStringList{"/p/b"});
}

TEST_F(ClaudeTurn_, SomethingThatIsNotASocketIsNeverReplaced) {
    fs::create_directory(ClaudeTurn::folder());
    fs::permissions(ClaudeTurn::folder(), fs::perms::owner_all, fs::perm_options::replace);
    // A plain file at the socket path makes listen fail and is left with its contents.
    kit::writeFile(socket(), "mine");
    ClaudeTurnListener listener;
    EXPECT_FALSE(listener.listen());
    EXPECT_EQ(kit::readFile(socket()), "mine");
}

} // namespace
