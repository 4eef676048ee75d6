#include "kit/web_server.h"

#include <QTcpSocket>

namespace kit {

WebServer::WebServer() {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
        while (QTcpSocket *socket = server_.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                pending_.erase(socket);
                socket->deleteLater();
            });
        }
    });
}

void WebServer::serve(const QString &path, int status, QByteArray body) {
    answers_[path] = Answer{status, std::move(body)};
}

QUrl WebServer::address(const QString &path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
}

void WebServer::answer(QTcpSocket *socket) {
    QByteArray &request = pending_[socket];
    request += socket->readAll();
    if (!request.contains("\r\n\r\n")) return;
    requests_.append(request);
    // "GET /path HTTP/1.1"
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = words.size() >= 2 ? QString::fromUtf8(words[1]) : QString();
    const auto found = answers_.find(path);
    const Answer reply = found == answers_.end() ? Answer{} : found->second;
    request.clear();
    socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + " Answer\r\nContent-Type: application/json\r\n" +
                  "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n" +
                  reply.body);
    socket->disconnectFromHost();
}

} // namespace kit
