/*
 * Lists the expense categories, each with the account its expenses are posted to, and lets the
 * user add, edit and delete them. A load fetches the categories and the expense and cost-of-goods
 * posting accounts together into Impl::data. showRows then builds one tile per category from that
 * data. The add button, each tile's tap and each bin all go through one SubmitGroup, so only one
 * of these actions runs at a time. Every successful dialog or delete calls reload(), so the list
 * is always redrawn from a fresh fetch rather than patched in place.
 */
#include "screens/accounting/expense_categories_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/bidi_text.h"
#include "core/async.h"
#include "models/accounting.h"
#include "screens/accounting/acc_widgets.h"
#include "screens/accounting/accounting_style.h"
#include "services/accounting_api.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "kit/load_view.h"
#include "kit/reload.h"
#include "kit/submit.h"
#include "ui/snack.h"
#include "ui/alert_dialog.h"
#include "ui/app_icon.h"
#include "widgets/desktop_narrow.h"
#include "widgets/list_skeleton.h"

namespace {

// One load's result: the rows are drawn from it, and the edit dialog offers its accounts.
struct CategoriesData {
    std::vector<ExpenseCategoryRow> categories;
    std::vector<CoaAccount> accounts;  // posting accounts of expenses and cost of goods
};

QCoro::Task<CategoriesData> fetchBoth() {
    // Both start at once; a failure of either fails the load.
    auto categories = AccountingApi::categories();
    // The accounts call runs with the flags true and false. Only rows whose type is "expense" or
    // "cogs" are moved into the result; the others are dropped.
    auto accounts = AccountingApi::accounts(true, false);
    CategoriesData d;
    d.categories = co_await std::move(categories);
    std::vector<CoaAccount> all = co_await std::move(accounts);
    for (CoaAccount& a : all)
        if (a.type == QLatin1String("expense") || a.type == QLatin1String("cogs")) d.accounts.push_back(std::move(a));
    co_return d;
}

// Chooses the text for a row's account line. A category with no account shows the general-expenses
// label. A linked account that is in the list shows its label, with Latin runs isolated for
// right-to-left text. A link to an account that is not in the list shows a generic fallback label.
QString accountName(const ExpenseCategoryRow& c, const std::vector<CoaAccount>& accounts) {
    if (!c.accountId) return QStringLiteral("مصاريف عامة");
    for (const CoaAccount& a : accounts)
        if (a.id == *c.accountId) return bidi_text::isolateLatinRuns(a.label());
    return QStringLiteral("حساب");
}

}  // namespace

// State shared by the constructor, reloaded() and showRows(). The data is replaced whole on each
// successful load.
struct ExpenseCategoriesScreen::Impl {
    CategoriesData data;
    kit::LoadView* view = nullptr;
    QVBoxLayout* content = nullptr;
    kit::BusyButton* add = nullptr;
    // "New", every row's edit and every bin: one action at a time.
    kit::SubmitGroup* actions = nullptr;
};

namespace {

// Shows the dialog of one category and sends what was saved; true when something was sent.
QCoro::Task<> editCategory(QPointer<QWidget> screen, std::optional<ExpenseCategoryRow> category,
                           std::vector<CoaAccount> accounts) {
    // The question is not the work yet: the pressed button stays locked without its pulse.
    std::optional<kit::QuietBusy> asking;
    // Taken at once so the pressed button stays held for as long as the dialog is open.
    asking.emplace();
    auto* dialog = new AlertDialog(category ? QStringLiteral("تعديل الفئة") : QStringLiteral("فئة جديدة"));
    dialog->setObjectName(QStringLiteral("categoryDialog"));
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppTheme::space::sm);
    auto* name = new QLineEdit(category ? category->name : QString());
    name->setObjectName(QStringLiteral("categoryName"));
    column->addWidget(kit::captioned(QStringLiteral("اسم الفئة"), name));
    auto* account = new QComboBox;
    account->setObjectName(QStringLiteral("categoryAccount"));
    // The default item carries an empty id. Choosing it clears the link.
    account->addItem(QStringLiteral("مصاريف عامة (الافتراضي)"), QString());
    // The link sent is the one chosen: a category tied to an account that is not offered
    // here keeps it until another item is picked.
    auto chosen = std::make_shared<std::optional<QString>>(category ? category->accountId : std::nullopt);
    for (const CoaAccount& a : accounts) {
        account->addItem(bidi_text::ltr(a.code) + QStringLiteral(" · ") + a.name, a.id);
        if (*chosen && **chosen == a.id) account->setCurrentIndex(account->count() - 1);
    }
    QObject::connect(account, &QComboBox::activated, account, [account, chosen](int index) {
        const QString id = account->itemData(index).toString();
        *chosen = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    });
    column->addWidget(kit::captioned(QStringLiteral("يُقيَّد على حساب"), account));
    dialog->setContent(form);
    dialog->addAction(QStringLiteral("إلغاء"), false)->setObjectName(QStringLiteral("categoryCancel"));
    dialog->addAction(QStringLiteral("حفظ"), true, AlertDialog::ActionKind::Filled)->setObjectName(QStringLiteral("categorySave"));
    name->setFocus();
    // Held as a QPointer because the dialog may be destroyed before the await returns.
    QPointer<QLineEdit> typed(name);
    auto showing = app_sheet::showAppDialog(screen, dialog);
    const app_sheet::Result answer = co_await std::move(showing);
    // The quiet hold ends when the dialog answers, so the request that follows is not under it.
    asking.reset();
    // Proceeds only if the screen still exists, the dialog gave an answer whose value is true (the
    // action added with true), and the name field still exists.
    if (!screen || !answer || !answer->toBool() || !typed) co_return;
    const QString text = typed->text().trimmed();
    // A blank or all-space name sends nothing and leaves the list as it is.
    if (text.isEmpty()) co_return;
    // With no link chosen, an empty id is sent.
    const QString accountId = chosen->value_or(QString());
    if (category) {
        // The id is copied before the await, which suspends this coroutine.
        const QString id = category->id;
        (void)co_await AccountingApi::updateCategory(id, text, accountId);
    } else {
        (void)co_await AccountingApi::createCategory(text, accountId);
    }
    // The screen arrives as a plain QWidget pointer. The reload happens only if it is still an
    // ExpenseCategoriesScreen.
    if (auto* page = qobject_cast<ExpenseCategoriesScreen*>(screen.data())) page->reload();
}

}  // namespace

ExpenseCategoriesScreen::ExpenseCategoriesScreen(QWidget* parent)
    : kit::Page(QStringLiteral("فئات المصاريف"), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("expenseCategoriesScreen"));
    setPageWidth(accounting_style::bodyWidth);
    QPointer<ExpenseCategoriesScreen> self(this);
    d->add = new kit::BusyButton(QStringLiteral("فئة جديدة"), QStringLiteral("newCategory"));
    d->add->setIcon(app_icon::icon(QStringLiteral("add"), AppTheme::onPrimary));
    acc_widgets::fitText(d->add);
    // Every action of the page runs through this button: one at a time.
    d->actions = new kit::SubmitGroup(this);
    d->actions->submit(d->add, [self]() -> QCoro::Task<> {
        if (!self) co_return;
        // The accounts are passed by value, so the dialog keeps the list as it was at the press
        // even if a reload replaces the data.
        auto editing = editCategory(QPointer<QWidget>(self.data()), std::nullopt, self->d->data.accounts);
        co_await std::move(editing);
    }, acc_widgets::rereadOnLostAnswer(self));
    addAction(new DesktopCommand(d->add));

    column()->addWidget(kit::paragraph(
        QStringLiteral("كل فئة تُقيَّد مصاريفها على حساب في دليل الحسابات — وبذلك تفصل الأرباح والخسائر الإيجار عن الرواتب عن الكهرباء."),
        AppTheme::TextRole::Caption, AppTheme::Tone::Muted));
    d->view = acc_list::addView(this, &d->content, QStringLiteral("categoriesError"), [self] {
        if (self) self->reload();
    });
    // The first load starts as soon as the page is built.
    reload();
}

ExpenseCategoriesScreen::~ExpenseCategoriesScreen() = default;

void ExpenseCategoriesScreen::reload() { async::spawn(reloaded()); }

// Redraws only through the success callback. If the screen is gone by then, the callback returns
// false and the data is left untouched.
QCoro::Task<> ExpenseCategoriesScreen::reloaded() {
    QPointer<ExpenseCategoriesScreen> self(this);
    d->view->forget();
    auto reading = d->view->run([] { return fetchBoth(); },
                                [self](const CategoriesData& data) {
                                    if (!self) return false;
                                    self->d->data = data;
                                    self->showRows();
                                    return true;
                                });
    co_await std::move(reading);
}

// Builds every row again from d->data. The bin and the tap both capture a copy of the category,
// because the data may be replaced before they fire.
void ExpenseCategoriesScreen::showRows() {
    QPointer<ExpenseCategoriesScreen> self(this);
    QList<QWidget*> rows;
    for (const ExpenseCategoryRow& c : d->data.categories) {
        auto* tile = new kit::TapCard;
        tile->setObjectName(QStringLiteral("categoryRow"));
        tile->setBorderless();
        QHBoxLayout* line = acc_list::rowLine(tile, c.name, QStringLiteral("categoryRowTitle"),
                                              QStringLiteral("يُقيَّد على: ") + accountName(c, d->data.accounts),
                                              QStringLiteral("categoryRowAccount"), AppTheme::space::sm);
        QPushButton* remove = acc_list::binButton(QStringLiteral("categoryDelete"));
        line->addWidget(remove);
        const ExpenseCategoryRow category = c;
        d->actions->submit(remove, [self, category]() -> QCoro::Task<> {
            if (!self) co_return;
            // Waits for the undo window. A false answer, or a screen that closed meanwhile,
            // cancels the delete.
            auto asking = common::undoWindow(self, QStringLiteral("عم تنحذف فئة «") + category.name + QStringLiteral("»…"));
            const bool goAhead = co_await std::move(asking);
            if (!goAhead || !self) co_return;
            const QString id = category.id;
            (void)co_await AccountingApi::deleteCategory(id);
            if (self) self->reload();
        });
        connect(tile, &kit::TapCard::tapped, tile, [self, category] {
            if (!self) return;
            // An edit runs like the add button's work: one action at a time, failures in a red snack.
            auto work = [self, category]() -> QCoro::Task<> {
                if (!self) co_return;
                auto editing = editCategory(QPointer<QWidget>(self.data()), category, self->d->data.accounts);
                co_await std::move(editing);
            };
            // Runs on the add button, so an edit and an add lock each other out.
            async::spawn(self->d->actions->run(self->d->add, work, acc_widgets::rereadOnLostAnswer(self)));
        });
        rows << tile;
    }
    // With no categories, the content shows the empty-state text instead of a grid.
    acc_list::show(d->content, QString(), rows, QStringLiteral("لا توجد فئات بعد"), QStringLiteral("grid"));
}
