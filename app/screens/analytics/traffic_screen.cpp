/*
 * Shows a store's traffic as one scrolling page: a period selector, a live-visitors card, a report
 * area, the tracked links list and a closing note, top to bottom. loadReport fetches the report
 * for the chosen period through TrafficService and renderReport rebuilds the whole report area
 * from it. pollLive fetches a live snapshot on a timer that runs only while the page is visible,
 * and renderLive rebuilds the live card. Both loads are coroutines guarded by a QPointer and a
 * sequence ticket in Impl, so answers for a destroyed screen or from a superseded request are
 * dropped.
 */
#include "screens/analytics/traffic_screen.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/api_client.h"
#include "core/bidi_text.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "screens/analytics/analytics_charts.h"
#include "screens/analytics/analytics_style.h"
#include "screens/analytics/store_links_list.h"
#include "services/traffic_service.h"
#include "widgets/choice_chip.h"
#include "kit/controls.h"
#include "ui/theme.h"
#include "widgets/card_frame.h"
#include "widgets/error_retry.h"
#include "widgets/kpi_card.h"
#include "widgets/list_skeleton.h"
#include "widgets/section_card.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;

namespace {

// Sunday first, seven names, so a day index from 0 to 6 picks its name; both the peak sentence and
// the weekday strip index into it.
const QStringList kDayNames = {QStringLiteral("الأحد"),    QStringLiteral("الاثنين"), QStringLiteral("الثلاثاء"),
                               QStringLiteral("الأربعاء"), QStringLiteral("الخميس"),  QStringLiteral("الجمعة"),
                               QStringLiteral("السبت")};

// Bare digits with no grouping or count words: 1234 reads "1234".
QString plain(int64_t n) { return QString::number(n); }

// The start widget takes all spare width (stretch 1), which pushes the end widget to the far edge;
// a null end gives a one-widget row. The object name lets rows be found by name.
QWidget* rowOf(QWidget* start, QWidget* end, const QString& objectName = {}) {
    auto* row = new QWidget;
    if (!objectName.isEmpty()) row->setObjectName(objectName);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(space::sm);
    h->addWidget(start, 1);
    if (end) h->addWidget(end);
    return row;
}

// A thin rounded bar filled to `share` of its track.
class TrafficShareBar : public QWidget {
public:
    // The share is clamped once, so 1.4 fills exactly the whole track and a negative share draws
    // the track alone; the "share" property exposes the clamped value.
    TrafficShareBar(double share, QColor color) : share_(std::clamp(share, 0.0, 1.0)), color_(std::move(color)) {
        setObjectName(QStringLiteral("sourceBar"));
        setFixedHeight(analytics_style::shareBar);
        setProperty("share", share_);
    }

protected:
    // The full-width track is painted first and the fill on top of it, both with a radius of half
    // the height so their ends are fully round.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const double r = height() / 2.0;
        p.setBrush(analytics_palette::track);
        p.drawRoundedRect(rect(), r, r);
        // For example, a width of 200 and a share of 0.25 give a 50 px fill; a share of 0 draws
        // only the track.
        const double w = width() * share_;
        if (w <= 0) return;
        // The bar grows from the reading start: the right in a right-to-left row.
        const QRectF fill = layoutDirection() == Qt::RightToLeft ? QRectF(width() - w, 0, w, height())
                                                                : QRectF(0, 0, w, height());
        p.setBrush(color_);
        p.drawRoundedRect(fill, r, r);
    }

private:
    double share_;
    QColor color_;
};

// Hands back the zero-margin column through the out-parameter. Callers add their rows to *column
// and then wrap the returned body in a SectionCard.
QWidget* sectionBody(QVBoxLayout** column) {
    auto* body = new QWidget;
    *column = new QVBoxLayout(body);
    (*column)->setContentsMargins(0, 0, 0, 0);
    (*column)->setSpacing(space::sm);
    return body;
}

// 'g' with 15 significant digits prints the shortest form, so 3 gives "3", which becomes "3.0%",
// and 2.5 gives "2.5%". An exponent form is left as printed because appending ".0" would corrupt
// it. No value gives "—".
QString conversionText(std::optional<double> c) {
    if (!c) return QStringLiteral("—");
    // At least one decimal: 3 reads 3.0.
    QString t = QString::number(*c, 'g', 15);
    if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e'))) t += QStringLiteral(".0");
    return t + QStringLiteral("%");
}

}  // namespace

// State shared between the two loaders and the two renderers; the renderers only read it, so each
// render reflects whatever the last accepted answer left.
struct TrafficScreen::Impl {
    // Starts at 30 so it matches the chip that the constructor checks first.
    int days = 30;
    std::optional<TrafficReport> report;
    std::optional<LiveVisitors> live;
    // Starts true so the first renderReport shows the skeleton rather than an empty area.
    bool loading = true;
    std::optional<QString> error;
    // Bumped by every loadReport; an answer is applied only while its ticket still equals this
    // value.
    int reportSeq = 0;
    // Bumped by every pollLive. Tickets only grow, so the "older than current" test in pollLive
    // has the same effect as an inequality test.
    int liveSeq = 0;
    bool everShown = false;

    CardFrame* liveCard = nullptr;
    QVBoxLayout* liveColumn = nullptr;
    QVBoxLayout* reportColumn = nullptr;
    QButtonGroup* periods = nullptr;
};

TrafficScreen::TrafficScreen(QWidget* parent)
    : kit::Page(QStringLiteral("الزيارات"), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("trafficScreen"));
    setPageKey(QStringLiteral("traffic"), Aid::Lesson);
    // Parented to the page; showEvent starts it and hideEvent stops it, so polling follows
    // visibility.
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("livePoll"));
    connect(timer_, &QTimer::timeout, this, [this] { pollLive(); });

    // 1. The period selector.
    auto* chips = new QWidget;
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(space::sm);
    // Each chip's button id is its day count, so idClicked delivers the period directly.
    d->periods = new QButtonGroup(this);
    d->periods->setExclusive(true);
    // Day counts paired with chip labels; the object name of each chip embeds its count, for
    // example "period7".
    const std::pair<int, QString> periods[] = {
        {7, QStringLiteral("7 أيام")}, {30, QStringLiteral("30 يومًا")}, {90, QStringLiteral("3 أشهر")}};
    for (const auto& [days, text] : periods) {
        auto* chip = new ChoiceChip(text, QStringLiteral("period%1").arg(days));
        chip->setCheckable(true);
        chip->setChecked(days == d->days);
        d->periods->addButton(chip, days);
        chipRow->addWidget(chip);
    }
    chipRow->addStretch(1);
    connect(d->periods, &QButtonGroup::idClicked, this, [this](int days) {
        // Clicking the chip that is already selected does not start a second request.
        if (days == d->days) return;
        d->days = days;
        loadReport();
    });
    column()->addWidget(chips);

    // 2. The live card.
    d->liveCard = new CardFrame;
    d->liveCard->setObjectName(QStringLiteral("liveCard"));
    d->liveColumn = new QVBoxLayout(d->liveCard);
    d->liveColumn->setContentsMargins(space::lg, space::lg, space::lg, space::lg);
    d->liveColumn->setSpacing(space::sm);
    column()->addWidget(d->liveCard);

    // 3. The report area.
    auto* reportArea = new QWidget;
    reportArea->setObjectName(QStringLiteral("trafficReport"));
    d->reportColumn = new QVBoxLayout(reportArea);
    d->reportColumn->setContentsMargins(0, 0, 0, 0);
    d->reportColumn->setSpacing(space::md);
    column()->addWidget(reportArea);

    // 4. The tracked links.
    column()->addWidget(new SectionCard(QStringLiteral("روابط متتبَّعة 🔗"), new StoreLinksList(QStringLiteral("tracked"))));

    // 5. The note.
    auto* note = kit::paragraph(
        QStringLiteral("✅ زياراتك أنت لمتجرك (من المتصفّح نفسه الذي تفتح فيه اللوحة) وزيارات الروبوتات لا تُحسب."),
        TextRole::Caption, Tone::Muted);
    note->setAlignment(Qt::AlignCenter);
    column()->addWidget(note);
    column()->addStretch(1);

    // The Refresh key sequence reloads the report and the live figure together.
    auto* f5 = new QShortcut(QKeySequence::Refresh, this);
    connect(f5, &QShortcut::activated, this, [this] { refresh(); });

    // Draws the live heading with "—" before any snapshot exists, then paints the skeleton and
    // starts the first report request. Live polling waits for showEvent.
    renderLive();
    loadReport();
}

TrafficScreen::~TrafficScreen() = default;

int TrafficScreen::period() const { return d->days; }
bool TrafficScreen::livePolling() const { return timer_->isActive(); }

// Each call takes a fresh ticket, so answers to requests still in flight are discarded when they
// arrive.
void TrafficScreen::refresh() {
    loadReport();
    pollLive();
}

void TrafficScreen::showEvent(QShowEvent* event) {
    kit::Page::showEvent(event);
    // The live figure runs only while someone can see it: at once, then on every tick.
    if (timer_->isActive()) return;
    timer_->start(livePollInterval);
    pollLive();
}

// Stops future ticks only; a poll already in flight can still arrive and redraw the card.
void TrafficScreen::hideEvent(QHideEvent* event) {
    timer_->stop();
    kit::Page::hideEvent(event);
}

// Only loading and error are reset, not the report, so a period switch keeps the previous report
// on screen until the new one arrives; the skeleton appears only when no report exists yet.
void TrafficScreen::loadReport() {
    d->loading = true;
    d->error.reset();
    renderReport();
    // The ticket and day count are copied now because d->days can change again before the answer
    // arrives.
    const int ticket = ++d->reportSeq;
    const int days = d->days;
    QPointer<TrafficScreen> self(this);
    // Values are passed as coroutine parameters rather than lambda captures: parameters are copied
    // into the coroutine frame, while captures would die with the temporary lambda.
    async::spawn([](QPointer<TrafficScreen> self, int ticket, int days) -> QCoro::Task<> {
        auto call = TrafficService::report(days);
        auto loading = async::attempt(std::move(call));
        auto answer = co_await std::move(loading);
        // An older period's answer never replaces a newer one.
        if (!self || ticket != self->d->reportSeq) co_return;
        self->d->loading = false;
        // The answer is a value or an error. A value replaces the report; an error is stored and
        // the previous report, if any, stays in place.
        if (answer) self->d->report = std::move(*answer);
        else self->d->error = answer.error();
        self->renderReport();
    }(self, ticket, days));
}

// Unlike loadReport, this does not change any visible state up front, so the card keeps its last
// snapshot while the poll is pending.
void TrafficScreen::pollLive() {
    const int ticket = ++d->liveSeq;
    QPointer<TrafficScreen> self(this);
    async::spawn([](QPointer<TrafficScreen> self, int ticket) -> QCoro::Task<> {
        auto call = TrafficService::live();
        auto polling = async::attempt(std::move(call));
        auto answer = co_await std::move(polling);
        // A failed poll keeps the last snapshot; the next tick tries again.
        if (!self || !answer || ticket < self->d->liveSeq) co_return;
        self->d->live = std::move(*answer);
        self->renderLive();
    }(self, ticket));
}

// Rebuilds the card from scratch each time. The heading and count always appear; the in-cart line
// appears only when it is positive; pages and sources appear only when the count is positive. For
// example, count 0 and inCart 0 give the heading and "0" alone.
void TrafficScreen::renderLive() {
    QVBoxLayout* col = d->liveColumn;
    kit::clearLayout(col);
    const std::optional<LiveVisitors>& live = d->live;

    auto* heading = new QWidget;
    auto* h = new QHBoxLayout(heading);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(space::sm);
    auto* dot = new CardFrame;
    dot->setFill(AppTheme::success);
    dot->setBorderless();
    dot->setRound();
    // An 8×8 round frame in the success colour serves as the live dot.
    dot->setFixedSize(8, 8);
    h->addWidget(dot);
    h->addWidget(kit::label(QStringLiteral("في المتجر الآن"), TextRole::BodyStrong));
    h->addStretch(1);
    h->addWidget(kit::label(QStringLiteral("يتحدّث كل 20 ثانية"), TextRole::Caption, Tone::Muted));
    col->addWidget(heading);

    auto* count = kit::label(live ? plain(live->count) : QStringLiteral("—"), TextRole::Display);
    count->setObjectName(QStringLiteral("liveCount"));
    col->addWidget(count);
    if (!live) return;
    if (live->inCart > 0) {
        auto* cart = kit::label(plain(live->inCart) + QStringLiteral(" منهم لديهم أغراض في السلّة"), TextRole::Meta,
                                Tone::Muted);
        cart->setObjectName(QStringLiteral("liveInCart"));
        col->addWidget(cart);
    }
    // A zero count hides the pages and sources even if the snapshot lists some.
    if (live->count <= 0) return;
    col->addWidget(kit::divider());
    for (const LivePage& page : live->pages) {
        // A path reads left to right, its leading "/" first, inside the Arabic card.
        auto* path = kit::label(bidi_text::ltr(page.path), TextRole::Meta);
        // Plain text, so a path is shown literally and never read as markup.
        path->setTextFormat(Qt::PlainText);
        // A minimum width of 0 lets a long path shrink rather than widen the card.
        path->setMinimumWidth(0);
        path->setObjectName(QStringLiteral("livePath"));
        auto* n = kit::label(plain(page.n), TextRole::BodyStrong);
        col->addWidget(rowOf(path, n, QStringLiteral("livePage")));
    }
    auto* chips = new QWidget;
    auto* flow = new QHBoxLayout(chips);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setSpacing(space::xs);
    // One chip per source, laid out in a single row that does not wrap; the trailing stretch packs
    // them at the reading start.
    for (const auto& [key, n] : live->sources) {
        auto* chip = new CardFrame;
        chip->setObjectName(QStringLiteral("liveSource"));
        chip->setFill(AppTheme::tileBg(AppTheme::primary));
        chip->setBorderless();
        chip->setRadius(AppTheme::radiusCard);
        auto* inner = new QHBoxLayout(chip);
        inner->setContentsMargins(space::sm, space::xxs, space::sm, space::xxs);
        auto* text = kit::label(traffic_labels::label(key) + QStringLiteral(" · ") + plain(n), TextRole::Caption, Tone::Primary);
        text->setObjectName(QStringLiteral("liveSourceText"));
        inner->addWidget(text);
        flow->addWidget(chip);
    }
    flow->addStretch(1);
    col->addWidget(chips);
}

namespace {

// 1. The four figures of the period, two by two.
QWidget* figuresGrid(const TrafficReport& r, const QString& currency) {
    auto* figures = new QWidget;
    auto* grid = new QGridLayout(figures);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(analytics_style::gridGap);
    // Index "at" maps to row at/2 and column at%2, so cards 0 and 1 fill the first row and cards 2
    // and 3 the second.
    const auto kpi = [&](int at, const QString& label, const QString& value, const QString& icon, const QColor& color,
                         std::optional<QString> badge, const QString& name) {
        auto* card = new KpiCard(label, value, icon, color, std::move(badge));
        card->setObjectName(name);
        grid->addWidget(card, at / 2, at % 2);
    };
    // The visits card's badge is the visitor count, worded with the four forms Fmt::count chooses
    // between.
    kpi(0, QStringLiteral("زيارات"), plain(r.visits()), QStringLiteral("eye"), AppTheme::primary,
        Fmt::count(r.visitors(), QStringLiteral("زائر واحد"), QStringLiteral("زائران"), QStringLiteral("زوّار"),
                   QStringLiteral("زائرًا")),
        QStringLiteral("kpiVisits"));
    kpi(1, QStringLiteral("طلبات أونلاين"), plain(r.orders()), QStringLiteral("shopping_bag"), AppTheme::orderBlue,
        std::nullopt, QStringLiteral("kpiOrders"));
    // Revenue is formatted in the currency that renderReport reads once per render.
    kpi(2, QStringLiteral("مبيعات"), Fmt::money(r.revenue(), currency), QStringLiteral("money"), AppTheme::success,
        std::nullopt, QStringLiteral("kpiRevenue"));
    // Shows "—" when the report has no conversion figure.
    kpi(3, QStringLiteral("نسبة التحويل"), conversionText(r.conversion()), QStringLiteral("arrow_trending"),
        analytics_palette::amber, QStringLiteral("من الزيارة للطلب"), QStringLiteral("kpiConversion"));
    return figures;
}

// 2. Where the visitors came from, each source with its share of the busiest.
QWidget* sourcesCard(const TrafficReport& r, const QString& currency) {
    QVBoxLayout* s = nullptr;
    QWidget* body = sectionBody(&s);
    const std::vector<TrafficSource> sources = r.sources();
    // With no sources this message stands alone, because the loops below add nothing.
    if (sources.empty()) {
        auto* empty = kit::paragraph(QStringLiteral("لا توجد زيارات في هذه الفترة بعد. شارك رابط متجرك وعُد لاحقًا."),
                                     TextRole::Meta, Tone::Muted);
        empty->setObjectName(QStringLiteral("sourcesEmpty"));
        s->addWidget(empty);
    }
    // Starting at 1 keeps the division below away from zero; if every count is zero, every bar is
    // empty.
    int64_t top = 1;
    for (const TrafficSource& src : sources) top = std::max(top, src.visits);
    for (const TrafficSource& src : sources) {
        auto* name = kit::label(traffic_labels::label(src.source), TextRole::BodyStrong);
        name->setObjectName(QStringLiteral("sourceName"));
        auto* figures = kit::label(
            Fmt::count(src.visits, QStringLiteral("زيارة واحدة"), QStringLiteral("زيارتان"), QStringLiteral("زيارات"),
                       QStringLiteral("زيارة")) +
                QStringLiteral(" · ") +
                Fmt::count(src.orders, QStringLiteral("طلب واحد"), QStringLiteral("طلبان"), QStringLiteral("طلبات"),
                           QStringLiteral("طلبًا")) +
                QStringLiteral(" · ") + Fmt::money(src.revenue, currency),
            TextRole::Meta, Tone::Muted);
        figures->setObjectName(QStringLiteral("sourceFigures"));
        s->addWidget(rowOf(name, figures, QStringLiteral("sourceRow")));
        // The share is relative to the busiest source, not to the total: visits of 120, 60 and 30
        // give bars of 1.0, 0.5 and 0.25.
        auto* bar = new TrafficShareBar(static_cast<double>(src.visits) / static_cast<double>(top),
                                 analytics_palette::sourceColor(src.source));
        // Exposes the bar colour as a property alongside "share".
        bar->setProperty("color", analytics_palette::sourceColor(src.source));
        s->addWidget(bar);
    }
    auto* card = new SectionCard(QStringLiteral("مصادر الزوار"), body);
    card->setObjectName(QStringLiteral("sourcesCard"));
    return card;
}

// 3. The road to an order, each step with its share of the one before.
QWidget* funnelCard(const TrafficReport& r) {
    QVBoxLayout* s = nullptr;
    QWidget* body = sectionBody(&s);
    s->addWidget(kit::paragraph(QStringLiteral("أين يتوقف الزبائن؟ أكبر هبوط بين خطوتين هو أول ما يحتاج إلى تحسين."),
                                TextRole::Meta, Tone::Muted));
    const Json funnel = r.funnel();
    struct Step {
        const char* key;
        QString label;
        QString icon;
    };
    const Step steps[] = {{"visits", QStringLiteral("زاروا المتجر"), QStringLiteral("people")},
                          {"viewed", QStringLiteral("شاهدوا منتجًا"), QStringLiteral("eye")},
                          {"cart", QStringLiteral("أضافوا إلى السلّة"), QStringLiteral("cart")},
                          {"checkout", QStringLiteral("فتحوا الدفع"), QStringLiteral("payment")},
                          {"ordered", QStringLiteral("طلبوا"), QStringLiteral("shopping_bag")}};
    // Holds the previous step's count. The first step gets no share, and neither does a step that
    // follows a zero, which avoids dividing by zero.
    int64_t previous = 0;
    for (int i = 0; i < 5; ++i) {
        const int64_t n = formatters::asInt(json::field(funnel, steps[i].key));
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("funnelRow"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, space::xxs, 0, space::xxs);
        h->setSpacing(space::sm);
        h->addWidget(kit::icon(steps[i].icon, AppTheme::size::iconSm, AppTheme::primary));
        h->addWidget(kit::label(steps[i].label, TextRole::Body), 1);
        auto* count = kit::label(plain(n), TextRole::BodyStrong);
        count->setObjectName(QStringLiteral("funnelCount"));
        h->addWidget(count);
        auto* share = kit::label(QString(), TextRole::MetaStrong);
        share->setObjectName(QStringLiteral("funnelShare"));
        // A fixed width keeps the percentages aligned in one column across rows.
        share->setFixedWidth(analytics_style::funnelSlot);
        share->setLogicalAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        if (i > 0 && previous != 0) {
            // Each step is measured against the step before it: visits 200 and viewed 80 give 40%,
            // and then a cart of 16 gives 20%.
            const double pct = static_cast<double>(n) * 100.0 / static_cast<double>(previous);
            share->setText(QString::number(std::llround(pct)) + QStringLiteral("%"));
            // The tone tests the unrounded value, so 29.6 reads "30%" but is still shown in the
            // Warning tone.
            share->setTone(pct >= 30 ? Tone::Success : Tone::Warning);
        }
        h->addWidget(share);
        s->addWidget(row);
        previous = n;
    }
    auto* card = new SectionCard(QStringLiteral("مسار الزبون"), body);
    card->setObjectName(QStringLiteral("funnelCard"));
    return card;
}

// 4. Searches that found nothing.
QWidget* missingSearchesCard(const TrafficReport& r) {
    QVBoxLayout* s = nullptr;
    QWidget* body = sectionBody(&s);
    s->addWidget(kit::paragraph(QStringLiteral("زبائن بحثوا عنها في متجرك ولم يجدوها — فرصة لتضيفها أو تغيّر اسم منتج."),
                                TextRole::Meta, Tone::Muted));
    const std::vector<SearchTerm> terms = r.terms();
    for (const SearchTerm& t : terms) {
        // The term is wrapped in guillemets so leading or trailing words of the sentence don't
        // blend into it.
        auto* term = kit::label(QStringLiteral("«") + t.term + QStringLiteral("»"), TextRole::BodyStrong);
        term->setObjectName(QStringLiteral("missingTerm"));
        auto* times = kit::label(Fmt::count(t.n, QStringLiteral("مرّة واحدة"), QStringLiteral("مرّتان"),
                                            QStringLiteral("مرّات"), QStringLiteral("مرّة")),
                                 TextRole::Meta, Tone::Muted);
        s->addWidget(rowOf(term, times, QStringLiteral("missingRow")));
    }
    // With no terms, searchTotal picks the message: below 1 means nobody searched, otherwise every
    // search found something.
    if (terms.empty()) {
        auto* none = kit::label(r.searchTotal() < 1 ? QStringLiteral("لم يبحث أحد في متجرك في هذه الفترة.")
                                                    : QStringLiteral("كل ما بحثوا عنه وجدوه 👌"),
                                TextRole::Meta, Tone::Muted);
        none->setObjectName(QStringLiteral("missingNone"));
        s->addWidget(none);
    }
    return new SectionCard(QStringLiteral("فرص مبيعات 💡"), body);
}

// Seven cells, Sunday first, each as deep as its day's share of the busiest.
QWidget* weekdayStrip(const std::vector<int64_t>& weekdays) {
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("weekdayStrip"));
    auto* cells = new QHBoxLayout(strip);
    cells->setContentsMargins(0, space::sm, 0, 0);
    cells->setSpacing(space::xs);
    // The maximum is taken over every entry sent, including any beyond the seventh, and never
    // falls below 1.
    int64_t top = 1;
    for (int64_t v : weekdays) top = std::max(top, v);
    // Seven cells whatever the server sent: a missing day counts as none.
    for (int i = 0; i < 7; ++i) {
        // Entries beyond the seventh get no cell but still affect the scale through the maximum
        // above.
        const int64_t v = i < static_cast<int>(weekdays.size()) ? weekdays[i] : 0;
        auto* cell = new QWidget;
        auto* c = new QVBoxLayout(cell);
        c->setContentsMargins(0, 0, 0, 0);
        c->setSpacing(space::xxs);
        auto* block = new CardFrame;
        block->setObjectName(QStringLiteral("weekdayCell"));
        QColor fill = AppTheme::primary;
        // The busiest day gets weekdayFloor + weekdaySpan and an empty day gets the floor alone; a
        // day with half the top count sits halfway between.
        const double opacity = analytics_style::weekdayFloor +
                               analytics_style::weekdaySpan * static_cast<double>(v) / static_cast<double>(top);
        fill.setAlphaF(static_cast<float>(opacity));
        block->setFill(fill);
        block->setBorderless();
        block->setRadius(AppTheme::radiusSm + 2);
        block->setFixedHeight(analytics_style::weekdayCell);
        // The computed opacity is exposed as a property on the cell.
        block->setProperty("opacity", opacity);
        c->addWidget(block);
        QString name = kDayNames[i];
        // Drops the first "ال", so "الأحد" becomes "أحد" and "الاثنين" becomes "اثنين", which
        // keeps the short cell labels brief.
        name.replace(name.indexOf(QStringLiteral("ال")), 2, QString());
        auto* dayName = kit::label(name, TextRole::Caption, Tone::Muted);
        dayName->setAlignment(Qt::AlignCenter);
        dayName->setObjectName(QStringLiteral("weekdayName"));
        c->addWidget(dayName);
        cells->addWidget(cell, 1);
    }
    return strip;
}

// 5. Peak times: the sentence, the hours and the days.
QWidget* peakCard(const TrafficReport& r) {
    QVBoxLayout* s = nullptr;
    QWidget* body = sectionBody(&s);
    // Without a busiest hour the generic sentence stays, and the chart receives no hour to mark.
    const std::optional<int> hour = r.busiestHour();
    const std::optional<int> day = r.busiestDay();
    QString sentence = QStringLiteral("يُظهر متى تكون هناك زيارات.");
    if (hour) {
        sentence = QStringLiteral("أكثر وقت للزيارات: الساعة ") + QString::number(*hour);
        // A day index outside the week is left out rather than guessed.
        if (day && *day >= 0 && *day < 7) sentence += QStringLiteral(" — وأكثر يوم: ") + kDayNames[*day];
        sentence += QStringLiteral(". انشر قبله بقليل.");
    }
    auto* peak = kit::paragraph(sentence, TextRole::Meta, Tone::Muted);
    peak->setObjectName(QStringLiteral("peakSentence"));
    s->addWidget(peak);
    // The chart receives the report's hours along with the busiest hour to mark.
    s->addWidget(analytics_charts::hourChart(r.hours(), hour));

    s->addWidget(weekdayStrip(r.weekdays()));
    auto* card = new SectionCard(QStringLiteral("أوقات الذروة"), body);
    card->setObjectName(QStringLiteral("peakCard"));
    return card;
}

}  // namespace

// Without a report, it shows the skeleton while loading, a retry panel after an error, and
// otherwise nothing. With a report, it rebuilds all five blocks from the same report on every
// call.
void TrafficScreen::renderReport() {
    QVBoxLayout* col = d->reportColumn;
    kit::clearLayout(col);
    if (!d->report) {
        if (d->loading) {
            col->addWidget(new CardsSkeleton(true, 3, 4));
        } else if (d->error) {
            QPointer<TrafficScreen> self(this);
            // The retry callback holds only a QPointer, so a click after the screen is gone does
            // nothing.
            auto* failed = new ErrorRetry(*d->error, [self] {
                if (self) self->loadReport();
            });
            failed->setObjectName(QStringLiteral("trafficError"));
            col->addWidget(failed);
        }
        return;
    }
    const TrafficReport& r = *d->report;
    // The currency is read once here so every block in one render formats money the same way.
    const QString currency = ApiClient::currency;
    col->addWidget(figuresGrid(r, currency));
    col->addWidget(sourcesCard(r, currency));
    col->addWidget(funnelCard(r));
    col->addWidget(missingSearchesCard(r));
    col->addWidget(peakCard(r));
}
