/*
 * Finds the release feed's address in Info.ini and reads one release from it over the network.
 * `feedAddress` trims only spaces and tabs and parses the address strictly. `readFeed` makes one
 * uncached GET through `Web::get`, then checks the status, then the transfer's failure, then
 * decodes the body. It gives either a release or a sentence saying why there is none.
 * `latestRelease` drops that sentence, so every failure becomes none.
 */
#include "update/release_feed.h"

#include "platform/install_location.h"

#include <QNetworkRequest>

namespace GitHub {
namespace {

// Only space and tab count, unlike QString::trimmed, which also strips line breaks.
bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

QString trimmed(const QString &text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

QNetworkRequest feedRequest(const QUrl &feed) {
    QNetworkRequest request(feed);
    // Always goes to the network and stores nothing, so each check sees the feed as it is now.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Accept", "application/json");
    return request;
}

FeedReading failed(const QString &reason) { return FeedReading{reason}; }

} // namespace

std::optional<QUrl> feedAddress(const QString &value) {
    const QString text = trimmed(value);
    if (text.isEmpty()) return std::nullopt;
    const QUrl address(text, QUrl::StrictMode);
    if (!address.isValid()) return std::nullopt;
    return address;
}

std::optional<QUrl> updateFeed(const QString &infoFile) {
    // A missing key becomes an empty string, which feedAddress turns into none.
    return feedAddress(InstallLocation::infoValue(infoFile, QString::fromLatin1(updateFeedKey)).value_or(QString()));
}

std::optional<QUrl> updateFeed() {
    return feedAddress(InstallLocation::infoValue(QString::fromLatin1(updateFeedKey)).value_or(QString()));
}

QCoro::Task<FeedReading> readFeed(QUrl feed, Web::Limits limits) {
    const Web::Answer answer = co_await Web::get(feedRequest(feed), limits);
    // A status of 0 is not reported here; such answers go on to the failure check below. Any
    // status other than 0 or 200 is reported before the failure text.
    if (answer.status != 0 && answer.status != 200)
        co_return failed(QStringLiteral("The server answered with HTTP status %1.").arg(answer.status));
    if (answer.failure) co_return failed(*answer.failure);
    // Decoding is attempted only after both checks have passed.
    std::optional<Release> release = decodeRelease(answer.body);
    if (!release) co_return failed(QStringLiteral("The answer is not a release."));
    co_return FeedReading{std::move(*release)};
}

QCoro::Task<std::optional<Release>> latestRelease(std::optional<QUrl> feed, Web::Limits limits) {
    if (!feed) co_return std::nullopt;
    const FeedReading reading = co_await readFeed(*feed, limits);
    // The reason for the failure is dropped here.
    if (!reading.release()) co_return std::nullopt;
    co_return *reading.release();
}

QCoro::Task<std::optional<Release>> latestRelease() {
    std::optional<QUrl> feed = updateFeed();
    std::optional<Release> release = co_await latestRelease(feed);
    co_return release;
}

} // namespace GitHub
