#pragma once

// The release feed: one address, kept in the app's Info.ini under FoldwrightUpdateFeed, that
// answers a GET with one release object. Every call reads Info.ini and the feed afresh; every
// failure reads as no release, without a message:
//
//     std::optional<GitHub::Release> latest = co_await GitHub::latestRelease();
//     if (!latest) co_return; // offline, no feed, a bad answer: nothing newer

#include "update/release.h"

#include <QCoroTask>
#include <QUrl>

#include <optional>

namespace GitHub {

/// The Info.ini key that holds the feed's address.
inline constexpr const char *updateFeedKey = "FoldwrightUpdateFeed";
/// Seconds the feed may stay silent before the request gives up.
inline constexpr int feedTimeoutSeconds = 30;

/// `value` with spaces and tabs trimmed from both ends, as an address; none when that is empty or
/// does not parse.
std::optional<QUrl> feedAddress(const QString &value);

/// The feed's address in the Info.ini file `infoFile`.
std::optional<QUrl> updateFeed(const QString &infoFile);
/// The feed's address in the running app's Info.ini; none outside an installed app.
std::optional<QUrl> updateFeed();

/// One GET of `feed` (http or https only) that bypasses every cache and asks for JSON. The
/// release when the answer has status 200 and decodes; none otherwise, and none at once without
/// a feed.
QCoro::Task<std::optional<Release>> latestRelease(std::optional<QUrl> feed);
/// `latestRelease` of `updateFeed()`.
QCoro::Task<std::optional<Release>> latestRelease();

} // namespace GitHub
