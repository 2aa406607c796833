#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class QSocketNotifier;

// One instance per user session. The first instance holds a lock on a file and, once its window
// is up, listens on a local socket; a later one asks it to bring its window to the front and
// leaves (waiting a while for a first instance that is still starting). The socket is
// a plain Unix one, where Qt's local server would load Qt Network before the first frame; its
// path and its one message ("raise") are those of earlier versions, so old and new understand
// each other.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `key` names the instance (one per user by default).
    explicit SingleInstance(QString key);
    ~SingleInstance() override;

    // True when this process is the first instance. Otherwise the first instance has been
    // asked to raise its window, or did not answer within `waitMs`; either way this one
    // must exit with 0, never run a second copy against the same files.
    bool acquire(int waitMs = 5000);

    // After acquire() gave true: listens for later starts on the local socket. Called once the
    // window has been drawn: a window to raise is there only from then, and the start does not
    // wait on the socket's files before its first frame.
    void listen();

    // After acquire() gave false: whether the first instance took the request to raise
    // its window.
    bool raisedFirst() const { return raisedFirst_; }

    static QString defaultKey();

Q_SIGNALS:
    void raiseRequested();

private:
    // Takes the lock on lockPath_ without waiting.
    bool lockFile();
    void acceptPeers();
    // Asks the instance listening on socketPath_ to raise its window: false when none listens.
    bool askToRaise(int waitMs);

    struct Peer;

    QString key_;
    QByteArray lockPath_;
    QByteArray socketPath_;
    int lockFd_ = -1;
    int serverFd_ = -1;
    QSocketNotifier* listening_ = nullptr;
    std::vector<std::unique_ptr<Peer>> peers_;
    bool raisedFirst_ = false;
};
