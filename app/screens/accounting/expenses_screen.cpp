/*
 * Shows a paged list of expenses for a chosen period and optional category, with a summary card
 * totalling the rows loaded so far. Impl holds the filter state: period, categoryId and the
 * categories. The list's fetch lambda reads that state on every page request, so setPeriod and
 * setCategory only update it and call reload, which restarts paging from the first page.
 * Categories load separately through loadCategories; they fill the filter combo and are handed to
 * the expense sheet that openSheet shows for new and tapped rows. A save or a delete ends in
 * reload, and every change of rows or load state redraws the summary through showSummary.
 */
#include "screens/accounting/expenses_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/bidi_text.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "models/accounting.h"
#include "models/accounting_rules.h"
#include "screens/accounting/acc_widgets.h"
#include "screens/accounting/accounting_style.h"
#include "screens/accounting/expense_categories_screen.h"
#include "services/accounting_api.h"
#include "kit/controls.h"
#include "kit/load_view.h"
#include "kit/paged_list.h"
#include "kit/reload.h"
#include "kit/submit.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "ui/app_icon.h"
#include "widgets/desktop_narrow.h"
#include "widgets/list_skeleton.h"

struct ExpensesScreen::Impl {
    // Starts on the "month" preset; setPeriod replaces it and pushes the new value back into the
    // bar.
    AccPeriod period = AccPeriod::preset(QStringLiteral("month"));
    // Empty means every category. The combo's first item carries an empty id, which categoryFilter
    // turns back into nullopt.
    std::optional<QString> categoryId;
    // The last list read successfully. A failed read keeps it, and each sheet opened gets a copy
    // of it as it stands at that moment.
    std::vector<ExpenseCategoryRow> categories;
    PeriodBar* bar = nullptr;
    QComboBox* category = nullptr;
    QWidget* categoryRow = nullptr;
    QWidget* summary = nullptr;
    QVBoxLayout* summaryHolder = nullptr;
    kit::PagedList<ExpenseRow>* list = nullptr;

    void barActions(ExpensesScreen* q);
    QWidget* categoryFilter(ExpensesScreen* q);
    void buildList(QPointer<ExpensesScreen> self);
    static QWidget* expenseRow(QPointer<ExpensesScreen> self, const ExpenseRow& e);
};

namespace {

// Reloads only when the sheet reports a save (true). A sheet closed otherwise (nullopt) leaves the
// rows as they are. So does a screen destroyed while the sheet was open, which the QPointer
// catches.
QCoro::Task<> openSheet(QPointer<ExpensesScreen> self, std::optional<ExpenseRow> expense,
                        std::vector<ExpenseCategoryRow> categories) {
    auto showing = expenses_screen::showExpenseSheet(self, std::move(expense), std::move(categories));
    const std::optional<bool> saved = co_await std::move(showing);
    if (self && saved && *saved) self->reload();
}

// A later page that fails is also told in a red snack; the list keeps what it loaded and
// asks again when scrolled to the end.
QCoro::Task<Paged<ExpenseRow>> fetchPage(QPointer<ExpensesScreen> self, ExpenseQuery query) {
    // attempt turns the request into a value or an error instead of a throw, so the error can be
    // shown first and then rethrown.
    auto asking = async::attempt(AccountingApi::expenses(query));
    auto answer = co_await std::move(asking);
    if (!answer) {
        // Only later pages get a snack here; a failure of page 1 reaches the list through the
        // rethrow alone.
        if (self && query.page > 1) common::showAppSnack(self, answer.error(), true);
        // Rethrowing, rather than returning an empty page, lets PagedList treat the page as
        // failed, not as the end of the data.
        std::rethrow_exception(answer.failure().error);
    }
    co_return *answer;
}

}  // namespace


// "New expense" and the categories' page, in the bar.
void ExpensesScreen::Impl::barActions(ExpensesScreen* q) {
    // Every lambda and coroutine below checks this QPointer, because clicks and awaited dialogs
    // can finish after the screen is destroyed.
    QPointer<ExpensesScreen> self(q);
    auto* add = new kit::BusyButton(QStringLiteral("مصروف جديد"), QStringLiteral("newExpense"));
    add->setIcon(app_icon::icon(QStringLiteral("add"), AppTheme::onPrimary));
    acc_widgets::fitText(add);
    QObject::connect(add, &QPushButton::clicked, q, [self] {
        // A new expense (nullopt) with the categories as loaded at the moment of the click.
        if (self) async::spawn(openSheet(self, std::nullopt, self->d->categories));
    });
    q->addAction(new DesktopCommand(add));
    q->setPageKey(QStringLiteral("accounting"), Aid::Lesson);
    auto* manage = new QPushButton;
    manage->setObjectName(QStringLiteral("expenseCategories"));
    manage->setProperty("kind", QStringLiteral("icon"));
    manage->setIcon(app_icon::icon(QStringLiteral("grid"), AppTheme::ink, AppTheme::size::icon));
    manage->setToolTip(QStringLiteral("فئات المصاريف"));
    manage->setAccessibleName(manage->toolTip());
    QObject::connect(manage, &QPushButton::clicked, q, [self] {
        if (!self) return;
        // The push is awaited, so categories are read again only once the categories screen has
        // returned.
        auto run = [](QPointer<ExpensesScreen> self) -> QCoro::Task<> {
            Navigator* nav = Navigator::of(self);
            if (!nav) co_return;
            auto pushing = nav->push(new ExpenseCategoriesScreen);
            (void)co_await std::move(pushing);
            // Only the filter and the sheet's choices change; the rows stay.
            if (self) self->loadCategories();
        };
        async::spawn(run(self));
    });
    q->addAction(manage);
}

// The category filter, shown once there are categories.
QWidget* ExpensesScreen::Impl::categoryFilter(ExpensesScreen* q) {
    QPointer<ExpensesScreen> self(q);
    // Kept in Impl so that showCategories can reveal it once a read returns at least one category.
    categoryRow = new QWidget;
    auto* categoryLine = new QHBoxLayout(categoryRow);
    categoryLine->setContentsMargins(0, 0, 0, 0);
    categoryLine->addWidget(kit::label(QStringLiteral("الفئة"), AppTheme::TextRole::Label, AppTheme::Tone::Muted));
    category = new QComboBox;
    category->setObjectName(QStringLiteral("expenseCategoryFilter"));
    category->setMinimumWidth(220);
    categoryLine->addWidget(category);
    categoryLine->addStretch(1);
    // activated is emitted only for a user's choice, not for the setCurrentIndex calls in
    // showCategories, so refilling the combo never triggers a reload.
    QObject::connect(category, &QComboBox::activated, q, [self](int index) {
        if (!self) return;
        // Item data holds the category id; the "all" item holds an empty string, which becomes
        // nullopt.
        const QString id = self->d->category->itemData(index).toString();
        self->setCategory(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
    });
    categoryRow->setVisible(false);
    return categoryRow;
}

// The paged rows of the period and the category chosen.
void ExpensesScreen::Impl::buildList(QPointer<ExpensesScreen> self) {
    ListSkeleton::Options skeleton;
    skeleton.count = 6;
    // Six placeholder rows show while the first page loads.
    list = new kit::PagedList<ExpenseRow>(new ListSkeleton(skeleton));
    list->scrollArea()->setObjectName(QStringLiteral("expensesScroll"));
    list->rowsLayout()->setContentsMargins(0, 0, 0, AppTheme::space::lg);
    list->setRowsInCard(true);
    list->setLoadMoreEdge(accounting_style::pagingMargin);
    // Filters are read when each page is requested, so a restart after setPeriod or setCategory
    // asks with the new values. If the screen is gone, the query carries only the page number.
    list->setFetch([self](int page) {
        ExpenseQuery q;
        q.page = page;
        if (self) {
            q.categoryId = self->d->categoryId;
            q.from = self->d->period.from;
            q.to = self->d->period.to;
        }
        return fetchPage(self, q);
    });
    list->setRow([self](const ExpenseRow& e) { return expenseRow(self, e); });
    list->setEmpty(new AccEmpty(QStringLiteral("لا توجد مصاريف في هذه الفترة"), QStringLiteral("document_text")));
}

// One expense: what, when, how paid and how much; a tap edits it, the bin deletes it after
// the undo window.
QWidget* ExpensesScreen::Impl::expenseRow(QPointer<ExpensesScreen> self, const ExpenseRow& e) {
    // Builds a new card for each item; the row owns its layouts and labels through Qt parenting.
    auto* row = new kit::TapCard;
    row->setObjectName(QStringLiteral("expenseRow"));
    row->setBorderless();
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::sm, AppTheme::space::sm);
    auto* text = new QVBoxLayout;
    text->setSpacing(0);
    auto* title = kit::label(e.description, AppTheme::TextRole::BodyStrong);
    title->setObjectName(QStringLiteral("expenseRowTitle"));
    title->setMinimumWidth(0);
    // Ignored width lets a long description shrink inside the row instead of widening it.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    text->addWidget(title);
    QStringList parts;
    // The date passes through bidi_text::ltr before it joins the right-to-left meta line.
    if (e.expenseDate) parts << bidi_text::ltr(Fmt::ymd(*e.expenseDate));
    // A missing or empty category name is left out, so that row shows only date and method, with
    // no empty part between the separators.
    if (e.categoryName && !e.categoryName->isEmpty()) parts << *e.categoryName;
    parts << expenses_screen::methodLabel(e.paymentMethod);
    auto* sub = kit::label(parts.join(QStringLiteral(" · ")), AppTheme::TextRole::Meta, AppTheme::Tone::Muted);
    sub->setObjectName(QStringLiteral("expenseRowMeta"));
    text->addWidget(sub);
    line->addLayout(text, 1);
    auto* amount = kit::label(acc_widgets::money(e.totalAmount), AppTheme::TextRole::BodyStrong, AppTheme::Tone::Danger);
    amount->setObjectName(QStringLiteral("expenseRowAmount"));
    line->addWidget(amount);
    auto* remove = new QPushButton;
    remove->setObjectName(QStringLiteral("expenseDelete"));
    remove->setProperty("kind", QStringLiteral("icon"));
    remove->setIcon(app_icon::icon(QStringLiteral("delete"), AppTheme::danger, AppTheme::size::iconSm));
    remove->setToolTip(QStringLiteral("حذف"));
    remove->setAccessibleName(remove->toolTip());
    line->addWidget(remove);
    // A copy by value, so both lambdas keep the expense after the row they came from is gone.
    const ExpenseRow expense = e;
    kit::submit(remove, [self, expense]() -> QCoro::Task<> {
        if (!self) co_return;
        // A false result means the undo was taken, and nothing is sent.
        auto asking = common::undoWindow(self, QStringLiteral("عم ينحذف «") + expense.description + QStringLiteral("»…"));
        const bool goAhead = co_await std::move(asking);
        if (!goAhead || !self) co_return;
        const QString id = expense.id;
        (void)co_await AccountingApi::deleteExpense(id);
        // The delete's result is not checked here. Once it returns and the screen still exists,
        // the snack and the reload follow.
        if (!self) co_return;
        common::showAppSnack(self, QStringLiteral("حُذف المصروف"));
        self->reload();
    });
    // The row is the connection's context, so the connection ends with the row.
    QObject::connect(row, &kit::TapCard::tapped, row, [self, expense] {
        if (self) async::spawn(openSheet(self, expense, self->d->categories));
    });
    return row;
}

ExpensesScreen::ExpensesScreen(QWidget* parent)
    : kit::Page(QStringLiteral("المصاريف"), Body::Fill, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("expensesScreen"));
    QPointer<ExpensesScreen> self(this);
    // The bar actions go in first, before the body is built.
    d->barActions(this);

    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(AppTheme::space::gutter, AppTheme::space::md, AppTheme::space::gutter, 0);
    layout->setSpacing(AppTheme::space::sm);
    // The bar's choice goes through setPeriod, which also reloads.
    d->bar = new PeriodBar(d->period, [self](AccPeriod p) {
        if (self) self->setPeriod(p);
    });
    layout->addWidget(d->bar);
    layout->addWidget(d->categoryFilter(this));

    auto* summaryBody = new QWidget;
    d->summaryHolder = new QVBoxLayout(summaryBody);
    d->summaryHolder->setContentsMargins(0, 0, 0, 0);
    // Hidden until showSummary sees the list in Content or Empty state.
    d->summary = new AccCard(QString(), summaryBody, nullptr, accounting_style::cardInset);
    d->summary->setObjectName(QStringLiteral("expensesSummary"));
    d->summary->setVisible(false);
    layout->addWidget(d->summary);

    d->buildList(self);
    layout->addWidget(d->list, 1);
    // Rows change as each page arrives. State changes cover loading and error, during which the
    // summary hides.
    connect(d->list, &kit::PagedListBase::rowsChanged, this, [self] {
        if (self) self->showSummary();
    });
    connect(d->list->loadView(), &kit::LoadView::stateChanged, this, [self] {
        if (self) self->showSummary();
    });
    setBody(new AccBody(column, accounting_style::bodyWidth));
    kit::setReload(this, [self] {
        if (self) self->reload();
    });
    // Categories and the first page are requested side by side; neither waits for the other.
    loadCategories();
    d->list->restart();
}

ExpensesScreen::~ExpensesScreen() = default;

void ExpensesScreen::reload() {
    // A new answer to the same question: the rows make way for the skeleton.
    d->list->loadView()->forget();
    d->list->restart();
}

void ExpensesScreen::setPeriod(const AccPeriod& period) {
    d->period = period;
    // The bar is updated too, so calls from elsewhere keep it in step.
    d->bar->setPeriod(period);
    reload();
}

void ExpensesScreen::setCategory(const std::optional<QString>& categoryId) {
    d->categoryId = categoryId;
    reload();
}

void ExpensesScreen::loadCategories() {
    auto run = [](QPointer<ExpensesScreen> self) -> QCoro::Task<> {
        auto asking = async::attempt(AccountingApi::categories());
        auto answer = co_await std::move(asking);
        // A failure keeps the categories there were, silently.
        if (!self || !answer) co_return;
        // Replaced whole on success, then the combo is rebuilt.
        self->d->categories = *answer;
        self->showCategories();
    };
    async::spawn(run(QPointer<ExpensesScreen>(this)));
}

void ExpensesScreen::showCategories() {
    // Refilled from scratch on each read. The chosen category is restored by matching its id
    // against the new list.
    d->category->clear();
    d->category->addItem(QStringLiteral("كل الفئات"), QString());
    for (const ExpenseCategoryRow& c : d->categories) {
        d->category->addItem(c.name, c.id);
        // count() - 1 is the item just added, so a match selects it.
        if (d->categoryId && *d->categoryId == c.id) d->category->setCurrentIndex(d->category->count() - 1);
    }
    // With no categories the filter row stays hidden.
    d->categoryRow->setVisible(!d->categories.empty());
}

void ExpensesScreen::showSummary() {
    const kit::LoadView::State state = d->list->loadView()->state();
    const bool shown = state == kit::LoadView::State::Content || state == kit::LoadView::State::Empty;
    d->summary->setVisible(shown);
    if (!shown) return;
    // The old total row is removed before the new one is added, so the card holds one row.
    kit::clearLayout(d->summaryHolder);
    double total = 0;
    // Only loaded items count. Rows of 100 and 250 give a total of 350, even when further pages
    // remain.
    for (const ExpenseRow& e : d->list->items()) total += e.totalAmount;
    // With page 1 of 3 loaded, the caption asks the user to scroll. With 3 of 3 and 42 items, it
    // gives the count of 42.
    const bool more = d->list->page() < d->list->lastPage();
    const QString caption = more ? QStringLiteral("ما تم تحميله حتى الآن — مرّر للأسفل لترى الباقي")
                                 : QString::number(d->list->items().size()) + QStringLiteral(" مصروف");
    auto* row = new AmountRow(QStringLiteral("مجموع المصاريف في الفترة"), total, caption, true, AppTheme::danger);
    row->setObjectName(QStringLiteral("expensesTotal"));
    d->summaryHolder->addWidget(row);
}
