/*
 * Tracks each visit to a coached page and decides when to offer that page's lesson in a bottom
 * sheet. Coach::enter pushes a Visit onto a process-wide stack and, once the page has finished
 * entering, checkReturn asks whether the page was left unfinished within the last few days.
 * Coach::onResponse marks the top visit done on a successful write or counts its refused saves,
 * and Coach::leave pops the visit and records or clears its abandoned mark. Both triggers end in
 * nudge, which rechecks its limits against three preference maps stored as "key|value" lists
 * before showing the sheet.
 */
#include "screens/guidance/coach.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "core/api_client.h"
#include "core/attempt.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "core/prefs.h"
#include "models/lesson.h"
#include "services/lessons_service.h"
#include "services/usage_events.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "ui/navigator.h"

namespace {

// One open visit to a page, shared between the stack and any coroutine working on it, so it
// outlives its removal from the stack.
struct Visit {
    QString page;
    // Turns null when the page widget is destroyed, which makes onScreen false and stops a pending
    // nudge at its next check.
    QPointer<QWidget> handle;
    QDateTime start;
    // Set by a 2xx answer to a write while this visit is on top; at leave it clears the page's
    // abandoned mark instead of stamping one.
    bool done = false;
    // Set before the sheet shows, so a visit is offered at most one nudge however many triggers
    // arrive.
    bool nudged = false;
    // Count of 422 answers while this visit is on top; the second and each later one starts a
    // nudge attempt.
    int failures = 0;
};
using VisitPtr = std::shared_ptr<Visit>;

// Function-local static built on first use; visits sit in entry order and back() is the page most
// recently entered, which onResponse credits.
std::vector<VisitPtr>& stack() {
    static std::vector<VisitPtr> s;
    return s;
}

// Tells whether a visit is still open: coroutines hold their own VisitPtr, so a visit erased by
// leave stays alive and must be checked here.
bool inStack(const VisitPtr& v) {
    for (const VisitPtr& x : stack())
        if (x == v) return true;
    return false;
}

// A live page that the user can see.
bool onScreen(const VisitPtr& v) { return v->handle && v->handle->isVisible(); }

// Builds a Json object from key/value pairs for event properties; a repeated key keeps its last
// value.
Json props(std::initializer_list<std::pair<const char*, Json>> items) {
    Json o = Json::object();
    for (const auto& [k, v] : items) o[k] = v;
    return o;
}

std::string s(const QString& t) { return t.toStdString(); }

// Waits for preferences to load, then parses the stored list; a key never stored gives an empty
// list and so an empty map.
QCoro::Task<std::vector<std::pair<QString, QString>>> loadMap(QString key) {
    auto& prefs = Prefs::instance();
    co_await prefs.load();
    co_return Coach::parseEntries(prefs.getStringList(key).value_or(QStringList()));
}

// Preferences that cannot be read hold no tips seen yet: the tips show again, nothing fails.
QCoro::Task<std::vector<std::pair<QString, QString>>> readMap(QString key) {
    // When the attempt comes back empty, the caller gets an empty map instead of an error.
    auto loading = async::attempt(loadMap(std::move(key)));
    auto map = co_await std::move(loading);
    if (!map) co_return std::vector<std::pair<QString, QString>>{};
    co_return std::move(*map);
}

// Linear search by key; parseEntries keeps keys unique, so the first match is the only one.
std::optional<QString> lookup(const std::vector<std::pair<QString, QString>>& map, const QString& key) {
    for (const auto& [k, v] : map)
        if (k == key) return v;
    return std::nullopt;
}

// Read-modify-write of one entry: no value removes it, a known entry is overwritten in place and a
// new one is appended, then the whole list is written back.
QCoro::Task<> storeMap(QString key, QString entry, std::optional<QString> value) {
    auto reading = readMap(key);
    auto map = co_await std::move(reading);
    auto it = std::find_if(map.begin(), map.end(), [&](const auto& e) { return e.first == entry; });
    if (!value) {
        if (it != map.end()) map.erase(it);
    } else if (it != map.end()) {
        it->second = *value;
    } else {
        map.emplace_back(entry, *value);
    }
    QStringList items;
    // parseEntries splits at the last bar, so a key may contain '|' but a value has to be free of
    // it to read back whole.
    for (const auto& [k, v] : map) items << k + QLatin1Char('|') + v;
    (void)co_await Prefs::instance().setStringList(key, items);
}

// A tip's mark that cannot be stored is shown again next time: nothing the user must hear of.
QCoro::Task<> writeMap(QString key, QString entry, std::optional<QString> value) {
    auto storing = async::attempt(storeMap(std::move(key), std::move(entry), std::move(value)));
    (void)co_await std::move(storing);
}

// Reads a stored count; a missing entry or text that is not a number counts as 0, so an unreadable
// dismissal count never blocks a nudge.
int parsedInt(const std::optional<QString>& text) {
    bool ok = false;
    const qint64 n = text ? text->toLongLong(&ok) : 0;
    return ok ? static_cast<int>(n) : 0;
}

// The offer: the lesson and a choice between watching it and not.
class NudgeSheet : public QWidget {
public:
    // The heading treats "save_failed" as the refused-save case; any other reason, such as
    // "returned", gets the left-unfinished heading. The watch button closes the sheet with true,
    // the link with false.
    NudgeSheet(const Lesson& lesson, const QString& reason) {
        setObjectName(QStringLiteral("coachNudge"));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(AppTheme::space::xl, AppTheme::space::lg, AppTheme::space::xl, AppTheme::space::lg);
        col->setSpacing(AppTheme::space::md);
        auto* head = new QHBoxLayout;
        head->setSpacing(AppTheme::space::sm);
        head->addWidget(kit::icon(QStringLiteral("play:filled"), 28, AppTheme::primary));
        auto* heading = kit::label(reason == QStringLiteral("save_failed") ? QStringLiteral("يبدو أن الحفظ لم ينجح")
                                                                           : QStringLiteral("لم تُكمل هنا في المرة الماضية"),
                                   kit::TextRole::Heading);
        heading->setObjectName(QStringLiteral("coachNudgeHeading"));
        head->addWidget(heading, 1);
        col->addLayout(head);
        auto* body = kit::paragraph(QStringLiteral("شاهد شرح «") + lesson.title + QStringLiteral("»") +
                                        Coach::lengthNote(lesson.durationSeconds) + QStringLiteral("، ثم أكمل من حيث توقفت."),
                                    kit::TextRole::Label, kit::Tone::Muted);
        body->setObjectName(QStringLiteral("coachNudgeBody"));
        col->addWidget(body);
        auto* watch = new QPushButton(QStringLiteral("شاهد الشرح"));
        watch->setObjectName(QStringLiteral("coachNudgeWatch"));
        watch->setProperty("kind", "filled");
        watch->setMinimumHeight(AppTheme::size::buttonHeight);
        col->addWidget(watch);
        auto* no = kit::link(QStringLiteral("لا، شكرًا"), QStringLiteral("coachNudgeNo"));
        col->addWidget(no, 0, Qt::AlignHCenter);
        connect(watch, &QPushButton::clicked, this, [this] { app_sheet::closeWith(this, true); });
        connect(no, &QPushButton::clicked, this, [this] { app_sheet::closeWith(this, false); });
    }
};

// Runs the offer checks in order and returns at the first that fails; each await can outlast the
// page, so visibility is checked again after the waits that matter.
QCoro::Task<> nudge(VisitPtr v, QString reason) {
    // 1-2. Once per visit, while the page is there, and only with a lesson for it.
    if (v->nudged || !onScreen(v)) co_return;
    auto finding = LessonsService::forPage(v->page);
    const std::optional<Lesson> lesson = co_await std::move(finding);
    if (!lesson || !onScreen(v)) co_return;
    // 3. Not a lesson already watched.
    auto watching = LessonsService::watched();
    const QSet<QString> watched = co_await std::move(watching);
    if (watched.contains(lesson->id)) co_return;
    // 4. One nudge per page per local day.
    const QString today = app_clock::now().toString(Qt::ISODate).left(10);
    auto nudgedRead = readMap(Coach::kNudgedKey);
    const auto nudgedMap = co_await std::move(nudgedRead);
    if (lookup(nudgedMap, v->page) == today) co_return;
    // 5. Never again after two dismissals.
    auto dismissedRead = readMap(Coach::kDismissedKey);
    const auto dismissedMap = co_await std::move(dismissedRead);
    // v->nudged is checked again because a second nudge for the same visit may have passed the
    // first check while this one waited; a stored count of "2" also stops here.
    if (parsedInt(lookup(dismissedMap, v->page)) >= 2 || !onScreen(v) || v->nudged) co_return;
    // 6-7.
    v->nudged = true;
    auto stamping = writeMap(Coach::kNudgedKey, v->page, today);
    co_await std::move(stamping);
    VozurozOrozuv::track(QStringLiteral("coach_nudge"),
                         props({{"p", s(v->page)}, {"why", s(reason)}, {"lesson", s(lesson->id)}}));
    // 8.
    if (!onScreen(v)) co_return;
    app_sheet::SheetOptions options;
    options.backgroundColor = AppTheme::surface;
    auto showing = app_sheet::showAppSheet<bool>(v->handle, new NudgeSheet(*lesson, reason), options);
    // A sheet closed by neither button yields no value, which value_or turns into a dismissal
    // below.
    const std::optional<bool> watch = co_await std::move(showing);
    // 9-10.
    if (watch.value_or(false)) {
        VozurozOrozuv::track(QStringLiteral("coach_play"), props({{"p", s(v->page)}, {"lesson", s(lesson->id)}}));
        // Spawned, not awaited, so playback starts without waiting for the watched list to be
        // updated.
        async::spawn(LessonsService::markWatched(lesson->id));
        // onPlay is optional; without it the play is only recorded.
        if (onScreen(v) && Coach::onPlay) {
            auto playing = Coach::onPlay(v->handle, *lesson);
            co_await std::move(playing);
        }
        co_return;
    }
    VozurozOrozuv::track(QStringLiteral("coach_dismiss"), props({{"p", s(v->page)}, {"lesson", s(lesson->id)}}));
    // Reread rather than reusing dismissedMap, since the sheet may have been open for a long time;
    // a stored "1" becomes "2", which blocks later nudges at the check above.
    auto again = readMap(Coach::kDismissedKey);
    const auto latest = co_await std::move(again);
    const QString count = QString::number(parsedInt(lookup(latest, v->page)) + 1);
    auto counting = writeMap(Coach::kDismissedKey, v->page, count);
    co_await std::move(counting);
}

// Offers the "returned" nudge only if the visit is still open and visible and its page carries an
// abandoned mark recent enough for returnNudges.
QCoro::Task<> checkReturn(VisitPtr v) {
    if (!inStack(v) || !onScreen(v)) co_return;
    auto reading = readMap(Coach::kAbandonedKey);
    const auto map = co_await std::move(reading);
    const std::optional<QString> entry = lookup(map, v->page);
    if (!entry) co_return;
    bool ok = false;
    const qint64 ms = entry->toLongLong(&ok);
    // A mark that is not a number becomes 0 ms, the epoch, so the elapsed days are far above 3 and
    // returnNudges refuses it.
    if (!Coach::returnNudges(ok ? ms : 0, app_clock::now())) co_return;
    auto nudging = nudge(v, QStringLiteral("returned"));
    co_await std::move(nudging);
}

}  // namespace

// Has to run before responses arrive; until then completed writes and refused saves go unseen.
void Coach::install() { ApiClient::onResponse = &Coach::onResponse; }

bool Coach::returnNudges(qint64 leftAtMs, const QDateTime& now) {
    // Whole days elapsed, truncated: a page left 3 days 23 hours ago gives 3 and nudges, 4 days
    // gives 4 and does not; a mark in the future gives a negative count and nudges.
    const qint64 wholeDays = (now.toMSecsSinceEpoch() - leftAtMs) / (24LL * 3600 * 1000);
    return wholeDays <= 3;
}

// Empty for a missing or non-positive length; up to 60 s gives the under-a-minute note; above
// that, minutes round half up: 89 s gives (89+30)/60 = 1, 90 s gives 2, 150 s gives 3.
QString Coach::lengthNote(std::optional<int> seconds) {
    if (!seconds || *seconds < 1) return {};
    if (*seconds <= 60) return QStringLiteral(" (أقل من دقيقة)");
    const int minutes = (*seconds + 30) / 60;
    return QStringLiteral(" (نحو ") +
           Fmt::count(minutes, QStringLiteral("دقيقة"), QStringLiteral("دقيقتين"), QStringLiteral("دقائق"), QStringLiteral("دقيقة")) +
           QStringLiteral(")");
}

// "a|b|c" gives key "a|b" and value "c"; an item with no bar is skipped; ["x|1","y|2","x|3"] gives
// x=3 then y=2.
std::vector<std::pair<QString, QString>> Coach::parseEntries(const QStringList& items) {
    std::vector<std::pair<QString, QString>> out;
    for (const QString& item : items) {
        const int bar = item.lastIndexOf(QLatin1Char('|'));
        if (bar < 0) continue;
        const QString key = item.left(bar);
        const QString value = item.mid(bar + 1);
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == key; });
        if (it != out.end()) it->second = value;
        else out.emplace_back(key, value);
    }
    return out;
}

void Coach::enter(const QString& pageKey, QWidget* handle) {
    // Cashiers and the ignored pages get no visit, so the later leave for such a page finds
    // nothing to pop unless another visit has the same key.
    if (ApiClient::role == QStringLiteral("cashier")) return;
    if (kIgnoredPages.contains(pageKey)) return;
    auto v = std::make_shared<Visit>();
    v->page = pageKey;
    v->handle = handle;
    v->start = app_clock::now();
    stack().push_back(v);
    // The "returned" offer waits until the page has finished coming in.
    QWidget* route = Navigator::routeOf(handle);
    Navigator* nav = Navigator::of(handle);
    // With no route, no navigator, or a route that has already finished entering, the check starts
    // at once.
    if (!route || !nav || !Navigator::isEntering(route)) {
        async::spawn(checkReturn(v));
        return;
    }
    // The connection sits in a shared_ptr captured by its own slot, so the slot can disconnect
    // itself after the matching route arrives; handle as the context drops the slot if the page
    // widget goes first.
    auto conn = std::make_shared<QMetaObject::Connection>();
    *conn = QObject::connect(nav, &Navigator::routeEntered, handle, [v, conn, route = QPointer<QWidget>(route)](QWidget* r) {
        // routeEntered fires for every route on this navigator; only this page's route counts.
        if (r != route) return;
        QObject::disconnect(*conn);
        async::spawn(checkReturn(v));
    });
}

void Coach::leave(const QString& pageKey) {
    auto& st = stack();
    // Searches from the top, so when the same page is open twice the most recent visit is the one
    // closed.
    auto it = std::find_if(st.rbegin(), st.rend(), [&](const VisitPtr& v) { return v->page == pageKey; });
    if (it == st.rend()) return;
    const VisitPtr v = *it;
    // std::next(it).base() is the forward iterator for the element the reverse iterator points at.
    st.erase(std::next(it).base());
    // Whole seconds, truncated: 39.9 s counts as 39, which leftUnfinished does not treat as
    // abandoned.
    const qint64 seconds = v->start.msecsTo(app_clock::now()) / 1000;
    VozurozOrozuv::track(QStringLiteral("screen_leave"),
                         props({{"p", s(v->page)}, {"s", seconds}, {"done", v->done}, {"f", v->failures}}));
    // A completed visit clears the mark; an unfinished one of 40 s or more stamps the current
    // time; a shorter unfinished one leaves any older mark as it was.
    if (v->done) async::spawn(writeMap(kAbandonedKey, v->page, std::nullopt));
    else if (leftUnfinished(seconds))
        async::spawn(writeMap(kAbandonedKey, v->page, QString::number(app_clock::nowMs())));
}

void Coach::onResponse(const QString& method, const QString& path, int status) {
    auto& st = stack();
    if (st.empty()) return;
    // Reads never count, nor do the listed paths; only writes show whether the page's task went
    // through.
    if (method == QLatin1String("GET") || method == QLatin1String("HEAD")) return;
    if (path.contains(QLatin1String("/dashboard/events")) || path.contains(QLatin1String("/zovedez")) ||
        path.contains(QLatin1String("/addons")))
        return;
    // Credited to the top visit, the page most recently entered and not yet left.
    const VisitPtr& v = st.back();
    if (status >= 200 && status <= 299) {
        v->done = true;
    } else if (status == 422) {
        if (++v->failures >= 2) async::spawn(nudge(v, QStringLiteral("save_failed")));
    }
}

int Coach::openVisits() { return static_cast<int>(stack().size()); }
// 0 when no visit is open.
int Coach::failuresOfCurrent() { return stack().empty() ? 0 : stack().back()->failures; }
bool Coach::currentDone() { return !stack().empty() && stack().back()->done; }
void Coach::resetForTest() { stack().clear(); }
