/*
 * Lists every warehouse of the store as tappable cards in a paged list, with a sheet form to
 * create one, an actions sheet to make one the default or stop or reactivate it, and a bin to
 * delete an empty one after an undo window. The constructor wires the list's fetch and row
 * builder, and rowOf routes each row's work through the single SubmitGroup held in Impl, so the
 * new button, row taps and bins share one group. A finished create or action ends in reload, while
 * a delete removes its own row from the list. Every coroutine holds the screen by QPointer and
 * checks it after each await, so a closed screen is never touched.
 */
#include "screens/inventory/warehouses_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "models/stock_rules.h"
#include "services/inventory_service.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "kit/paged_list.h"
#include "kit/reload.h"
#include "kit/submit.h"
#include "ui/snack.h"
#include "widgets/app_switch.h"
#include "widgets/empty_state.h"
#include "widgets/list_skeleton.h"
#include "widgets/status_chip.h"

namespace {

// Units, product count and stock value joined by middle dots, the value in ApiClient's currency;
// the row and the actions sheet both call this, so they show the same figures.
QString summaryParts(const Warehouse& w) {
    return stock_rules::pieces(w.units) + QStringLiteral(" · ") + stock_rules::products(w.variants) +
           QStringLiteral(" · ") + Fmt::money(w.value, ApiClient::currency);
}

// The form of a new warehouse; closes its sheet with true once created.
class WarehouseForm : public QWidget {
public:
    // Fields are stacked in one column in the order of the calls below, since the field lambda
    // adds each plain line edit to the column as soon as it is made.
    WarehouseForm() {
        setObjectName(QStringLiteral("warehouseForm"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(AppTheme::space::xl, AppTheme::space::xl, AppTheme::space::xl, AppTheme::space::xl);
        column->setSpacing(AppTheme::space::sm);
        column->addWidget(kit::label(QStringLiteral("مستودع جديد"), AppTheme::TextRole::Title));
        auto field = [column](const char* name, const QString& hint) {
            auto* f = new QLineEdit;
            f->setObjectName(QString::fromLatin1(name));
            f->setPlaceholderText(hint);
            f->setMinimumHeight(AppTheme::size::fieldHeight);
            column->addWidget(f);
            return f;
        };
        name_ = field("warehouseName", QStringLiteral("اسم المستودع"));
        nameError_ = kit::errorLine(QStringLiteral("warehouseNameError"));
        column->addWidget(nameError_);
        manager_ = field("warehouseManager", QStringLiteral("اسم المسؤول"));
        // The phone field comes from kit::ltrField rather than the lambda, so it is added to the
        // column by hand right after.
        phone_ = kit::ltrField(QStringLiteral("warehousePhone"), QStringLiteral("الهاتف"));
        column->addWidget(phone_);
        address_ = field("warehouseAddress", QStringLiteral("العنوان"));
        // Starts off, so a new warehouse only becomes the default when the merchant turns the
        // switch on.
        makeDefault_ = new AppSwitchListTile(QStringLiteral("المستودع الافتراضي"), false);
        makeDefault_->setObjectName(QStringLiteral("warehouseDefault"));
        // The switch shows what the merchant asked for: its owner sets it.
        QPointer<AppSwitchListTile> tile(makeDefault_);
        makeDefault_->setOnChanged([tile](bool on) {
            if (tile) tile->setValue(on);
        });
        column->addWidget(makeDefault_);
        auto* add = new kit::BusyButton(QStringLiteral("إضافة المستودع"), QStringLiteral("addWarehouse"));
        column->addWidget(add);
        // The task runs later than this constructor, so it reaches the widgets only through this
        // QPointer and returns at once if the form is gone.
        QPointer<WarehouseForm> self(this);
        kit::submit(add, [self]() -> QCoro::Task<> {
            if (!self) co_return;
            const QString name = self->name_->text().trimmed();
            // A blank or all-space name shows the error line and stops; a valid name passes
            // nullopt, which clears an error left from an earlier press.
            kit::setError(self->nameError_, name.isEmpty() ? std::optional<QString>(QStringLiteral("أدخل الاسم"))
                                                           : std::nullopt);
            if (name.isEmpty()) co_return;
            // The service takes its arguments as address, default flag, manager, name, phone, not
            // in the order the fields appear on screen.
            auto creating = InventoryAdminService::createWarehouse(
                self->address_->text().trimmed(), self->makeDefault_->appSwitch()->value(),
                self->manager_->text().trimmed(), name, self->phone_->text().trimmed());
            co_await std::move(creating);
            // Closing with true is the signal the screen's new-button task waits for; it reloads
            // only on that value.
            if (self) app_sheet::close(self, QVariant(true));
        });
    }

private:
    QLineEdit* name_;
    kit::Label* nameError_;
    QLineEdit* manager_;
    QLineEdit* phone_;
    QLineEdit* address_;
    AppSwitchListTile* makeDefault_;
};

}  // namespace

// Both widgets are parented into the page (the list through its column, the group directly), so
// Impl keeps plain pointers.
struct WarehousesScreen::Impl {
    kit::PagedList<Warehouse>* list = nullptr;
    // "New", every row's actions and every bin: one at a time.
    kit::SubmitGroup* actions = nullptr;
};

WarehousesScreen::WarehousesScreen(QWidget* parent)
    : kit::Page(QStringLiteral("المستودعات"), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("warehousesScreen"));
    setPageKey(QStringLiteral("warehouses"), Aid::Lesson);
    QPointer<WarehousesScreen> self(this);
    // Made before anything else, because rowOf submits through it and rows are built as soon as
    // the reload at the end of the constructor runs.
    d->actions = new kit::SubmitGroup(this);
    auto* create = new QPushButton(QStringLiteral("مستودع جديد"));
    create->setObjectName(QStringLiteral("newWarehouse"));
    d->actions->submit(create, [self]() -> QCoro::Task<> {
        if (!self) co_return;
        kit::QuietBusy asking;
        auto showing = app_sheet::showAppSheet(self, new WarehouseForm);
        const auto created = co_await std::move(showing);
        // A dismissed sheet returns no value and a value other than true does nothing, so only a
        // real create reloads the list.
        if (self && created && created->toBool()) self->reload();
    });
    addAction(create);

    ListSkeleton::Options skeleton;
    // Four placeholder rows stand in while the first load runs.
    skeleton.count = 4;
    d->list = new kit::PagedList<Warehouse>(new ListSkeleton(skeleton));
    d->list->useOuterScroll();
    d->list->rowsLayout()->setSpacing(AppTheme::space::sm);
    d->list->loadView()->setEmptyMessage(QStringLiteral("لا توجد مستودعات بعد"));
    // The page number is ignored: each fetch makes the same warehouses(true) call.
    d->list->setFetch([](int) { return InventoryAdminService::warehouses(true); });
    // A row requested after the screen is gone becomes an empty widget instead of calling into a
    // destroyed screen.
    d->list->setRow([self](const Warehouse& w) { return self ? self->rowOf(w) : new QWidget; });
    column()->addWidget(d->list, 1);
    // Registers reload as the page's reload hook, without adding a refresh action.
    kit::setReload(
        this,
        [self] {
            if (self) self->reload();
        },
        kit::RefreshAction::None);
    // The first load happens here, once the fetch and the row builder are both set.
    reload();
}

WarehousesScreen::~WarehousesScreen() = default;

namespace {

// The default warehouse gets only its name and summary, no actions; any other one gets
// make-default and, depending on isActive, either stop with a note about moving its stock first or
// reactivate.
QCoro::Task<> runActions(QPointer<WarehousesScreen> self, Warehouse w) {
    auto* menu = new SheetMenu;
    menu->setObjectName(QStringLiteral("warehouseActions"));
    auto* title = kit::paragraph(w.name, AppTheme::TextRole::BodyStrong);
    title->setObjectName(QStringLiteral("warehouseActionsTitle"));
    menu->addText(title);
    auto* summary = kit::paragraph(summaryParts(w), AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
    summary->setObjectName(QStringLiteral("warehouseActionsSummary"));
    menu->addText(summary);
    menu->addWidget(kit::divider());
    auto note = [menu](const QString& text, const QString& name) {
        auto* line = kit::paragraph(text, AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
        line->setObjectName(name);
        menu->addText(line, true);
    };
    if (!w.isDefault) {
        menu->addAction(QStringLiteral("star"), QStringLiteral("اجعله الافتراضي"), QStringLiteral("default"));
        note(QStringLiteral("إليه تدخل البضاعة عندما لا تحدّد مستودعًا، ومنه تخرج الطلبات الإلكترونية أولًا"),
             QStringLiteral("warehouseDefaultNote"));
        if (w.isActive) {
            menu->addAction(QStringLiteral("pause"), QStringLiteral("إيقاف المستودع"), QStringLiteral("toggle"));
            note(QStringLiteral("فقط إذا لم تكن فيه بضاعة — انقلها أولًا من شاشة المستودع"),
                 QStringLiteral("warehouseStopNote"));
        } else {
            menu->addAction(QStringLiteral("play"), QStringLiteral("تفعيل المستودع"), QStringLiteral("toggle"));
        }
    }
    auto showing = app_sheet::showAppSheet(self, menu);
    const auto choice = co_await std::move(showing);
    // Dismissing the sheet yields no choice and ends the task with nothing sent.
    if (!self || !choice) co_return;
    // The sheet offers only two keys, so anything but "default" is "toggle": it sends nullopt for
    // the default flag and the opposite of isActive.
    const bool makeDefault = choice->toString() == QLatin1String("default");
    auto updating = makeDefault ? InventoryAdminService::updateWarehouse(w.id, true)
                                : InventoryAdminService::updateWarehouse(w.id, std::nullopt, !w.isActive);
    // attempt turns a failed update into an error value, which is shown in a snack instead of
    // reloading.
    auto tried = async::attempt(std::move(updating));
    auto done = co_await std::move(tried);
    if (!self) co_return;
    if (!done) {
        common::showAppSnack(self, done.error(), true);
        co_return;
    }
    // Reloading rather than patching one row matters for make-default, which moves the default
    // chip off another row as well.
    self->reload();
}

// The delete request is sent only when the undo window completes with true and the screen still
// exists; afterwards the row is removed through removeRow instead of reloading the whole list.
QCoro::Task<> warehousesRunDelete(QPointer<WarehousesScreen> self, Warehouse w, std::function<void(const QString&)> removeRow) {
    auto waiting = common::undoWindow(self, QStringLiteral("عم ينحذف المستودع «") + w.name + QStringLiteral("»…"));
    const bool goAhead = co_await std::move(waiting);
    if (!goAhead || !self) co_return;
    auto deleting = InventoryAdminService::deleteWarehouse(w.id);
    (void)co_await std::move(deleting);
    if (!self) co_return;
    common::showAppSnack(self, QStringLiteral("تم حذف «") + w.name + QStringLiteral("»"));
    // removeRow matches by id, so it finds the right row even if the list changed during the wait.
    removeRow(w.id);
}

}  // namespace

// Builds one card: icon, name with a default chip, a line of manager and address when either is
// set, and the summary line, muted and marked as stopped for an inactive warehouse.
QWidget* WarehousesScreen::rowOf(const Warehouse& w) {
    QPointer<WarehousesScreen> self(this);
    auto* row = new kit::TapCard;
    row->setObjectName(QStringLiteral("warehouseRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
    line->addWidget(kit::icon(QStringLiteral("building_shop"), AppTheme::size::icon, AppTheme::primary), 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    auto* title = new QHBoxLayout;
    auto* name = kit::label(w.name, AppTheme::TextRole::BodyStrong);
    name->setObjectName(QStringLiteral("warehouseName"));
    title->addWidget(name);
    if (w.isDefault) {
        auto* chip = new StatusChip(QStringLiteral("افتراضي"), AppTheme::success);
        chip->setObjectName(QStringLiteral("defaultChip"));
        title->addWidget(chip);
    }
    title->addStretch(1);
    text->addLayout(title);
    QStringList who;
    // Either optional part may be missing; with both present they are joined by a middle dot, with
    // neither the line is left out.
    if (w.managerName) who << *w.managerName;
    if (w.address) who << *w.address;
    if (!who.isEmpty())
        text->addWidget(kit::label(who.join(QStringLiteral(" · ")), AppTheme::TextRole::Caption, AppTheme::Tone::Muted));
    QString summary = summaryParts(w);
    if (!w.isActive) summary += QStringLiteral(" · موقوف");
    auto* summaryLine = kit::label(summary, AppTheme::TextRole::Caption,
                                   w.isActive ? AppTheme::Tone::Primary : AppTheme::Tone::Muted);
    summaryLine->setObjectName(QStringLiteral("warehouseSummary"));
    text->addWidget(summaryLine);
    line->addLayout(text, 1);
    // The bin appears only for a non-default warehouse whose units are zero.
    if (!w.isDefault && w.units == 0) {
        auto* bin = new QPushButton;
        bin->setObjectName(QStringLiteral("deleteWarehouse"));
        bin->setToolTip(QStringLiteral("حذف المستودع"));
        bin->setIcon(app_icon::icon(QStringLiteral("delete"), AppTheme::danger, AppTheme::size::iconSm));
        bin->setProperty("kind", QStringLiteral("text"));
        bin->setCursor(Qt::PointingHandCursor);
        // Through the submit helper: a second press during the undo window or the delete is
        // ignored, and a refusal is its red snack.
        d->actions->submit(bin, [self, w]() -> QCoro::Task<> {
            // The QPointer check skips the removal when the screen closed during the undo window
            // or the request.
            std::function<void(const QString&)> remove = [self](const QString& id) {
                if (self) (void)self->d->list->remove([&id](const Warehouse& x) { return x.id == id; });
            };
            auto deleting = warehousesRunDelete(self, w, remove);
            co_await std::move(deleting);
        });
        line->addWidget(bin, 0, Qt::AlignVCenter);
    }
    row->setProperty("warehouseId", w.id);
    // A tap runs the actions sheet through the same submit group with no button passed, so it is
    // serialised with the new button and the bins.
    connect(row, &kit::TapCard::tapped, this, [self, w] {
        if (!self) return;
        kit::SubmitWork act = [self, w]() -> QCoro::Task<> {
            auto acting = runActions(self, w);
            co_await std::move(acting);
        };
        // The slot is a plain function, so the group's task is started with async::spawn instead
        // of being awaited.
        async::spawn(self->d->actions->run(nullptr, std::move(act)));
    });
    return row;
}

void WarehousesScreen::reload() { d->list->reload(); }
