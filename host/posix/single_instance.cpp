#include "single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

struct SingleInstance::Peer {
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    QByteArray got;
};

namespace {

bool socketAddress(const QByteArray& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    return true;
}

}  // namespace

SingleInstance::SingleInstance(QString key) : key_(std::move(key)) {}

SingleInstance::~SingleInstance() {
    for (auto& peer : peers_) {
        delete peer->notifier;
        ::close(peer->fd);
    }
    if (serverFd_ >= 0) {
        delete listening_;
        ::close(serverFd_);
        ::unlink(socketPath_.constData());
    }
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

void SingleInstance::listen() {
    if (lockFd_ < 0 || serverFd_ >= 0) return;
    ::unlink(socketPath_.constData());
    sockaddr_un address{};
    if (!socketAddress(socketPath_, address)) return;
    // Bound inside a folder only this user can enter and moved into place once it is this
    // user's alone, so no one else ever reaches it.
    QByteArray folder = QFile::encodeName(QDir::tempPath()) + "/kavrel-XXXXXX";
    if (!::mkdtemp(folder.data())) return;
    const QByteArray staged = folder + "/s";
    sockaddr_un stagedAddress{};
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    bool ok = fd >= 0 && socketAddress(staged, stagedAddress) &&
              ::bind(fd, reinterpret_cast<sockaddr*>(&stagedAddress), sizeof stagedAddress) == 0 &&
              ::chmod(staged.constData(), 0600) == 0 && ::listen(fd, 8) == 0 &&
              ::rename(staged.constData(), socketPath_.constData()) == 0;
    ::unlink(staged.constData());
    ::rmdir(folder.constData());
    if (!ok) {
        if (fd >= 0) ::close(fd);
        return;
    }
    serverFd_ = fd;
    listening_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(listening_, &QSocketNotifier::activated, this, [this] { acceptPeers(); });
}

void SingleInstance::acceptPeers() {
    for (;;) {
        const int fd = ::accept4(serverFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        auto peer = std::make_unique<Peer>();
        Peer* p = peer.get();
        p->fd = fd;
        p->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(p->notifier, &QSocketNotifier::activated, this, [this, p] {
            char buffer[64];
            const ssize_t n = ::read(p->fd, buffer, sizeof buffer);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
            if (n > 0) p->got.append(buffer, n);
            const bool raise = p->got.contains("raise");
            // The request is read, or never will be: hang up, which tells the asker it was heard.
            if (raise || n <= 0 || p->got.size() > 64) {
                p->notifier->setEnabled(false);
                p->notifier->deleteLater();
                ::close(p->fd);
                std::erase_if(peers_, [p](const auto& each) { return each.get() == p; });
                if (raise) Q_EMIT raiseRequested();
            }
        });
        peers_.push_back(std::move(peer));
    }
}

bool SingleInstance::askToRaise(int waitMs) {
    sockaddr_un address{};
    if (!socketAddress(socketPath_, address)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    const char request[] = "raise\n";
    (void)!::write(fd, request, sizeof request - 1);
    // The first instance hangs up once it has read the request.
    pollfd wait{fd, POLLIN, 0};
    char byte;
    raisedFirst_ = ::poll(&wait, 1, waitMs) == 1 && ::read(fd, &byte, 1) == 0;
    ::close(fd);
    return true;
}

bool SingleInstance::acquire(int waitMs) {
    // A lock the kernel holds for the process: it goes when the process ends, however it
    // ends, so a crashed run leaves nothing stale behind; and taking it writes nothing, where
    // a lock file with its owner's details is flushed to the disk before the window can show.
    // Earlier versions took the same lock on the same file, so old and new exclude each other.
    lockPath_ = QFile::encodeName(QDir::tempPath() + '/' + key_ + QStringLiteral(".lock"));
    socketPath_ = QFile::encodeName(QDir::tempPath() + '/' + key_);
    if (lockFile()) return true;

    // Another instance holds the lock. It may still be starting: wait for its window (its
    // socket) for a while, then leave either way. This runs before any event loop exists, so
    // blocking waits are the simple and correct tool here.
    QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        if (askToRaise(1000)) return false;
        QThread::msleep(100);
    }
    return false;
}
