#pragma once

// The Claude-turn notice from the hook process to the running app, in place of a distributed
// notification: a Unix stream socket named after the notice, in a folder only this user can
// enter. The hook connects, writes one JSON line {"dirs":[...]} and closes; the app listens
// (ClaudeTurnListener). Both ends accept only a peer of their own user.
//
// The folder is $XDG_RUNTIME_DIR/foldwright, or /tmp/foldwright-<uid> without a runtime folder;
// it counts only as a real folder (not a link) of this user with no access for anyone else.
// The sender uses plain POSIX calls, so the hook process needs no Qt application object.

#include <QStringList>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace ClaudeTurn {

/// The notice's name; also the socket's file name.
inline constexpr const char *name = "app.foldwright.claudeTurn";
/// The longest message the app reads; a longer one is dropped unread.
inline constexpr std::size_t maxMessageBytes = 64 * 1024;

/// The folder that holds the socket.
std::filesystem::path folder();
/// The socket: `folder()` / `name`.
std::filesystem::path socketPath();

/// True when `folder` is a folder itself (not a link to one) owned by `uid`, with no access for
/// group or others.
bool isPrivateFolder(const std::filesystem::path &folder, uid_t uid);
/// The user of the process at the other end of a connected Unix socket; -1 when unknown.
uid_t peerUid(int socket);

/// One message: {"dirs":[...]} and a line feed. Bytes that are not UTF-8 become U+FFFD.
std::string encode(const std::vector<std::string> &dirs);
/// The folders of one message (without its line feed): "dirs" when the message is a JSON object
/// whose "dirs" is a list of texts; anything else gives an empty list.
QStringList decode(std::string_view message);

/// Hands `dirs` to the app listening at `socket`, within `timeout`. False when the folder is not
/// private, nobody listens, the listener is another user, or time runs out; nothing waits
/// longer than `timeout`.
bool post(const std::vector<std::string> &dirs, const std::filesystem::path &socket, std::chrono::milliseconds timeout);
/// Hands the bytes of one `message` to the app of this user listening at `socket`, on the same
/// terms as `post`.
bool send(std::string_view message, const std::filesystem::path &socket, std::chrono::milliseconds timeout);

} // namespace ClaudeTurn
