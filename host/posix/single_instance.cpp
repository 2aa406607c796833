#include "single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>
#include <unistd.h>

SingleInstance::SingleInstance(QString key) : key_(std::move(key)) {}

SingleInstance::~SingleInstance() { server_.close(); }

QString SingleInstance::defaultKey() {
    const QByteArray env = qgetenv("KAVREL_INSTANCE_KEY");
    if (!env.isEmpty()) return QStringLiteral("kavrel_pos_") + QString::fromLocal8Bit(env);
    return QStringLiteral("kavrel_pos_%1").arg(::getuid());
}

bool SingleInstance::acquire(int waitMs) {
    lock_ = std::make_unique<QLockFile>(QDir::tempPath() + '/' + key_ + QStringLiteral(".lock"));
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        QLocalServer::removeServer(key_);
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        server_.listen(key_);
        connect(&server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* peer = server_.nextPendingConnection()) {
                connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                    if (peer->readAll().contains("raise")) Q_EMIT raiseRequested();
                    peer->disconnectFromServer();
                });
                connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            }
        });
        return true;
    }

    // Another instance holds the lock. It may still be starting: wait for its window
    // (its socket) for a while, then leave either way. This runs before any event
    // loop exists, so blocking waits are the simple and correct tool here.
    QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(key_);
        if (socket.waitForConnected(1000)) {
            socket.write("raise\n");
            socket.flush();
            socket.waitForBytesWritten(1000);
            // The first instance hangs up once it has read the request.
            raisedFirst_ = socket.waitForDisconnected(1000) ||
                           socket.state() == QLocalSocket::UnconnectedState;
            return false;
        }
        QThread::msleep(100);
    }
    return false;
}
