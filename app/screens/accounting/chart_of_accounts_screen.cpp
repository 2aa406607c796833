/*
 * Lists the chart of accounts as one tree card per account type, adds accounts through a bottom
 * sheet, and offers a menu of actions for each tapped account. reload has the LoadView fetch the
 * accounts; on arrival they are stored in Impl and showRows rebuilds the cards from them, while
 * setShowStopped only rebuilds from the stored list without a new fetch. ChartPage builds the rows
 * and runs the coroutines behind their menu, and every change it sends ends in finish, which
 * reloads on success. Each coroutine holds the screen through a QPointer and checks it after every
 * await, since the page can close while a sheet, dialog or request is pending. With no accounts at
 * all, a switch-on card seeds a ready chart instead.
 */
#include "screens/accounting/chart_of_accounts_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/bidi_text.h"
#include "core/api_exception.h"
#include "core/async.h"
#include "core/attempt.h"
#include "models/accounting.h"
#include "models/accounting_rules.h"
#include "screens/accounting/acc_widgets.h"
#include "screens/accounting/account_ledger_screen.h"
#include "screens/accounting/accounting_style.h"
#include "services/accounting_api.h"
#include "services/change_counter.h"
#include "services/change_notices.h"
#include "ui/alert_dialog.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "kit/form_part.h"
#include "kit/load_view.h"
#include "kit/reload.h"
#include "kit/submit.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "widgets/desktop_narrow.h"
#include "widgets/list_skeleton.h"

namespace {

// The small round mark of a posting account.
class LeafDot : public QWidget {
public:
    // The box takes the icon size so a posting account's dot lines up with the group icon that
    // other rows show in the same place.
    explicit LeafDot(const QColor& color) : color_(color) {
        setFixedSize(AppTheme::size::iconSm, AppTheme::size::iconSm);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        const int d = accounting_style::leafDot;
        // The dot is centred in the box: were the box 20 pixels wide, the 8-pixel dot would start
        // 6 pixels in on each axis.
        p.drawEllipse(QRectF((width() - d) / 2.0, (height() - d) / 2.0, d, d));
    }

private:
    QColor color_;
};

// The new account's fields: type, parent, code and name.
class AccountPart : public kit::FormPart {
public:
    // The part keeps its own copy of the accounts so fillParents can filter them again each time
    // the type changes. If "expense" is not among the types, findData gives -1 and the combo
    // starts with nothing chosen.
    explicit AccountPart(std::vector<CoaAccount> accounts) : accounts_(std::move(accounts)) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(AppTheme::space::sm);
        type_ = new QComboBox;
        type_->setObjectName(QStringLiteral("accountType"));
        for (const QString& t : accounting_api::accountTypes()) type_->addItem(accounting_api::accountTypeLabel(t), t);
        type_->setCurrentIndex(type_->findData(QStringLiteral("expense")));
        column->addWidget(kit::captioned(QStringLiteral("النوع"), type_));
        parent_ = new QComboBox;
        parent_->setObjectName(QStringLiteral("accountParent"));
        column->addWidget(kit::captioned(QStringLiteral("تحت الحساب الرئيسي"), parent_));
        auto* row = new QHBoxLayout;
        code_ = kit::ltrField(QStringLiteral("accountCode"), QStringLiteral("6080"));
        code_->setInputMethodHints(Qt::ImhDigitsOnly);
        code_->setMaximumWidth(120);
        row->addWidget(kit::captioned(QStringLiteral("الرمز"), code_));
        name_ = new QLineEdit;
        name_->setObjectName(QStringLiteral("accountName"));
        name_->setPlaceholderText(QStringLiteral("مثلًا: صيانة"));
        row->addWidget(kit::captioned(QStringLiteral("الاسم"), name_), 1);
        column->addLayout(row);
        // Filled once for the default type before the signal is connected; later type changes
        // refill the list through the connection.
        fillParents();
        connect(type_, &QComboBox::currentIndexChanged, this, [this] { fillParents(); });
    }

    // Only emptiness after trimming is checked here; the form shows the returned text and nothing
    // is sent.
    std::optional<QString> validate() const override {
        if (code().isEmpty() || name().isEmpty()) return QStringLiteral("الرمز والاسم مطلوبان");
        return std::nullopt;
    }
    QString code() const { return code_->text().trimmed(); }
    QString name() const { return name_->text().trimmed(); }
    QString type() const { return type_->currentData().toString(); }
    // The first entry carries an empty id for "no parent", which maps to nullopt so a top-level
    // account is created without a parent.
    std::optional<QString> parent() const {
        const QString id = parent_->currentData().toString();
        return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    }

private:
    // A new account goes by default under the type's group with the lowest code.
    void fillParents() {
        parent_->clear();
        parent_->addItem(QStringLiteral("بلا (رئيسي)"), QString());
        for (const CoaAccount& a : acc_rules::groupParents(accounts_, type()))
            parent_->addItem(bidi_text::ltr(a.code) + QStringLiteral(" · ") + a.name, a.id);
        // When the type has no groups only the "no parent" entry exists, so index 0 stays chosen
        // and the account is created at the top level.
        parent_->setCurrentIndex(parent_->count() > 1 ? 1 : 0);
    }

    std::vector<CoaAccount> accounts_;
    QComboBox* type_;
    QComboBox* parent_;
    QLineEdit* code_;
    QLineEdit* name_;
};

// The sheet wraps AccountPart in a kit::Form with one busy button; a successful save closes the
// sheet with true, which the screen's add handler reads to decide whether to reload.
class AccountSheet : public QWidget {
public:
    explicit AccountSheet(std::vector<CoaAccount> accounts) {
        setObjectName(QStringLiteral("accountSheet"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(AppTheme::space::xl, AppTheme::space::xl, AppTheme::space::xl, AppTheme::space::xl);
        column->setSpacing(AppTheme::space::md);
        column->addWidget(kit::label(QStringLiteral("حساب جديد"), AppTheme::TextRole::Heading));
        form_ = new kit::Form(this);
        part_ = new AccountPart(std::move(accounts));
        form_->add(part_);
        column->addWidget(part_);
        save_ = new kit::BusyButton(QStringLiteral("إضافة الحساب"), QStringLiteral("accountSave"));
        column->addWidget(save_);
        QPointer<AccountSheet> self(this);
        connect(save_, &QPushButton::clicked, this, [self] {
            if (self) async::spawn(self->save());
        });
    }
    QSize sizeHint() const override { return {460, QWidget::sizeHint().height()}; }

private:
    // The fields are read before any await, so the send lambda holds copies and does not touch the
    // part; the Json it receives is ignored. The sheet closes only when the form reports the save
    // succeeded and the sheet still exists.
    QCoro::Task<> save() {
        QPointer<AccountSheet> self(this);
        const QString code = part_->code(), name = part_->name(), type = part_->type();
        const std::optional<QString> parent = part_->parent();
        kit::Form::Send send = [code, name, type, parent](Json) -> QCoro::Task<> {
            (void)co_await AccountingApi::createAccount(code, name, type, parent);
        };
        auto saving = form_->save(save_, std::move(send));
        const bool saved = co_await std::move(saving);
        if (self && saved) app_sheet::closeWith(self.data(), true);
    }

    kit::Form* form_;
    AccountPart* part_;
    kit::BusyButton* save_;
};

}  // namespace

// accounts is the last loaded list, read by showRows and copied into each new-account sheet.
// primary and stoppedToggle are hidden while that list is empty. sales is kept so reload can call
// covered() on it; the stock follower is not stored.
struct ChartOfAccountsScreen::Impl {
    std::vector<CoaAccount> accounts;
    bool showStopped = false;
    kit::LoadView* view = nullptr;
    QVBoxLayout* content = nullptr;
    QWidget* primary = nullptr;
    QPushButton* stoppedToggle = nullptr;
    services::ChangeFollower* sales = nullptr;
};

namespace {

// Rows of the page, built from the screen's state (a friend-free helper class).
class ChartPage {
public:
    // The raw screen pointer is used only while showRows builds rows; the tap handlers capture a
    // QPointer instead, because taps come after the build.
    explicit ChartPage(ChartOfAccountsScreen* screen) : screen_(screen) {}

    QWidget* row(const CoaAccount& a, int depth) const {
        auto* tile = new kit::TapCard;
        tile->setObjectName(QStringLiteral("account_") + a.code);
        tile->setBorderless();
        auto* line = new QHBoxLayout(tile);
        // The indent stands at the row's start, whichever side that is.
        const int indent = accounting_style::treeIndentBase + accounting_style::treeIndentStep * depth;
        const bool rtl = tile->isRightToLeft();
        // In a right-to-left layout the indent moves to the right margin and the fixed md margin
        // to the left, so children still step inward from the row's start.
        line->setContentsMargins(rtl ? AppTheme::space::md : indent, AppTheme::space::sm, rtl ? indent : AppTheme::space::md,
                                 AppTheme::space::sm);
        // Stopped accounts are drawn muted; posting accounts get the dot and groups the grid icon,
        // and only posting accounts show a balance, red when below zero.
        const QColor mark = a.isActive ? AppTheme::primary : AppTheme::muted;
        if (a.isLeaf) line->addWidget(new LeafDot(mark));
        else line->addWidget(kit::icon(QStringLiteral("grid"), AppTheme::size::iconSm, mark));
        auto* code = kit::label(a.code, AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
        code->setFixedWidth(accounting_style::codeColumn);
        // The code column is forced left-to-right so digits keep their order inside right-to-left
        // text.
        code->setLayoutDirection(Qt::LeftToRight);
        line->addWidget(code);
        auto* name = kit::label(a.name + (a.isActive ? QString() : QStringLiteral(" (موقوف)")),
                                a.isLeaf ? AppTheme::TextRole::Label : AppTheme::TextRole::BodyStrong,
                                a.isActive ? AppTheme::Tone::Ink : AppTheme::Tone::Muted);
        name->setObjectName(QStringLiteral("accountName"));
        line->addWidget(name, 1);
        if (a.isLeaf) {
            auto* balance = kit::label(acc_widgets::money(a.balance), AppTheme::TextRole::BodyStrong,
                                       a.balance < 0 ? AppTheme::Tone::Danger : AppTheme::Tone::Ink);
            balance->setObjectName(QStringLiteral("accountBalance"));
            line->addWidget(balance);
        }
        QPointer<ChartOfAccountsScreen> screen(screen_);
        // A copy of the account is captured, so the menu shows and acts on the values from when
        // the row was built even if a later reload replaces d->accounts.
        const CoaAccount account = a;
        QObject::connect(tile, &kit::TapCard::tapped, tile, [screen, account] {
            if (screen) async::spawn(actions(screen, account));
        });
        return tile;
    }

    // System accounts get only the ledger entry and a locked note; other accounts also get rename,
    // stop or activate, and delete. The command string of the chosen entry picks the branch, and a
    // dismissed sheet or a closed screen ends the coroutine with nothing done.
    static QCoro::Task<> actions(QPointer<ChartOfAccountsScreen> screen, CoaAccount a) {
        auto* menu = new SheetMenu;
        menu->setObjectName(QStringLiteral("accountActions"));
        auto* head = new QWidget;
        auto* headColumn = new QVBoxLayout(head);
        headColumn->setContentsMargins(AppTheme::space::lg, AppTheme::space::md, AppTheme::space::lg, AppTheme::space::sm);
        headColumn->addWidget(kit::label(bidi_text::isolateLatinRuns(a.label()), AppTheme::TextRole::BodyStrong));
        headColumn->addWidget(kit::label(accounting_api::accountTypeLabel(a.type) + QStringLiteral(" · الرصيد ") +
                                             acc_widgets::money(a.balance),
                                         AppTheme::TextRole::Meta, AppTheme::Tone::Muted));
        menu->addWidget(head);
        menu->addWidget(kit::divider());
        menu->addAction(QStringLiteral("document_text"), QStringLiteral("كشف الحساب"), QStringLiteral("ledger"))
            ->setObjectName(QStringLiteral("accountLedger"));
        if (a.isSystem) {
            auto* locked = new QWidget;
            locked->setObjectName(QStringLiteral("accountLocked"));
            auto* row = new QHBoxLayout(locked);
            row->setContentsMargins(AppTheme::space::lg, AppTheme::space::md, AppTheme::space::lg, AppTheme::space::md);
            row->addWidget(kit::icon(QStringLiteral("lock_closed"), AppTheme::size::iconSm, AppTheme::muted));
            row->addWidget(kit::paragraph(QStringLiteral("حساب نظامي — تُقيَّد عليه العمليات التلقائية، فلا يُعدَّل ولا يُحذف"),
                                          AppTheme::TextRole::Meta, AppTheme::Tone::Muted),
                           1);
            menu->addWidget(locked);
        } else {
            menu->addAction(QStringLiteral("edit"), QStringLiteral("تعديل الاسم"), QStringLiteral("rename"))
                ->setObjectName(QStringLiteral("accountRename"));
            menu->addAction(a.isActive ? QStringLiteral("pause") : QStringLiteral("play"),
                            a.isActive ? QStringLiteral("إيقاف الحساب") : QStringLiteral("تفعيل الحساب"),
                            QStringLiteral("toggle"))
                ->setObjectName(QStringLiteral("accountToggle"));
            menu->addAction(QStringLiteral("delete"), QStringLiteral("حذف"), QStringLiteral("delete"), true)
                ->setObjectName(QStringLiteral("accountDelete"));
        }
        auto showing = app_sheet::showAppSheet(screen, menu);
        const app_sheet::Result chosen = co_await std::move(showing);
        if (!screen || !chosen) co_return;
        const QString command = chosen->toString();
        if (command == QLatin1String("ledger")) {
            Navigator* nav = Navigator::of(screen);
            if (!nav) co_return;
            auto pushing = nav->push(new AccountLedgerScreen(a));
            (void)co_await std::move(pushing);
            co_return;
        }
        if (command == QLatin1String("rename")) co_return co_await rename(screen, a);
        if (command == QLatin1String("toggle")) {
            // Only the active flag is sent, with no new name, flipped from the state captured when
            // the row was built.
            auto call = AccountingApi::updateAccount(a.id, std::nullopt, !a.isActive);
            co_return co_await finish(screen, std::move(call));
        }
        if (command == QLatin1String("delete")) {
            // The account is deleted only when the undo window answers true; any other answer
            // leaves it in place.
            auto asking = common::undoWindow(screen, QStringLiteral("عم ينحذف حساب «") + a.name + QStringLiteral("»…"));
            const bool goAhead = co_await std::move(asking);
            if (!screen || !goAhead) co_return;
            auto call = AccountingApi::deleteAccount(a.id);
            co_return co_await finish(screen, std::move(call));
        }
    }

    // The field starts with the current name. A cancel, a false answer or a blank name sends
    // nothing, while an unchanged name is still sent. The field is held by a QPointer because the
    // dialog may be gone when the answer arrives.
    static QCoro::Task<> rename(QPointer<ChartOfAccountsScreen> screen, CoaAccount a) {
        auto* dialog = new AlertDialog(QStringLiteral("اسم الحساب"));
        dialog->setObjectName(QStringLiteral("renameDialog"));
        auto* field = new QLineEdit(a.name);
        field->setObjectName(QStringLiteral("renameField"));
        dialog->setContent(field);
        dialog->addAction(QStringLiteral("إلغاء"), false)->setObjectName(QStringLiteral("renameCancel"));
        dialog->addAction(QStringLiteral("حفظ"), true, AlertDialog::ActionKind::Filled)
            ->setObjectName(QStringLiteral("renameSave"));
        field->setFocus();
        QPointer<QLineEdit> typed(field);
        auto asking = app_sheet::showAppDialog(screen, dialog);
        const app_sheet::Result answer = co_await std::move(asking);
        if (!screen || !answer || !answer->toBool() || !typed) co_return;
        const QString name = typed->text().trimmed();
        if (name.isEmpty()) co_return;
        auto call = AccountingApi::updateAccount(a.id, name, std::nullopt);
        co_await finish(screen, std::move(call));
    }

    // A change sent: reload on success, the message in a red snack on a failure.
    static QCoro::Task<> finish(QPointer<ChartOfAccountsScreen> screen, QCoro::Task<Json> call) {
        // attempt turns a failed request into an error value, so the failure text reaches the
        // snack instead of leaving the coroutine.
        auto sending = async::attempt(std::move(call));
        const auto done = co_await std::move(sending);
        if (!screen) co_return;
        if (!done) {
            common::showAppSnack(screen, done.error(), true);
            co_return;
        }
        screen->reload();
    }

private:
    ChartOfAccountsScreen* screen_;
};

}  // namespace

// The page's title, scroll body and width are set first; the screen state lives in Impl so the
// header exposes no members.
ChartOfAccountsScreen::ChartOfAccountsScreen(QWidget* parent)
    : kit::Page(QStringLiteral("دليل الحسابات"), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("chartOfAccountsScreen"));
    setPageWidth(accounting_style::bodyWidth);
    QPointer<ChartOfAccountsScreen> self(this);

    auto* add = new kit::BusyButton(QStringLiteral("حساب جديد"), QStringLiteral("newAccount"));
    add->setIcon(app_icon::icon(QStringLiteral("add"), AppTheme::onPrimary));
    acc_widgets::fitText(add);
    connect(add, &QPushButton::clicked, this, [self] {
        if (!self) return;
        auto run = [](QPointer<ChartOfAccountsScreen> self) -> QCoro::Task<> {
            // Each sheet gets a copy of the currently loaded accounts for its parent list, and the
            // screen reloads only when the sheet returns true.
            auto* sheet = new AccountSheet(self->d->accounts);
            app_sheet::SheetOptions options;
            options.backgroundColor = AppTheme::surface;
            auto showing = app_sheet::showAppSheet<bool>(self, sheet, options);
            const std::optional<bool> created = co_await std::move(showing);
            if (self && created && *created) self->reload();
        };
        async::spawn(run(self));
    });
    d->primary = new DesktopCommand(add);
    addAction(d->primary);
    setPageKey(QStringLiteral("accounting.chart"), Aid::Lesson);
    d->stoppedToggle = new QPushButton;
    d->stoppedToggle->setObjectName(QStringLiteral("showStopped"));
    d->stoppedToggle->setProperty("kind", QStringLiteral("text"));
    connect(d->stoppedToggle, &QPushButton::clicked, this, [self] {
        if (self) self->setShowStopped(!self->d->showStopped);
    });
    addAction(d->stoppedToggle);

    auto* holder = new QWidget;
    d->content = new QVBoxLayout(holder);
    d->content->setContentsMargins(0, 0, 0, 0);
    d->content->setSpacing(0);
    // showRows clears and fills the content layout inside holder, and the LoadView shows holder
    // once a load succeeds; until then a ListSkeleton stands in its place.
    d->view = new kit::LoadView(holder, new ListSkeleton);
    d->view->setErrorName(QStringLiteral("chartError"));
    column()->addWidget(d->view);
    column()->addStretch(1);
    kit::setReload(this, [self] {
        if (self) self->reload();
    });
    // Sales and receipts move the balances shown.
    d->sales = new services::ChangeFollower(services::changes::sales(), this, [self] {
        if (self) self->reload();
    });
    // Stock changes move balances too, so they also trigger a reload; this follower is parented to
    // the screen but not kept in Impl.
    new services::ChangeFollower(services::changes::stock(), this, [self] {
        if (self) self->reload();
    });
    // Called before the first load so the toggle gets its icon and tooltip; the view is not yet in
    // its content state, so no rows are built here.
    setShowStopped(false);
    reload();
}

ChartOfAccountsScreen::~ChartOfAccountsScreen() = default;

bool ChartOfAccountsScreen::showStopped() const { return d->showStopped; }

const std::vector<CoaAccount>& ChartOfAccountsScreen::accounts() const { return d->accounts; }

void ChartOfAccountsScreen::setShowStopped(bool show) {
    d->showStopped = show;
    d->stoppedToggle->setIcon(app_icon::icon(show ? QStringLiteral("eye_off") : QStringLiteral("eye"), AppTheme::ink,
                                              AppTheme::size::icon));
    d->stoppedToggle->setToolTip(show ? QStringLiteral("إخفاء الموقوفة") : QStringLiteral("إظهار الموقوفة"));
    d->stoppedToggle->setAccessibleName(d->stoppedToggle->toolTip());
    // Only what is listed changes; nothing is asked of the server.
    if (d->view->state() == kit::LoadView::State::Content) showRows();
}

// Each reload restarts the fetch; the result callback stores the accounts and rebuilds the rows,
// and returns false when the screen has closed so nothing is applied to it. covered() is called on
// the sales follower right after the load starts.
void ChartOfAccountsScreen::reload() {
    QPointer<ChartOfAccountsScreen> self(this);
    d->view->load([] { return AccountingApi::accounts(false, true); },
                   [self](const std::vector<CoaAccount>& accounts) {
                       if (!self) return false;
                       self->d->accounts = accounts;
                       self->showRows();
                       return true;
                   });
    d->sales->covered();
}

// The layout is cleared first, so each call replaces every card. With no accounts the add and
// toggle actions are hidden and only the switch-on card is shown.
void ChartOfAccountsScreen::showRows() {
    kit::clearLayout(d->content);
    const bool empty = d->accounts.empty();
    d->primary->setVisible(!empty);
    d->stoppedToggle->setVisible(!empty);
    if (empty) {
        d->content->addWidget(switchOnCard());
        return;
    }
    ChartPage page(this);
    // Cards follow the order of accountTypes; a type whose tree comes back empty, for example when
    // all its accounts are stopped and hidden, gets no card.
    for (const QString& type : accounting_api::accountTypes()) {
        const std::vector<acc_rules::TreeRow> tree = acc_rules::chartTree(d->accounts, type, d->showStopped);
        if (tree.empty()) continue;
        auto* rows = new QWidget;
        auto* column = new QVBoxLayout(rows);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (const acc_rules::TreeRow& r : tree) column->addWidget(page.row(*r.account, r.depth));
        auto* card = new AccCard(accounting_api::accountTypeLabel(type), rows, nullptr, accounting_style::cardInset);
        card->setObjectName(QStringLiteral("typeCard_") + type);
        d->content->addWidget(card);
    }
}

// Shown only while no accounts exist; seeding builds the chart on the server and returns the value
// of the opening stock it booked.
QWidget* ChartOfAccountsScreen::switchOnCard() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setSpacing(AppTheme::space::md);
    column->addWidget(kit::iconBox(QStringLiteral("table"), AppTheme::size::icon, AppTheme::primary,
                                   AppTheme::tileBg(AppTheme::primary), AppTheme::size::tileBox, AppTheme::radiusCard),
                      0, Qt::AlignHCenter);
    auto* heading = kit::label(QStringLiteral("المحاسبة غير مفعّلة بعد"), AppTheme::TextRole::Heading);
    heading->setLogicalAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto* text = kit::paragraph(
        QStringLiteral("بضغطة يُنشأ دليل حسابات جاهز (الصندوق، البنك، المخزون، المبيعات، المصاريف…) ويُقيَّد مخزونك الحالي "
                       "بكلفته، وبعدها تُقيَّد كل بيعة ومصروف ومرتجع تلقائيًا."),
        AppTheme::TextRole::Label, AppTheme::Tone::Muted);
    text->setLogicalAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto* start = new kit::BusyButton(QStringLiteral("فعّل المحاسبة"), QStringLiteral("seedChart"));
    start->setIcon(app_icon::icon(QStringLiteral("play"), AppTheme::onPrimary));
    acc_widgets::fitText(start);
    column->addWidget(start, 0, Qt::AlignHCenter);
    QPointer<ChartOfAccountsScreen> self(this);
    kit::submit(start, [self]() -> QCoro::Task<> {
        auto seeding = AccountingApi::seedChart();
        const double opening = co_await std::move(seeding);
        if (!self) co_return;
        // A positive opening value gives the message with the booked amount; zero or less gives
        // the plain message. The reload that follows replaces this card with the new chart.
        common::showAppSnack(self, opening > 0 ? QStringLiteral("أُنشئ دليل الحسابات، وقُيّد مخزونك الحالي بقيمة ") +
                                                     acc_widgets::money(opening)
                                               : QStringLiteral("أُنشئ دليل الحسابات — من الآن تُقيَّد كل عملية تلقائيًا"));
        self->reload();
    });
    auto* card = new AccCard(QString(), body, nullptr, accounting_style::cardInset);
    card->setObjectName(QStringLiteral("switchOnCard"));
    return card;
}
