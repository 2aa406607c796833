#pragma once

#include <QCoroTask>
#include <QList>
#include <QByteArray>
#include <QString>
#include <chrono>

// Saves a picture the assistant made (a marketing post) into the user's pictures: only from
// an https address, by a plain GET without the store's headers, refused past 15 MiB before
// anything is written, kept first in a temporary file and then copied to the pictures.
namespace post_image_saver {

inline constexpr qint64 kMaxBytes = 15 * 1024 * 1024;

struct Outcome {
    bool saved = false;
    QString message;      // the snack to show
    QString tempPath;     // the temporary file, when one was written
};

// Never throws: every failure is an outcome with its Arabic message.
QCoro::Task<Outcome> save(QString link);

// The download's time limit (tests shorten it).
inline std::chrono::milliseconds timeout{30000};

// Certificates (PEM) trusted for these downloads on top of the system's (a test's own server).
// Verification stays on; an empty list trusts the system's only.
void setExtraTrustForTest(QList<QByteArray> pemCertificates);

}  // namespace post_image_saver
