/*
 * Prepares a CUPS-PDF printer queue for the printing tests and finds the PDFs it writes.
 * ensureQueue checks for the tools and the driver, starts the scheduler when lpstat does not
 * report it running, adds the queue when lpstat does not know it, then enables it and lets it
 * accept jobs; it gives back a reason on any failure and nothing on success. A test takes pdfsNow
 * before printing and hands that set to waitForNewPdf, which polls the output folders for a file
 * not in it. Every program is started through run.
 */
#include "support/cups_queue.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace cups_queue {

const QString kQueue = QStringLiteral("KavrelPDF");

namespace {
const QString kPpd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
}  // namespace

// The same ms limit applies to starting and to finishing, so a call can take up to twice ms. A
// failed start or a time-out gives code -1 and empty output; a crash also gives -1 but keeps what
// was printed.
Run run(const QString& program, const QStringList& args, int ms) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    Run r;
    if (!p.waitForStarted(ms)) return r;
    // The killed process is waited for before p goes out of scope.
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAll());
    return r;
}

namespace {
bool schedulerRunning() { return run("lpstat", {"-r"}).out.contains("is running"); }
}  // namespace

std::optional<QString> ensureQueue() {
    if (QStandardPaths::findExecutable("lpstat").isEmpty() || QStandardPaths::findExecutable("cupsd").isEmpty())
        return QStringLiteral("CUPS is not installed (run scripts/setup.sh)");
    if (QStandardPaths::findExecutable("pdfinfo").isEmpty()) return QStringLiteral("poppler-utils is not installed");
    if (!QFileInfo::exists(kPpd)) return QStringLiteral("the CUPS-PDF driver is not installed");
    if (!schedulerRunning()) {
        const Run started = run("cupsd", {});
        if (started.code != 0) return QStringLiteral("cupsd would not start: ") + started.out.trimmed();
        // qWaitFor polls schedulerRunning for up to fifteen seconds after cupsd returns.
        if (!QTest::qWaitFor(schedulerRunning, 15000)) return QStringLiteral("the CUPS scheduler did not come up");
    }
    if (run("lpstat", {"-p", kQueue}).code != 0) {
        const Run added = run("lpadmin", {"-p", kQueue, "-v", "cups-pdf:/", "-E", "-P", kPpd});
        if (added.code != 0) return QStringLiteral("the PDF queue could not be added: ") + added.out.trimmed();
    }
    // Run for an existing queue too, so it prints and accepts jobs; their results are not checked.
    run("cupsenable", {kQueue});
    run("cupsaccept", {kQueue});
    return std::nullopt;
}

// Each "Out " line of cups-pdf.conf gives a folder, with ${HOME} replaced by the home path; ~/PDF
// and the anonymous folder are always added, so a missing conf still gives two folders. Duplicates
// are kept.
QStringList outDirs() {
    QStringList dirs;
    QFile conf("/etc/cups/cups-pdf.conf");
    if (conf.open(QIODevice::ReadOnly)) {
        for (const QString& line : QString::fromUtf8(conf.readAll()).split('\n')) {
            const QString l = line.trimmed();
            if (l.startsWith("Out ")) {
                QString d = l.mid(4).trimmed();
                d.replace("${HOME}", QDir::homePath());
                dirs << d;
            }
        }
    }
    dirs << QDir::homePath() + "/PDF" << "/var/spool/cups-pdf/ANONYMOUS";
    return dirs;
}

// The set keeps a file once even when its folder is listed twice; a folder that does not exist
// adds nothing.
std::set<QString> pdfsNow() {
    std::set<QString> found;
    for (const QString& dir : outDirs()) {
        QDirIterator it(dir, {"*.pdf"}, QDir::Files);
        while (it.hasNext()) found.insert(it.next());
    }
    return found;
}

// A new file counts only once pdfinfo accepts it, so a PDF still being written is passed over and
// tried again at the next poll; after ninety seconds the result is empty.
std::optional<QString> waitForNewPdf(const std::set<QString>& before) {
    std::optional<QString> found;
    // What was found tells; the wait's own answer says the same.
    (void)QTest::qWaitFor(
        [&] {
            for (const QString& f : pdfsNow()) {
                if (before.count(f)) continue;
                if (run("pdfinfo", {f}, 5000).code == 0) {
                    found = f;
                    return true;
                }
            }
            return false;
        },
        90000);
    return found;
}

}  // namespace cups_queue
