// A small web server inside the test program, on 127.0.0.1 and a free port, answering on the
// test's own event loop: no process and no thread of its own. Every GET is answered 200 with a
// page naming its path, on a connection kept alive; the paths asked are kept. For tests that must
// run without a server process: under ThreadSanitizer, a process started through QProcess hides
// the locks the main thread takes, and every locked access then reads as a race.
#pragma once

#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

namespace quill::test {

class LoopbackServer {
public:
    LoopbackServer() {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(*socket); });
            }
        });
        server_.listen(QHostAddress::LocalHost);
    }

    bool running() const { return server_.isListening(); }
    int port() const { return server_.serverPort(); }
    // The paths asked for so far, in order.
    const QStringList &asked() const { return asked_; }

private:
    void serve(QTcpSocket &socket) {
        QByteArray &pending = pending_[&socket];
        pending += socket.readAll();
        // A head without end past 64 KB is no request of a test's.
        if (pending.size() > 65536) {
            socket.abort();
            return;
        }
        for (qsizetype end = pending.indexOf("\r\n\r\n"); end >= 0; end = pending.indexOf("\r\n\r\n")) {
            const QList<QByteArray> line = pending.left(pending.indexOf("\r\n")).split(' ');
            pending.remove(0, end + 4);
            const QByteArray path = line.value(1);
            asked_.append(QString::fromLatin1(path));
            const QByteArray body = "<html><head><title>Page " + path + "</title></head><body>Served from " + path +
                                    "</body></html>";
            socket.write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size()) +
                         "\r\n\r\n" + body);
        }
    }

    QTcpServer server_;
    QHash<QTcpSocket *, QByteArray> pending_;
    QStringList asked_;
};

}  // namespace quill::test
