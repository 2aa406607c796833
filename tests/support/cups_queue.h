#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <set>

// The CUPS-PDF queue that the printing tests print to, and the PDFs it leaves behind.
// Tests that use it share one queue and one output folder (CTest's RESOURCE_LOCK).
namespace cups_queue {

extern const QString kQueue;

struct Run {
    int code = -1;
    QString out;
};

// Runs a program to its end (stdout and stderr together); code -1 when it did not finish.
Run run(const QString& program, const QStringList& args, int ms = 30000);

// Starts the CUPS daemon when it is not running and adds the PDF queue; the reason
// when that cannot be done.
std::optional<QString> ensureQueue();

// Where CUPS-PDF puts its files: its configured folder for the job's user, and the
// folder of anonymous jobs.
QStringList outDirs();
std::set<QString> pdfsNow();

// The first PDF that was not there before and is complete.
std::optional<QString> waitForNewPdf(const std::set<QString>& before);

}  // namespace cups_queue
