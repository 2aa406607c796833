// The payment confirmation tab: the private link to which the merchant's phone forwards
// Sham Cash notifications (shown once, right after it is made, and never stored), automatic
// confirmation with an optional cap, and the latest forwarded transfers.

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/bidi_text.h"
#include "core/api_client.h"
#include "core/formatters.h"
#include "screens/digital/digital_style.h"
#include "screens/digital/hub_common.h"
#include "screens/digital/hub_tabs.h"
#include "screens/screen_registry.h"
#include "services/digital_hub_service.h"
#include "ui/alert_dialog.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "widgets/app_switch.h"
#include "widgets/help_tip.h"
#include "screens/orders/orders_routes.h"

namespace digital_hub_ui {

namespace {

struct Outcome {
    const char* label;
    QColor colour;
};

Outcome outcomeOf(const QString& status) {
    if (status == QLatin1String("matched")) return {"تأكّد", digital_style::green};
    if (status == QLatin1String("needs_review")) return {"تحتاج إلى مراجعتك", digital_style::amber};
    if (status == QLatin1String("unreadable")) return {"لم يُقرأ", digital_style::grey};
    if (status == QLatin1String("duplicate")) return {"مكرّر", digital_style::grey};
    return {"غير مطابق", digital_style::grey};
}

class AutoConfirmTab : public HubTab {
public:
    AutoConfirmTab() : HubTab(QStringLiteral("autoConfirmTab")) { reload(); }

    void reload() override {
        QPointer<AutoConfirmTab> self(this);
        load([] { return DigitalHubService::autoConfirm(); },
             [self](const AutoConfirm& a) {
                 if (self) self->apply(a);
             });
    }

private:
    QCoro::Task<> reloadNow() {
        QPointer<AutoConfirmTab> self(this);
        auto running = loadNow([] { return DigitalHubService::autoConfirm(); },
                               [self](const AutoConfirm& a) {
                                   if (self) self->apply(a);
                               });
        co_await std::move(running);
    }

    // The server's values replace the switch and the cap; a link in the reply is kept for as
    // long as the hub is open, in memory only.
    void apply(const AutoConfirm& a) {
        settings_ = a;
        enabled_ = a.enabled;
        cap_ = a.maxAutoAmount ? Fmt::trimNum(*a.maxAutoAmount) : QString();
        if (a.hookUrl) link_ = *a.hookUrl;
        draw();
    }

    void setBusy(bool busy) {
        busy_ = busy;
        if (save_) save_->setEnabled(!busy);
        if (rotate_) rotate_->setEnabled(!busy);
    }

    void draw() {
        clearBody();
        save_ = nullptr;
        rotate_ = nullptr;
        auto* intro = kit::paragraph(
            QStringLiteral("يمرّر هاتفك (أندرويد) إشعار حوالة شام كاش إلى رابط خاص بمتجرك. إذا كان هناك طلب شام كاش وحيد "
                           "بانتظار نفس المبلغ، يتأكّد الطلب تلقائيًا ويصل المنتج الرقمي إلى الزبون فورًا، حتى لو كنت نائمًا. "
                           "وأي التباس ينتظر مراجعتك."),
            AppTheme::TextRole::Label, AppTheme::Tone::Muted);
        body()->addWidget(intro);

        QVBoxLayout* linkCol = nullptr;
        body()->addWidget(hubCard(QStringLiteral("hookCard"), QStringLiteral("رابط متجرك"), &linkCol));
        if (link_.isEmpty()) {
            QString state;
            if (settings_.configured) {
                state = QStringLiteral("الرابط يعمل");
                if (settings_.lastSeenAt) state += QStringLiteral(" — آخر إشعار ") + Fmt::timeAgo(*settings_.lastSeenAt);
                state += QStringLiteral(". حفاظًا على أمانك لا نعرضه مرة أخرى؛ إذا ضاع أنشئ رابطًا جديدًا.");
            } else {
                state = QStringLiteral("لم تُنشئ رابطًا بعد.");
            }
            auto* line = kit::paragraph(state);
            line->setObjectName(QStringLiteral("hookState"));
            linkCol->addWidget(line);
        } else {
            auto* shownLink = kit::paragraph(link_);
            shownLink->setObjectName(QStringLiteral("hookUrl"));
            shownLink->setLayoutDirection(Qt::LeftToRight);
            shownLink->setTextInteractionFlags(Qt::TextSelectableByMouse);
            QFont mono = shownLink->font();
            mono.setStyleHint(QFont::Monospace);
            mono.setFamily(QStringLiteral("monospace"));
            shownLink->setFont(mono);
            linkCol->addWidget(shownLink);
            auto* row = new QHBoxLayout;
            auto* copyLink = kit::link(QStringLiteral("انسخ"), QStringLiteral("copyHookUrl"));
            QPointer<AutoConfirmTab> self(this);
            const QString link = link_;
            QObject::connect(copyLink, &QPushButton::clicked, this, [self, link] {
                if (self) copy(self, link);
            });
            row->addWidget(copyLink);
            auto* once = kit::label(QStringLiteral("يظهر مرة واحدة — انسخه الآن."), AppTheme::TextRole::Caption,
                                    AppTheme::Tone::Warning);
            row->addWidget(once, 1);
            linkCol->addLayout(row);
        }
        rotate_ = new QPushButton(settings_.configured ? QStringLiteral("أنشئ رابطًا جديدًا") : QStringLiteral("أنشئ الرابط"));
        rotate_->setObjectName(QStringLiteral("rotateHook"));
        {
            QPointer<AutoConfirmTab> self(this);
            QObject::connect(rotate_, &QPushButton::clicked, this, [self] {
                if (self) async::spawn(self->rotate());
            });
        }
        linkCol->addWidget(rotate_);
        auto* hint = kit::paragraph(
            bidi_text::isolateLatinRuns(QStringLiteral(
                "في تطبيق مثل MacroDroid: محفّز «إشعار من شام كاش» ← إجراء «HTTP POST» إلى الرابط، والجسم ")) +
                bidi_text::ltr(QStringLiteral("{\"text\": \"[notification]\"}")) + QStringLiteral("."),
            AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
        hint->setObjectName(QStringLiteral("autoConfirmHint"));
        linkCol->addWidget(hint);

        QVBoxLayout* settingsCol = nullptr;
        body()->addWidget(hubCard(QStringLiteral("autoConfirmSettings"), QStringLiteral("الإعدادات"), &settingsCol));
        auto* toggle = new AppSwitchListTile(QStringLiteral("أكّد الطلبات تلقائيًا"), enabled_);
        toggle->setObjectName(QStringLiteral("autoConfirmSwitch"));
        {
            QPointer<AutoConfirmTab> self(this);
            QPointer<AppSwitchListTile> tile(toggle);
            toggle->setOnChanged([self, tile](bool on) {
                if (!self) return;
                self->enabled_ = on;
                if (tile) tile->setValue(on);
            });
        }
        settingsCol->addWidget(toggle);
        settingsCol->addWidget(new TipLabel(QStringLiteral("سقف المبلغ (") + Fmt::currencySymbol(ApiClient::currency) +
                                                QStringLiteral(") — اختياري"),
                                            QStringLiteral("الحوالة الأكبر منه تنتظر مراجعتك.")));
        capField_ = kit::ltrField(QStringLiteral("autoConfirmCap"), QString());
        capField_->setText(cap_);
        {
            QPointer<AutoConfirmTab> self(this);
            QObject::connect(capField_, &QLineEdit::textEdited, this, [self](const QString& t) {
                if (self) self->cap_ = t;
            });
        }
        settingsCol->addWidget(capField_);
        save_ = new kit::BusyButton(QStringLiteral("احفظ"), QStringLiteral("saveAutoConfirm"));
        {
            QPointer<AutoConfirmTab> self(this);
            kit::SubmitOptions options{kHubError};
            kit::submit(save_, [self]() -> QCoro::Task<> {
                if (!self) co_return;
                auto saving = self->save();
                co_await std::move(saving);
            }, options);
        }
        settingsCol->addWidget(save_);

        QVBoxLayout* paymentsCol = nullptr;
        body()->addWidget(hubCard(QStringLiteral("paymentsCard"), QStringLiteral("آخر الحوالات"), &paymentsCol));
        if (settings_.payments.empty()) {
            auto* none = kit::label(QStringLiteral("لم يصل أي إشعار بعد."), AppTheme::TextRole::Body, AppTheme::Tone::Muted);
            none->setObjectName(QStringLiteral("paymentsEmpty"));
            paymentsCol->addWidget(none);
        }
        for (const IncomingPayment& p : settings_.payments) {
            const QString title = p.amount ? Fmt::money(*p.amount, ApiClient::currency) : QStringLiteral("بلا مبلغ");
            QStringList parts;
            if (p.sender) parts << QStringLiteral("من ") + *p.sender;
            if (p.orderNumber) parts << QStringLiteral("#") + *p.orderNumber;
            if (p.note) parts << *p.note;
            if (p.createdAt) parts << Fmt::timeAgo(*p.createdAt);
            const Outcome o = outcomeOf(p.status);
            QWidget* row = hubRow(QStringLiteral("paymentRow"), title, parts.join(QStringLiteral(" · ")),
                                  endText(QStringLiteral("paymentStatus"), QString::fromUtf8(o.label), o.colour));
            if (p.orderId) {
                auto* tap = new kit::TapCard;
                tap->setObjectName(QStringLiteral("paymentOrder"));
                tap->setBorderless();
                auto* inside = new QVBoxLayout(tap);
                inside->setContentsMargins(0, 0, 0, 0);
                inside->addWidget(row);
                const QString orderId = *p.orderId;
                QPointer<AutoConfirmTab> self(this);
                QObject::connect(tap, &kit::TapCard::tapped, this, [self, orderId] {
                    if (!self) return;
                    if (Navigator* nav = Navigator::of(self)) {
                        const routes::OrderDetail route{orderId};
                        async::spawn(nav->push(screens::open(route)));
                    }
                });
                paymentsCol->addWidget(tap);
            } else {
                paymentsCol->addWidget(row);
            }
        }
        body()->addStretch(1);
        setBusy(busy_);
    }

    // The cap as typed: "," between thousands and Arabic-Indic digits are read; an empty
    // field is no cap, and a text that is still no number is refused, never sent as no cap.
    QCoro::Task<> save() {
        QPointer<AutoConfirmTab> self(this);
        const digital_hub::Typed cap = digital_hub::readTyped(capField_ ? capField_->text() : cap_);
        if (cap.unreadable) {
            common::showAppSnack(this, QStringLiteral("اكتب سقف المبلغ رقمًا، أو اتركه فارغًا بلا سقف."), true);
            co_return;
        }
        setBusy(true);
        const std::optional<double> value = cap.empty ? std::nullopt : std::optional<double>(cap.value);
        auto saving = announce(self.data(), DigitalHubService::saveAutoConfirm(enabled_, value));
        const bool saved = co_await std::move(saving);
        if (!self) co_return;
        if (!saved) {
            self->setBusy(false);
            co_return;
        }
        auto reloading = self->reloadNow();
        co_await std::move(reloading);
        if (self) self->setBusy(false);
    }

    QCoro::Task<> rotate() {
        QPointer<AutoConfirmTab> self(this);
        if (busy_) co_return;
        if (settings_.configured) {
            auto* ask = new AlertDialog(QStringLiteral("رابط جديد؟"),
                                        QStringLiteral("يتوقف الرابط القديم فورًا، ويجب أن تضع الجديد في تطبيق هاتفك."));
            ask->setObjectName(QStringLiteral("rotateHookDialog"));
            ask->addAction(QStringLiteral("لا"), false)->setObjectName(QStringLiteral("rotateNo"));
            ask->addAction(QStringLiteral("أنشئ رابطًا جديدًا"), true, AlertDialog::ActionKind::Filled)
                ->setObjectName(QStringLiteral("rotateYes"));
            auto asking = app_sheet::showAppDialog(this, ask);
            const app_sheet::Result answer = co_await std::move(asking);
            if (!self || !answer || !answer->toBool()) co_return;
        }
        setBusy(true);
        auto rotating = async::attempt(DigitalHubService::rotateAutoConfirm());
        auto result = co_await std::move(rotating);
        if (!self) co_return;
        self->busy_ = false;
        if (!result) {
            common::showAppSnack(self, handle(result.failure()), true);
            self->setBusy(false);
            co_return;
        }
        self->apply(*result);
    }

    AutoConfirm settings_;
    QString link_;  // the private link, shown while the hub is open; never stored
    QString cap_;
    bool enabled_ = false;
    bool busy_ = false;
    QLineEdit* capField_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* rotate_ = nullptr;
};

}  // namespace

HubTab* makeAutoConfirmTab() { return new AutoConfirmTab; }

}  // namespace digital_hub_ui
