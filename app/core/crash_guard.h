#pragma once

#include <QString>
#include <optional>

// What a crash leaves behind. A fatal signal writes its name and a stack trace into the
// log (with nothing but write(2) on a descriptor opened beforehand: a crashing process may
// not allocate), and a start that finds the previous run's mark still there knows that run
// ended without closing.
namespace crash_guard {

// Opens `logFile` for the handler and installs it for the fatal signals. Again with
// another file, the handler writes there instead.
void install(const QString& logFile);

// Sets the mark of this run; true when the previous run left its own (it never closed).
// clearMark() at a clean end removes it.
[[nodiscard]] bool markRunning(const QString& dir);
void clearMark(const QString& dir);

// The words of the notice after an unexpected end: every queued sale is kept on the device.
QString uncleanEndNotice(int keptSales);

}  // namespace crash_guard
