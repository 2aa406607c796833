/*
 * Builds the financial-report screen: a tab bar over a stack of five slots, and each slot is
 * filled the first time it is shown by a ReportTab made in makeTab. A ReportTab holds a
 * kit::LoadView that shows a skeleton while loading, then a failure or the widget returned by one
 * of the view builders (profitLossView, balanceSheetView, trialBalanceView, expenseSummaryView,
 * taxView). Period tabs share one AccPeriod between their PeriodBar callback and their load
 * closure. The balance-sheet tab shares an as-of date between its button, its picker and its load
 * closure instead. Closures that can run after a tab is gone hold a QPointer and return early.
 */
#include "screens/accounting/accounting_reports_screen.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "core/bidi_text.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "core/json.h"
#include "models/accounting.h"
#include "models/accounting_rules.h"
#include "screens/accounting/acc_widgets.h"
#include "screens/accounting/accounting_style.h"
#include "screens/accounting/tax_rates_screen.h"
#include "services/accounting_api.h"
#include "ui/app_sheet.h"
#include "kit/ask.h"
#include "kit/controls.h"
#include "kit/load_view.h"
#include "kit/reload.h"
#include "ui/app_icon.h"
#include "widgets/card_frame.h"
#include "widgets/list_skeleton.h"

namespace {

using AppTheme::TextRole;
using AppTheme::Tone;

// Creates a bare widget with a zero-margin, zero-spacing vertical layout and hands that layout
// back through the reference, so one call gives the caller both the widget to insert and the
// layout to fill.
QWidget* column(QVBoxLayout*& layout) {
    auto* w = new QWidget;
    layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return w;
}

kit::Label* muted(const QString& text, TextRole role = TextRole::Caption) {
    return kit::label(text, role, Tone::Muted);
}

// A section of lines: its title with its total at the end, one row per line or the note
// of an empty section.
QWidget* section(const QString& title, const QString& name, const std::vector<ReportLine>& lines, double total,
                 const QColor& color, const QString& none) {
    QVBoxLayout* rows = nullptr;
    QWidget* body = column(rows);
    for (const ReportLine& l : lines) rows->addWidget(new AmountRow(l.name, l.amount, l.code));
    // The card is built even with no lines; the note named sectionEmpty takes the place of the
    // rows, so an empty section still shows its title and total.
    if (lines.empty()) {
        auto* empty = muted(none);
        empty->setObjectName(QStringLiteral("sectionEmpty"));
        rows->addWidget(empty);
    }
    // The caller picks the total's colour: profit-and-loss sections pass success, warning or
    // danger, and balance-sheet sections pass ink.
    auto* sum = kit::label(acc_widgets::money(total), TextRole::Figure);
    sum->setToneColor(color);
    sum->setObjectName(QStringLiteral("sectionTotal"));
    auto* card = new AccCard(title, body, sum, accounting_style::cardInset);
    card->setObjectName(name);
    return card;
}

// A bar filled to a share of its width.
class ShareBar : public QWidget {
public:
    explicit ShareBar(double share) : share_(share) {
        setObjectName(QStringLiteral("shareBar"));
        setFixedHeight(accounting_style::shareBarHeight);
    }
    double share() const { return share_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The whole rect is painted first as the track, so a share of zero or less leaves only the
        // track.
        p.setBrush(AppTheme::switchOff);
        const double r = accounting_style::shareBarRadius;
        p.drawRoundedRect(rect(), r, r);
        if (share_ <= 0) return;
        QColor fill = AppTheme::danger;
        fill.setAlphaF(0.7f);
        p.setBrush(fill);
        // The filled width truncates toward zero. For example, a 200-pixel bar with share 0.25
        // gives w = 50, placed at x = 150 right-to-left and at x = 0 left-to-right.
        const int w = static_cast<int>(width() * share_);
        // The bar grows from the row's start, whichever side that is.
        const QRect bar = isRightToLeft() ? QRect(width() - w, 0, w, height()) : QRect(0, 0, w, height());
        p.drawRoundedRect(bar, r, r);
    }

private:
    double share_;
};

// Shows net profit as a centred headline with gross profit under it, then one section card per
// group of lines. Each card's total is taken from the report as sent; nothing is summed here.
QWidget* profitLossView(const PnlDetail& r) {
    QVBoxLayout* col = nullptr;
    QWidget* view = column(col);
    QVBoxLayout* head = nullptr;
    QWidget* headBody = column(head);
    head->setSpacing(AppTheme::space::xs);
    auto* label = muted(QStringLiteral("صافي الربح"), TextRole::Meta);
    label->setLogicalAlignment(Qt::AlignCenter);
    head->addWidget(label);
    auto* net = kit::label(acc_widgets::money(r.netProfit), TextRole::Display);
    net->setToneColor(acc_widgets::profitColor(r.netProfit));
    net->setLogicalAlignment(Qt::AlignCenter);
    net->setObjectName(QStringLiteral("netProfit"));
    head->addWidget(net);
    auto* gross = muted(QStringLiteral("إجمالي الربح (قبل المصاريف): ") + acc_widgets::money(r.grossProfit));
    gross->setLogicalAlignment(Qt::AlignCenter);
    gross->setObjectName(QStringLiteral("grossProfit"));
    head->addWidget(gross);
    auto* summary = new AccCard(QString(), headBody, nullptr, accounting_style::cardInset);
    summary->setObjectName(QStringLiteral("pnlSummary"));
    col->addWidget(summary);
    const QString none = QStringLiteral("لا توجد حركة في هذه الفترة");
    col->addWidget(section(QStringLiteral("الإيرادات"), QStringLiteral("pnlRevenue"), r.revenueLines, r.revenue,
                           AppTheme::success, none));
    col->addWidget(section(QStringLiteral("تكلفة البضاعة المباعة"), QStringLiteral("pnlCogs"), r.cogsLines, r.cogs,
                           AppTheme::warning, none));
    col->addWidget(section(QStringLiteral("المصاريف"), QStringLiteral("pnlExpenses"), r.expenseLines, r.expenses,
                           AppTheme::danger, none));
    auto* note = kit::paragraph(QStringLiteral("الإيرادات صافية من الخصومات والمرتجعات. تكلفة البضاعة من سعر كلفة كل منتج — "
                                               "المنتج بلا سعر كلفة يظهر ربحه أكبر من الحقيقة."),
                                TextRole::Meta, Tone::Muted);
    note->setContentsMargins(AppTheme::space::xs, 0, AppTheme::space::xs, 0);
    col->addWidget(note);
    return view;
}

QWidget* balanceSheetView(const BalanceSheetReport& r) {
    QVBoxLayout* col = nullptr;
    QWidget* view = column(col);
    auto* banner = new CardFrame;
    banner->setObjectName(QStringLiteral("balanceBanner"));
    banner->setBorderless();
    banner->setRadius(accounting_style::bannerRadius);
    // The banner's tone, icon and wording all follow r.balanced as reported, not a comparison made
    // here; the amounts only feed the text.
    const QColor tone = r.balanced ? AppTheme::success : AppTheme::danger;
    QColor tint = tone;
    // A low alpha turns the tone into a light tint for the banner fill, while the icon and the
    // words keep the full tone.
    tint.setAlphaF(0.08f);
    banner->setFill(tint);
    auto* line = new QHBoxLayout(banner);
    line->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
    line->addWidget(kit::icon(r.balanced ? QStringLiteral("checkmark_circle") : QStringLiteral("error_circle"),
                              AppTheme::size::iconSm, tone));
    // When balanced, the text sets assets against liabilities plus equity. Otherwise it shows the
    // gap: for example, assets 1000, liabilities 600 and equity 300 give 100, and the gap is
    // negative when the right side is larger.
    const QString text = r.balanced ? QStringLiteral("متوازنة: الأصول ") + acc_widgets::money(r.totalAssets) +
                                          QStringLiteral(" = الخصوم وحقوق الملكية ") +
                                          acc_widgets::money(r.totalLiabilities + r.totalEquity)
                                    : QStringLiteral("غير متوازنة — الفرق ") +
                                          acc_widgets::money(r.totalAssets - r.totalLiabilities - r.totalEquity);
    auto* words = kit::paragraph(text, TextRole::MetaHeavy);
    words->setToneColor(tone);
    words->setObjectName(QStringLiteral("balanceText"));
    line->addWidget(words, 1);
    col->addWidget(banner);
    col->addSpacing(accounting_style::cardGap);
    const QString none = QStringLiteral("لا يوجد رصيد");
    col->addWidget(section(QStringLiteral("الأصول"), QStringLiteral("bsAssets"), r.assets, r.totalAssets, AppTheme::ink, none));
    col->addWidget(section(QStringLiteral("الخصوم"), QStringLiteral("bsLiabilities"), r.liabilities, r.totalLiabilities,
                           AppTheme::ink, none));
    col->addWidget(section(QStringLiteral("حقوق الملكية"), QStringLiteral("bsEquity"), r.equity, r.totalEquity, AppTheme::ink,
                           none));
    return view;
}

// One row of the trial-balance table: the account widget, then the debit and credit cells, both
// aligned to the trailing edge so figures line up in either direction. The stretch factors come
// from accounting_style, so the header, the lines and the total share the same column widths.
QHBoxLayout* tableRow(QWidget* account, const QString& debit, const QString& credit, TextRole role, Tone tone) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, accounting_style::tableRowPad, 0, accounting_style::tableRowPad);
    row->addWidget(account, accounting_style::accountColumn);
    for (const QString& amount : {debit, credit}) {
        auto* cell = kit::label(amount, role, tone);
        cell->setObjectName(QStringLiteral("trialAmount"));
        cell->setLogicalAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        row->addWidget(cell, accounting_style::amountColumn);
    }
    return row;
}

QWidget* trialBalanceView(const TrialBalanceReport& r) {
    // The verdict comes from acc_rules::trialInBalance on the report's totals. It is computed even
    // when there are no lines, because the mark in the card header needs it in both cases.
    const bool ok = acc_rules::trialInBalance(r.totalDebit, r.totalCredit);
    QVBoxLayout* col = nullptr;
    QWidget* body = column(col);
    if (r.lines.empty()) {
        col->addWidget(new AccEmpty(QStringLiteral("لا توجد قيود في هذه الفترة"), QStringLiteral("box")));
    } else {
        col->addLayout(tableRow(muted(QStringLiteral("الحساب"), TextRole::MetaHeavy), QStringLiteral("مدين"),
                                QStringLiteral("دائن"), TextRole::MetaHeavy, Tone::Muted));
        col->addWidget(kit::divider());
        for (const ReportLine& l : r.lines) {
            // The code is wrapped by bidi_text::ltr so it keeps its left-to-right order inside the
            // surrounding text.
            auto* name = kit::label(bidi_text::ltr(l.code) + QStringLiteral(" ") + l.name, TextRole::Meta);
            name->setObjectName(QStringLiteral("trialAccount"));
            col->addLayout(tableRow(name, acc_rules::plainAmount(l.debit), acc_rules::plainAmount(l.credit), TextRole::Meta,
                                    Tone::Ink));
        }
        col->addWidget(kit::divider());
        col->addLayout(tableRow(kit::label(QStringLiteral("المجموع"), TextRole::MetaHeavy), acc_rules::plainAmount(r.totalDebit),
                                acc_rules::plainAmount(r.totalCredit), TextRole::MetaHeavy, Tone::Ink));
        col->addSpacing(AppTheme::space::sm);
        auto* verdict = kit::label(ok ? QStringLiteral("المدين = الدائن ✓ — القيود سليمة")
                                      : QStringLiteral("المدين ≠ الدائن — هناك قيد يجب مراجعته"),
                                   TextRole::Caption, ok ? Tone::Success : Tone::Danger);
        verdict->setObjectName(QStringLiteral("trialVerdict"));
        col->addWidget(verdict);
    }
    auto* mark = kit::icon(ok ? QStringLiteral("checkmark_circle") : QStringLiteral("error_circle"), AppTheme::size::icon,
                           ok ? AppTheme::success : AppTheme::danger);
    mark->setObjectName(ok ? QStringLiteral("trialBalanced") : QStringLiteral("trialUnbalanced"));
    auto* card = new AccCard(QStringLiteral("حركة كل حساب في الفترة"), body, mark, accounting_style::cardInset);
    card->setObjectName(QStringLiteral("trialCard"));
    return card;
}

// Each category gets an amount row captioned with its count, followed by a ShareBar whose share
// acc_rules::barShare derives from the row's total and the report's total.
QWidget* expenseSummaryView(const ExpenseSummaryReport& r) {
    QVBoxLayout* col = nullptr;
    QWidget* body = column(col);
    if (r.rows.empty()) {
        col->addWidget(new AccEmpty(QStringLiteral("لا توجد مصاريف في هذه الفترة"), QStringLiteral("document_text")));
    }
    for (const ExpenseSummaryRow& row : r.rows) {
        auto* amount = new AmountRow(row.name, row.total, QString::number(row.count) + QStringLiteral(" مصروف"));
        amount->setObjectName(QStringLiteral("expenseSummaryRow"));
        col->addWidget(amount);
        col->addWidget(new ShareBar(acc_rules::barShare(row.total, r.total)));
        col->addSpacing(AppTheme::space::xs);
    }
    auto* total = kit::label(acc_widgets::money(r.total), TextRole::Figure, Tone::Danger);
    total->setObjectName(QStringLiteral("expenseSummaryTotal"));
    auto* card = new AccCard(QStringLiteral("المصاريف حسب الفئة"), body, total, accounting_style::cardInset);
    card->setObjectName(QStringLiteral("expenseSummaryCard"));
    return card;
}

// A rate as the server wrote it: a number, a text read as a number, anything else 0.
double rateOf(const Json& v) {
    if (v.is_number()) return v.get<double>();
    // A string such as "15" parses to 15. A string that parseTypedNumber rejects falls to 0, as
    // does a value that is neither a number nor a string.
    if (v.is_string()) return formatters::parseTypedNumber(QString::fromStdString(v.get<std::string>())).value_or(0);
    return 0;
}

// Reads the tax report as raw JSON. Each amount goes through json::field and formatters::asDouble,
// so an absent key is left to those two to resolve rather than failing the view.
QWidget* taxView(const Json& r) {
    auto amount = [&r](const char* key) { return formatters::asDouble(json::field(r, key)); };
    QVBoxLayout* col = nullptr;
    QWidget* view = column(col);
    QVBoxLayout* collected = nullptr;
    QWidget* collectedBody = column(collected);
    collected->addWidget(new AmountRow(QStringLiteral("من الكاشير"), amount("pos_tax"), QStringLiteral("صافية من المرتجعات والإلغاءات")));
    collected->addWidget(new AmountRow(QStringLiteral("من الطلبات الإلكترونية"), amount("order_tax")));
    collected->addWidget(kit::divider());
    auto* total = new AmountRow(QStringLiteral("المجموع"), amount("total_collected"), std::nullopt, true);
    total->setObjectName(QStringLiteral("taxCollected"));
    collected->addWidget(total);
    col->addWidget(new AccCard(QStringLiteral("الضريبة المحصّلة في الفترة"), collectedBody, nullptr, accounting_style::cardInset));
    auto* payable = new AmountRow(QStringLiteral("المستحق عليك للمالية الآن"), amount("tax_payable_balance"),
                                  QStringLiteral("رصيد حساب «الضرائب المستحقة»"), true, AppTheme::warning);
    payable->setObjectName(QStringLiteral("taxPayable"));
    col->addWidget(new AccCard(QString(), payable, nullptr, accounting_style::cardInset));
    const Json& rates = json::field(r, "rates");
    QList<QWidget*> rows;
    // Rates that are not an array are skipped as a whole, and entries that are not objects are
    // skipped one by one. Rows are collected first so the rates card is added only when at least
    // one row is left.
    if (rates.is_array()) {
        for (const Json& rate : rates) {
            if (!rate.is_object()) continue;
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("taxRateLine"));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, AppTheme::space::xs, 0, AppTheme::space::xs);
            auto* text = new QVBoxLayout;
            text->setSpacing(0);
            text->addWidget(kit::label(formatters::asString(json::field(rate, "name")), TextRole::LabelStrong));
            text->addWidget(muted(tax_rates_screen::appliesLabel(formatters::asString(json::field(rate, "applies_to"))),
                                  TextRole::Meta));
            line->addLayout(text, 1);
            const Json& isDefault = json::field(rate, "is_default");
            // Only a JSON true marks the default; a string or a number in is_default does not.
            const bool marked = isDefault.is_boolean() && isDefault.get<bool>();
            auto* value = kit::label(acc_rules::plainAmount(rateOf(json::field(rate, "rate"))) + QStringLiteral("%") +
                                         (marked ? QStringLiteral(" · افتراضية") : QString()),
                                     TextRole::MetaStrong);
            value->setObjectName(QStringLiteral("taxRateValue"));
            line->addWidget(value);
            rows << row;
        }
    }
    if (!rows.isEmpty()) {
        QVBoxLayout* list = nullptr;
        QWidget* listBody = column(list);
        for (QWidget* row : rows) list->addWidget(row);
        auto* card = new AccCard(QStringLiteral("النسب المفعّلة"), listBody, nullptr, accounting_style::cardInset);
        card->setObjectName(QStringLiteral("taxRatesCard"));
        col->addWidget(card);
    }
    return view;
}

// One tab: its period control, then the report or the skeleton or the failure. Loads are
// numbered by the load view: only the answer for the period chosen last is shown.
class ReportTab : public QWidget {
public:
    using Fetch = std::function<void(ReportTab*)>;

    // The control sits above the LoadView inside a scroll area. Reports are placed into `holder`,
    // which the LoadView shows once a load succeeds; a four-row list skeleton covers it while a
    // load runs.
    ReportTab(const QString& name, QWidget* control) {
        setObjectName(name);
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new QScrollArea;
        scroll->setObjectName(name + QStringLiteral("Scroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        auto* content = new QWidget;
        auto* col = new QVBoxLayout(content);
        col->setContentsMargins(accounting_style::cardInset, AppTheme::space::md, accounting_style::cardInset,
                                accounting_style::reportBottom);
        col->setSpacing(0);
        if (control) col->addWidget(control);
        col->addSpacing(accounting_style::cardGap);
        auto* holder = new QWidget;
        holderLayout_ = new QVBoxLayout(holder);
        holderLayout_->setContentsMargins(0, 0, 0, 0);
        ListSkeleton::Options skeleton;
        skeleton.count = 4;
        view_ = new kit::LoadView(holder, new ListSkeleton(skeleton));
        view_->setErrorName(name + QStringLiteral("Error"));
        col->addWidget(view_);
        col->addStretch(1);
        scroll->setWidget(content);
        outer->addWidget(new AccBody(scroll, accounting_style::bodyWidth));
    }

    // The tab's builder supplies the load, so ReportTab does not know which report or period
    // source it serves. Until a load is set, load() only forgets the current report.
    void setLoad(std::function<void()> load) { load_ = std::move(load); }
    void load() {
        // A new period: the report before it goes behind the skeleton.
        view_->forget();
        if (load_) load_();
    }
    kit::LoadView* view() const { return view_; }
    // Called from the load's success callback. Clearing the holder first makes each period's
    // report replace the previous one instead of stacking under it.
    void present(QWidget* report) {
        kit::clearLayout(holderLayout_);
        holderLayout_->addWidget(report);
        // The load view is as tall as its tallest state: the report keeps its own height.
        holderLayout_->addStretch(1);
    }

private:
    kit::LoadView* view_;
    QVBoxLayout* holderLayout_;
    std::function<void()> load_;
};

// A tab over a period, whose report `fetch` asks and `build` shows.
template <typename Report>
ReportTab* periodTab(const QString& name, std::function<QCoro::Task<Report>(QDateTime, QDateTime)> fetch,
                     std::function<QWidget*(const Report&)> build) {
    // Every period tab starts on the month preset. The period lives in a shared_ptr because both
    // the bar's callback and the load closure read or write it after this function returns.
    auto period = std::make_shared<AccPeriod>(AccPeriod::preset(QStringLiteral("month")));
    auto* holder = new QWidget;
    auto* line = new QVBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    auto* tab = new ReportTab(name, holder);
    QPointer<ReportTab> self(tab);
    // On a change, the shared period and the bar are updated before the tab reloads, so the load
    // reads the new bounds. The QPointer turns a callback that arrives after the tab is gone into
    // a no-op.
    auto* bar = new PeriodBar(*period, [self, period](AccPeriod p) {
        if (!self) return;
        *period = p;
        if (auto* b = self->findChild<PeriodBar*>()) b->setPeriod(p);
        self->load();
    });
    line->addWidget(bar);
    tab->setLoad([self, period, fetch, build] {
        if (!self) return;
        // The bounds are copied when the load starts, so a request already running keeps its own
        // period even if the user picks another.
        const QDateTime from = period->from, to = period->to;
        self->view()->load([fetch, from, to] { return fetch(from, to); },
                           [self, build](const Report& r) {
                               // Returns false instead of presenting when the tab no longer
                               // exists.
                               if (!self) return false;
                               self->present(build(r));
                               return true;
                           });
    });
    return tab;
}

// The latest day allowed is one day (86400 seconds) past the app clock's now, and the earliest is
// acc_widgets::firstDay(). Callers treat an empty result as no change.
QCoro::Task<std::optional<QDate>> pickDay(QWidget* context, QDate initial) {
    auto picking = kit::pickDate(context, QString(), initial, acc_widgets::firstDay(), app_clock::now().addSecs(86400).date(),
                                 QStringLiteral("asOfPicker"));
    co_return co_await std::move(picking);
}

// Unlike the period tabs, this tab asks for one as-of date. The date is held in a shared_ptr read
// by the button label, the load closure and the click handler. It starts at the clock's current
// time; a picked day becomes that day at 00:00.
ReportTab* balanceSheetTab() {
    auto asOf = std::make_shared<QDateTime>(app_clock::now());
    auto* button = new QPushButton;
    button->setObjectName(QStringLiteral("asOfButton"));
    button->setProperty("kind", QStringLiteral("outlined"));
    button->setIcon(app_icon::icon(QStringLiteral("calendar"), AppTheme::primary));
    auto* tab = new ReportTab(QStringLiteral("balanceSheetTab"), button);
    QPointer<ReportTab> self(tab);
    QPointer<QPushButton> asOfButton(button);
    auto showDate = [asOfButton, asOf] {
        if (!asOfButton) return;
        asOfButton->setText(QStringLiteral("كما في تاريخ ") + bidi_text::ltr(Fmt::ymd(*asOf)));
        acc_widgets::fitText(asOfButton);
    };
    showDate();
    tab->setLoad([self, asOf] {
        if (!self) return;
        const QDateTime day = *asOf;
        self->view()->load([day] { return AccountingApi::balanceSheet(day); },
                           [self](const BalanceSheetReport& r) {
                               if (!self) return false;
                               self->present(balanceSheetView(r));
                               return true;
                           });
    });
    // The picker runs as a detached coroutine. Its inputs are passed as parameters rather than
    // captured, so the coroutine frame owns its own copies and does not refer into a lambda that
    // is destroyed once the click handler returns.
    QObject::connect(button, &QPushButton::clicked, button, [self, asOf, showDate] {
        auto run = [](QPointer<ReportTab> self, std::shared_ptr<QDateTime> asOf, std::function<void()> showDate) -> QCoro::Task<> {
            if (!self) co_return;
            auto picking = pickDay(self, asOf->date());
            const std::optional<QDate> day = co_await std::move(picking);
            // The tab can close while the picker is open, so it is checked again after the await.
            // An empty pick leaves the date and the report as they were.
            if (!self || !day) co_return;
            *asOf = QDateTime(*day, QTime(0, 0));
            showDate();
            self->load();
        };
        async::spawn(run(self, asOf, showDate));
    });
    return tab;
}

// Maps a tab index to a new tab. ProfitLoss has no case of its own and comes through the default,
// as does any unlisted index.
ReportTab* makeTab(int index) {
    switch (index) {
    case AccountingReportsScreen::BalanceSheet:
        return balanceSheetTab();
    case AccountingReportsScreen::TrialBalance:
        return periodTab<TrialBalanceReport>(QStringLiteral("trialBalanceTab"), &AccountingApi::trialBalance, &trialBalanceView);
    case AccountingReportsScreen::Expenses:
        return periodTab<ExpenseSummaryReport>(QStringLiteral("expenseSummaryTab"), &AccountingApi::expenseSummary,
                                               &expenseSummaryView);
    case AccountingReportsScreen::Tax:
        return periodTab<Json>(QStringLiteral("taxTab"), &AccountingApi::taxReport, &taxView);
    default:
        return periodTab<PnlDetail>(QStringLiteral("profitLossTab"), &AccountingApi::profitLoss, &profitLossView);
    }
}

}  // namespace

// `built` has one slot per tab, matching the five tab labels and the five stack placeholders; a
// null slot means that tab was never shown.
struct AccountingReportsScreen::Impl {
    QTabBar* tabs = nullptr;
    QStackedWidget* stack = nullptr;
    std::vector<ReportTab*> built = std::vector<ReportTab*>(5, nullptr);
};

AccountingReportsScreen::AccountingReportsScreen(int initialTab, QWidget* parent)
    : kit::Page(QStringLiteral("التقارير المالية"), Body::Fill, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("accountingReportsScreen"));
    setPageKey(QStringLiteral("accounting.reports"), Aid::Lesson);
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    d->tabs = new QTabBar;
    d->tabs->setObjectName(QStringLiteral("reportTabs"));
    d->tabs->setExpanding(false);
    d->tabs->setUsesScrollButtons(true);
    d->tabs->setDrawBase(false);
    for (const char* text : {"الأرباح والخسائر", "الميزانية", "ميزان المراجعة", "المصاريف", "الضريبة"})
        d->tabs->addTab(QString::fromUtf8(text));
    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(AppTheme::space::gutter, 0, AppTheme::space::gutter, 0);
    tabRow->addWidget(d->tabs);
    tabRow->addStretch(1);
    col->addLayout(tabRow);
    col->addWidget(kit::divider());
    d->stack = new QStackedWidget;
    d->stack->setObjectName(QStringLiteral("reportStack"));
    for (int i = 0; i < 5; ++i) d->stack->addWidget(new QWidget);
    col->addWidget(d->stack, 1);
    setBody(body);
    QPointer<AccountingReportsScreen> self(this);
    // An out-of-range initial tab is pulled into 0..4; for example, 7 opens Tax and -1 opens
    // ProfitLoss.
    const int first = std::clamp(initialTab, 0, 4);
    // The index is set before currentChanged is connected, so this does not build anything. The
    // showTab call at the end builds the first tab exactly once.
    d->tabs->setCurrentIndex(first);
    connect(d->tabs, &QTabBar::currentChanged, this, [self](int index) {
        if (self) self->showTab(index);
    });
    kit::setReload(this, [self] {
        if (self) self->reload();
    });
    showTab(first);
}

AccountingReportsScreen::~AccountingReportsScreen() = default;

QTabBar* AccountingReportsScreen::tabBar() const { return d->tabs; }

void AccountingReportsScreen::showTab(int index) {
    // Indices outside the five tabs are ignored.
    if (index < 0 || index > 4) return;
    if (d->tabs->currentIndex() != index) d->tabs->setCurrentIndex(index);
    // The slot is looked up only after the bar is synced. setCurrentIndex emits currentChanged,
    // which re-enters showTab and builds the tab, so this outer call finds the slot already filled
    // and skips a second build and load.
    ReportTab*& tab = d->built[static_cast<size_t>(index)];
    if (!tab) {
        // Built the first time it is shown, and kept with its period and report.
        tab = makeTab(index);
        QWidget* placeholder = d->stack->widget(index);
        // The tab takes the placeholder's index before the placeholder is removed, so stack
        // indices keep matching tab indices; deleteLater frees the placeholder after the current
        // call.
        d->stack->insertWidget(index, tab);
        d->stack->removeWidget(placeholder);
        placeholder->deleteLater();
        // A new tab loads once, here; later visits show its kept report without refetching.
        tab->load();
    }
    d->stack->setCurrentWidget(tab);
}

void AccountingReportsScreen::reload() {
    // Only the tab on view reloads. A tab never built has nothing to reload, and hidden tabs keep
    // their last report.
    if (ReportTab* tab = d->built[static_cast<size_t>(d->tabs->currentIndex())]) tab->load();
}
