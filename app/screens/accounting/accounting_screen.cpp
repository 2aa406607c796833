/*
 * Builds the accounting hub page and its help page. AccountingScreen::reload runs fetchHub for the
 * chosen period key through a LoadView. present then rebuilds every card from the resulting
 * HubData: a switch-on card while there are no accounts, period chips, profit figures, section
 * tiles, an optional tax card, recent expenses and, once accounts exist, recent journal entries.
 * Screens and sheets opened from the hub run in coroutines that reload the hub when the screen
 * closes or the sheet reports a change, so the figures follow edits made elsewhere. The help page
 * is a column of HelpCards, each toggling its own answer.
 */
#include "screens/accounting/accounting_screen.h"

#include <QGridLayout>
#include <algorithm>
#include <functional>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "core/bidi_text.h"
#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "models/accounting.h"
#include "models/accounting_rules.h"
#include "models/store_records.h"
#include "screens/accounting/acc_widgets.h"
#include "screens/accounting/accounting_reports_screen.h"
#include "screens/accounting/accounting_style.h"
#include "screens/accounting/chart_of_accounts_screen.h"
#include "screens/accounting/expenses_screen.h"
#include "screens/accounting/fiscal_years_screen.h"
#include "screens/accounting/journal_screen.h"
#include "screens/accounting/tax_rates_screen.h"
#include "services/accounting_api.h"
#include "services/dashboard_service.h"
#include "widgets/filter_chip.h"
#include "kit/controls.h"
#include "kit/load_view.h"
#include "kit/reload.h"
#include "kit/submit.h"
#include "ui/motion.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "ui/app_icon.h"
#include "widgets/desktop_narrow.h"
#include "widgets/elided_label.h"
#include "widgets/empty_state.h"
#include "widgets/list_skeleton.h"
#include "widgets/section_card.h"

// The five reads of one load, all from the same period.
struct HubData {
    // The preset key this data was fetched for.
    QString period;
    PnlReport pnl;
    TaxReport tax;
    std::vector<ExpenseRow> expenses;
    // Already cut to accounting_style::hubEntries by fetchHub.
    std::vector<JournalEntryRow> entries;
    // present treats an empty list as accounting not yet switched on.
    std::vector<CoaAccount> accounts;
};

namespace accounting_screen {

// The opening stock value returned by seeding picks the message: a positive value is named with
// its amount, and zero or less gets the general message.
QString seedMessage(double openingStock) {
    if (openingStock > 0)
        return QStringLiteral("فُعّلت المحاسبة، وقُيّد مخزونك الحالي بقيمة ") + acc_widgets::money(openingStock);
    return QStringLiteral("فُعّلت المحاسبة — من الآن تُقيَّد كل عملية تلقائيًا");
}

}  // namespace accounting_screen

namespace {

using AppTheme::TextRole;
using AppTheme::Tone;

// The five reads start together; the load fails, after all of them ended, with the first
// failure: the page never shows half of them.
QCoro::Task<HubData> fetchHub(QString key) {
    const AccPeriod range = AccPeriod::preset(key);
    const ExpenseQuery firstExpenses;
    const JournalQuery firstEntries;
    // Each task is created before any is awaited, so all five run at once. Each read is wrapped by
    // async::attempt and later checked for a failure, so every await completes before any error is
    // raised.
    auto pnl = async::attempt(AccountingService::profitLoss(range.from, range.to));
    auto tax = async::attempt(AccountingService::taxReport(range.from, range.to));
    auto expenses = async::attempt(AccountingApi::expenses(firstExpenses));
    auto accounts = async::attempt(AccountingApi::accounts(false, false));
    auto journal = async::attempt(AccountingApi::journal(firstEntries));
    auto p = co_await std::move(pnl);
    auto t = co_await std::move(tax);
    auto e = co_await std::move(expenses);
    auto a = co_await std::move(accounts);
    auto j = co_await std::move(journal);
    // Failures are rethrown in this fixed order. When several reads fail, the error raised is the
    // earliest in this list, not the earliest in time.
    if (!p) std::rethrow_exception(p.failure().error);
    if (!t) std::rethrow_exception(t.failure().error);
    if (!e) std::rethrow_exception(e.failure().error);
    if (!a) std::rethrow_exception(a.failure().error);
    if (!j) std::rethrow_exception(j.failure().error);
    HubData d;
    d.period = key;
    d.pnl = *p;
    d.tax = *t;
    d.expenses = e->items;
    d.accounts = *a;
    // Keeps only the first hubEntries rows; for example, with a limit of 5 and 20 entries
    // returned, entries 6 to 20 are dropped.
    for (const JournalEntryRow& entry : j->items) {
        if (static_cast<int>(d.entries.size()) == accounting_style::hubEntries) break;
        d.entries.push_back(entry);
    }
    co_return d;
}

// Each pair is a key passed on to AccPeriod::preset and the chip text shown for it. The list is
// static, so it is built once.
const std::vector<std::pair<QString, QString>>& hubPeriods() {
    static const std::vector<std::pair<QString, QString>> chips{
        {QStringLiteral("today"), QStringLiteral("اليوم")},
        {QStringLiteral("month"), QStringLiteral("هذا الشهر")},
        {QStringLiteral("year"), QStringLiteral("هذه السنة")},
    };
    return chips;
}

QString money(double amount) { return acc_widgets::money(amount); }

// One figure of a row of figures: its name over its value, cut to one line.
QWidget* cell(const QString& name, const QString& label, double amount, const QColor& color) {
    auto* w = new QWidget;
    w->setObjectName(name);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(AppTheme::space::xxs);
    col->addWidget(kit::label(label, TextRole::Caption, Tone::Muted));
    // ElidedLabel cuts a long amount to fit the cell's share of the row instead of widening the
    // row.
    auto* value = new ElidedLabel(money(amount));
    value->setObjectName(name + QStringLiteral("Value"));
    value->setFont(AppTheme::font(TextRole::Figure));
    value->setColor(color);
    col->addWidget(value);
    return w;
}

// Every item gets stretch 1, so two or three figures split the row evenly.
QHBoxLayout* cells(std::initializer_list<QWidget*> items) {
    auto* row = new QHBoxLayout;
    row->setSpacing(AppTheme::space::md);
    for (QWidget* item : items) row->addWidget(item, 1);
    return row;
}

// The section tiles, four a row on a wide page and two on a narrow one.
class TileGrid : public QWidget {
public:
    // Starts with four columns; the first resize event settles the real count.
    explicit TileGrid(QList<QWidget*> tiles) : tiles_(std::move(tiles)) {
        setObjectName(QStringLiteral("hubTiles"));
        grid_ = new QGridLayout(this);
        grid_->setContentsMargins(0, 0, 0, 0);
        grid_->setSpacing(accounting_style::tileGap);
        place(4);
    }

protected:
    // Tiles are re-placed only when the column count changes, but their heights are set on every
    // resize. The tile width is the row width less the gaps, divided by the columns, and the
    // height keeps the tile aspect with rowHeight as a floor. For example, width 500, gap 12 and 2
    // columns give w = (500 − 12) / 2 = 244.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const int columns = event->size().width() > accounting_style::hubWide ? 4 : 2;
        if (columns != columns_) place(columns);
        const int w = (event->size().width() - accounting_style::tileGap * (columns - 1)) / columns;
        const int h = std::max(AppTheme::size::rowHeight, static_cast<int>(w / accounting_style::tileAspect));
        for (QWidget* t : tiles_) t->setFixedHeight(h);
    }

private:
    // Removes every tile, then adds them row by row: tile i goes to row i / columns, column i %
    // columns. With 2 columns the fifth tile (i = 4) lands at row 2, column 0. Stretch is cleared
    // on columns past the count, so a switch from four columns to two leaves no empty stretched
    // columns.
    void place(int columns) {
        columns_ = columns;
        for (QWidget* t : tiles_) grid_->removeWidget(t);
        for (int i = 0; i < tiles_.size(); ++i) grid_->addWidget(tiles_[i], i / columns, i % columns);
        for (int c = 0; c < 4; ++c) grid_->setColumnStretch(c, c < columns ? 1 : 0);
    }

    QList<QWidget*> tiles_;
    QGridLayout* grid_;
    int columns_ = 0;
};

}  // namespace

struct AccountingScreen::Impl {
    // The preset key in use until a chip is chosen.
    QString period = QStringLiteral("month");
    kit::LoadView* view = nullptr;
    QVBoxLayout* content = nullptr;
    // Set by present from whether any account came back; it decides whether the switch-on card or
    // the entries card is shown.
    bool ready = false;
};

namespace {

// Opens a section and reloads the hub once it is closed.
QCoro::Task<> go(QPointer<AccountingScreen> self, QWidget* screen) {
    // Without a navigator nothing takes ownership of the screen, so it is deleted here. Otherwise
    // the push is awaited until the pushed screen closes, and then the hub reloads if it still
    // exists.
    Navigator* nav = self ? Navigator::of(self) : nullptr;
    if (!nav) {
        delete screen;
        co_return;
    }
    auto pushing = nav->push(screen);
    (void)co_await std::move(pushing);
    if (self) self->reload();
}

// The new-expense button passes no expense, and an expense row passes its own. The hub reloads
// only when the sheet reports a save.
QCoro::Task<> openExpense(QPointer<AccountingScreen> self, std::optional<ExpenseRow> expense) {
    auto showing = expenses_screen::showExpenseSheet(self, std::move(expense));
    const std::optional<bool> saved = co_await std::move(showing);
    if (self && saved && *saved) self->reload();
}

// The hub reloads only when the entry sheet reports a change.
QCoro::Task<> openEntry(QPointer<AccountingScreen> self, QString id) {
    auto showing = journal_screen::showJournalEntrySheet(self, id);
    const std::optional<bool> changed = co_await std::move(showing);
    if (self && changed && *changed) self->reload();
}

}  // namespace

AccountingScreen::AccountingScreen(QWidget* parent)
    : kit::Page(QStringLiteral("المحاسبة"), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("accountingScreen"));
    setPageWidth(accounting_style::bodyWidth);
    QPointer<AccountingScreen> self(this);
    auto* add = new kit::BusyButton(QStringLiteral("مصروف جديد"), QStringLiteral("hubNewExpense"));
    add->setIcon(app_icon::icon(QStringLiteral("add"), AppTheme::onPrimary));
    acc_widgets::fitText(add);
    // The button opens the sheet with no expense and is added to the page as a DesktopCommand
    // action.
    connect(add, &QPushButton::clicked, this, [self] {
        if (self) async::spawn(openExpense(self, std::nullopt));
    });
    addAction(new DesktopCommand(add));
    setPageKey(QStringLiteral("accounting.home"), Aid::Lesson);
    auto* help = new QPushButton;
    help->setObjectName(QStringLiteral("hubHelp"));
    help->setProperty("kind", QStringLiteral("icon"));
    help->setIcon(app_icon::icon(QStringLiteral("book"), AppTheme::ink, AppTheme::size::icon));
    help->setToolTip(QStringLiteral("شرح المحاسبة"));
    help->setAccessibleName(help->toolTip());
    connect(help, &QPushButton::clicked, this, [self] {
        if (self) async::spawn(go(self, new AccountingHelpScreen));
    });
    addAction(help);

    auto* holder = new QWidget;
    d->content = new QVBoxLayout(holder);
    d->content->setContentsMargins(0, 0, 0, 0);
    d->content->setSpacing(accounting_style::cardGap);
    // The LoadView shows the dashboard skeleton while loading, and shows the holder that present
    // fills once data arrives.
    d->view = new kit::LoadView(holder, new DashboardSkeleton);
    d->view->setErrorName(QStringLiteral("hubError"));
    column()->addWidget(d->view);
    column()->addStretch(1);
    kit::setReload(this, [self] {
        if (self) self->reload();
    });
    // The first load starts from the constructor, using the default month key.
    reload();
}

AccountingScreen::~AccountingScreen() = default;

QString AccountingScreen::period() const { return d->period; }

// Reloads even for the key already set, which is what lets a tap on the selected chip load again.
void AccountingScreen::setPeriod(const QString& key) {
    d->period = key;
    reload();
}

void AccountingScreen::reload() {
    QPointer<AccountingScreen> self(this);
    // The key is copied when the load starts, so a load begun before a chip change still fetches
    // its own period. The QPointer drops a result that lands after the screen is gone.
    const QString key = d->period;
    // Every load passes through the skeleton; a failure replaces the whole page.
    d->view->forget();
    d->view->load([key] { return fetchHub(key); },
                   [self](const HubData& data) {
                       if (!self) return false;
                       self->present(data);
                       return true;
                   });
}

void AccountingScreen::present(const HubData& data) {
    // The whole content is rebuilt on each result, and the order of the adds is the order of the
    // cards on the page.
    kit::clearLayout(d->content);
    d->ready = !data.accounts.empty();
    if (!d->ready) d->content->addWidget(buildSwitchOn());
    d->content->addWidget(buildChips());
    d->content->addWidget(buildProfit(data));
    d->content->addWidget(buildTiles());
    // The tax card appears only when something was collected or something is payable; if both are
    // zero or less, it is left out.
    if (data.tax.totalCollected > 0 || data.tax.taxPayableBalance > 0) {
        auto* row = new QWidget;
        row->setLayout(cells({cell(QStringLiteral("hubTaxCollected"), QStringLiteral("المحصّلة في الفترة"),
                                   data.tax.totalCollected, AppTheme::orderBlue),
                              cell(QStringLiteral("hubTaxPayable"), QStringLiteral("مستحقة للدفع"), data.tax.taxPayableBalance,
                                   AppTheme::warning)}));
        auto* card = new SectionCard(QStringLiteral("الضرائب"), row);
        card->setObjectName(QStringLiteral("hubTaxCard"));
        d->content->addWidget(card);
    }
    d->content->addWidget(buildExpenses(data));
    if (d->ready) d->content->addWidget(buildEntries(data));
}

QWidget* AccountingScreen::buildSwitchOn() {
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setSpacing(AppTheme::space::md);
    auto* heading = kit::label(QStringLiteral("ابدأ محاسبتك بضغطة"), TextRole::Heading);
    heading->setLogicalAlignment(Qt::AlignCenter);
    col->addWidget(heading);
    auto* text = kit::paragraph(QStringLiteral("يُنشأ دليل حسابات جاهز ويُقيَّد مخزونك الحالي بكلفته — ومن بعدها كل بيعة ومرتجع "
                                               "ومصروف يُقيَّد تلقائيًا، وتصدر التقارير جاهزة."),
                                TextRole::Label, Tone::Muted);
    text->setLogicalAlignment(Qt::AlignCenter);
    col->addWidget(text);
    auto* start = new kit::BusyButton(QStringLiteral("فعّل المحاسبة"), QStringLiteral("hubSeed"));
    start->setIcon(app_icon::icon(QStringLiteral("play"), AppTheme::onPrimary));
    acc_widgets::fitText(start);
    col->addWidget(start, 0, Qt::AlignHCenter);
    QPointer<AccountingScreen> self(this);
    // kit::submit runs the seeding through the button. Afterwards the snack reports the opening
    // stock, and the reload brings back accounts, which makes present drop this card and add the
    // entries card.
    kit::submit(start, [self]() -> QCoro::Task<> {
        auto seeding = AccountingApi::seedChart();
        const double opening = co_await std::move(seeding);
        if (!self) co_return;
        common::showAppSnack(self, accounting_screen::seedMessage(opening));
        self->reload();
    });
    auto* card = new CardFrame;
    card->setObjectName(QStringLiteral("hubSwitchOn"));
    card->setFill(AppTheme::tileBg(AppTheme::primary));
    card->setBorderless();
    auto* inset = new QVBoxLayout(card);
    inset->setContentsMargins(AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg);
    inset->addWidget(body);
    return card;
}

QWidget* AccountingScreen::buildChips() {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("hubPeriods"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(accounting_style::chipGap);
    QPointer<AccountingScreen> self(this);
    for (const auto& [key, label] : hubPeriods()) {
        auto* chip = new FilterChip(label, QStringLiteral("hubPeriod_") + key);
        // The chips are rebuilt on every present and their selection comes from d->period, so the
        // highlight always follows the key in use.
        chip->setSelected(key == d->period);
        chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const QString k = key;
        // The chosen chip too: a tap loads again.
        connect(chip, &FilterChip::clicked, this, [self, k] {
            if (self) self->setPeriod(k);
        });
        line->addWidget(chip, 1);
    }
    return row;
}

QWidget* AccountingScreen::buildProfit(const HubData& data) {
    auto* card = new CardFrame;
    card->setObjectName(QStringLiteral("hubProfit"));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg);
    col->setSpacing(AppTheme::space::sm);
    col->addWidget(kit::label(QStringLiteral("صافي الربح"), TextRole::Meta, Tone::Muted));
    auto* net = kit::label(money(data.pnl.netProfit), TextRole::Display);
    net->setObjectName(QStringLiteral("hubNetProfit"));
    net->setToneColor(acc_widgets::profitColor(data.pnl.netProfit));
    col->addWidget(net);
    col->addLayout(cells({cell(QStringLiteral("hubRevenue"), QStringLiteral("الإيرادات"), data.pnl.revenue, AppTheme::success),
                          cell(QStringLiteral("hubCogs"), QStringLiteral("تكلفة البضاعة"), data.pnl.cogs, AppTheme::warning),
                          cell(QStringLiteral("hubExpensesTotal"), QStringLiteral("المصاريف"), data.pnl.expenses,
                               AppTheme::danger)}));
    // The cash, bank and stock figures are account balances looked up by code through
    // acc_rules::balanceOf. The row needs the chart of accounts, so it is left out before
    // accounting is switched on.
    if (!data.accounts.empty()) {
        col->addWidget(kit::divider());
        col->addLayout(cells({cell(QStringLiteral("hubCash"), QStringLiteral("في الصندوق الآن"),
                                   acc_rules::balanceOf(data.accounts, QStringLiteral("1010")), AppTheme::primary),
                              cell(QStringLiteral("hubBank"), QStringLiteral("في البنك"),
                                   acc_rules::balanceOf(data.accounts, QStringLiteral("1020")), AppTheme::orderBlue),
                              cell(QStringLiteral("hubStock"), QStringLiteral("قيمة المخزون"),
                                   acc_rules::balanceOf(data.accounts, QStringLiteral("1040")), AppTheme::ink)}));
    }
    return card;
}

QWidget* AccountingScreen::buildTiles() {
    QPointer<AccountingScreen> self(this);
    struct Tile {
        const char* name;
        const char* label;
        const char* icon;
        std::function<QWidget*()> open;
    };
    // Each tile keeps a factory rather than a screen, so every tap creates a fresh screen that go
    // takes over. The reports and balance tiles open the same screen on different tabs.
    const std::vector<Tile> table{
        {"expenses", "المصاريف", "document_text", [] { return new ExpensesScreen; }},
        {"reports", "التقارير المالية", "data_bar_vertical",
         [] { return new AccountingReportsScreen(AccountingReportsScreen::ProfitLoss); }},
        {"chart", "دليل الحسابات", "list", [] { return new ChartOfAccountsScreen; }},
        {"journal", "القيود اليومية", "book", [] { return new JournalScreen; }},
        {"tax", "الضرائب", "receipt", [] { return new TaxRatesScreen; }},
        {"years", "السنوات المالية", "calendar", [] { return new FiscalYearsScreen; }},
        {"balance", "الميزانية", "data_bar_vertical:filled",
         [] { return new AccountingReportsScreen(AccountingReportsScreen::BalanceSheet); }},
        {"help", "شرح المحاسبة", "question_circle", [] { return new AccountingHelpScreen; }},
    };
    QList<QWidget*> tiles;
    for (const Tile& t : table) {
        auto* tile = new kit::TapCard;
        tile->setObjectName(QStringLiteral("hubTile_") + QString::fromLatin1(t.name));
        tile->setAccessibleName(QString::fromUtf8(t.label));
        auto* line = new QHBoxLayout(tile);
        line->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::md, AppTheme::space::sm);
        line->setSpacing(AppTheme::space::sm);
        line->addWidget(kit::icon(QString::fromLatin1(t.icon), AppTheme::size::icon, AppTheme::primary));
        auto* name = new ElidedLabel(QString::fromUtf8(t.label));
        name->setFont(AppTheme::font(TextRole::BodyStrong));
        name->setColor(AppTheme::ink);
        line->addWidget(name, 1);
        const std::function<QWidget*()> open = t.open;
        // The tile is the connection's context, so the connection ends with the tile when present
        // clears the layout.
        connect(tile, &kit::TapCard::tapped, tile, [self, open] {
            if (self) async::spawn(go(self, open()));
        });
        // Tiles go into the grid wrapped in PressScale.
        tiles << new PressScale(tile);
    }
    return new TileGrid(tiles);
}

QWidget* AccountingScreen::buildExpenses(const HubData& data) {
    QPointer<AccountingScreen> self(this);
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (data.expenses.empty()) {
        EmptyState::Options options;
        options.icon = QStringLiteral("document_text");
        // The empty note is added only when there are no expenses, and the loop below then adds no
        // rows.
        col->addWidget(new EmptyState(QStringLiteral("لا توجد مصاريف مسجّلة"), options));
    }
    int shown = 0;
    for (const ExpenseRow& e : data.expenses) {
        // Shows at most hubExpenses rows. The check reads the count before incrementing it, so
        // with a limit of 5 the sixth pass breaks.
        if (shown++ == accounting_style::hubExpenses) break;
        QStringList caption;
        // The caption joins only the parts present, category and date; with neither, the caption
        // is empty.
        if (e.categoryName && !e.categoryName->isEmpty()) caption << *e.categoryName;
        if (e.expenseDate) caption << Fmt::shortDate(*e.expenseDate);
        auto* row = new kit::TapCard;
        row->setObjectName(QStringLiteral("hubExpenseRow"));
        row->setBorderless();
        auto* line = new QVBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(new AmountRow(e.description, e.totalAmount, caption.join(QStringLiteral(" · ")), false, AppTheme::danger));
        // The lambda copies the expense, so the sheet gets its own value after the HubData is
        // gone.
        const ExpenseRow expense = e;
        connect(row, &kit::TapCard::tapped, row, [self, expense] {
            if (self) async::spawn(openExpense(self, expense));
        });
        col->addWidget(row);
    }
    QWidget* all = nullptr;
    // The link to all expenses is offered only when the card lists at least one expense.
    if (!data.expenses.empty()) {
        auto* link = kit::link(QStringLiteral("كل المصاريف"), QStringLiteral("hubAllExpenses"));
        connect(link, &QPushButton::clicked, this, [self] {
            if (self) async::spawn(go(self, new ExpensesScreen));
        });
        all = link;
    }
    auto* card = new SectionCard(QStringLiteral("آخر المصاريف"), body, all);
    card->setObjectName(QStringLiteral("hubExpenses"));
    return card;
}

QWidget* AccountingScreen::buildEntries(const HubData& data) {
    QPointer<AccountingScreen> self(this);
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (data.entries.empty()) {
        EmptyState::Options options;
        options.icon = QStringLiteral("book");
        col->addWidget(new EmptyState(QStringLiteral("لا توجد قيود بعد"), options));
    }
    for (const JournalEntryRow& e : data.entries) {
        auto* row = new kit::TapCard;
        row->setObjectName(QStringLiteral("hubEntryRow"));
        row->setBorderless();
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, AppTheme::space::xs, 0, AppTheme::space::xs);
        auto* text = new QVBoxLayout;
        text->setSpacing(0);
        auto* title = new ElidedLabel(e.description);
        title->setObjectName(QStringLiteral("hubEntryTitle"));
        title->setFont(AppTheme::font(TextRole::LabelStrong));
        title->setColor(AppTheme::ink);
        text->addWidget(title);
        // The entry number and date are wrapped left-to-right so they keep their order among the
        // surrounding words. The date part is added only when the entry has a date.
        QString meta = bidi_text::ltr(e.entryNumber) + QStringLiteral(" · ") + (e.isAuto ? QStringLiteral("تلقائي") : QStringLiteral("يدوي"));
        if (e.entryDate) meta += QStringLiteral(" · ") + bidi_text::ltr(Fmt::ymd(*e.entryDate));
        text->addWidget(kit::label(meta, TextRole::Caption, Tone::Muted));
        line->addLayout(text, 1);
        // The amount shown for an entry is its debit total.
        line->addWidget(kit::label(money(e.totalDebit), TextRole::BodyStrong));
        const QString id = e.id;
        connect(row, &kit::TapCard::tapped, row, [self, id] {
            if (self) async::spawn(openEntry(self, id));
        });
        col->addWidget(row);
    }
    QWidget* all = nullptr;
    if (!data.entries.empty()) {
        auto* link = kit::link(QStringLiteral("كل القيود"), QStringLiteral("hubAllEntries"));
        connect(link, &QPushButton::clicked, this, [self] {
            if (self) async::spawn(go(self, new JournalScreen));
        });
        all = link;
    }
    auto* card = new SectionCard(QStringLiteral("آخر القيود"), body, all);
    card->setObjectName(QStringLiteral("hubEntries"));
    return card;
}

namespace {

// A question that opens onto its answer.
class HelpCard : public QWidget {
public:
    HelpCard(int number, const QString& question, const QStringList& answer) {
        setObjectName(QStringLiteral("helpCard_") + QString::number(number));
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, accounting_style::cardGap);
        auto* frame = new CardFrame;
        auto* col = new QVBoxLayout(frame);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        auto* head = new kit::TapCard;
        head->setObjectName(QStringLiteral("helpQuestion_") + QString::number(number));
        head->setBorderless();
        auto* line = new QHBoxLayout(head);
        line->setContentsMargins(AppTheme::space::lg, AppTheme::space::md, AppTheme::space::lg, AppTheme::space::md);
        auto* title = kit::paragraph(question, TextRole::BodyStrong);
        line->addWidget(title, 1);
        chevron_ = kit::icon(QStringLiteral("chevron_down"), AppTheme::size::iconSm, AppTheme::muted);
        line->addWidget(chevron_);
        col->addWidget(head);
        // An answer of several lines becomes a bulleted list, one bullet per line; a single line
        // is shown as it is.
        answer_ = kit::paragraph(answer.size() > 1 ? QStringLiteral("• ") + answer.join(QStringLiteral("\n• ")) : answer.join(QString()),
                                 TextRole::Body, Tone::Muted);
        answer_->setObjectName(QStringLiteral("helpAnswer_") + QString::number(number));
        answer_->setContentsMargins(AppTheme::space::lg, 0, AppTheme::space::lg, AppTheme::space::lg);
        // Answers start collapsed.
        answer_->setVisible(false);
        col->addWidget(answer_);
        outer->addWidget(frame);
        // Each tap flips the answer's visibility and redraws the chevron at the widget's device
        // pixel ratio, so it stays sharp on high-density screens.
        connect(head, &kit::TapCard::tapped, this, [this] {
            const bool open = !answer_->isVisible();
            answer_->setVisible(open);
            chevron_->setPixmap(app_icon::pixmap(open ? QStringLiteral("chevron_up") : QStringLiteral("chevron_down"),
                                                 AppTheme::size::iconSm, AppTheme::muted, devicePixelRatioF()));
        });
    }

private:
    QLabel* chevron_;
    QLabel* answer_;
};

}  // namespace

AccountingHelpScreen::AccountingHelpScreen(QWidget* parent) : kit::Page(QStringLiteral("شرح المحاسبة"), Body::Scroll, parent) {
    setObjectName(QStringLiteral("accountingHelpScreen"));
    setPageWidth(accounting_style::bodyWidth);
    const std::vector<std::pair<const char*, std::vector<const char*>>> questions{
        {"ماذا تفعل المحاسبة هنا؟",
         {"كل عملية في محلّك تُقيَّد تلقائيًا بقيد مزدوج (طرف مدين وطرف دائن بالمبلغ نفسه): البيعة، والمرتجع، والمصروف، "
          "واستلام البضاعة. فتظهر الأرباح والخسائر والميزانية جاهزة دون أن تُدخل شيئًا بيدك."}},
        {"أنواع الحسابات",
         {"الأصول: ما تملكه (الصندوق، البنك، المحافظ الإلكترونية، المخزون).",
          "الخصوم: ما عليك (للموردين، الضرائب المستحقة، أرصدة الزبائن).", "حقوق الملكية: رأس المال والأرباح.",
          "الإيرادات: المبيعات.", "تكلفة البضاعة: كلفة ما بِيع.", "المصاريف: إيجار، رواتب، كهرباء…"}},
        {"البيع بالكاشير",
         {"يدخل المبلغ حسب طريقة الدفع: نقدي ← الصندوق، بطاقة/حوالة ← البنك. يُحسب الباقي (الفكّة) تلقائيًا ولا يدخل "
          "الصندوق. الإيراد صافٍ من الضريبة، والضريبة في حساب «الضرائب المستحقة». وتخرج كلفة القطعة (من سعر الكلفة) من "
          "المخزون إلى «تكلفة البضاعة المباعة»."}},
        {"المرتجع والإلغاء",
         {"يعيد المرتجع ما دفعه الزبون فعلًا (مع حصّته من خصم الفاتورة والضريبة)، من الصندوق أو البنك أو كرصيد للزبون حسب "
          "اختيارك، والقطع التي عادت إلى الرف تعود كلفتها إلى المخزون. إلغاء البيع يعكس قيوده تمامًا."}},
        {"الطلبات الإلكترونية",
         {"تُقيَّد عند تسليمها. شام كاش وسيرياتيل/MTN كاش وPayPal تدخل «المحافظ الإلكترونية»، والدفع عند الاستلام يدخل "
          "الصندوق. الطلب المسترجع يعكس بيعه ويعيد المخزون."}},
        {"المصاريف",
         {"كل مصروف يُدفع من الصندوق أو البنك ويُقيَّد على حساب فئته (أو «مصاريف عامة»). تعديله أو حذفه يعدّل قيده أيضًا، "
          "فتبقى الأرباح والخسائر مطابقة للقائمة."}},
        {"المخزون والمشتريات",
         {"استلام أمر شراء يزيد المخزون بكلفته ويسجّل المبلغ للمورّد، ويحدّث سعر كلفة المنتج (متوسّط مرجّح). الكمية التي "
          "تكتبها من صفحة المنتج تُقيَّد بكلفتها مقابل رأس المال — بضاعة أحضرتها من عندك. الجرد والتالف من شاشة المستودع "
          "يذهبان إلى حساب «تسويات وتالف المخزون»."}},
        {"القيود اليدوية",
         {"لما ليست له شاشة: رأس مال داخل، دفعة لمورّد (مدين: الموردون، دائن: الصندوق)، سحب شخصي… يُحفظ مسودّة، والترحيل "
          "يجعله يؤثّر على الأرصدة. المرحَّل يُلغى (ولا يُعدَّل)."}},
        {"التقارير",
         {"الأرباح والخسائر: الإيرادات − تكلفة البضاعة − المصاريف لفترة.",
          "الميزانية: الأصول = الخصوم + حقوق الملكية في تاريخ محدّد.",
          "ميزان المراجعة: مجموع المدين = مجموع الدائن — إذا اختلفا فهناك مشكلة.", "كشف الحساب: كل حركة على حساب برصيدها."}},
        {"السنوات المالية", {"تُغلق السنة بعد مراجعتها: لا يُضاف أو يُعدَّل شيء بتواريخها."}},
    };
    // Numbering starts at 1 and gives each card, question and answer its object-name suffix.
    int n = 1;
    for (const auto& [question, answer] : questions) {
        QStringList lines;
        // The texts are UTF-8 literals, so each is converted with fromUtf8.
        for (const char* a : answer) lines << QString::fromUtf8(a);
        column()->addWidget(new HelpCard(n++, QString::fromUtf8(question), lines));
    }
    column()->addStretch(1);
}
