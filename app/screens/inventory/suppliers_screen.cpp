/*
 * Shows all suppliers in a paged list whose fetch ignores the page and returns the whole list each
 * time. A "new supplier" action opens SupplierForm in a sheet, and each row carries a delete bin.
 * The create button and every bin are registered in one SubmitGroup, so only one of these actions
 * runs at a time. A creation reloads the whole list when the sheet closes with true. A deletion
 * waits out an undo window, calls the service, then removes only that row locally without
 * reloading.
 */
#include "screens/inventory/suppliers_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/async.h"
#include "core/attempt.h"
#include "services/inventory_service.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "kit/paged_list.h"
#include "kit/reload.h"
#include "kit/submit.h"
#include "ui/snack.h"
#include "widgets/list_skeleton.h"

namespace {

// The form of a new supplier; closes its sheet with true once created.
class SupplierForm : public QWidget {
public:
    // Only the name is required; contact, phone and email are sent trimmed as typed, even when
    // empty.
    SupplierForm() {
        setObjectName(QStringLiteral("supplierForm"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(AppTheme::space::xl, AppTheme::space::xl, AppTheme::space::xl, AppTheme::space::xl);
        column->setSpacing(AppTheme::space::sm);
        column->addWidget(kit::label(QStringLiteral("مورد جديد"), AppTheme::TextRole::Title));
        name_ = new QLineEdit;
        name_->setObjectName(QStringLiteral("supplierName"));
        name_->setPlaceholderText(QStringLiteral("اسم المورد"));
        column->addWidget(name_);
        nameError_ = kit::errorLine(QStringLiteral("supplierNameError"));
        column->addWidget(nameError_);
        contact_ = new QLineEdit;
        contact_->setObjectName(QStringLiteral("supplierContact"));
        contact_->setPlaceholderText(QStringLiteral("الشخص المسؤول"));
        column->addWidget(contact_);
        phone_ = kit::ltrField(QStringLiteral("supplierPhone"), QStringLiteral("الهاتف"));
        column->addWidget(phone_);
        email_ = kit::ltrField(QStringLiteral("supplierEmail"), QStringLiteral("البريد (اختياري)"));
        column->addWidget(email_);
        auto* add = new kit::BusyButton(QStringLiteral("إضافة المورد"), QStringLiteral("addSupplier"));
        column->addWidget(add);
        QPointer<SupplierForm> self(this);
        kit::submit(add, [self]() -> QCoro::Task<> {
            if (!self) co_return;
            const QString name = self->name_->text().trimmed();
            // The error line is set on an empty name and cleared on a valid one, so an error from
            // an earlier try disappears.
            kit::setError(self->nameError_, name.isEmpty() ? std::optional<QString>(QStringLiteral("أدخل الاسم"))
                                                           : std::nullopt);
            if (name.isEmpty()) co_return;
            auto creating = InventoryAdminService::createSupplier(self->contact_->text().trimmed(),
                                                                  self->email_->text().trimmed(), name,
                                                                  self->phone_->text().trimmed());
            co_await std::move(creating);
            // The sheet closes with true only after the creation has been awaited and the form
            // still exists.
            if (self) app_sheet::close(self, QVariant(true));
        });
    }

private:
    QLineEdit* name_;
    kit::Label* nameError_;
    QLineEdit* contact_;
    QLineEdit* phone_;
    QLineEdit* email_;
};

// Nothing is sent if the undo window is cancelled or the screen closes during it. The delete's
// awaited value is discarded; once it resumes, the snack and row removal follow.
QCoro::Task<> runDelete(QPointer<SuppliersScreen> self, Supplier s, std::function<void(const QString&)> removeRow) {
    auto waiting = common::undoWindow(self, QStringLiteral("عم ينحذف المورد «") + s.name + QStringLiteral("»…"));
    const bool goAhead = co_await std::move(waiting);
    if (!goAhead || !self) co_return;
    auto deleting = InventoryAdminService::deleteSupplier(s.id);
    (void)co_await std::move(deleting);
    if (!self) co_return;
    common::showAppSnack(self, QStringLiteral("تم حذف «") + s.name + QStringLiteral("»"));
    // Removes the row locally by id instead of refetching the whole list.
    removeRow(s.id);
}

}  // namespace

struct SuppliersScreen::Impl {
    kit::PagedList<Supplier>* list = nullptr;
    // "New" and every bin: one at a time.
    kit::SubmitGroup* actions = nullptr;
};

namespace {

// Builds one supplier card. The muted details line joins the contact and phone with " · " and is
// left out when the supplier has neither.
QWidget* supplierRow(const Supplier& s, kit::SubmitGroup* actions, kit::SubmitWork onDelete) {
    auto* inner = new QWidget;
    auto* line = new QHBoxLayout(inner);
    line->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
    line->addWidget(kit::icon(QStringLiteral("vehicle_truck"), AppTheme::size::icon + 3, AppTheme::primary));
    auto* text = new QVBoxLayout;
    auto* name = kit::label(s.name, AppTheme::TextRole::BodyStrong);
    name->setObjectName(QStringLiteral("supplierName"));
    // A long name wraps whole instead of being cut at a word; the tooltip repeats it.
    name->setWordWrap(true);
    name->setToolTip(s.name);
    text->addWidget(name);
    QStringList parts;
    if (s.contactPerson) parts << *s.contactPerson;
    // The phone reads left to right inside the Arabic line.
    if (s.phone) parts << QChar(0x2066) + *s.phone + QChar(0x2069);
    if (!parts.isEmpty()) {
        auto* details = kit::label(parts.join(QStringLiteral(" · ")), AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
        details->setObjectName(QStringLiteral("supplierDetails"));
        text->addWidget(details);
    }
    line->addLayout(text, 1);
    auto* bin = new QPushButton;
    bin->setObjectName(QStringLiteral("deleteSupplier"));
    bin->setToolTip(QStringLiteral("حذف المورّد"));
    bin->setIcon(app_icon::icon(QStringLiteral("delete"), AppTheme::danger, AppTheme::size::iconSm));
    bin->setProperty("kind", QStringLiteral("text"));
    bin->setCursor(Qt::PointingHandCursor);
    line->addWidget(bin);
    // The supplier id is stored as a property on the outer card.
    auto* row = kit::card({inner});
    row->setObjectName(QStringLiteral("supplierRow"));
    row->setProperty("supplierId", s.id);
    // Through the submit helper: a second press during the undo window or the delete is
    // ignored, and a refusal is its red snack.
    actions->submit(bin, std::move(onDelete));
    return row;
}

}  // namespace

SuppliersScreen::SuppliersScreen(QWidget* parent)
    : kit::Page(QStringLiteral("الموردون"), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("suppliersScreen"));
    setPageKey(QStringLiteral("suppliers"), Aid::Lesson);
    QPointer<SuppliersScreen> self(this);
    d->actions = new kit::SubmitGroup(this);
    auto* create = new QPushButton(QStringLiteral("مورد جديد"));
    create->setObjectName(QStringLiteral("newSupplier"));
    d->actions->submit(create, [self]() -> QCoro::Task<> {
        if (!self) co_return;
        kit::QuietBusy asking;
        auto showing = app_sheet::showAppSheet(self, new SupplierForm);
        const auto created = co_await std::move(showing);
        // Only a sheet closed with true triggers a reload; any other close leaves the list as it
        // is.
        if (self && created && created->toBool()) self->reload();
    });
    addAction(create);

    ListSkeleton::Options skeleton;
    skeleton.count = 5;
    d->list = new kit::PagedList<Supplier>(new ListSkeleton(skeleton));
    d->list->useOuterScroll();
    d->list->rowsLayout()->setSpacing(AppTheme::space::sm);
    d->list->loadView()->setEmptyMessage(QStringLiteral("لا يوجد موردون بعد"));
    // The page index is ignored; each fetch asks for the full supplier list.
    d->list->setFetch([](int) { return InventoryAdminService::suppliers(); });
    d->list->setRow([self](const Supplier& s) {
        // Each row's delete goes through the shared SubmitGroup, so it cannot overlap with "new"
        // or with another delete.
        return supplierRow(s, self->d->actions, [self, s]() -> QCoro::Task<> {
            if (!self) co_return;
            std::function<void(const QString&)> removeRow = [self](const QString& id) {
                // Matches by id, so only the deleted supplier's row leaves the list; the removal's
                // result is discarded.
                if (self) (void)self->d->list->remove([&id](const Supplier& x) { return x.id == id; });
            };
            auto deleting = runDelete(self, s, removeRow);
            co_await std::move(deleting);
        });
    });
    column()->addWidget(d->list, 1);
    kit::setReload(
        this,
        [self] {
            if (self) self->reload();
        },
        kit::RefreshAction::None);
    // The first load happens at construction; later reloads come from the reload hook or a created
    // supplier.
    reload();
}

SuppliersScreen::~SuppliersScreen() = default;

void SuppliersScreen::reload() { d->list->reload(); }
