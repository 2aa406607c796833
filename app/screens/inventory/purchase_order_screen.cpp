/*
 * Shows one purchase order and runs the actions its state allows. The constructor loads the order
 * through a LoadView, and each successful load or reread stores it and calls rebuild. rebuild
 * clears the body and redraws the head, the lines, the payment card and the buttons that
 * purchase_rules::actionsFor permits. Every button goes through a hook into one SubmitGroup, so
 * one action runs at a time. perform asks for confirmation or opens a sheet, sends the call, marks
 * the order changed and reads it again. The changed flag is handed back on leaving the screen.
 */
#include "screens/inventory/purchase_order_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <optional>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "models/purchase_rules.h"
#include "models/purchasing.h"
#include "screens/inventory/inventory_style.h"
#include "screens/inventory/purchase_order_sheets.h"
#include "screens/inventory/purchase_orders_screen.h"
#include "services/inventory_service.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "widgets/danger_link.h"
#include "kit/controls.h"
#include "kit/load_view.h"
#include "kit/submit.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "widgets/list_skeleton.h"
#include "widgets/status_chip.h"

namespace {

// The order matters: perform casts the int back to Act and indexes kDone with it, so these six
// values must stay in step with those six messages.
enum class Act { Send, Receive, Cancel, Pay, Refund, GiveBack };

// A label and value line. The value widget gets the row's object name plus "Value", so each part
// can be found by name.
QWidget* kv(const QString& label, const QString& value, const QString& objectName) {
    auto* row = new QWidget;
    row->setObjectName(objectName);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, AppTheme::space::xxs + AppTheme::space::line, 0, AppTheme::space::xxs + AppTheme::space::line);
    h->setSpacing(0);
    h->addWidget(kit::label(label + QStringLiteral(": "), AppTheme::TextRole::Meta, AppTheme::Tone::Muted));
    // A long name (a supplier's, a warehouse's) wraps whole rather than widening the page.
    auto* v = kit::paragraph(value, AppTheme::TextRole::MetaStrong);
    v->setObjectName(objectName + QStringLiteral("Value"));
    h->addWidget(v, 1);
    return row;
}

// A plain push button with a tinted small icon at the standard height; the hook adds its
// behaviour.
QPushButton* actionButton(const QString& text, const QString& icon, const QString& objectName, const QColor& tint) {
    auto* b = new QPushButton(text);
    b->setObjectName(objectName);
    b->setIcon(app_icon::icon(icon, tint, AppTheme::size::iconSm));
    b->setMinimumHeight(AppTheme::size::buttonHeight);
    return b;
}

}  // namespace

struct PurchaseOrderScreen::Impl {
    QString id;
    std::optional<PurchaseOrder> order;
    // Set once an action reached the server or a refresh ran after a lost answer.
    bool changed = false;
    // view handles the skeleton, error and loaded states; body is the content layout that rebuild
    // clears and fills.
    kit::LoadView* view = nullptr;
    QVBoxLayout* body = nullptr;
    // Every action of the order, one at a time: the buttons drawn again after an action join
    // locked while it still runs.
    kit::SubmitGroup* group = nullptr;
};

PurchaseOrderScreen::PurchaseOrderScreen(QString id, QWidget* parent)
    : kit::Page(QStringLiteral("أمر شراء"), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("purchaseOrderScreen"));
    d->id = std::move(id);
    d->group = new kit::SubmitGroup(this);
    // Callbacks and coroutines hold a QPointer so they stop quietly if the screen is destroyed
    // while they wait.
    QPointer<PurchaseOrderScreen> self(this);
    // Back gives the list whether anything changed here.
    setOnBack([self] {
        if (!self) return;
        // Pops only if a Navigator is found for the screen; otherwise back does nothing here.
        if (Navigator* nav = Navigator::of(self)) nav->pop(QVariant(self->d->changed));
    });

    auto* content = new QWidget;
    d->body = new QVBoxLayout(content);
    d->body->setContentsMargins(0, 0, 0, 0);
    d->body->setSpacing(0);
    ListSkeleton::Options skeleton;
    skeleton.count = 5;
    d->view = new kit::LoadView(content, new ListSkeleton(skeleton));
    // The first load failing leaves nothing to act on: only the way back.
    d->view->setErrorText(QStringLiteral("تعذّر جلب الأمر"));
    // The retry button is hidden each time the view enters the error state, not just the first
    // time.
    connect(d->view, &kit::LoadView::stateChanged, this, [self](kit::LoadView::State s) {
        if (self && s == kit::LoadView::State::Error && self->d->view->retryButton())
            self->d->view->retryButton()->hide();
    });
    column()->addWidget(d->view, 1);

    // Returns false once the screen is gone; otherwise it stores the order, titles the page with
    // the order number and redraws.
    auto fill = [self](const PurchaseOrder& po) {
        if (!self) return false;
        self->d->order = po;
        self->setTitle(po.poNumber);
        self->rebuild();
        return true;
    };
    auto fetch = [self]() -> QCoro::Task<PurchaseOrder> {
        const QString id = self ? self->d->id : QString();
        // attempt turns a failure into a value, so the snack can be shown before the failure is
        // rethrown.
        auto loading = async::attempt(InventoryAdminService::purchaseOrder(id));
        auto got = co_await std::move(loading);
        // The first failure is also told in a snack: the page then says only that it failed.
        if (!got && self && !self->d->order) common::showAppSnack(self, got.error(), true);
        // Rethrowing hands the failure to the LoadView, which then shows its error state.
        if (!got) std::rethrow_exception(got.failure().error);
        co_return *got;
    };
    d->view->load(fetch, fill);
}

PurchaseOrderScreen::~PurchaseOrderScreen() = default;

// Null until the first load has filled the order.
const PurchaseOrder* PurchaseOrderScreen::order() const { return d->order ? &*d->order : nullptr; }
bool PurchaseOrderScreen::changed() const { return d->changed; }
// True while any action of the group is still running.
bool PurchaseOrderScreen::busy() const { return d->group->isRunning(); }

namespace {

// Presses an action button of the order: it joins the order's lock with its action.
using Hook = std::function<QAbstractButton*(QAbstractButton*, Act)>;

// The status, the total, and who, where and when.
void addHead(QVBoxLayout* body, const PurchaseOrder& po, const QString& cur) {
    auto* head = new QWidget;
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, 0);
    // The chip colour comes from the list screen's statusColor, so both screens colour a status
    // alike.
    auto* chip = new StatusChip(po.statusLabel(), PurchaseOrdersScreen::statusColor(po.status));
    chip->setObjectName(QStringLiteral("poStatus"));
    headRow->addWidget(chip);
    headRow->addStretch(1);
    auto* total = kit::label(Fmt::money(po.total, cur), AppTheme::TextRole::Heading, AppTheme::Tone::Primary);
    total->setObjectName(QStringLiteral("poTotal"));
    headRow->addWidget(total);
    body->addWidget(head);
    body->addSpacing(AppTheme::space::sm - AppTheme::space::xxs);
    // The supplier, warehouse and date rows appear only when the order has them.
    if (po.supplierName) body->addWidget(kv(QStringLiteral("المورد"), *po.supplierName, QStringLiteral("poSupplier")));
    if (po.warehouseName)
        body->addWidget(kv(QStringLiteral("المستودع"), *po.warehouseName, QStringLiteral("poWarehouse")));
    if (po.orderDate)
        body->addWidget(kv(QStringLiteral("التاريخ"), Fmt::shortDate(*po.orderDate), QStringLiteral("poDate")));
}

// The lines ordered, each with how much of it came in.
void addLines(QVBoxLayout* body, const PurchaseOrder& po, const QString& cur) {
    body->addSpacing(AppTheme::space::gutter);
    body->addWidget(kit::label(QStringLiteral("الأصناف"), AppTheme::TextRole::BodyStrong));
    body->addSpacing(AppTheme::space::sm);
    QList<QWidget*> lineRows;
    // One row per item: the name over the progress text from purchase_rules, with the line total
    // at the end.
    for (const PurchaseOrderItem& item : po.items) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("poLine"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(AppTheme::space::md, AppTheme::space::sm + AppTheme::space::xxs, AppTheme::space::md, AppTheme::space::sm + AppTheme::space::xxs);
        auto* text = new QVBoxLayout;
        text->setSpacing(AppTheme::space::xxs);
        text->addWidget(kit::label(item.name, AppTheme::TextRole::BodyMedium));
        auto* progress = kit::label(purchase_rules::lineProgress(item), AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
        progress->setObjectName(QStringLiteral("poLineProgress"));
        text->addWidget(progress);
        h->addLayout(text, 1);
        h->addWidget(kit::label(Fmt::money(item.total, cur), AppTheme::TextRole::MetaStrong));
        lineRows << row;
    }
    // An order with no items shows the heading with no card beneath it.
    if (!lineRows.isEmpty()) body->addWidget(kit::card(lineRows));
}

// One payment to the supplier (or refund from it).
QWidget* paymentRow(const PurchaseOrderPayment& p, const QString& cur) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("poPayment"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* text = new QVBoxLayout;
    QStringList parts{purchase_rules::methodLabel(p.method)};
    if (p.paidAt) parts << Fmt::shortDate(*p.paidAt);
    // A negative amount marks money back from the supplier and adds a note saying so; the amount
    // goes to money unchanged.
    if (p.amount < 0) parts << QStringLiteral("مبلغ مستردّ من المورد");
    text->addWidget(kit::label(parts.join(QStringLiteral(" · ")), AppTheme::TextRole::MetaStrong));
    if (p.note) text->addWidget(kit::label(*p.note, AppTheme::TextRole::Caption, AppTheme::Tone::Muted));
    h->addLayout(text, 1);
    auto* amount = kit::label(Fmt::money(p.amount, cur), AppTheme::TextRole::MetaStrong);
    amount->setObjectName(QStringLiteral("poPaymentAmount"));
    h->addWidget(amount);
    return row;
}

// What was paid and what stands, the payments, and paying or taking money back.
void addPayments(QVBoxLayout* body, const PurchaseOrder& po, const QString& cur, const purchase_rules::Actions& can,
                 const Hook& hook) {
    body->addSpacing(AppTheme::space::gutter);
    body->addWidget(kit::label(QStringLiteral("الدفع للمورد"), AppTheme::TextRole::BodyStrong));
    body->addSpacing(AppTheme::space::sm);
    auto* inner = new QWidget;
    auto* pay = new QVBoxLayout(inner);
    pay->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
    pay->setSpacing(0);
    // Paid over total, for example 400 of 1000 in the current currency.
    pay->addWidget(kv(QStringLiteral("المدفوع"),
                      Fmt::money(po.paidAmount, cur) + QStringLiteral(" من ") + Fmt::money(po.total, cur),
                      QStringLiteral("poPaid")));
    // The returned row shows only when some amount was returned.
    if (po.returnedAmount > 0)
        pay->addWidget(kv(QStringLiteral("مرتجع للمورد"), Fmt::money(po.returnedAmount, cur), QStringLiteral("poReturned")));
    // Both the label and the amount of what stands come from standingOf, so this screen holds no
    // balance logic.
    const purchase_rules::Standing standing = purchase_rules::standingOf(po);
    pay->addWidget(kv(standing.label, Fmt::money(standing.amount, cur), QStringLiteral("poStanding")));
    // A divider precedes every payment, including the first, which separates the payments from the
    // summary rows.
    for (const PurchaseOrderPayment& p : po.payments) {
        pay->addSpacing(AppTheme::space::xs);
        pay->addWidget(kit::divider());
        pay->addSpacing(AppTheme::space::xs);
        pay->addWidget(paymentRow(p, cur));
    }
    // When both actions are allowed, refund comes before pay. Each button passes through the hook
    // so it joins the order's lock.
    if (can.refund) {
        pay->addSpacing(AppTheme::space::sm + AppTheme::space::xxs);
        pay->addWidget(hook(actionButton(QStringLiteral("استلام مبلغ من المورد"), QStringLiteral("money"),
                                         QStringLiteral("poRefund"), AppTheme::primary),
                            Act::Refund));
    }
    if (can.pay) {
        pay->addSpacing(AppTheme::space::sm + AppTheme::space::xxs);
        pay->addWidget(hook(actionButton(QStringLiteral("تسجيل دفعة"), QStringLiteral("money"), QStringLiteral("poPay"),
                                         AppTheme::primary),
                            Act::Pay));
    }
    body->addWidget(kit::card({inner}));
}

// Send, receive, give back, cancel: the ones the order's state allows.
void addOrderActions(QVBoxLayout* body, const purchase_rules::Actions& can, const Hook& hook) {
    body->addSpacing(AppTheme::space::lg + AppTheme::space::xs);
    // gap adds spacing before every button but the first, so any number of shown buttons are
    // evenly spaced with no leading gap.
    bool first = true;
    auto gap = [&] {
        if (!first) body->addSpacing(AppTheme::space::sm + AppTheme::space::xxs);
        first = false;
    };
    if (can.send) {
        gap();
        body->addWidget(hook(actionButton(QStringLiteral("إرسال أمر الشراء"), QStringLiteral("send"),
                                          QStringLiteral("poSend"), AppTheme::primary),
                             Act::Send));
    }
    if (can.receive) {
        gap();
        // Receive alone is a BusyButton, with its icon in the on-primary colour.
        auto* receive = new kit::BusyButton(QStringLiteral("استلام الكل (تحديث المخزون)"), QStringLiteral("poReceive"));
        receive->setIcon(app_icon::icon(QStringLiteral("box"), AppTheme::onPrimary, AppTheme::size::iconSm));
        body->addWidget(hook(receive, Act::Receive));
    }
    if (can.giveBack) {
        gap();
        body->addWidget(hook(actionButton(QStringLiteral("إرجاع للمورد"), QStringLiteral("arrow_left"),
                                          QStringLiteral("poReturn"), AppTheme::primary),
                             Act::GiveBack));
    }
    if (can.cancel) {
        gap();
        // Cancel is drawn as a danger link rather than a button.
        QPushButton* cancel = dangerLink(QStringLiteral("إلغاء الأمر"), QStringLiteral("poCancel"));
        cancel->setIcon(app_icon::icon(QStringLiteral("dismiss"), AppTheme::danger, AppTheme::size::iconSm));
        body->addWidget(hook(cancel, Act::Cancel));
    }
}

// The call an action makes, with what its sheet gathered.
QCoro::Task<> sendAct(Act act, QString id, PurchaseOrder po, std::optional<PurchasePayment> payment,
                      std::optional<PurchaseReturn> giveBack) {
    switch (act) {
        case Act::Send: co_await InventoryAdminService::sendPO(id); break;
        // Receive passes the order copy taken when the action started, not the id.
        case Act::Receive: co_await InventoryAdminService::receiveAll(po); break;
        case Act::Cancel: co_await InventoryAdminService::cancelPO(id); break;
        case Act::Pay: co_await InventoryAdminService::payPO(id, payment->method, payment->note, payment->amount); break;
        case Act::Refund:
            co_await InventoryAdminService::refundPO(id, payment->method, payment->note, payment->amount);
            break;
        case Act::GiveBack: {
            std::vector<PurchaseReturnLine> lines;
            // Sheet picks map a line id to a count, so a return of 2 of one line and 1 of another
            // becomes two return lines.
            for (const auto& [lineId, n] : giveBack->items) lines.push_back({lineId, n});
            co_await InventoryAdminService::returnPO(id, lines, giveBack->note);
            break;
        }
    }
}

}  // namespace

// Clears and redraws everything from the stored order. Every load and reread ends here, so the
// buttons match the last order read.
void PurchaseOrderScreen::rebuild() {
    kit::clearLayout(d->body);
    // With no order yet, the body stays empty.
    if (!d->order) return;
    const PurchaseOrder& po = *d->order;
    const QString cur = ApiClient::currency;
    const purchase_rules::Actions can = purchase_rules::actionsFor(po);
    QPointer<PurchaseOrderScreen> self(this);
    // Copied out so the hook can capture the group without going through d.
    kit::SubmitGroup* group = d->group;
    // An action whose answer was lost may have been recorded (a payment twice is money paid
    // twice): the order is read again before its buttons come back, and the list behind it
    // reads its rows again on the way back.
    kit::SubmitOptions options;
    // Marks the order changed even when it is unknown whether the action landed, then reads the
    // order again.
    options.refresh = [self]() -> QCoro::Task<> {
        if (!self) co_return;
        self->d->changed = true;
        auto reading = readAgain(self);
        co_await std::move(reading);
    };
    // The action is stored as an int for the submitted task and cast back in perform. The task
    // does nothing if the screen or its order is gone by then.
    const Hook hook = [self, group, options](QAbstractButton* b, Act act) {
        const int action = static_cast<int>(act);
        group->submit(b, [self, action]() -> QCoro::Task<> {
            if (!self || !self->d->order) co_return;
            auto performing = perform(self, action);
            co_await std::move(performing);
        }, options);
        return b;
    };
    addHead(d->body, po, cur);
    addLines(d->body, po, cur);
    // The payment card appears only when the rules allow it. The order actions are always added,
    // though the rules may allow none of them.
    if (can.paymentCard) addPayments(d->body, po, cur, can, hook);
    addOrderActions(d->body, can, hook);
    d->body->addStretch(1);
}

// Copies the order and id first, so a rebuild during the wait cannot change what this action
// sends.
QCoro::Task<> PurchaseOrderScreen::perform(QPointer<PurchaseOrderScreen> self, int action) {
    const Act act = static_cast<Act>(action);
    // Relies on self being live and the order being set, which the submitted task checks before
    // calling.
    const PurchaseOrder po = *self->d->order;
    const QString id = self->d->id;

    // 1. The opening step: a confirmation or a sheet; anything else ends with no change. The
    // button pressed pulses only once its action is sent, not while it is asked about.
    std::optional<PurchasePayment> payment;
    std::optional<PurchaseReturn> giveBack;
    if (act == Act::Receive && InventoryAdminService::receiveLines(po).empty()) {
        // Everything ordered is in already: nothing is sent, and no success is claimed.
        common::showAppSnack(self, QStringLiteral("لا توجد كميات متبقية للاستلام"));
        co_return;
    }
    // Held through the opening step and reset before the call. Each early co_return drops it with
    // the coroutine frame.
    std::optional<kit::QuietBusy> asking;
    asking.emplace();
    if (act == Act::Receive || act == Act::Cancel) {
        const bool receiving = act == Act::Receive;
        auto confirming = common::confirmDelete(
            self,
            receiving ? QStringLiteral("استلام كل الكميات المتبقية؟ سيزيد المخزون تلقائياً.")
                      : QStringLiteral("إلغاء أمر الشراء؟ لن يمكن استلامه أو الدفع عليه بعد ذلك."),
            receiving ? QStringLiteral("استلام") : QStringLiteral("إلغاء الأمر"));
        const std::optional<bool> yes = co_await std::move(confirming);
        // A dismissed dialog gives no value; either that or a no ends the action.
        if (!self || !yes || !*yes) co_return;
    } else if (act == Act::Pay || act == Act::Refund) {
        const bool refund = act == Act::Refund;
        // The sheet's limit is what remains to pay, negated for a refund: 250 left gives 250 for a
        // payment and -250 for a refund.
        const double left = po.remainingToPay();
        auto* sheet = new PurchasePaySheet(refund ? -left : left, refund);
        app_sheet::SheetOptions options;
        options.isScrollControlled = true;
        auto showing = app_sheet::showAppSheet<PurchasePayment>(self, sheet, options);
        payment = co_await std::move(showing);
        if (!self || !payment) co_return;
    } else if (act == Act::GiveBack) {
        auto* sheet = new PurchaseReturnSheet(po.items);
        app_sheet::SheetOptions options;
        options.isScrollControlled = true;
        auto showing = app_sheet::showAppSheet<PurchaseReturn>(self, sheet, options);
        giveBack = co_await std::move(showing);
        // A return with nothing picked ends like a dismissal.
        if (!self || !giveBack || giveBack->items.empty()) co_return;
    }
    asking.reset();

    // 2. The call; the change counts as soon as the server took it. A refusal goes to the
    // lock, which shows it and hands the buttons back.
    auto calling = sendAct(act, id, po, payment, giveBack);
    co_await std::move(calling);
    if (!self) co_return;
    // Set right after the call returns and before the reread, so going back reports the change
    // even if the reread fails.
    self->d->changed = true;
    static const char* const kDone[] = {"تم إرسال أمر الشراء",  "تم استلام البضاعة وتحديث المخزون",
                                        "تم إلغاء أمر الشراء",  "تم تسجيل الدفعة",
                                        "تم تسجيل المبلغ المستردّ", "تم تسجيل المرتجع للمورد"};
    // Indexed by the action number; see the order of Act above.
    common::showAppSnack(self, QString::fromUtf8(kDone[action]));

    // 3. The order as the server now has it; the buttons follow it.
    auto reading = readAgain(self);
    co_await std::move(reading);
}

// Reloads through the same LoadView with run rather than load. On success it stores, titles and
// redraws just like the first load.
QCoro::Task<> PurchaseOrderScreen::readAgain(QPointer<PurchaseOrderScreen> self) {
    if (!self) co_return;
    const QString id = self->d->id;
    auto fetch = [id] { return InventoryAdminService::purchaseOrder(id); };
    auto fill = [self](const PurchaseOrder& fresh) {
        if (!self) return false;
        self->d->order = fresh;
        self->setTitle(fresh.poNumber);
        self->rebuild();
        return true;
    };
    auto reloading = self->d->view->run(fetch, fill);
    co_await std::move(reloading);
}
