/*
 * Shows one of four server reports for a chosen period: sales, orders, product visits, or sales
 * grouped by supplier or brand. The first three can also be exported as spreadsheets. The
 * constructor builds the tab segments and period chips. Each of them updates Impl and calls load.
 * load fetches the current tab's report, and if its ticket is still the newest, it stores the JSON
 * or the error and calls render. render clears the body and hands the JSON to one tab builder,
 * which reads it through objectAt, objectsAt, text, whole and amount; these give defaults instead
 * of failing on a missing or mistyped field. The fourth tab exists only while the brand_supplier
 * add-on is on.
 */
#include "screens/analytics/merchant_reports_screen.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "screens/analytics/analytics_charts.h"
#include "screens/analytics/analytics_style.h"
#include "screens/common/card_ui.h"
#include "services/merchant_tools_service.h"
#include "services/traffic_service.h"
#include "widgets/choice_chip.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "widgets/card_frame.h"
#include "widgets/elided_label.h"
#include "widgets/error_retry.h"
#include "widgets/list_skeleton.h"
#include "widgets/section_card.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;

namespace {

// Export path names, indexed by tab: 0 sales, 1 orders, 2 product views. Tab 3 has none, and both
// exportSheet and render keep it away from export.
const QStringList kExportNames = {QStringLiteral("sales"), QStringLiteral("orders"), QStringLiteral("product-views")};

// Returns the object under key. When the field is missing or not an object, it returns a shared
// static empty object instead, so callers can read fields without checks, and the returned
// reference stays valid after the call.
const Json& objectAt(const Json& j, const char* key) {
    static const Json kEmpty = Json::object();
    const Json& v = json::field(j, key);
    return v.is_object() ? v : kEmpty;
}

// Collects pointers to the object elements of the array under key, in order. Elements of any other
// type are skipped, and a non-array field gives an empty list. The pointers point into j, so they
// are only good while j lives.
std::vector<const Json*> objectsAt(const Json& j, const char* key) {
    std::vector<const Json*> out;
    const Json& v = json::field(j, key);
    if (v.is_array())
        for (const Json& e : v)
            if (e.is_object()) out.push_back(&e);
    return out;
}

QString text(const Json& j, const char* key) { return formatters::asString(json::field(j, key)); }
int64_t whole(const Json& j, const char* key) { return formatters::asInt(json::field(j, key)); }
double amount(const Json& j, const char* key) { return formatters::asDouble(json::field(j, key)); }
QString merchantReportsMoney(double v) { return Fmt::money(v, ApiClient::currency); }

// "4.5٪", or "—" when the server gave none.
QString percent(const Json& v) {
    if (v.is_null()) return QStringLiteral("—");
    return formatters::asString(v) + QStringLiteral("٪");
}

// Fmt::count chooses among the four given forms by n. The three helpers differ only in the word
// counted.
QString visits(int64_t n) {
    return Fmt::count(n, QStringLiteral("زيارة واحدة"), QStringLiteral("زيارتان"), QStringLiteral("زيارات"),
                      QStringLiteral("زيارة"));
}
QString ordersCount(int64_t n) {
    return Fmt::count(n, QStringLiteral("طلب واحد"), QStringLiteral("طلبان"), QStringLiteral("طلبات"),
                      QStringLiteral("طلبًا"));
}
QString products(int64_t n) {
    return Fmt::count(n, QStringLiteral("منتج واحد"), QStringLiteral("منتجان"), QStringLiteral("منتجات"),
                      QStringLiteral("منتجًا"));
}

// A figure tile: label, large value shrunk to one line, optional hint.
class FigureTile : public CardFrame {
public:
    FigureTile(const QString& label, const QString& value, const QString& hint) {
        setObjectName(QStringLiteral("figureTile"));
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(space::md, space::md, space::md, space::md);
        v->setSpacing(space::xxs);
        v->addWidget(kit::label(label, TextRole::Caption, Tone::Muted));
        auto* shown = new ElidedLabel(value);
        shown->setObjectName(QStringLiteral("figureValue"));
        shown->setFont(AppTheme::font(TextRole::Display));
        shown->setColor(AppTheme::ink);
        v->addWidget(shown);
        // The hint row is left out when hint is empty, so the tile has two lines instead of three.
        if (!hint.isEmpty()) {
            auto* h = new ElidedLabel(hint);
            h->setObjectName(QStringLiteral("figureHint"));
            h->setFont(AppTheme::font(TextRole::Caption));
            h->setColor(AppTheme::muted);
            v->addWidget(h);
        }
        // The stretch keeps a tile's content at the top when a neighbour in the same grid row is
        // taller.
        v->addStretch(1);
        // The label and value are also stored as properties of the tile, so they can be read
        // without going through its child labels.
        setProperty("label", label);
        setProperty("value", value);
    }
};

struct Tile {
    QString label, value, hint;
};

QWidget* tiles(const std::vector<Tile>& list) {
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(analytics_style::gridGap);
    // Tiles go two per row: tile i goes to row i / 2, column i % 2. Four tiles make a 2 × 2 block,
    // and a fifth would start row 2 alone.
    for (int i = 0; i < static_cast<int>(list.size()); ++i)
        grid->addWidget(new FigureTile(list[i].label, list[i].value, list[i].hint), i / 2, i % 2);
    return box;
}

QWidget* barsCard(const QString& title, const Json& data, const char* key) {
    std::vector<double> values;
    // Makes one bar per object of the daily array, in the order the server sends them, with that
    // day's key field as the value. dailyBars does all the scaling.
    for (const Json* day : objectsAt(data, "daily")) values.push_back(amount(*day, key));
    auto* card = new SectionCard(title, analytics_charts::dailyBars(values));
    card->setObjectName(QStringLiteral("dailyCard"));
    return card;
}

// A row: a title with an optional line under it, and a bold figure at the end.
QWidget* listRow(const QString& title, const QString& sub, const QString& end, Tone endTone = Tone::Ink,
                 bool titleMuted = false) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("reportRow"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, space::xs, 0, space::xs);
    h->setSpacing(space::sm);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    // titleMuted dims the title; only unnamed by-source rows use it. endTone colours the end
    // figure, and the views tab uses it to flag products that were viewed but never ordered.
    auto* t = kit::label(title, TextRole::BodyStrong, titleMuted ? Tone::Muted : Tone::Ink);
    t->setObjectName(QStringLiteral("rowTitle"));
    texts->addWidget(t);
    if (!sub.isEmpty()) {
        auto* s = kit::label(sub, TextRole::Meta, Tone::Muted);
        s->setObjectName(QStringLiteral("rowSub"));
        texts->addWidget(s);
    }
    h->addLayout(texts, 1);
    auto* e = kit::label(end, TextRole::BodyStrong, endTone);
    e->setObjectName(QStringLiteral("rowEnd"));
    h->addWidget(e);
    return row;
}

QWidget* listCard(const QString& title, const QList<QWidget*>& rows, const QString& emptyText,
                  const QString& name) {
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // The empty text shows only when there are no rows and a text was given. The order breakdowns
    // pass none, so an empty breakdown is a bare titled card.
    if (rows.isEmpty() && !emptyText.isEmpty()) {
        auto* empty = kit::paragraph(emptyText, TextRole::Meta, Tone::Muted);
        empty->setObjectName(QStringLiteral("listEmpty"));
        v->addWidget(empty);
    }
    for (int i = 0; i < rows.size(); ++i) {
        // Dividers go between rows, never before the first.
        if (i > 0) v->addWidget(kit::divider());
        v->addWidget(rows[i]);
    }
    auto* card = new SectionCard(title, body);
    card->setObjectName(name);
    return card;
}

}  // namespace

// tab, by and days are the current choices, read by load when it starts. data holds the last
// successful answer. error is set only when the newest load failed, and render shows it in
// preference to data. exporting blocks a second export while one runs, and seq numbers the loads.
struct MerchantReportsScreen::Impl {
    int tab = 0;
    QString by = QStringLiteral("supplier");
    // A period is counted in days back from now, one less than its chip's label: 29 is the "30
    // days" chip.
    int days = 29;
    std::optional<Json> data;
    std::optional<QString> error;
    bool loading = true;
    bool exporting = false;
    int seq = 0;

    QButtonGroup* tabs = nullptr;
    QButtonGroup* chips = nullptr;
    QToolButton* exportButton = nullptr;
    QVBoxLayout* body = nullptr;
};

MerchantReportsScreen::MerchantReportsScreen(int initialTab, QWidget* parent)
    : kit::Page(QStringLiteral("التقارير المفصّلة"), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("merchantReportsScreen"));
    setPageKey(QStringLiteral("reports"), Aid::Lesson);
    const bool bySource = ApiClient::addonOn(QStringLiteral("brand_supplier"));
    // An out-of-range initial tab is clamped to the last tab, which is 3 with the add-on and 2
    // without. So asking for tab 3 without it opens visits, and a negative tab opens sales.
    d->tab = std::clamp(initialTab, 0, bySource ? 3 : 2);

    d->exportButton = card_ui::iconButton(QStringLiteral("exportReport"), QStringLiteral("share"),
                                                    QStringLiteral("تصدير Excel"), AppTheme::primary);
    connect(d->exportButton, &QToolButton::clicked, this, [this] { exportSheet(); });
    addAction(d->exportButton);

    // The report segments.
    auto* segments = new QWidget;
    auto* segRow = new QHBoxLayout(segments);
    segRow->setContentsMargins(0, 0, 0, 0);
    segRow->setSpacing(space::sm);
    d->tabs = new QButtonGroup(this);
    // Segment ids are their indexes, so they match d->tab and the export names. The suppliers
    // segment comes last, as id 3, and only with the add-on.
    QStringList names = {QStringLiteral("المبيعات"), QStringLiteral("الطلبات"), QStringLiteral("الزيارات")};
    if (bySource) names << QStringLiteral("الموردين");
    for (int i = 0; i < names.size(); ++i) {
        auto* seg = new ChoiceChip(names[i], QStringLiteral("reportTab%1").arg(i));
        seg->setCheckable(true);
        seg->setChecked(i == d->tab);
        d->tabs->addButton(seg, i);
        segRow->addWidget(seg, 1);
    }
    connect(d->tabs, &QButtonGroup::idClicked, this, [this](int tab) {
        // A press on the segment already shown does nothing; any other segment switches the tab
        // and reloads.
        if (tab == d->tab) return;
        d->tab = tab;
        load();
    });
    column()->addWidget(segments);

    // The period chips, scrolling sideways when narrow.
    QHBoxLayout* chipRow = nullptr;
    QWidget* chips = card_ui::chipRow(&chipRow);
    d->chips = new QButtonGroup(this);
    // Each chip's id is its day count, so it can be stored straight into d->days. The chip for 29
    // starts checked because it matches the default.
    const std::pair<int, QString> periods[] = {{6, QStringLiteral("7 أيام")},
                                               {29, QStringLiteral("30 يومًا")},
                                               {89, QStringLiteral("90 يومًا")},
                                               {364, QStringLiteral("سنة")}};
    for (const auto& [days, label] : periods) {
        auto* chip = new ChoiceChip(label, QStringLiteral("days%1").arg(days));
        chip->setCheckable(true);
        chip->setChecked(days == d->days);
        d->chips->addButton(chip, days);
        chipRow->addWidget(chip);
    }
    chipRow->addStretch(1);
    // Even the chosen chip asks again.
    connect(d->chips, &QButtonGroup::idClicked, this, [this](int days) {
        d->days = days;
        load();
    });
    column()->addWidget(chips);

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("reportBody"));
    d->body = new QVBoxLayout(body);
    d->body->setContentsMargins(0, 0, 0, 0);
    d->body->setSpacing(space::md);
    column()->addWidget(body);
    column()->addStretch(1);

    auto* f5 = new QShortcut(QKeySequence::Refresh, this);
    connect(f5, &QShortcut::activated, this, [this] { refresh(); });
    // The first load runs only after the body exists, because load renders the skeleton into it at
    // once.
    load();
}

MerchantReportsScreen::~MerchantReportsScreen() = default;

int MerchantReportsScreen::tab() const { return d->tab; }
int MerchantReportsScreen::days() const { return d->days; }
QString MerchantReportsScreen::grouping() const { return d->by; }
// A refresh is just a load with the current tab, period and grouping.
void MerchantReportsScreen::refresh() { load(); }

// Static, so the free tab builders can format piece counts without a screen.
QString MerchantReportsScreen::pieces(int64_t n) {
    return Fmt::count(n, QStringLiteral("قطعة واحدة"), QStringLiteral("قطعتان"), QStringLiteral("قطع"),
                      QStringLiteral("قطعة"));
}

void MerchantReportsScreen::load() {
    // Any earlier error is cleared and the skeleton shown before the request goes out.
    d->loading = true;
    d->error.reset();
    render();
    // The ticket is checked when the answer comes. A tab, period or grouping change in the
    // meantime starts a newer load, so the older answer is dropped.
    const int ticket = ++d->seq;
    const QDateTime to = app_clock::now();
    // The range ends now and starts days × 86,400 seconds earlier. Both ends become local dates
    // for the request, so days 6 asked on a Friday gives the previous Saturday to that Friday.
    const QDateTime from = to.addSecs(-static_cast<qint64>(d->days) * 24 * 3600);
    // tab and by are copied now, so a later choice cannot change what this request asks for.
    const int tab = d->tab;
    const QString by = d->by;
    QPointer<MerchantReportsScreen> self(this);
    async::spawn([](QPointer<MerchantReportsScreen> self, int ticket, int tab, QDate from, QDate to,
                    QString by) -> QCoro::Task<> {
        std::optional<QCoro::Task<Json>> call;
        // Tab 2, and anything else not listed, asks for product views, matching the default case
        // in render.
        if (tab == 0) call.emplace(ReportsService::sales(from, to));
        else if (tab == 1) call.emplace(ReportsService::orders(from, to));
        else if (tab == 3) call.emplace(ReportsService::bySource(from, to, by));
        else call.emplace(ReportsService::productViews(from, to));
        auto loading = async::attempt(std::move(*call));
        auto answer = co_await std::move(loading);
        // An older report's or period's answer never shows under a newer choice.
        if (!self || ticket != self->d->seq) co_return;
        self->d->loading = false;
        // Success replaces data. Failure sets error, which render shows in place of any older
        // data.
        if (answer) self->d->data = std::move(*answer);
        else self->d->error = answer.error();
        self->render();
    }(self, ticket, tab, from.toLocalTime().date(), to.toLocalTime().date(), by));
}

void MerchantReportsScreen::exportSheet() {
    // Ignored while an export is running, and on the by-source tab, which has no export name; the
    // second check also keeps the kExportNames index below in range.
    if (d->exporting || d->tab > 2) return;
    const QDateTime to = app_clock::now();
    const QDateTime from = to.addSecs(-static_cast<qint64>(d->days) * 24 * 3600);
    const QString name = kExportNames[d->tab];
    // Uses the same period a load would use at this moment, plus format=xlsx.
    TextFields query = ReportsService::range(from.toLocalTime().date(), to.toLocalTime().date());
    query.set(QStringLiteral("format"), QStringLiteral("xlsx"));
    // exporting is set before the work starts. It is cleared only after runSubmit finishes, and
    // only if the screen still exists.
    d->exporting = true;
    QPointer<MerchantReportsScreen> self(this);
    kit::SubmitWork work = [name, query]() -> QCoro::Task<> {
        // The path and the shared file name both come from the tab's export name. For example, tab
        // 1 asks /dashboard/reports/orders/export and shares orders.xlsx.
        const QString path = QStringLiteral("/dashboard/reports/") + name + QStringLiteral("/export");
        const QString fileName = name + QStringLiteral(".xlsx");
        const std::optional<TextFields> q = query;
        auto call = merchant_tools_service::exportAndShare(path, fileName, q);
        co_await std::move(call);
    };
    QPointer<QAbstractButton> button(d->exportButton);
    async::spawn([](QPointer<MerchantReportsScreen> self, QPointer<QAbstractButton> button,
                    kit::SubmitWork work) -> QCoro::Task<> {
        kit::SubmitOptions options;
        options.failureText = QStringLiteral("تعذّر التصدير");
        // runSubmit gets the export button through a QPointer, so a destroyed button is not
        // touched, and it gets the failure text set just above.
        auto sending = kit::runSubmit(button, std::move(work), options);
        (void)co_await std::move(sending);
        if (self) self->d->exporting = false;
    }(self, button, std::move(work)));
}

namespace {

// Sales: the figures, the days and the best sellers.
void salesTab(QVBoxLayout* col, const Json& data) {
    // A missing summary reads as an empty object. The tiles are the overall total, store orders
    // with their money as hint, counter sales with theirs, and pieces sold with no hint.
    const Json& s = objectAt(data, "summary");
    col->addWidget(tiles({{QStringLiteral("المبيعات"), merchantReportsMoney(amount(s, "total")), QStringLiteral("المتجر + الكاشير")},
                          {QStringLiteral("طلبات المتجر"), Fmt::number(whole(s, "orders")), merchantReportsMoney(amount(s, "orders_total"))},
                          {QStringLiteral("بيعات الكاشير"), Fmt::number(whole(s, "pos_count")), merchantReportsMoney(amount(s, "pos_total"))},
                          {QStringLiteral("القطع المباعة"), Fmt::number(whole(s, "items")), QString()}}));
    col->addWidget(barsCard(QStringLiteral("المبيعات حسب اليوم"), data, "total"));
    QList<QWidget*> rows;
    // Best sellers keep the server's order. With none, the card shows the no-sales text.
    for (const Json* p : objectsAt(data, "top_products"))
        rows << listRow(text(*p, "name"), MerchantReportsScreen::pieces(whole(*p, "quantity")), merchantReportsMoney(amount(*p, "revenue")));
    col->addWidget(listCard(QStringLiteral("الأكثر مبيعًا"), rows, QStringLiteral("لا توجد مبيعات في هذه الفترة."),
                            QStringLiteral("topProductsCard")));
}

// Orders: the figures, the days, and the breakdowns.
void ordersTab(QVBoxLayout* col, const Json& data) {
    // Delivered, cancelled and open are summed over the daily rows. The first tile shows data's
    // own total as given, not this sum.
    int64_t delivered = 0, cancelled = 0, open = 0;
    for (const Json* day : objectsAt(data, "daily")) {
        delivered += whole(*day, "delivered");
        cancelled += whole(*day, "cancelled");
        open += whole(*day, "open");
    }
    col->addWidget(tiles({{QStringLiteral("كل الطلبات"), Fmt::number(whole(data, "total")), QString()},
                          {QStringLiteral("سُلّمت"), Fmt::number(delivered), QString()},
                          {QStringLiteral("أُلغيت"), Fmt::number(cancelled), QString()},
                          {QStringLiteral("ما زالت مفتوحة"), Fmt::number(open), QString()}}));
    col->addWidget(barsCard(QStringLiteral("الطلبات حسب اليوم"), data, "orders"));
    const std::pair<const char*, QString> breakdowns[] = {{"by_status", QStringLiteral("حسب الحالة")},
                                                          {"by_payment", QStringLiteral("حسب طريقة الدفع")},
                                                          {"by_fulfillment", QStringLiteral("توصيل أو استلام")},
                                                          {"by_source", QStringLiteral("من أين جاء الطلب")}};
    // Each breakdown gets its own card, named breakdown_ plus its key, for example
    // breakdown_by_payment. The card appears even when the breakdown is empty.
    for (const auto& [key, title] : breakdowns) {
        QList<QWidget*> rows;
        for (const Json* item : objectsAt(data, key))
            rows << listRow(text(*item, "label"), QString(), Fmt::number(whole(*item, "count")));
        col->addWidget(listCard(title, rows, QString(), QStringLiteral("breakdown_") + QLatin1String(key)));
    }
}

// By supplier or by brand: a press on the other grouping asks for it.
QWidget* groupingSwitch(const QString& by, const std::function<void(const QString&)>& choose) {
    auto* switcher = new QWidget;
    auto* sw = new QHBoxLayout(switcher);
    sw->setContentsMargins(0, 0, 0, 0);
    sw->addStretch(1);
    // The button group keeps the two chips exclusive. by is captured when the switch is built, and
    // the switch is rebuilt on every render, so it matches the grouping of the data shown.
    auto* group = new QButtonGroup(switcher);
    const std::pair<QString, QString> ways[] = {{QStringLiteral("supplier"), QStringLiteral("حسب المورد")},
                                                {QStringLiteral("brand"), QStringLiteral("حسب الماركة")}};
    for (const auto& [key, label] : ways) {
        auto* chip = new ChoiceChip(label, QStringLiteral("by_") + key);
        chip->setCheckable(true);
        chip->setChecked(by == key);
        group->addButton(chip);
        const QString chosen = key;
        // A press on the grouping already chosen does nothing. The other chip calls choose, which
        // stores the grouping and reloads.
        QObject::connect(chip, &QPushButton::clicked, chip, [by, chosen, choose] {
            if (by != chosen) choose(chosen);
        });
        sw->addWidget(chip);
    }
    sw->addStretch(1);
    return switcher;
}

void bySourceTab(QVBoxLayout* col, const Json& data, const QString& by,
                 const std::function<void(const QString&)>& choose) {
    const bool brand = by == QLatin1String("brand");
    const QString word = brand ? QStringLiteral("الماركة") : QStringLiteral("المورد");
    col->addWidget(groupingSwitch(by, choose));
    const std::vector<const Json*> rows = objectsAt(data, "rows");
    // The first row with a non-empty name counts as the best seller, so that tile rests on the
    // order the rows arrive in. Unnamed rows are passed over for it but still listed below.
    const Json* firstNamed = nullptr;
    for (const Json* r : rows)
        if (!text(*r, "name").isEmpty()) {
            firstNamed = r;
            break;
        }
    // Without any named row, there are no tiles, and a hint paragraph heads the list instead.
    if (firstNamed)
        col->addWidget(tiles({{QStringLiteral("الأفضل مبيعًا"), text(*firstNamed, "name"), merchantReportsMoney(amount(*firstNamed, "revenue"))},
                              {QStringLiteral("كل المبيعات"), merchantReportsMoney(amount(data, "total")), QString()}}));
    QList<QWidget*> list;
    if (!firstNamed) {
        auto* hint = kit::paragraph(QStringLiteral("ما في مبيعات لمنتجات إلها ") + word + QStringLiteral(" بهالفترة. اكتب ") +
                                        word + QStringLiteral(" بفورم المنتج (تعديل المنتج ← التصنيف والوسوم) وبيبلّش يبيّن هون."),
                                    TextRole::Meta, Tone::Muted);
        hint->setObjectName(QStringLiteral("bySourceHint"));
        list << hint;
    }
    for (const Json* r : rows) {
        const QString name = text(*r, "name");
        // An unnamed row is titled with "بلا" and the grouping word, in the muted tone. Its second
        // line joins pieces, product count and the server's share, followed by a percent sign.
        list << listRow(name.isEmpty() ? QStringLiteral("بلا ") + word : name,
                        MerchantReportsScreen::pieces(whole(*r, "quantity")) + QStringLiteral(" · ") + products(whole(*r, "products")) +
                            QStringLiteral(" · ") + formatters::asString(json::field(*r, "share")) + QStringLiteral("٪"),
                        merchantReportsMoney(amount(*r, "revenue")), Tone::Ink, name.isEmpty());
    }
    col->addWidget(listCard(brand ? QStringLiteral("المبيعات حسب الماركة") : QStringLiteral("المبيعات حسب المورد"), list,
                            QString(), QStringLiteral("bySourceCard")));
}

// Product views against orders.
void viewsTab(QVBoxLayout* col, const Json& data) {
    const Json& s = objectAt(data, "summary");
    col->addWidget(tiles({{QStringLiteral("زيارات المنتجات"), Fmt::number(whole(s, "views")), QString()},
                          {QStringLiteral("الطلبات عليها"), Fmt::number(whole(s, "orders")), QString()},
                          {QStringLiteral("نسبة التحويل"), percent(json::field(s, "conversion")), QStringLiteral("طلبات ÷ زيارات")},
                          {QStringLiteral("زيرت ولم تُطلب"), Fmt::number(whole(s, "viewed_not_ordered")), QStringLiteral("اعمل عليها")}}));
    QList<QWidget*> rows;
    for (const Json* p : objectsAt(data, "products")) {
        // A product with at least one view and no orders gets its conversion in the warning tone.
        // So 12 views and 0 orders is flagged, but 0 and 0 is not.
        const int64_t v = whole(*p, "views");
        const int64_t o = whole(*p, "orders");
        rows << listRow(text(*p, "name"), visits(v) + QStringLiteral(" · ") + ordersCount(o),
                        percent(json::field(*p, "conversion")), v >= 1 && o == 0 ? Tone::Warning : Tone::Ink);
    }
    col->addWidget(listCard(QStringLiteral("كل منتج: زيارات مقابل طلبات"), rows,
                            QStringLiteral("لا توجد زيارات في هذه الفترة."), QStringLiteral("productViewsCard")));
}

}  // namespace

void MerchantReportsScreen::render() {
    QVBoxLayout* col = d->body;
    kit::clearLayout(col);
    // The export button is hidden on the by-source tab, matching the guard in exportSheet.
    d->exportButton->setVisible(d->tab <= 2);
    if (d->loading) {
        col->addWidget(new CardsSkeleton(true, 3));
        return;
    }
    QPointer<MerchantReportsScreen> self(this);
    if (d->error) {
        // The retry goes through a QPointer, so a press after the screen is destroyed does
        // nothing.
        auto* failed = new ErrorRetry(*d->error, [self] {
            if (self) self->load();
        });
        failed->setObjectName(QStringLiteral("reportError"));
        col->addWidget(failed);
        return;
    }
    // Falls back to an empty object if no data was ever stored. The JSON is copied, and the
    // builders hold pointers into this copy only while they build.
    const Json data = d->data.value_or(Json::object());
    switch (d->tab) {
    case 0: salesTab(col, data); break;
    case 1: ordersTab(col, data); break;
    case 3:
        // Tab 3's builder gets a callback that stores the new grouping and reloads, guarded by the
        // QPointer.
        bySourceTab(col, data, d->by, [self](const QString& chosen) {
            if (!self) return;
            self->d->by = chosen;
            self->load();
        });
        break;
    // Covers tab 2, product views, which load also fetches for any tab it does not list.
    default: viewsTab(col, data); break;
    }
}
