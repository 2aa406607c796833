#pragma once

#include <QCoroTask>
#include <QString>

// The app module's append-only text log: "logs/app.log" in the application-support
// folder, one line per event, rotated once per start past 512 KiB.
class DesktopLog {
public:
    static constexpr qint64 kRotateAbove = 524288;

    static QCoro::Task<> init();
    static void write(const QString& message);
    static bool isOn();
    static QString filePath();  // empty while the log is off
    static void closeForTest();
};
