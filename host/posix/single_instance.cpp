#include "single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QThread>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

SingleInstance::SingleInstance(QString key) : key_(std::move(key)) {}

SingleInstance::~SingleInstance() {
    server_.close();
    if (lockFd_ >= 0) {
        // Removed while still locked: a start that opened it meanwhile sees it gone once it
        // holds the lock, and takes a new file (lockFile()).
        ::unlink(lockPath_.constData());
        ::close(lockFd_);
    }
}

QString SingleInstance::defaultKey() {
    const QByteArray env = qgetenv("KAVREL_INSTANCE_KEY");
    if (!env.isEmpty()) return QStringLiteral("kavrel_pos_") + QString::fromLocal8Bit(env);
    return QStringLiteral("kavrel_pos_%1").arg(::getuid());
}

bool SingleInstance::lockFile() {
    // A few rounds at most: each lost round means an instance just left.
    for (int round = 0; round < 8; ++round) {
        const int fd = ::open(lockPath_.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::stat(lockPath_.constData(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            lockFd_ = fd;
            return true;
        }
        // The instance that held it left and removed it between our open and our lock.
        ::close(fd);
    }
    return false;
}

bool SingleInstance::acquire(int waitMs) {
    // A lock the kernel holds for the process: it goes when the process ends, however it
    // ends, so a crashed run leaves nothing stale behind; and taking it writes nothing, where
    // a lock file with its owner's details is flushed to the disk before the window can show.
    // Earlier versions took the same lock on the same file, so old and new exclude each other.
    lockPath_ = QFile::encodeName(QDir::tempPath() + '/' + key_ + QStringLiteral(".lock"));
    if (lockFile()) {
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
