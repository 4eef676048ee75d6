/*
 * Serves canned HTTP answers from a local TCP server. Each accepted socket gathers bytes in
 * pending_ until a blank line ends the request head. The head is then kept in requests_, its path
 * is looked up in answers_, and send writes the status line, headers and body at the answer's
 * pace. A socket is deleted after it disconnects, and its pending bytes go with it.
 */
#include "kit/web_server.h"

#include <QTcpSocket>
#include <QTimer>

namespace kit {

WebServer::WebServer() {
    // With no port given, Qt picks a free one; address() reads it back from the server.
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
        while (QTcpSocket *socket = server_.nextPendingConnection()) {
            // Each socket is the context of its own connections, so the handlers go when the
            // socket is deleted.
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                pending_.erase(socket);
                socket->deleteLater();
            });
        }
    });
}

void WebServer::serve(const QString &path, int status, QByteArray body) {
    serve(path, Answer{status, std::move(body)});
}

void WebServer::serve(const QString &path, Answer answer) { answers_[path] = std::move(answer); }

QUrl WebServer::address(const QString &path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
}

void WebServer::answer(QTcpSocket *socket) {
    QByteArray &request = pending_[socket];
    request += socket->readAll();
    // A head that arrives over several reads waits here until its blank line comes; a body the
    // client sends is not waited for.
    if (!request.contains("\r\n\r\n")) return;
    requests_.append(request);
    // "GET /path HTTP/1.1"
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = words.size() >= 2 ? QString::fromUtf8(words[1]) : QString();
    const auto found = answers_.find(path);
    // Cleared so that bytes arriving later on this socket start a new request.
    request.clear();
    send(socket, found == answers_.end() ? Answer{} : found->second);
}

void WebServer::send(QTcpSocket *socket, const Answer &reply) {
    // A 10-byte body with announced -1 gets "Content-Length: 10"; with -2 the length is negative
    // and no header is written.
    const qint64 length = reply.announced == -1 ? reply.body.size() : reply.announced;
    const QByteArray announced = length >= 0 ? "Content-Length: " + QByteArray::number(length) + "\r\n" : QByteArray();
    socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + " Answer\r\nContent-Type: application/json\r\n" +
                  reply.headers + announced + "Connection: close\r\n\r\n");
    switch (reply.pace) {
    case Pace::Whole:
        socket->write(reply.body);
        bodyBytesSent_ += reply.body.size();
        socket->disconnectFromHost();
        return;
    case Pace::Stall:
    case Pace::Cut: {
        const QByteArray first = reply.body.left(reply.first);
        socket->write(first);
        bodyBytesSent_ += first.size();
        if (reply.pace == Pace::Cut) socket->disconnectFromHost();
        return;
    }
    case Pace::Trickle: {
        // The timer is a child of the socket, so it is deleted with it. The position is shared
        // because the lambda is copied. For a 3-byte body, ticks one to three each send a byte and
        // the fourth tick closes.
        auto *timer = new QTimer(socket);
        auto next = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [this, socket, timer, next, body = reply.body] {
            if (*next >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(body.mid(*next, 1));
            ++*next;
            ++bodyBytesSent_;
        });
        timer->start(reply.every);
        return;
    }
    }
}

} // namespace kit
