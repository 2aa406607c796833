/*
 * Builds the assistant's read-only widgets from hub and reply JSON: an insight card, a numbered
 * plan card, a bar or line chart card, a sheet of remembered items with delete buttons, and a
 * design preview page. The plan and chart cards share one frame helper. It returns the body column
 * and hands the card back through an out-parameter. Bars animate their own fill once, and
 * AssistantLineChart repaints from its stored values through assistant_rules. The memory sheet's
 * only state is a flat list of rows, and it rebuilds its whole column from that list after every
 * change, so a delete removes a row at once and can restore it if the service refuses.
 */
#include "screens/assistant/assistant_cards.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <memory>

#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "core/platform_env.h"
#include "models/assistant_rules.h"
#include "screens/assistant/conversation_style.h"
#include "services/insights_service.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "widgets/card_frame.h"

namespace cs = conversation_style;
using AppTheme::space::lg;
using AppTheme::space::md;
using AppTheme::space::sm;
using AppTheme::space::xs;

namespace {

// Every card reads its text fields through this, so turning a JSON field into text happens in one
// place.
QString textOf(const Json& obj, const char* key) { return formatters::asString(json::field(obj, key)); }

// A white rounded card with the conversation's border; the plan and chart cards get theirs through
// shell().
CardFrame* panel(QWidget* parent = nullptr) {
    auto* f = new CardFrame(parent);
    f->setFill(cs::white);
    f->setBorder(cs::cardBorder);
    f->setRadius(AppTheme::radiusCard);
    return f;
}

// An icon shown as a fixed-size label; the pixmap is rendered at the label's device pixel ratio so
// it stays sharp on high-density screens.
QWidget* icon(const QString& name, const QColor& color, int px = AppTheme::size::iconSm, QWidget* parent = nullptr) {
    auto* l = new QLabel(parent);
    l->setPixmap(app_icon::pixmap(name, px, color, l->devicePixelRatioF()));
    l->setFixedSize(px, px);
    return l;
}

// The frame of the plan and chart cards, made inside `parent`: header (icon, bold title,
// period at the end); the card's body goes into the returned column.
QVBoxLayout* shell(const QString& iconName, const QString& title, const QString& period, QWidget* parent, QWidget** card) {
    auto* f = panel(parent);
    auto* col = new QVBoxLayout(f);
    col->setContentsMargins(md, md, md, md);
    col->setSpacing(sm);
    auto* head = new QHBoxLayout;
    head->setSpacing(sm);
    head->addWidget(icon(iconName, cs::indigo, AppTheme::size::iconSm, f));
    head->addWidget(kit::label(title, kit::TextRole::BodyStrong, kit::Tone::Ink, f), 1);
    // The period label is left out entirely when it is empty, so the stretched title takes the
    // whole row.
    if (!period.isEmpty()) head->addWidget(kit::label(period, kit::TextRole::Caption, kit::Tone::Muted, f));
    col->addLayout(head);
    *card = f;
    return col;
}

// A plan step's number in its dot, painted: one widget where a frame held a label.
class PlanStepDot : public QWidget {
public:
    // The number is turned into text once here rather than on every paint.
    PlanStepDot(int number, QWidget* parent) : QWidget(parent), number_(QString::number(number)) {
        setFixedSize(cs::stepDot, cs::stepDot);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(cs::indigo);
        p.drawEllipse(QRectF(rect()));
        p.setFont(AppTheme::font(kit::TextRole::CaptionStrong));
        p.setPen(AppTheme::color(kit::Tone::OnPrimary));
        p.drawText(rect(), Qt::AlignCenter, number_);
    }

private:
    QString number_;
};

// One bar of the bar chart: a rounded track and its fill, which grows once when first shown.
class Bar : public QWidget {
public:
    Bar(double fill, QWidget* parent) : QWidget(parent), fill_(fill) {
        setFixedHeight(cs::barHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The animation drives t_ from 0 to 1 over cs::barGrowMs with an ease-out curve and
        // repaints on each step; the drawn fill is fill_ times t_.
        grow_ = new QVariantAnimation(this);
        grow_->setDuration(cs::barGrowMs);
        grow_->setEasingCurve(QEasingCurve::OutCubic);
        grow_->setStartValue(0.0);
        grow_->setEndValue(1.0);
        connect(grow_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            t_ = v.toDouble();
            update();
        });
    }
    double fill() const { return fill_; }

protected:
    void showEvent(QShowEvent*) override {
        // started_ limits the growth to the first show; hiding and showing again leaves the bar as
        // it is rather than replaying from empty.
        if (started_) return;
        started_ = true;
        grow_->start();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const double r = cs::barHeight / 2.0;
        p.setBrush(AppTheme::atAlpha(cs::indigo, 0.12));
        p.drawRoundedRect(QRectF(rect()), r, r);
        // Example: a 200 px bar with fill_ 0.5 halfway through the animation (t_ 0.5) draws 50 px;
        // before the first show t_ is 0 and only the track is painted.
        const double w = width() * fill_ * t_;
        // Returns before the fill when it has no width, such as a zero fill or before the
        // animation starts.
        if (w <= 0) return;
        // The fill starts at the leading edge, like the label above it.
        const QRectF bar = layoutDirection() == Qt::RightToLeft ? QRectF(width() - w, 0, w, height())
                                                                : QRectF(0, 0, w, height());
        p.setBrush(cs::indigo);
        p.drawRoundedRect(bar, r, r);
    }

private:
    double fill_;
    double t_ = 0;
    bool started_ = false;
    QVariantAnimation* grow_;
};

}  // namespace

QWidget* assistantPulseCard(const Json& pulse, std::function<void()> onTap) {
    auto* card = new kit::TapCard;
    card->setObjectName(QStringLiteral("assistantPulse"));
    card->setFill(cs::white);
    card->setBorder(cs::cardBorder);
    card->setRadius(AppTheme::radiusCard);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(md, md, md, md);
    row->setSpacing(md);
    // Only the exact severity "high" gets the amber warning icon; any other value, or none, gets
    // the indigo sparkle.
    const bool high = textOf(pulse, "severity") == QLatin1String("high");
    row->addWidget(high ? icon(QStringLiteral("error_circle"), cs::amberInk) : icon(QStringLiteral("sparkle"), cs::indigo),
                   0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(AppTheme::space::xxs);
    texts->addWidget(kit::label(textOf(pulse, "title"), kit::TextRole::BodyStrong));
    auto* body = kit::paragraph(textOf(pulse, "body"), kit::TextRole::Meta, kit::Tone::Muted);
    // Caps the body at two lines plus a small gap, so a long insight cannot stretch the card; text
    // beyond that height is cut off.
    body->setMaximumHeight(body->fontMetrics().lineSpacing() * 2 + xs);
    texts->addWidget(body);
    row->addLayout(texts, 1);
    row->addWidget(icon(QStringLiteral("chevron_left"), AppTheme::hint, AppTheme::size::iconXs), 0, Qt::AlignVCenter);
    // onTap is copied into the lambda and checked, so an empty function makes the tap do nothing.
    QObject::connect(card, &kit::TapCard::tapped, card, [onTap] {
        if (onTap) onTap();
    });
    return card;
}

QWidget* assistantPlanCard(const QString& title, const QStringList& steps, QWidget* parent) {
    QWidget* card = nullptr;
    // An empty title falls back to the default plan title; the plan header never shows a period.
    QVBoxLayout* col = shell(QStringLiteral("list"), title.isEmpty() ? QStringLiteral("الخطة") : title, {}, parent, &card);
    card->setObjectName(QStringLiteral("assistantPlan"));
    for (int i = 0; i < steps.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(sm);
        // Steps are numbered from 1 in list order, and the dot is aligned to the top so it stays
        // beside the first line of a wrapped step.
        row->addWidget(new PlanStepDot(i + 1, card), 0, Qt::AlignTop);
        auto* text = kit::paragraph(steps[i], kit::TextRole::Body, kit::Tone::Ink, card);
        text->setObjectName(QStringLiteral("planStep"));
        row->addWidget(text, 1);
        col->addLayout(row);
    }
    return card;
}

QWidget* assistantChartCard(const Json& ui, QWidget* parent) {
    std::vector<Json> rows;
    const Json& all = json::field(ui, "rows");
    // Only object entries of "rows" count; a missing or non-array field and any non-object entries
    // are skipped, which keeps values below in step with the rows kept.
    if (all.is_array())
        for (const Json& r : all)
            if (r.is_object()) rows.push_back(r);
    // Returns before any widget is made, so a chart with no rows leaves nothing under `parent`.
    if (rows.empty()) return nullptr;
    std::vector<double> values;
    for (const Json& r : rows) values.push_back(formatters::asDouble(json::field(r, "value")));
    // largest starts from the first value rather than zero, so it is the true maximum even when
    // every value is negative.
    double largest = values.front();
    for (double v : values) largest = v > largest ? v : largest;
    // Only the exact unit "money" formats values as amounts in the reply's currency.
    const bool money = textOf(ui, "unit") == QLatin1String("money");
    const QString currency = textOf(ui, "currency");

    QWidget* card = nullptr;
    QVBoxLayout* col = shell(QStringLiteral("data_bar_vertical"), textOf(ui, "title"), textOf(ui, "period"), parent, &card);
    card->setObjectName(QStringLiteral("assistantChart"));
    auto* body = new QVBoxLayout;
    col->addLayout(body);
    // Any chart kind other than "line" is drawn as bars.
    if (textOf(ui, "chart") == QLatin1String("line")) {
        body->setSpacing(0);
        body->addSpacing(sm);
        // The caption above the line shows the largest value, formatted the same way bar values
        // are.
        body->addWidget(kit::label(QStringLiteral("أعلى يوم: ") + assistant_rules::chartValueText(largest, money, currency),
                                   kit::TextRole::Caption, kit::Tone::Muted, card));
        body->addSpacing(sm);
        auto* chart = new AssistantLineChart(values, card);
        chart->setObjectName(QStringLiteral("assistantLineChart"));
        body->addWidget(chart);
        body->addSpacing(AppTheme::space::sm - AppTheme::space::xxs);
        // Time runs left to right whatever the reading direction.
        auto* labels = new QWidget(card);
        labels->setLayoutDirection(Qt::LeftToRight);
        auto* lr = new QHBoxLayout(labels);
        lr->setContentsMargins(0, 0, 0, 0);
        // Only the first and last row labels are shown, at the two ends of the time axis.
        lr->addWidget(kit::label(textOf(rows.front(), "label"), kit::TextRole::Shortcut, kit::Tone::Muted, labels));
        lr->addStretch(1);
        lr->addWidget(kit::label(textOf(rows.back(), "label"), kit::TextRole::Shortcut, kit::Tone::Muted, labels));
        body->addWidget(labels);
    } else {
        body->setSpacing(md);
        for (size_t i = 0; i < rows.size(); ++i) {
            auto* line = new QHBoxLayout;
            auto* name = kit::label(textOf(rows[i], "label"), kit::TextRole::Meta, kit::Tone::Ink, card);
            // The Ignored horizontal policy lets a long row name shrink instead of widening the
            // card, so the value beside it stays visible.
            name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            line->addWidget(name, 1);
            auto* value = kit::label(assistant_rules::chartValueText(values[i], money, currency), kit::TextRole::MetaHeavy,
                                     kit::Tone::Ink, card);
            value->setObjectName(QStringLiteral("chartValue"));
            line->addWidget(value);
            body->addLayout(line);
            // Each bar's fill comes from its value measured against the largest, through
            // assistant_rules::barFill.
            auto* bar = new Bar(assistant_rules::barFill(values[i], largest), card);
            bar->setObjectName(QStringLiteral("chartBar"));
            // The fill is also stored as a dynamic property, so it can be read from the widget by
            // name.
            bar->setProperty("fill", bar->fill());
            body->addWidget(bar);
        }
    }
    return card;
}

AssistantLineChart::AssistantLineChart(std::vector<double> values, QWidget* parent)
    : QWidget(parent), values_(std::move(values)) {
    // Fixed height with an expanding width, so the chart stretches across its card.
    setFixedHeight(cs::chartHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AssistantLineChart::setValues(std::vector<double> values) {
    // Identical values skip the repaint.
    if (values == values_) return;
    values_ = std::move(values);
    update();
}

// Twice as wide as tall by default; the expanding policy lets the layout widen it.
QSize AssistantLineChart::sizeHint() const { return {cs::chartHeight * 2, cs::chartHeight}; }

void AssistantLineChart::paintEvent(QPaintEvent*) {
    // Points are recomputed for the current size on every paint, so resizing reshapes the line;
    // when linePoints returns none, nothing is painted.
    const auto points = assistant_rules::linePoints(values_, width(), height());
    if (points.empty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath line;
    line.moveTo(points.front().first, points.front().second);
    for (size_t i = 1; i < points.size(); ++i) line.lineTo(points[i].first, points[i].second);
    // The fill copies the line and closes it down to the bottom edge under the last and first
    // points, which shades the area under the curve.
    QPainterPath fill = line;
    fill.lineTo(points.back().first, height());
    fill.lineTo(points.front().first, height());
    fill.closeSubpath();
    p.fillPath(fill, AppTheme::atAlpha(cs::indigo, 0.12));
    QPen pen(cs::indigo, cs::lineWidth);
    pen.setJoinStyle(Qt::RoundJoin);
    p.strokePath(line, pen);
    p.setPen(Qt::NoPen);
    p.setBrush(cs::indigo);
    // A dot of radius cs::lastDot marks the most recent value.
    p.drawEllipse(QPointF(points.back().first, points.back().second), cs::lastDot, cs::lastDot);
}

// ---- memory sheet

namespace {

// One remembered item: its section and its raw JSON, which is also what identifies it when
// deleting.
struct MemoryRow {
    enum Kind { Fact, Skill, Automation } kind;
    Json value;
};

class MemorySheet : public QWidget {
public:
    MemorySheet(const Json& hub, std::function<void()> changed) : changed_(std::move(changed)) {
        setObjectName(QStringLiteral("assistantMemorySheet"));
        // Flattens the hub's three lists into rows_ in the order facts, skills, automations; a
        // missing or non-array key adds nothing.
        auto copy = [&](const char* key, MemoryRow::Kind kind) {
            const Json& list = json::field(hub, key);
            if (!list.is_array()) return;
            for (const Json& v : list) rows_.push_back({kind, v});
        };
        copy("facts", MemoryRow::Fact);
        copy("skills", MemoryRow::Skill);
        copy("automations", MemoryRow::Automation);
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // content_ sits in a resizable scroll area, so a long memory scrolls inside the sheet.
        content_ = new QWidget;
        scroll->setWidget(content_);
        outer->addWidget(scroll);
        column_ = new QVBoxLayout(content_);
        column_->setContentsMargins(cs::memorySide, lg, cs::memorySide, lg);
        column_->setSpacing(sm);
        rebuild();
    }

    QSize sizeHint() const override { return {AppTheme::size::formWidth + AppTheme::space::xxl * 4, AppTheme::size::rowHeight * 7}; }

private:
    // Rebuilds the whole column from rows_; it runs after construction and after each local
    // removal or restore, so rows_ is the only state the view follows.
    void rebuild() {
        kit::clearLayout(column_);
        column_->addWidget(kit::label(QStringLiteral("شو بيعرف المساعد عنك"), kit::TextRole::Heading));
        // When nothing is remembered, a hint paragraph appears under the heading and no sections
        // follow.
        if (rows_.empty()) {
            auto* empty = kit::paragraph(
                QStringLiteral("لسا فاضي. قلّو «تذكّر إنو…» أو «نبّهني لمّا…» أو «خلّيها اختصار»."),
                kit::TextRole::Label, kit::Tone::Muted);
            empty->setObjectName(QStringLiteral("memoryEmpty"));
            column_->addWidget(empty);
        }
        const std::pair<MemoryRow::Kind, QString> sections[] = {{MemoryRow::Fact, QStringLiteral("الذاكرة")},
                                                                {MemoryRow::Skill, QStringLiteral("الاختصارات")},
                                                                {MemoryRow::Automation, QStringLiteral("التنبيهات")}};
        // A section's heading is added only before its first row, so empty sections are left out.
        for (const auto& [kind, heading] : sections) {
            bool any = false;
            for (size_t i = 0; i < rows_.size(); ++i) {
                if (rows_[i].kind != kind) continue;
                if (!any) {
                    auto* h = kit::label(heading, kit::TextRole::CaptionStrong);
                    h->setObjectName(QStringLiteral("memoryHeading"));
                    column_->addWidget(h);
                    any = true;
                }
                column_->addWidget(rowWidget(i));
            }
        }
        column_->addStretch(1);
    }

    QWidget* rowWidget(size_t index) {
        const MemoryRow& r = rows_[index];
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("memoryRow"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(AppTheme::space::xxs);
        // Facts show their JSON value as text, skills show their name after a slash plus a prompt
        // capped at two lines when present, and automations show their label.
        if (r.kind == MemoryRow::Fact) {
            texts->addWidget(kit::paragraph(formatters::asString(r.value)));
        } else if (r.kind == MemoryRow::Skill) {
            texts->addWidget(kit::label(QStringLiteral("/") + textOf(r.value, "name"), kit::TextRole::BodyStrong));
            const Json& prompt = json::field(r.value, "prompt");
            if (!prompt.is_null()) {
                auto* p = kit::paragraph(formatters::asString(prompt), kit::TextRole::Meta, kit::Tone::Muted);
                p->setMaximumHeight(p->fontMetrics().lineSpacing() * 2 + xs);
                texts->addWidget(p);
            }
        } else {
            texts->addWidget(kit::paragraph(textOf(r.value, "label")));
        }
        h->addLayout(texts, 1);
        auto* del = new QPushButton;
        del->setObjectName(QStringLiteral("memoryDelete"));
        del->setProperty("kind", QStringLiteral("icon"));
        del->setToolTip(QStringLiteral("احذف"));
        del->setIcon(app_icon::icon(QStringLiteral("delete"), AppTheme::muted));
        del->setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
        // The button captures a guarded pointer and copies of kind and value, not the index,
        // because indexes shift after any rebuild; remove() finds the row again by equality.
        QPointer<MemorySheet> self(this);
        const Json value = r.value;
        const MemoryRow::Kind kind = r.kind;
        connect(del, &QPushButton::clicked, this, [self, kind, value] {
            // The deletion runs as its own task, and a click after the sheet is gone does nothing.
            if (self) async::spawn(remove(self, MemoryRow{kind, value}));
        });
        h->addWidget(del, 0, Qt::AlignTop);
        return row;
    }

    // The row leaves at once; the delete is awaited before the hub is reloaded, and a
    // refused delete puts the row back where it was and says why.
    static QCoro::Task<> remove(QPointer<MemorySheet> self, MemoryRow row) {
        // Finds the first row equal in kind and value, so with duplicates only the first is
        // removed; if none matches, nothing is sent.
        size_t at = 0;
        for (; at < self->rows_.size(); ++at)
            if (self->rows_[at].kind == row.kind && self->rows_[at].value == row.value) break;
        if (at == self->rows_.size()) co_return;
        self->rows_.erase(self->rows_.begin() + static_cast<std::ptrdiff_t>(at));
        self->rebuild();
        // changed_ is copied before the await so it can still be called if the sheet is destroyed
        // while the service answers.
        std::function<void()> changed = self->changed_;
        // Facts are forgotten by their text, skills deleted by name and automations by id.
        QCoro::Task<> call = row.kind == MemoryRow::Fact    ? InsightsService::forgetFact(formatters::asString(row.value))
                             : row.kind == MemoryRow::Skill ? InsightsService::deleteSkill(textOf(row.value, "name"))
                                                            : InsightsService::deleteAutomation(textOf(row.value, "id"));
        auto deleting = async::attempt(std::move(call));
        auto done = co_await std::move(deleting);
        if (done) {
            if (changed) changed();
            co_return;
        }
        // Restoring needs the sheet; if it was destroyed during the call, the failure is dropped.
        if (!self) co_return;
        // Rows may have changed while waiting, so the old position is clamped: at 3 with two rows
        // left, the row goes back at index 2, the end.
        const size_t back = std::min(at, self->rows_.size());
        self->rows_.insert(self->rows_.begin() + static_cast<std::ptrdiff_t>(back), row);
        self->rebuild();
        common::showAppSnack(self, done.error(), true);
    }

    std::vector<MemoryRow> rows_;
    std::function<void()> changed_;
    QWidget* content_;
    QVBoxLayout* column_;
};

}  // namespace

QCoro::Task<> showAssistantMemorySheet(QWidget* context, Json hub, std::function<void()> changed) {
    // The sheet is made without a parent and handed to showAppSheet; the task ends when the
    // showing it returns completes.
    auto* sheet = new MemorySheet(hub, std::move(changed));
    app_sheet::SheetOptions options;
    options.isScrollControlled = true;
    auto showing = app_sheet::showAppSheet(context, sheet, options);
    (void)co_await std::move(showing);
}

// ---- design preview

AssistantPreviewScreen::AssistantPreviewScreen(const QString& url, QWidget* parent)
    : kit::Page(QStringLiteral("معاينة التصميم"), Body::Scroll, parent) {
    setObjectName(QStringLiteral("assistantPreviewScreen"));
    setPageKey(QStringLiteral("assistant"), Aid::Lesson);
    column()->addWidget(kit::paragraph(QStringLiteral("افتح المعاينة في المتصفح، ثم ارجع هنا لتقبل التصميم أو تتركه.")));
    auto* address = kit::label(url, kit::TextRole::Meta, kit::Tone::Muted);
    address->setObjectName(QStringLiteral("previewAddress"));
    // The address can be selected and copied, and it wraps so a long link cannot widen the page.
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    address->setWordWrap(true);
    column()->addWidget(address);
    auto* open = new QPushButton(QStringLiteral("افتح المعاينة في المتصفح"));
    open->setObjectName(QStringLiteral("previewOpen"));
    open->setProperty("kind", QStringLiteral("outlined"));
    open->setMinimumHeight(AppTheme::size::buttonHeight);
    column()->addWidget(open);
    auto* accept = new QPushButton(QStringLiteral("اعتمد هذا التصميم"));
    accept->setObjectName(QStringLiteral("previewAccept"));
    accept->setProperty("kind", QStringLiteral("filled"));
    accept->setMinimumHeight(AppTheme::size::buttonHeight);
    column()->addWidget(accept);
    auto* leave = new QPushButton(QStringLiteral("اتركه"));
    leave->setObjectName(QStringLiteral("previewLeave"));
    leave->setProperty("kind", QStringLiteral("text"));
    column()->addWidget(leave);
    // Handlers hold a guarded pointer, so a click delivered after the page is gone does nothing.
    QPointer<AssistantPreviewScreen> self(this);
    connect(open, &QPushButton::clicked, this, [self, url] {
        if (!self) return;
        // Opening runs in a spawned task with its own copies of the page pointer and the link; the
        // failure snack appears only if the launch reports false and the page still exists.
        async::spawn([](QPointer<AssistantPreviewScreen> page, QString link) -> QCoro::Task<> {
            auto launching = platform_env::launchExternalSafe(link);
            const bool opened = co_await std::move(launching);
            if (!opened && page) common::showAppSnack(page, QStringLiteral("تعذّر فتح الرابط"), true);
        }(self, url));
    });
    connect(accept, &QPushButton::clicked, this, [self] {
        // Accept pops the page with true and leave pops it with false, the result the caller
        // receives; without a navigator the click does nothing.
        if (Navigator* nav = self ? Navigator::of(self) : nullptr) nav->pop(QVariant(true));
    });
    connect(leave, &QPushButton::clicked, this, [self] {
        if (Navigator* nav = self ? Navigator::of(self) : nullptr) nav->pop(QVariant(false));
    });
}
