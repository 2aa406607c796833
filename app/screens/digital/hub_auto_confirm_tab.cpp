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

// Pairs a label with the colour a forwarded transfer's status is shown in.
struct Outcome {
    const char* label;
    QColor colour;
};

// Maps a payment's status to its label and colour: only "matched" is green and only "needs_review"
// amber; "unreadable" and "duplicate" have their own grey labels, and any other status, an empty
// one included, falls to the last label in grey.
Outcome outcomeOf(const QString& status) {
    if (status == QLatin1String("matched")) return {"تأكّد", digital_style::green};
    if (status == QLatin1String("needs_review")) return {"تحتاج إلى مراجعتك", digital_style::amber};
    if (status == QLatin1String("unreadable")) return {"لم يُقرأ", digital_style::grey};
    if (status == QLatin1String("duplicate")) return {"مكرّر", digital_style::grey};
    return {"غير مطابق", digital_style::grey};
}

// Each draw rebuilds the whole tab from settings_, link_, cap_ and enabled_, so the fields, not
// the widgets, carry what the merchant typed or toggled across reloads.
class AutoConfirmTab : public HubTab {
public:
    AutoConfirmTab() : HubTab(QStringLiteral("autoConfirmTab")) {
        // Saving and making a new link: one at a time, and the buttons drawn again by the
        // reload that follows a save stay locked until it has landed.
        actions_ = new kit::SubmitGroup(this);
        // Must come after actions_ is made, since the draw that the loaded reply triggers hands
        // its buttons to actions_->submit.
        reload();
    }

    // Fire-and-forget load; the QPointer guard drops a reply that lands after the tab is gone, so
    // apply never runs on a destroyed tab.
    void reload() override {
        QPointer<AutoConfirmTab> self(this);
        load([] { return DigitalHubService::autoConfirm(); },
             [self](const AutoConfirm& a) {
                 if (self) self->apply(a);
             });
    }

private:
    // The awaitable form of reload, used by save so the submit group's lock is held until the
    // fresh settings have been applied and drawn.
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
        // A missing cap becomes an empty field; a present one is formatted by Fmt::trimNum before
        // it is shown.
        cap_ = a.maxAutoAmount ? Fmt::trimNum(*a.maxAutoAmount) : QString();
        // Only a reply that carries a link overwrites link_, so a later reload without one keeps
        // showing the link made earlier.
        if (a.hookUrl) link_ = *a.hookUrl;
        draw();
    }

    void draw() {
        // Everything is drawn anew from the fields, so any widget from the previous draw is gone
        // after this.
        clearBody();
        // Reset because the old buttons belonged to the cleared body; linkCard and settingsCard
        // assign the new ones.
        save_ = nullptr;
        rotate_ = nullptr;
        auto* intro = kit::paragraph(
            QStringLiteral("يمرّر هاتفك (أندرويد) إشعار حوالة شام كاش إلى رابط خاص بمتجرك. إذا كان هناك طلب شام كاش وحيد "
                           "بانتظار نفس المبلغ، يتأكّد الطلب تلقائيًا ويصل المنتج الرقمي إلى الزبون فورًا، حتى لو كنت نائمًا. "
                           "وأي التباس ينتظر مراجعتك."),
            AppTheme::TextRole::Label, AppTheme::Tone::Muted);
        body()->addWidget(intro);
        body()->addWidget(linkCard());
        body()->addWidget(settingsCard());
        body()->addWidget(paymentsCard());
        body()->addStretch(1);
    }

    // The private link once, right after it was made; else whether one works. Then the button
    // that makes a new one, and how to forward the notifications to it.
    QWidget* linkCard() {
        QVBoxLayout* linkCol = nullptr;
        QWidget* card = hubCard(QStringLiteral("hookCard"), QStringLiteral("رابط متجرك"), &linkCol);
        // A link is shown only while link_ holds one; otherwise the card states whether a link
        // exists and when it last received a notification.
        if (link_.isEmpty()) linkCol->addWidget(linkState());
        else addShownLink(linkCol);
        // The label depends on whether the server already has a link, the same flag that makes
        // rotate ask before replacing it.
        rotate_ = new kit::BusyButton(settings_.configured ? QStringLiteral("أنشئ رابطًا جديدًا") : QStringLiteral("أنشئ الرابط"),
                                      QStringLiteral("rotateHook"));
        rotate_->setKind(QStringLiteral("outlined"));
        {
            QPointer<AutoConfirmTab> self(this);
            // The task re-checks self because the submit group may run it after the tab is gone;
            // errors are reported with kHubError.
            actions_->submit(rotate_, [self]() -> QCoro::Task<> {
                if (!self) co_return;
                auto rotating = self->rotate();
                co_await std::move(rotating);
            }, kit::SubmitOptions{kHubError, {}, {}});
        }
        linkCol->addWidget(rotate_);
        auto* hint = kit::paragraph(
            bidi_text::isolateLatinRuns(QStringLiteral(
                "في تطبيق مثل MacroDroid: محفّز «إشعار من شام كاش» ← إجراء «HTTP POST» إلى الرابط، والجسم ")) +
                bidi_text::ltr(QStringLiteral("{\"text\": \"[notification]\"}")) + QStringLiteral("."),
            AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
        hint->setObjectName(QStringLiteral("autoConfirmHint"));
        linkCol->addWidget(hint);
        return card;
    }

    QWidget* linkState() const {
        QString state;
        if (settings_.configured) {
            state = QStringLiteral("الرابط يعمل");
            // The time of the last notification is added only when the server reports one.
            if (settings_.lastSeenAt) state += QStringLiteral(" — آخر إشعار ") + Fmt::timeAgo(*settings_.lastSeenAt);
            state += QStringLiteral(". حفاظًا على أمانك لا نعرضه مرة أخرى؛ إذا ضاع أنشئ رابطًا جديدًا.");
        } else {
            state = QStringLiteral("لم تُنشئ رابطًا بعد.");
        }
        auto* line = kit::paragraph(state);
        line->setObjectName(QStringLiteral("hookState"));
        return line;
    }

    void addShownLink(QVBoxLayout* linkCol) {
        auto* shownLink = kit::paragraph(link_);
        shownLink->setObjectName(QStringLiteral("hookUrl"));
        // The link is a left-to-right, mouse-selectable monospace line, so it reads and can be
        // selected in its true order.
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
        // Captured by value, so the copy button copies exactly the link this draw showed.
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

    // The switch, the optional cap and the save.
    QWidget* settingsCard() {
        QVBoxLayout* settingsCol = nullptr;
        QWidget* card = hubCard(QStringLiteral("autoConfirmSettings"), QStringLiteral("الإعدادات"), &settingsCol);
        QPointer<AutoConfirmTab> self(this);
        auto* toggle = new AppSwitchListTile(QStringLiteral("أكّد الطلبات تلقائيًا"), enabled_);
        toggle->setObjectName(QStringLiteral("autoConfirmSwitch"));
        QPointer<AppSwitchListTile> tile(toggle);
        // Changing the switch only updates enabled_ and the tile; nothing reaches the server until
        // the merchant saves.
        toggle->setOnChanged([self, tile](bool on) {
            if (!self) return;
            self->enabled_ = on;
            if (tile) tile->setValue(on);
        });
        settingsCol->addWidget(toggle);
        settingsCol->addWidget(new TipLabel(QStringLiteral("سقف المبلغ (") + Fmt::currencySymbol(ApiClient::currency) +
                                                QStringLiteral(") — اختياري"),
                                            QStringLiteral("الحوالة الأكبر منه تنتظر مراجعتك.")));
        // A new field each draw, refilled from cap_ so text typed before a redraw survives it.
        capField_ = kit::ltrField(QStringLiteral("autoConfirmCap"), QString());
        capField_->setText(cap_);
        // textEdited fires on the user's typing, not on the setText above, so filling the field
        // never echoes back into cap_.
        QObject::connect(capField_, &QLineEdit::textEdited, this, [self](const QString& t) {
            if (self) self->cap_ = t;
        });
        settingsCol->addWidget(capField_);
        save_ = new kit::BusyButton(QStringLiteral("احفظ"), QStringLiteral("saveAutoConfirm"));
        actions_->submit(save_, [self]() -> QCoro::Task<> {
            if (!self) co_return;
            auto saving = self->save();
            co_await std::move(saving);
        }, kit::SubmitOptions{kHubError, {}, {}});
        settingsCol->addWidget(save_);
        return card;
    }

    // The latest forwarded transfers; one that matched an order opens it.
    QWidget* paymentsCard() {
        QVBoxLayout* paymentsCol = nullptr;
        QWidget* card = hubCard(QStringLiteral("paymentsCard"), QStringLiteral("آخر الحوالات"), &paymentsCol);
        if (settings_.payments.empty()) {
            auto* none = kit::label(QStringLiteral("لم يصل أي إشعار بعد."), AppTheme::TextRole::Body, AppTheme::Tone::Muted);
            none->setObjectName(QStringLiteral("paymentsEmpty"));
            paymentsCol->addWidget(none);
        }
        // Each transfer in the reply gets one row, in the server's order.
        for (const IncomingPayment& p : settings_.payments) paymentsCol->addWidget(paymentRow(p));
        return card;
    }

    QWidget* paymentRow(const IncomingPayment& p) {
        // A transfer whose amount could not be read still gets a row, titled with a fixed text
        // instead of a sum.
        const QString title = p.amount ? Fmt::money(*p.amount, ApiClient::currency) : QStringLiteral("بلا مبلغ");
        QStringList parts;
        if (p.sender) parts << QStringLiteral("من ") + *p.sender;
        if (p.orderNumber) parts << QStringLiteral("#") + *p.orderNumber;
        if (p.note) parts << *p.note;
        // Only the parts present are joined; a transfer with a sender and a time alone reads as
        // the sender part, " · ", then the time ago.
        if (p.createdAt) parts << Fmt::timeAgo(*p.createdAt);
        const Outcome o = outcomeOf(p.status);
        QWidget* row = hubRow(QStringLiteral("paymentRow"), title, parts.join(QStringLiteral(" · ")),
                              endText(QStringLiteral("paymentStatus"), QString::fromUtf8(o.label), o.colour));
        // Without an order the row stays a plain row; with one it is wrapped in a borderless tap
        // card that opens that order.
        if (!p.orderId) return row;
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
                // Spawned rather than awaited because a click handler cannot wait; the order
                // screen is opened through the screen registry.
                async::spawn(nav->push(screens::open(route)));
            }
        });
        return tap;
    }

    // The cap as typed: "," between thousands and Arabic-Indic digits are read; an empty
    // field is no cap, and a text that is still no number is refused, never sent as no cap.
    QCoro::Task<> save() {
        QPointer<AutoConfirmTab> self(this);
        // Reads the live field if it exists, else the remembered text in cap_.
        const digital_hub::Typed cap = digital_hub::readTyped(capField_ ? capField_->text() : cap_);
        // A cap that is still no number stops the save with a snack and sends no request.
        if (cap.unreadable) {
            common::showAppSnack(this, QStringLiteral("اكتب سقف المبلغ رقمًا، أو اتركه فارغًا بلا سقف."), true);
            co_return;
        }
        // An empty field is sent as no value, clearing any cap on the server.
        const std::optional<double> value = cap.empty ? std::nullopt : std::optional<double>(cap.value);
        auto saving = announce(self.data(), DigitalHubService::saveAutoConfirm(enabled_, value));
        const bool saved = co_await std::move(saving);
        // Nothing more happens when the tab is gone or the save failed; a successful save is
        // followed by the reload.
        if (!self || !saved) co_return;
        // Awaited inside the submit, so both buttons stay locked until the reloaded settings are
        // drawn.
        auto reloading = self->reloadNow();
        co_await std::move(reloading);
    }

    // Runs in the group's lock; a refusal is the group's red snack.
    QCoro::Task<> rotate() {
        QPointer<AutoConfirmTab> self(this);
        // Only replacing an existing link asks first; the first link is made without a question.
        if (settings_.configured) {
            kit::QuietBusy quiet;  // the question is not the work yet
            auto* ask = new AlertDialog(QStringLiteral("رابط جديد؟"),
                                        QStringLiteral("يتوقف الرابط القديم فورًا، ويجب أن تضع الجديد في تطبيق هاتفك."));
            ask->setObjectName(QStringLiteral("rotateHookDialog"));
            ask->addAction(QStringLiteral("لا"), false)->setObjectName(QStringLiteral("rotateNo"));
            ask->addAction(QStringLiteral("أنشئ رابطًا جديدًا"), true, AlertDialog::ActionKind::Filled)
                ->setObjectName(QStringLiteral("rotateYes"));
            auto asking = app_sheet::showAppDialog(this, ask);
            const app_sheet::Result answer = co_await std::move(asking);
            // Dismissing the dialog and answering "no" both leave the link as it is.
            if (!self || !answer || !answer->toBool()) co_return;
        }
        auto rotating = DigitalHubService::rotateAutoConfirm();
        const AutoConfirm made = co_await std::move(rotating);
        // The reply to a rotation carries the new link, which apply keeps in link_ and draws with
        // its copy button.
        if (self) self->apply(made);
    }

    AutoConfirm settings_;
    QString link_;  // the private link, shown while the hub is open; never stored
    // The cap as last typed or loaded, kept as text so an unreadable entry survives a redraw until
    // it is saved.
    QString cap_;
    // The switch's local state, sent only by save and overwritten by each applied reply.
    bool enabled_ = false;
    kit::SubmitGroup* actions_ = nullptr;
    // These point into the current draw, and the buttons are reset at the start of each.
    QLineEdit* capField_ = nullptr;
    kit::BusyButton* save_ = nullptr;
    kit::BusyButton* rotate_ = nullptr;
};

}  // namespace

// Each call makes a new, separate tab, which begins loading as soon as it is built.
HubTab* makeAutoConfirmTab() { return new AutoConfirmTab; }

}  // namespace digital_hub_ui
