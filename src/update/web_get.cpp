#include "update/web_get.h"

#include "platform/byte_count.h"
#include "tools/plain_text.h"

#include <QCoroNetworkReply>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <memory>
#include <vector>

namespace Web {
namespace {

/// Why one of our handlers ended the exchange.
enum class Stop { None, OutOfTime, TooLarge, WriteFailed };

/// What the handlers of one exchange learn. Shared with them, so it lives as long as they do.
struct Progress {
    Stop stop = Stop::None;
    qint64 received = 0;
    QByteArray body;
    QString writeError;
};

/// Our handlers on one reply. They go with the coroutine's frame, so none of them runs after the
/// exchange has answered (the reply itself lives on until the event loop deletes it).
class Handlers {
public:
    Handlers() = default;
    Handlers(const Handlers &) = delete;
    Handlers &operator=(const Handlers &) = delete;
    ~Handlers() {
        for (const QMetaObject::Connection &connection : connections_)
            QObject::disconnect(connection);
    }
    void add(QMetaObject::Connection connection) { connections_.push_back(std::move(connection)); }

private:
    std::vector<QMetaObject::Connection> connections_;
};

/// The web session answers only http and https; a file: address would read a local file.
bool isWebAddress(const QUrl &address) {
    const QString scheme = address.scheme().toLower();
    return (scheme == u"https" || scheme == u"http") && !address.host().isEmpty();
}

/// Errors that describe the server's answer (404, 500, ...) rather than a failed exchange: the
/// caller judges those by the status.
bool isAnswerError(QNetworkReply::NetworkError error) {
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
           (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

/// A failed exchange in plain words: most say that the server could not be reached at all.
QString transportFailure(QNetworkReply *reply) {
    switch (reply->error()) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError: return unreachable();
    case QNetworkReply::RemoteHostClosedError: return cutOff();
    default: return PlainText::printable(reply->errorString());
    }
}

/// Takes `chunk` into the exchange; false when it must end (too large, or the device failed).
bool take(Progress &progress, const QByteArray &chunk, qint64 maxBytes, QIODevice *into) {
    progress.received += chunk.size();
    if (progress.received > maxBytes) {
        progress.stop = Stop::TooLarge;
        return false;
    }
    if (!into) {
        progress.body += chunk;
        return true;
    }
    if (into->write(chunk) != chunk.size()) {
        progress.writeError = into->errorString();
        progress.stop = Stop::WriteFailed;
        return false;
    }
    return true;
}

} // namespace

QString tooLarge(qint64 maxBytes) {
    return QStringLiteral("The answer is larger than ") + ByteCount::limitText(maxBytes) + u'.';
}

QString tooSlow() { return QStringLiteral("The server took too long to answer."); }

QString unreachable() { return QStringLiteral("The server could not be reached."); }

QString cutOff() { return QStringLiteral("The server broke off the transfer."); }

QCoro::Task<Answer> get(QNetworkRequest request, Limits limits, QIODevice *into) {
    if (!isWebAddress(request.url())) co_return Answer{0, QStringLiteral("Only web addresses can be read."), {}};

    // The session and its reply are deleted by the event loop, never here: this coroutine may
    // resume inside one of the reply's own handlers.
    auto *session = new QNetworkAccessManager;
    QNetworkReply *reply = session->get(request);
    auto progress = std::make_shared<Progress>();
    auto *deadline = new QTimer(reply);
    auto *idle = new QTimer(reply);
    deadline->setSingleShot(true);
    idle->setSingleShot(true);

    // Each handler ends the exchange as its last act: the abort finishes the reply, which may
    // resume this coroutine and end it before the handler returns.
    Handlers handlers;
    handlers.add(QObject::connect(deadline, &QTimer::timeout, reply, [reply, progress] {
        progress->stop = Stop::OutOfTime;
        reply->abort();
    }));
    handlers.add(QObject::connect(idle, &QTimer::timeout, reply, [reply, progress] {
        progress->stop = Stop::OutOfTime;
        reply->abort();
    }));
    handlers.add(QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, progress, limits] {
        // A redirect's own length says nothing about the body that follows it.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (status / 100 == 3 || !length.isValid() || length.toLongLong() <= limits.maxBytes) return;
        progress->stop = Stop::TooLarge;
        reply->abort();
    }));
    handlers.add(QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, idle, progress, limits, into] {
        idle->start(limits.idle);
        if (!take(*progress, reply->readAll(), limits.maxBytes, into)) reply->abort();
    }));
    deadline->start(limits.deadline);
    idle->start(limits.idle);

    co_await reply;

    deadline->stop();
    idle->stop();
    // What arrived with the end of the answer.
    if (progress->stop == Stop::None && reply->bytesAvailable() > 0)
        take(*progress, reply->readAll(), limits.maxBytes, into);

    Answer answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) answer.status = status.toInt();
    switch (progress->stop) {
    case Stop::OutOfTime: answer.failure = tooSlow(); break;
    case Stop::TooLarge: answer.failure = tooLarge(limits.maxBytes); break;
    case Stop::WriteFailed: answer.failure = PlainText::printable(progress->writeError); break;
    case Stop::None:
        if (reply->error() != QNetworkReply::NoError && !(status.isValid() && isAnswerError(reply->error())))
            answer.failure = transportFailure(reply);
        break;
    }
    // A redirect that was being followed is no answer: the place it led to never answered.
    if (answer.failure && answer.status / 100 == 3) answer.status = 0;
    answer.body = std::move(progress->body);
    session->deleteLater(); // and with it the reply and its timers
    co_return answer;
}

} // namespace Web
