#include "HandOffChannel.h"

#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

namespace {

constexpr qint64 LongestLine = 8192;
constexpr int WaitMilliseconds = 1000;

QString socketPath(const QString &application)
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + u'/' + application
           + QLatin1String(".open");
}

} // namespace

bool HandOffChannel::Listen(const QString &application)
{
    const QString path = socketPath(application);
    QLocalServer::removeServer(path);
    server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server.listen(path))
        return false;
    connect(&server, &QLocalServer::newConnection, this, &HandOffChannel::accept);
    return true;
}

void HandOffChannel::accept()
{
    while (QLocalSocket *socket = server.nextPendingConnection()) {
        // A caller that never finishes its line is dropped.
        QTimer::singleShot(WaitMilliseconds, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->canReadLine()) {
                const QByteArray line = socket->readLine(LongestLine).trimmed();
                socket->disconnectFromServer();
                emit received(QString::fromUtf8(line));
            } else if (socket->bytesAvailable() > LongestLine) {
                socket->abort();
            }
        });
    }
}

bool HandOffChannel::Send(const QString &application, const QString &uri)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath(application));
    if (!socket.waitForConnected(WaitMilliseconds))
        return false;
    socket.write(uri.toUtf8() + '\n');
    const bool sent = socket.waitForBytesWritten(WaitMilliseconds);
    socket.disconnectFromServer();
    return sent;
}
