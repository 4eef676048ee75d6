#pragma once

// A small web server on 127.0.0.1 for the release feed and the update downloads: each path gets
// the answer it was given (404 for any other), and every request is kept for the test to read.
// An answer can also misbehave as slow or broken servers do: stop sending part-way and keep the
// connection open, close it part-way, or send its body one byte at a time.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <chrono>
#include <map>

class QTcpSocket;

namespace kit {

class WebServer {
public:
    /// How an answer's body goes out.
    enum class Pace {
        /// All of it at once, then the connection closes.
        Whole,
        /// `first` bytes, then nothing more; the connection stays open.
        Stall,
        /// `first` bytes, then the connection closes.
        Cut,
        /// One byte every `every`, then the connection closes.
        Trickle,
    };

    struct Answer {
        int status = 404;
        QByteArray body;
        Pace pace = Pace::Whole;
        qsizetype first = 0;
        std::chrono::milliseconds every{0};
        /// The Content-Length announced; -1 announces the body's size, -2 none (the body then
        /// ends where the connection closes).
        qint64 announced = -1;
        /// More header lines, each ended by "\r\n".
        QByteArray headers{};
    };

    WebServer();

    /// Answers GET `path` (such as "/feed.json") with `status` and `body` from now on.
    void serve(const QString &path, int status, QByteArray body);
    /// Answers GET `path` with `answer` from now on.
    void serve(const QString &path, Answer answer);
    /// The full address of `path` on this server.
    QUrl address(const QString &path) const;
    /// Each request as it arrived: request line and headers.
    const QList<QByteArray> &requests() const { return requests_; }
    /// Bytes of body sent so far, over all requests.
    qint64 bodyBytesSent() const { return bodyBytesSent_; }

private:
    void answer(QTcpSocket *socket);
    void send(QTcpSocket *socket, const Answer &reply);

    std::map<QString, Answer> answers_;
    std::map<QTcpSocket *, QByteArray> pending_;
    QList<QByteArray> requests_;
    qint64 bodyBytesSent_ = 0;
    // Last, so that it goes first: its open connections still find the members above as they close.
    QTcpServer server_;
};

} // namespace kit
