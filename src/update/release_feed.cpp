#include "update/release_feed.h"

#include "platform/install_location.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace GitHub {
namespace {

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

/// The web session answers only http and https; other schemes never reach the network layer
/// (it would read files for a file: address).
bool isWebAddress(const QUrl &address) {
    const QString scheme = address.scheme().toLower();
    return (scheme == u"https" || scheme == u"http") && !address.host().isEmpty();
}

QNetworkRequest feedRequest(const QUrl &feed) {
    QNetworkRequest request(feed);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(feedTimeoutSeconds * 1000);
    request.setRawHeader("Accept", "application/json");
    return request;
}

} // namespace

std::optional<QUrl> feedAddress(const QString &value) {
    const QString text = trimmed(value);
    if (text.isEmpty()) return std::nullopt;
    const QUrl address(text, QUrl::StrictMode);
    if (!address.isValid()) return std::nullopt;
    return address;
}

std::optional<QUrl> updateFeed(const QString &infoFile) {
    return feedAddress(InstallLocation::infoValue(infoFile, QString::fromLatin1(updateFeedKey)).value_or(QString()));
}

std::optional<QUrl> updateFeed() {
    return feedAddress(InstallLocation::infoValue(QString::fromLatin1(updateFeedKey)).value_or(QString()));
}

QCoro::Task<std::optional<Release>> latestRelease(std::optional<QUrl> feed) {
    if (!feed || !isWebAddress(*feed)) co_return std::nullopt;
    QNetworkAccessManager session;
    const std::unique_ptr<QNetworkReply> reply(session.get(feedRequest(*feed)));
    co_await reply.get();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (reply->error() != QNetworkReply::NoError || !status.isValid() || status.toInt() != 200) co_return std::nullopt;
    co_return decodeRelease(reply->readAll());
}

QCoro::Task<std::optional<Release>> latestRelease() {
    std::optional<QUrl> feed = updateFeed();
    std::optional<Release> release = co_await latestRelease(feed);
    co_return release;
}

} // namespace GitHub
