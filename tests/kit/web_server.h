#pragma once

// A small web server on 127.0.0.1 for the release feed and the update downloads: each path gets
// the answer it was given (404 for any other), and every request is kept for the test to read.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <map>

class QTcpSocket;

namespace kit {

class WebServer {
public:
    WebServer();

    /// Answers GET `path` (such as "/feed.json") with `status` and `body` from now on.
    void serve(const QString &path, int status, QByteArray body);
    /// The full address of `path` on this server.
    QUrl address(const QString &path) const;
    /// Each request as it arrived: request line and headers.
    const QList<QByteArray> &requests() const { return requests_; }

private:
    struct Answer {
        int status = 404;
        QByteArray body;
    };
    void answer(QTcpSocket *socket);

    QTcpServer server_;
    std::map<QString, Answer> answers_;
    std::map<QTcpSocket *, QByteArray> pending_;
    QList<QByteArray> requests_;
};

} // namespace kit
