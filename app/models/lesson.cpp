/*
 * Turns the lesson list from a server answer into Lesson records and serves the lesson screens
 * from them. fromJson reads each object leniently. listFromData keeps the titled lessons in server
 * order. forPage and grouped then work on that list and skip lessons in the academy category.
 * tileLabel stands apart and formats a tile caption from a number.
 */
#include "models/lesson.h"

#include <algorithm>
#include <limits>

#include "core/formatters.h"

namespace {

// A value's text form, trimmed; none when that leaves nothing.
std::optional<QString> trimmedText(const Json& v) {
    const QString t = formatters::asString(v).trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

}  // namespace

Lesson Lesson::fromJson(const Json& j) {
    Lesson l;
    const Json& id = json::field(j, "id");
    // A missing or null "id" falls back to "slug", so a record keyed only by slug still gets an
    // id.
    l.id = formatters::asString(id.is_null() ? json::field(j, "slug") : id);
    l.title = formatters::asString(json::field(j, "title"));
    l.subtitle = trimmedText(json::field(j, "subtitle"));
    // A blank or missing category becomes kDefaultCategory, so every lesson lands in a named group
    // in grouped.
    l.category = trimmedText(json::field(j, "category")).value_or(lessons::kDefaultCategory);
    l.pageKey = trimmedText(json::field(j, "page_key"));
    // Only a JSON number counts; "95" as text is no duration.
    const Json& d = json::field(j, "duration_seconds");
    // Held within an int: a huge figure is never cast as it is.
    if (d.is_number())
        l.durationSeconds = static_cast<int>(
            std::clamp<int64_t>(formatters::asInt(d), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    l.thumbUrl = trimmedText(json::field(j, "thumb_url"));
    // Anything but an object is stored as an empty object, so later reads from raw always meet an
    // object.
    l.raw = j.is_object() ? j : Json::object();
    return l;
}

bool Lesson::isAcademy() const { return category == lessons::kAcademyCategory; }

namespace lessons {

std::vector<Lesson> listFromData(const Json& data) {
    std::vector<Lesson> out;
    if (!data.is_array()) return out;
    for (const Json& item : data) {
        if (!item.is_object()) continue;
        Lesson l = Lesson::fromJson(item);
        // The title is not trimmed, so a title of only spaces is kept; only a truly empty title
        // drops the lesson.
        if (l.title.isEmpty()) continue;
        out.push_back(std::move(l));
    }
    return out;
}

std::optional<Lesson> forPage(const std::vector<Lesson>& all, const QString& pageKey) {
    for (const Lesson& l : all)
        if (!l.isAcademy() && l.pageKey && *l.pageKey == pageKey) return l;
    return std::nullopt;
}

std::vector<Group> grouped(const std::vector<Lesson>& all, const QString& query) {
    const QString q = query.trimmed();
    std::vector<Group> groups;
    for (const Lesson& l : all) {
        if (l.isAcademy()) continue;
        // An empty trimmed query lets every app lesson through. contains uses QString's default
        // case-sensitive match.
        const bool passes = q.isEmpty() || l.title.contains(q) || l.subtitle.value_or(QString()).contains(q) ||
                            l.category.contains(q);
        if (!passes) continue;
        // A linear search over the groups keeps them in order of first appearance. For example,
        // lessons in categories A, B, A give group A with two lessons, then group B.
        auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.category == l.category; });
        if (it == groups.end()) {
            groups.push_back(Group{l.category, {}});
            it = std::prev(groups.end());
        }
        it->lessons.push_back(l);
    }
    return groups;
}

QString tileLabel(int number) {
    static const QString digits = QStringLiteral("٠١٢٣٤٥٦٧٨٩");
    QString out;
    // Each digit of the decimal text picks the character at its value from the digit table. Any
    // other character, such as the minus sign of a negative number, passes through as it is.
    for (QChar c : QString::number(number)) out += c.isDigit() ? digits[c.digitValue()] : c;
    return QStringLiteral("درس ") + out;
}

}  // namespace lessons
