#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QWidget;
struct Lesson;

// Notices a coached page that gives the merchant trouble (left unfinished lately, or a save
// refused twice in one visit) and offers the page's lesson once: at most one nudge per page a
// day, none after two dismissals. It learns of pages from the page-help and lesson buttons and
// of outcomes from every store-API answer.
class Coach {
public:
    // Sets the API client's response observer.
    static void install();
    static void enter(const QString& pageKey, QWidget* handle);
    static void leave(const QString& pageKey);
    // The response observer: cheap, since it sees every answer.
    static void onResponse(const QString& method, const QString& path, int status);
    // Runs when the merchant chooses to watch the lesson a nudge offered.
    static inline std::function<QCoro::Task<>(QWidget* handle, const Lesson& lesson)> onPlay;

    static inline const QStringList kIgnoredPages = {QStringLiteral("home"), QStringLiteral("orders"),
                                                     QStringLiteral("products"), QStringLiteral("pos")};
    static inline const QString kNudgedKey = QStringLiteral("coach_nudged");
    static inline const QString kDismissedKey = QStringLiteral("coach_dismissed");
    static inline const QString kAbandonedKey = QStringLiteral("coach_abandoned");

    // The rules, on their own.
    static bool leftUnfinished(qint64 seconds) { return seconds > 39; }
    static bool returnNudges(qint64 leftAtMs, const QDateTime& now);
    // " (أقل من دقيقة)", " (نحو n دقائق)" or nothing.
    static QString lengthNote(std::optional<int> seconds);
    // Entries "key|value", split at the last "|"; later entries win; order of first appearance.
    static std::vector<std::pair<QString, QString>> parseEntries(const QStringList& items);

    // For tests and the benchmark.
    static int openVisits();
    static int failuresOfCurrent();
    static bool currentDone();
    static void resetForTest();
};
