#pragma once

// The release feed: one address, kept in the app's Info.ini under FoldwrightUpdateFeed, that
// answers a GET with one release object. Every call reads Info.ini and the feed afresh. The app
// takes every failure as no release, without a message:
//
//     std::optional<GitHub::Release> latest = co_await GitHub::latestRelease();
//     if (!latest) co_return; // offline, no feed, a bad answer: nothing newer
//
// while --update-now says why the feed could not be read (`readFeed`). The request is bounded:
// 30 seconds for the whole exchange and 1 MiB of body, however the server behaves.

#include "update/release.h"
#include "update/web_get.h"

#include <QCoroTask>
#include <QUrl>

#include <chrono>
#include <optional>
#include <variant>

namespace GitHub {

/// The Info.ini key that holds the feed's address.
inline constexpr const char *updateFeedKey = "FoldwrightUpdateFeed";
/// The whole exchange with the feed ends after 30 seconds; a body over 1 MiB is no release.
inline constexpr Web::Limits feedLimits{std::chrono::seconds(30), std::chrono::seconds(30), 1024 * 1024};

/// What one reading of the feed gave: the release, or why there is none (a plain sentence, its
/// control characters replaced).
struct FeedReading {
    std::variant<QString, Release> value{QString()};

    const Release *release() const { return std::get_if<Release>(&value); }
    const QString *failure() const { return std::get_if<QString>(&value); }
};

/// `value` with spaces and tabs trimmed from both ends, as an address; none when that is empty or
/// does not parse.
std::optional<QUrl> feedAddress(const QString &value);

/// The feed's address in the Info.ini file `infoFile`.
std::optional<QUrl> updateFeed(const QString &infoFile);
/// The feed's address in the running app's Info.ini; none outside an installed app.
std::optional<QUrl> updateFeed();

/// One GET of `feed` (http or https only) that bypasses every cache and asks for JSON, within
/// `limits`. The release when the whole answer arrived with status 200 and decodes.
QCoro::Task<FeedReading> readFeed(QUrl feed, Web::Limits limits = feedLimits);
/// `readFeed` that forgets why it failed; none at once without a feed.
QCoro::Task<std::optional<Release>> latestRelease(std::optional<QUrl> feed, Web::Limits limits = feedLimits);
/// `latestRelease` of `updateFeed()`.
QCoro::Task<std::optional<Release>> latestRelease();

} // namespace GitHub
