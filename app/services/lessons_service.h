#pragma once

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

#include "models/lesson.h"

// The store's published video lessons: one request per account kind per process, shared by
// everyone who asks while it runs; a failed request is forgotten so the next ask tries again.
// Which lessons were watched is kept on this installation ("lessons_watched").
class LessonsService {
public:
    static QCoro::Task<std::vector<Lesson>> fetch(bool refresh = false);
    // fetch() with a failure read as no lessons.
    static QCoro::Task<std::vector<Lesson>> all();
    static QCoro::Task<std::optional<Lesson>> forPage(QString pageKey);
    static QCoro::Task<QSet<QString>> watched();
    // Adds the id to the watched list once; failures are swallowed.
    static QCoro::Task<> markWatched(QString id);

    static inline const QString kWatchedKey = QStringLiteral("lessons_watched");
    // Forgets the cached list (tests).
    static void resetForTest();
};
