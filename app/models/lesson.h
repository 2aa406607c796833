#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/json.h"

// One published video lesson.
struct Lesson {
    QString id;
    QString title;
    std::optional<QString> subtitle;
    QString category;
    std::optional<QString> pageKey;
    std::optional<int> durationSeconds;
    std::optional<QString> thumbUrl;
    Json raw = Json::object();  // "url", "number", "key", "page_key" are read from here when played

    static Lesson fromJson(const Json& j);
    bool isAcademy() const;
};

namespace lessons {

inline const QString kAcademyCategory = QStringLiteral("أكاديمية كافريل");
inline const QString kDefaultCategory = QStringLiteral("دروس");

// The lessons of one answer's "data": objects only, untitled ones dropped, server order kept;
// anything but a list is no lessons.
std::vector<Lesson> listFromData(const Json& data);

// The first lesson outside the academy whose page key is exactly `pageKey`.
std::optional<Lesson> forPage(const std::vector<Lesson>& all, const QString& pageKey);

// The app lessons that pass the search (title, subtitle or category contain the trimmed query),
// grouped by category in order of first appearance; lessons keep server order inside a group.
struct Group {
    QString category;
    std::vector<Lesson> lessons;
};
std::vector<Group> grouped(const std::vector<Lesson>& all, const QString& query);

// "درس ١٢": the tile's label with Arabic-Indic digits.
QString tileLabel(int number);

}  // namespace lessons
