// The memberships tab: the customers' memberships by status, granting a membership product
// to a customer picked from the store's customers, extending and cancelling, and the export.

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

#include "core/formatters.h"
#include "screens/digital/digital_style.h"
#include "screens/digital/hub_common.h"
#include "screens/digital/hub_tabs.h"
#include "services/digital_hub_service.h"
#include "ui/alert_dialog.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "ui/snack.h"

namespace digital_hub_ui {

namespace {

// Label text and colour of a membership's status button.
struct StatusLook {
    const char* label;
    QColor colour;
};

// Only "active" is green. "scheduled" and "cancelled" have labels of their own, and every other
// status, "expired" or any unknown value alike, falls to the last label in grey.
StatusLook lookOf(const QString& status) {
    if (status == QLatin1String("active")) return {"فعّالة", digital_style::green};
    if (status == QLatin1String("scheduled")) return {"تجديد قادم", digital_style::grey};
    if (status == QLatin1String("cancelled")) return {"ملغاة", digital_style::grey};
    return {"منتهية", digital_style::grey};
}

// One message for both grant and extend when the number of days can't be read.
const char* const kNotDays = "اكتب عدد الأيام رقمًا صحيحًا.";

class MembershipsTab : public HubTab {
public:
    MembershipsTab() : HubTab(QStringLiteral("membershipsTab")) { reload(); }

    // The filter is copied when reload is called, so the request asks for the filter chosen at
    // that moment, even if status_ changes before it runs.
    void reload() override {
        QPointer<MembershipsTab> self(this);
        const QString status = status_;
        load([status] { return DigitalHubService::memberships(status); },
             [self](const Memberships& m) {
                 if (self) self->fill(m);
             });
    }

private:
    // Awaitable version of reload, used by act so an action's task ends after the list is redrawn.
    QCoro::Task<> reloadNow() {
        QPointer<MembershipsTab> self(this);
        const QString status = status_;
        auto running = loadNow([status] { return DigitalHubService::memberships(status); },
                               [self](const Memberships& m) {
                                   if (self) self->fill(m);
                               });
        co_await std::move(running);
    }

    void fill(const Memberships& m) {
        data_ = m;
        clearBody();
        QPointer<MembershipsTab> self(this);

        auto* filters = new kit::Segmented(QStringLiteral("membershipFilter"));
        const std::pair<const char*, const char*> choices[] = {{"active", "فعّالة"}, {"expired", "منتهية"}, {"all", "الكل"}};
        for (const auto& [value, label] : choices) filters->add(QString::fromLatin1(value), QString::fromUtf8(label));
        // The strip starts on the filter kept in status_, which survives every refill.
        filters->setCurrent(status_);
        QObject::connect(filters, &kit::Segmented::chosen, this, [self](const QString& v) {
            // Choosing the filter already shown does nothing; any other one replaces status_ and
            // reloads.
            if (!self || self->status_ == v) return;
            self->status_ = v;
            self->forgetAndReload();
        });
        body()->addWidget(filters);

        auto* actions = new QHBoxLayout;
        // Granting needs a plan to choose from, so the button shows only when data_ holds plans.
        // Alone, the Excel button takes stretch 1 and fills the row.
        if (!m.plans.empty()) {
            auto* grant = new kit::BusyButton(QStringLiteral("امنح عضوية"), QStringLiteral("grantMembership"));
            QObject::connect(grant, &QPushButton::clicked, this, [self] {
                if (self) async::spawn(self->grant());
            });
            actions->addWidget(grant, 1);
        }
        auto* excel = new QPushButton(QStringLiteral("Excel"));
        excel->setObjectName(QStringLiteral("exportMemberships"));
        QObject::connect(excel, &QPushButton::clicked, this, [self] {
            if (self) async::spawn(runExport(self.data(), [] { return DigitalHubService::exportMemberships(); }));
        });
        actions->addWidget(excel, m.plans.empty() ? 1 : 0);
        body()->addLayout(actions);

        // "None yet" only while there are none: a store can hold memberships of a plan it has
        // since taken off sale.
        if (m.plans.empty() && m.rows.empty()) {
            auto* hint = kit::paragraph(QStringLiteral("لا توجد عضويات بعد. أضف منتجًا واختر «عضوية» في التسليم الرقمي: مدّة، وما الذي "
                                                       "تفتحه، وخصم للأعضاء."),
                                        AppTheme::TextRole::Label, AppTheme::Tone::Muted);
            hint->setObjectName(QStringLiteral("membershipsHint"));
            body()->addWidget(hint);
        }
        // The empty-list line is for a store that has plans; without plans and rows the hint above
        // is shown instead, so the two never show together.
        if (m.rows.empty() && !m.plans.empty()) {
            auto* none = kit::label(QStringLiteral("لا توجد عضويات في هذه القائمة."), AppTheme::TextRole::Body, AppTheme::Tone::Muted);
            none->setObjectName(QStringLiteral("membershipsEmpty"));
            none->setAlignment(Qt::AlignCenter);
            body()->addWidget(none);
        }
        for (const MembershipRow& r : m.rows) {
            // Plan name (empty when missing), then the end date or a dash, then the phone when
            // there is one, e.g. "Gold · حتى <date> · <phone>".
            QString subtitle = r.planName.value_or(QString()) + QStringLiteral(" · حتى ") +
                               (r.endsAt ? Fmt::shortDate(*r.endsAt) : QStringLiteral("—"));
            if (r.customerPhone) subtitle += QStringLiteral(" · ") + *r.customerPhone;
            const StatusLook look = lookOf(r.status);
            auto* face = new QPushButton(QString::fromUtf8(look.label));
            face->setObjectName(QStringLiteral("membershipActions"));
            face->setProperty("kind", QStringLiteral("text"));
            face->setCursor(Qt::PointingHandCursor);
            kit::setTextColor(face, look.colour);
            // Copied by value into the click handler so the menu gets this row even after data_ is
            // replaced by a reload.
            const MembershipRow row = r;
            QObject::connect(face, &QPushButton::clicked, this, [self, row] {
                if (self) async::spawn(self->rowMenu(row));
            });
            QVBoxLayout* card = nullptr;
            QWidget* frame = hubCard(QStringLiteral("membershipCard"), QString(), &card);
            card->addWidget(hubRow(QStringLiteral("membershipRow"), r.customerName.value_or(QStringLiteral("—")), subtitle, face));
            body()->addWidget(frame);
        }
        body()->addStretch(1);
    }

    // Another filter is another question: the skeleton shows until its answer.
    void forgetAndReload() {
        clearBody();
        forget();
        reload();
    }

    // Runs one operation through announce and reloads the list only when it succeeds. grant,
    // extend and cancel each go through here, and the call is built in a std::function so it is
    // made inside announce.
    QCoro::Task<> act(std::function<QCoro::Task<QString>()> operation) {
        QPointer<MembershipsTab> self(this);
        auto running = announce(self.data(), operation());
        const bool done = co_await std::move(running);
        if (!done || !self) co_return;
        auto reloading = self->reloadNow();
        co_await std::move(reloading);
    }

    QCoro::Task<> grant() {
        QPointer<MembershipsTab> self(this);
        auto picking = pickCustomer(this);
        const std::optional<Customer> customer = co_await std::move(picking);
        // Checked again after the picker: a reload may have replaced data_ while it was open.
        if (!self || !customer || self->data_.plans.empty()) co_return;
        // The plans are copied so the dialog's choices and the plan chosen from them don't change
        // if data_ is replaced.
        const std::vector<MembershipPlan> plans = self->data_.plans;
        // taken and days are shared with the widget handlers and read after the dialog closes, so
        // they live on the heap. taken starts at 0, the combo's first item.
        auto taken = std::make_shared<int>(0);
        // Days start from the first plan's length when it has one, and from 30 when it has none.
        auto days = std::make_shared<QString>(plans[0].membershipDays ? QString::number(*plans[0].membershipDays)
                                                                       : QStringLiteral("30"));
        auto* dialog = new AlertDialog(QStringLiteral("عضوية لـ") + customer->name);
        dialog->setObjectName(QStringLiteral("grantDialog"));
        auto* content = new QWidget;
        auto* col = new QVBoxLayout(content);
        col->setContentsMargins(0, 0, 0, 0);
        col->addWidget(kit::label(QStringLiteral("العضوية"), AppTheme::TextRole::Label));
        auto* plan = new QComboBox;
        plan->setObjectName(QStringLiteral("grantPlan"));
        for (const MembershipPlan& p : plans) plan->addItem(p.name, p.id);
        col->addWidget(plan);
        col->addWidget(kit::label(QStringLiteral("كم يومًا"), AppTheme::TextRole::Label));
        auto* field = kit::ltrField(QStringLiteral("grantDays"), QString());
        field->setText(*days);
        col->addWidget(field);
        QObject::connect(field, &QLineEdit::textChanged, field, [days](const QString& t) { *days = t; });
        QPointer<QLineEdit> daysField(field);
        // Picking a plan copies its length into the days box when it has one; a plan without one
        // keeps what is typed. An index outside the list is ignored, so taken always stays a valid
        // index.
        QObject::connect(plan, &QComboBox::currentIndexChanged, plan, [taken, plans, daysField](int index) {
            if (index < 0 || index >= static_cast<int>(plans.size())) return;
            *taken = index;
            if (plans[index].membershipDays && daysField) daysField->setText(QString::number(*plans[index].membershipDays));
        });
        dialog->setContent(content);
        dialog->addAction(QStringLiteral("إلغاء"), false)->setObjectName(QStringLiteral("grantCancel"));
        dialog->addAction(QStringLiteral("امنح"), true, AlertDialog::ActionKind::Filled)->setObjectName(QStringLiteral("grantYes"));
        auto asking = app_sheet::showAppDialog(this, dialog);
        const app_sheet::Result answer = co_await std::move(asking);
        // Only the grant action answers true; cancel or closing the dialog ends here.
        if (!self || !answer || !answer->toBool()) co_return;
        const QString typed = days->trimmed();
        std::optional<int64_t> count;
        // An empty box sends no count at all; text that typedDays refuses shows the message and
        // sends nothing.
        if (!typed.isEmpty()) {
            count = digital_hub::typedDays(typed);
            if (!count) {
                common::showAppSnack(self, QString::fromUtf8(kNotDays), true);
                co_return;
            }
        }
        const QString customerId = customer->id;
        const QString productId = plans[*taken].id;
        std::function<QCoro::Task<QString>()> operation = [customerId, productId, count] {
            return DigitalHubService::grantMembership(customerId, productId, count);
        };
        auto acting = self->act(std::move(operation));
        co_await std::move(acting);
    }

    // Extending is always offered; cancelling is hidden for a membership already cancelled. Any
    // choice other than "extend" leads to cancel.
    QCoro::Task<> rowMenu(MembershipRow row) {
        QPointer<MembershipsTab> self(this);
        auto* menu = new SheetMenu;
        menu->setObjectName(QStringLiteral("membershipMenu"));
        menu->addAction(QString(), QStringLiteral("مدّد"), QStringLiteral("extend"))->setObjectName(QStringLiteral("membershipExtend"));
        if (row.status != QLatin1String("cancelled"))
            menu->addAction(QString(), QStringLiteral("ألغِ"), QStringLiteral("cancel"), true)
                ->setObjectName(QStringLiteral("membershipCancel"));
        auto choosing = app_sheet::showAppSheet<QString>(this, menu);
        const std::optional<QString> choice = co_await std::move(choosing);
        if (!self || !choice) co_return;
        if (*choice == QLatin1String("extend")) {
            auto extending = self->extend(row.id);
            co_await std::move(extending);
        } else {
            auto cancelling = self->cancel(row.id);
            co_await std::move(cancelling);
        }
    }

    QCoro::Task<> extend(QString id) {
        QPointer<MembershipsTab> self(this);
        // Extension starts at 30 days in the box.
        auto days = std::make_shared<QString>(QStringLiteral("30"));
        auto* dialog = new AlertDialog(QStringLiteral("تمديد لكم يومًا؟"));
        dialog->setObjectName(QStringLiteral("extendDialog"));
        auto* field = kit::ltrField(QStringLiteral("extendDays"), QString());
        field->setText(*days);
        QObject::connect(field, &QLineEdit::textChanged, field, [days](const QString& t) { *days = t; });
        dialog->setContent(field);
        dialog->addAction(QStringLiteral("إلغاء"), false)->setObjectName(QStringLiteral("extendCancel"));
        dialog->addAction(QStringLiteral("مدّد"), true, AlertDialog::ActionKind::Filled)->setObjectName(QStringLiteral("extendYes"));
        field->setFocus();
        auto asking = app_sheet::showAppDialog(this, dialog);
        const app_sheet::Result answer = co_await std::move(asking);
        if (!self || !answer || !answer->toBool()) co_return;
        const digital_hub::Typed typed = digital_hub::readTyped(*days);
        const std::optional<int64_t> count = digital_hub::typedDays(*days);
        // Unreadable text, or non-empty text that typedDays refuses, brings the message.
        if (typed.unreadable || (!typed.empty && !count)) {
            common::showAppSnack(self, QString::fromUtf8(kNotDays), true);
            co_return;
        }
        // An empty box, or a count of zero or less, closes quietly without a request.
        if (!count || *count <= 0) co_return;
        const int64_t n = *count;
        std::function<QCoro::Task<QString>()> operation = [id, n] { return DigitalHubService::extendMembership(id, n); };
        auto acting = self->act(std::move(operation));
        co_await std::move(acting);
    }

    QCoro::Task<> cancel(QString id) {
        QPointer<MembershipsTab> self(this);
        auto* ask = new AlertDialog(QStringLiteral("هل نلغي هذه العضوية؟"), QStringLiteral("يُغلق الوصول فورًا."));
        ask->setObjectName(QStringLiteral("cancelMembershipDialog"));
        ask->addAction(QStringLiteral("لا"), false)->setObjectName(QStringLiteral("cancelMembershipNo"));
        ask->addAction(QStringLiteral("ألغِ"), true, AlertDialog::ActionKind::Danger)->setObjectName(QStringLiteral("cancelMembershipYes"));
        auto asking = app_sheet::showAppDialog(this, ask);
        const app_sheet::Result answer = co_await std::move(asking);
        if (!self || !answer || !answer->toBool()) co_return;
        // Reached only after the danger action is confirmed.
        std::function<QCoro::Task<QString>()> operation = [id] { return DigitalHubService::cancelMembership(id); };
        auto acting = self->act(std::move(operation));
        co_await std::move(acting);
    }

    // The last list drawn; grant reads its plans.
    Memberships data_;
    // Matches the value of the first filter choice, so the first load asks for active memberships.
    QString status_ = QStringLiteral("active");
};

}  // namespace

// Returns a new tab, which starts loading in its constructor.
HubTab* makeMembershipsTab() { return new MembershipsTab; }

}  // namespace digital_hub_ui
