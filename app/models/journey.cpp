/*
 * Decodes the journey reply into a JourneyState holding its tasks and phases. The local helpers
 * set the strictness. Whole numbers, lists, "data" and "just_completed" throw DecodeError when
 * they have the wrong kind. Texts and flags are read leniently. A nested object of the wrong kind
 * simply becomes none.
 */
#include "models/journey.h"

#include <algorithm>
#include <limits>

#include "core/formatters.h"
#include "models/decode_error.h"

namespace {

// Any kind of value is turned into text by formatters::asString.
QString textAt(const Json& obj, const char* key) { return formatters::asString(json::field(obj, key)); }

// None for a missing or blank value; the trimmed text form otherwise.
std::optional<QString> journeyOptText(const Json& obj, const char* key) {
    const Json& v = json::field(obj, key);
    if (v.is_null()) return std::nullopt;
    const QString t = formatters::asString(v).trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

// A missing value gives the fallback, but a number sent as text, such as "3", throws rather than
// being parsed.
int whole(const Json& obj, const char* key, int fallback = 0) {
    const Json& v = json::field(obj, key);
    if (v.is_null()) return fallback;
    // Held within an int: a huge figure is never cast as it is.
    if (v.is_number())
        return static_cast<int>(
            std::clamp<int64_t>(formatters::asInt(v), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    throw DecodeError(std::string("journey: ") + key + " is not a number");
}

// Only a JSON boolean true counts. The string "true" or the number 1 reads as false.
bool journeyFlag(const Json& obj, const char* key) {
    const Json& v = json::field(obj, key);
    return v.is_boolean() && v.get<bool>();
}

// Null gives an empty list and a non-list throws. Items that are not objects are skipped without
// error.
template <typename T>
std::vector<T> list(const Json& obj, const char* key) {
    const Json& v = json::field(obj, key);
    std::vector<T> out;
    if (v.is_null()) return out;
    if (!v.is_array()) throw DecodeError(std::string("journey: ") + key + " is not a list");
    for (const Json& item : v)
        if (item.is_object()) out.push_back(T::fromJson(item));
    return out;
}

// A missing value, null or a list gives none, never an exception.
template <typename T>
std::optional<T> nested(const Json& obj, const char* key) {
    const Json& v = json::field(obj, key);
    if (!v.is_object()) return std::nullopt;
    return T::fromJson(v);
}

}  // namespace

// Example: current 3 of goal 4 gives 0.75, and 6 of 4 is capped at 1.0. A zero or negative goal
// gives 0 instead of a division.
double JourneyProgress::ratio() const {
    if (goal <= 0) return 0.0;
    return std::clamp(static_cast<double>(current) / goal, 0.0, 1.0);
}

JourneyProgress JourneyProgress::fromJson(const Json& j) {
    return JourneyProgress{whole(j, "current"), whole(j, "goal"), textAt(j, "unit")};
}

JourneyReview JourneyReview::fromJson(const Json& j) {
    JourneyReview r;
    // The verdict keeps its default "fix" when the key is missing or null, so good() is false
    // then.
    if (!json::field(j, "verdict").is_null()) r.verdict = textAt(j, "verdict");
    r.text = textAt(j, "text");
    return r;
}

JourneyOutcome JourneyOutcome::fromJson(const Json& j) {
    // The numbers beside the label are not shown, but they are still numbers.
    (void)whole(j, "current");
    (void)whole(j, "goal");
    // The two reads above run only so that a non-numeric current or goal fails the decode.
    return JourneyOutcome{textAt(j, "label"), journeyFlag(j, "achieved")};
}

JourneyShare JourneyShare::fromJson(const Json& j) { return JourneyShare{textAt(j, "label"), textAt(j, "message")}; }

JourneyStep JourneyStep::fromJson(const Json& j) {
    return JourneyStep{textAt(j, "label"), journeyFlag(j, "done"), journeyOptText(j, "action")};
}

JourneyPhase JourneyPhase::fromJson(const Json& j) {
    return JourneyPhase{textAt(j, "title"), textAt(j, "goal"), whole(j, "current"), whole(j, "target")};
}

JourneyTask JourneyTask::fromJson(const Json& j) {
    JourneyTask t;
    t.key = textAt(j, "key");
    t.day = whole(j, "day");
    t.title = textAt(j, "title");
    // Falls back to the "why" text when "instruction" is missing or blank. That fallback is not
    // trimmed and may be empty.
    t.instruction = journeyOptText(j, "instruction").value_or(textAt(j, "why"));
    // A null check or status keeps the defaults "auto" and "locked".
    if (!json::field(j, "check").is_null()) t.check = textAt(j, "check");
    if (!json::field(j, "status").is_null()) t.status = textAt(j, "status");
    t.action = journeyOptText(j, "action");
    t.cta = journeyOptText(j, "cta");
    t.lesson = journeyOptText(j, "lesson");
    t.progress = nested<JourneyProgress>(j, "progress");
    // Share entries with an empty message are dropped, since they would have nothing to send.
    for (JourneyShare& s : list<JourneyShare>(j, "share"))
        if (!s.message.isEmpty()) t.share.push_back(std::move(s));
    t.steps = list<JourneyStep>(j, "steps");
    t.target = journeyOptText(j, "target");
    t.stake = journeyOptText(j, "stake");
    t.tip = journeyOptText(j, "tip");
    t.review = nested<JourneyReview>(j, "review");
    t.outcome = nested<JourneyOutcome>(j, "outcome");
    return t;
}

// Returns the first task marked "current". The pointer points into tasks and is only valid while
// this state is unchanged.
const JourneyTask* JourneyState::currentTask() const {
    for (const JourneyTask& t : tasks)
        if (t.status == QStringLiteral("current")) return &t;
    return nullptr;
}

JourneyState JourneyState::fromJson(const Json& reply, const JourneyState* previous) {
    const Json& raw = json::field(reply, "data");
    if (!raw.is_null() && !raw.is_object()) throw DecodeError("journey: data is not an object");
    // A missing "data" reads as an empty object, so a bare reply yields every default, including
    // 15 for days_total.
    const Json data = raw.is_object() ? raw : Json::object();
    JourneyState s;
    s.enrolled = journeyFlag(data, "enrolled");
    s.day = whole(data, "day");
    s.daysTotal = whole(data, "days_total", 15);
    s.daysLeft = whole(data, "days_left");
    s.done = whole(data, "done");
    s.total = whole(data, "total");
    s.finished = journeyFlag(data, "finished");
    s.tasks = list<JourneyTask>(data, "tasks");
    s.phases = list<JourneyPhase>(data, "phases");
    s.note = journeyOptText(data, "note");
    // Present: only the literal true; absent: running while enrolled, unfinished and in its days.
    s.active = data.contains("active") ? journeyFlag(data, "active") : (s.enrolled && !s.finished && s.day <= s.daysTotal);
    const Json& done = json::field(reply, "just_completed");
    if (!done.is_null() && !done.is_array()) throw DecodeError("journey: just_completed is not a list");
    if (done.is_array())
        for (const Json& item : done) s.justCompleted << formatters::asString(item);
    const Json& url = json::field(reply, "store_url");
    // A null or missing store_url keeps the previous state's URL, and without a previous state it
    // stays empty.
    if (!url.is_null()) s.storeUrl = formatters::asString(url);
    else if (previous) s.storeUrl = previous->storeUrl;
    return s;
}
