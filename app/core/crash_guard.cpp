/*
 * Records how a run ends. install() opens a log descriptor ahead of time and points the
 * fatal-signal and terminate handlers at it. The handlers write with nothing but write(2) and then
 * let the process die the default way. markRunning() and clearMark() bracket a run with a mark
 * file, so a start that finds the mark knows the last run never reached clearMark();
 * uncleanEndNotice() builds the words shown then. logFd is the only state install() shares with
 * the handlers, and it is atomic so a handler reads a whole descriptor.
 */
#include "core/crash_guard.h"

#include <QFile>
#include <QByteArray>
#include <atomic>
#include <csignal>
#include <cstring>
#include <exception>

#include "core/formatters.h"
#include "core/paths.h"

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define KAVREL_HAS_BACKTRACE 1
#endif
#endif

namespace crash_guard {

namespace {

const char* kMarkName = "running.mark";

#if defined(Q_OS_UNIX)
std::atomic<int> logFd{-1};

// Loops because write may accept fewer bytes than asked. A zero or negative return ends the text
// there, since inside a handler there is nothing better to do than give up.
void put(int fd, const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(fd, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

// Returns string literals only, so naming a signal allocates nothing. A signal not listed shows as
// "signal".
const char* nameOf(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV";
        case SIGABRT: return "SIGABRT";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        default: return "signal";
    }
}

// With no descriptor (install() failed or never ran) nothing is written, but the signal still ends
// the process. backtrace_symbols_fd writes the frames straight to the descriptor instead of
// building strings in memory. The stack is capped at 64 frames.
void onFatalSignal(int sig) {
    const int fd = logFd.load();
    if (fd >= 0) {
        put(fd, "\ncrash: ");
        put(fd, nameOf(sig));
        put(fd, " · the program stopped; stack:\n");
#ifdef KAVREL_HAS_BACKTRACE
        void* frames[64];
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, fd);
#endif
        put(fd, "crash: end of stack\n");
    }
    // The default action ends the process the way the system expects (core dump, status).
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// The signals install() routes to onFatalSignal; one added here also needs a case in nameOf() or
// it is logged as "signal".
const int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// An exception that reached std::terminate names itself before the abort's stack.
void onTerminate() {
    // The exception is rethrown only to read its what(); one not derived from std::exception adds
    // nothing after "terminate". The closing abort raises SIGABRT, which reaches onFatalSignal and
    // logs the stack.
    const int fd = logFd.load();
    if (fd >= 0) {
        put(fd, "\ncrash: terminate");
        if (std::exception_ptr e = std::current_exception()) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                put(fd, ": ");
                put(fd, ex.what());
            } catch (...) {
            }
        }
        put(fd, "\n");
    }
    std::abort();
}
#endif

}  // namespace

// Opens the file to append, creating it readable by the owner only, and close-on-exec so child
// processes do not inherit it. If the open fails, any earlier descriptor and handlers stay as they
// were. The new descriptor is swapped in before the old one is closed.
void install(const QString& logFile) {
#if defined(Q_OS_UNIX)
    const QByteArray path = QFile::encodeName(logFile);
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const int old = logFd.exchange(fd);
    if (old >= 0) ::close(old);
#ifdef KAVREL_HAS_BACKTRACE
    // backtrace() loads its unwinder on first use; a crashing process must not.
    void* warm[1];
    (void)::backtrace(warm, 1);
#endif
    // A stack overflow leaves no stack to run the handler on: it gets its own.
    static char altStack[64 * 1024];
    // The alternate stack is static so it outlives install(); each call registers the same buffer
    // again.
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    ::sigaltstack(&ss, nullptr);
    struct sigaction sa {};
    sa.sa_handler = onFatalSignal;
    sigemptyset(&sa.sa_mask);
    // SA_ONSTACK runs the handler on that stack. SA_RESETHAND restores the default action on
    // entry, so a second fault inside the handler ends the process instead of re-entering it.
    sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
    for (const int sig : kSignals) ::sigaction(sig, &sa, nullptr);
    std::set_terminate(onTerminate);
#else
    (void)logFile;
#endif
}

// The check comes before the write, so the result describes the previous run; the truncating open
// creates or empties this run's mark. When the open fails, the answer about the previous run is
// still returned.
bool markRunning(const QString& dir) {
    const QString mark = paths::join(dir, QString::fromLatin1(kMarkName));
    const bool left = QFile::exists(mark);
    QFile f(mark);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.close();
    }
    return left;
}

void clearMark(const QString& dir) { QFile::remove(paths::join(dir, QString::fromLatin1(kMarkName))); }

// Zero or fewer sales gives the short sentence. Otherwise Fmt::count picks the word form: 1 gives
// the single-sale phrase with no digit, 5 gives "5" followed by the few form.
QString uncleanEndNotice(int keptSales) {
    const QString head = QStringLiteral("أُغلق البرنامج بشكل غير متوقع في المرة السابقة — ");
    if (keptSales <= 0) return head + QStringLiteral("لم تُفقد أي عملية بيع.");
    return head + QStringLiteral("لم تُفقد أي عملية بيع: ") +
           Fmt::count(keptSales, QStringLiteral("بيعة واحدة محفوظة"), QStringLiteral("بيعتان محفوظتان"),
                      QStringLiteral("بيعات محفوظة"), QStringLiteral("بيعة محفوظة")) +
           QStringLiteral(" على الجهاز وتُزامَن تلقائياً.");
}

}  // namespace crash_guard
