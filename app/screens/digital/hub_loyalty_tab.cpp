// The points tab: the store's loyalty rules, how many customers hold points, the export of all
// point moves, and one customer's balance, memberships and history with manual adjustments.

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <map>

#include "core/api_client.h"
#include "core/bidi_text.h"
#include "core/formatters.h"
#include "screens/digital/digital_style.h"
#include "screens/digital/hub_common.h"
#include "screens/digital/hub_tabs.h"
#include "services/digital_hub_service.h"
#include "ui/app_icon.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "ui/snack.h"
#include "widgets/app_switch.h"
#include "widgets/help_tip.h"

namespace digital_hub_ui {

namespace {

// One editable rule on the card. key names the rule in fields_ and is the name passed to
// digital_hub::ruleText; label and help go to the TipLabel shown above its field, and help is left
// empty for rules with no tip.
struct Rule {
    const char* key;
    QString label;
    QString help;
};

// Built anew on each call, so the currency symbol in the labels follows ApiClient::currency at the
// moment fill runs. The order of this list is the order of the fields on the card.
std::vector<Rule> rules() {
    const QString symbol = Fmt::currencySymbol(ApiClient::currency);
    return {{"earn_per", QStringLiteral("كل كم ") + symbol + QStringLiteral(" = نقطة"), {}},
            {"point_value", QStringLiteral("قيمة النقطة عند الصرف (") + symbol + QStringLiteral(")"), {}},
            {"min_redeem", QStringLiteral("أقل عدد نقاط يُصرف"), {}},
            {"max_redeem_percent", QStringLiteral("أعلى نسبة من الطلب بالنقاط ٪"),
             QStringLiteral("ضع 100 إذا أردت أن يأخذ الزبون منتجًا كاملًا بالنقاط.")},
            {"signup_bonus", QStringLiteral("هدية أول طلب (نقاط)"), {}},
            {"expiry_days", QStringLiteral("تنتهي النقاط بعد (يوم)"), QStringLiteral("0 = لا تنتهي. الأقدم ينتهي أولًا.")},
            {"earn_min_order", QStringLiteral("أقل طلب يكسب نقاطًا (") + symbol + QStringLiteral(")"), {}},
            {"redeem_min_order", QStringLiteral("أقل طلب تُصرف عليه نقاط (") + symbol + QStringLiteral(")"), {}}};
}

class LoyaltyTab : public HubTab {
public:
    // customerHost_ is made once and lives as long as the tab; fill moves it out of the body and
    // back in, so the customer card is not rebuilt with the rules. adjusting_ is owned by the tab
    // so that one lock covers every apply button drawn later.
    LoyaltyTab() : HubTab(QStringLiteral("loyaltyTab")), adjusting_(new kit::SubmitGroup(this)) {
        customerHost_ = new QWidget(this);
        customerHost_->hide();
        customerHost_->setObjectName(QStringLiteral("customerPointsHost"));
        auto* col = new QVBoxLayout(customerHost_);
        col->setContentsMargins(0, 0, 0, 0);
        // The first load starts here; the body is filled by fill when the settings arrive.
        reload();
    }

    void reload() override {
        // The callback may run after the tab is gone, so it holds a QPointer and does nothing once
        // the tab is destroyed.
        QPointer<LoyaltyTab> self(this);
        load([] { return DigitalHubService::loyaltySettings(); },
             [self](const LoyaltySettings& s) {
                 if (self) self->fill(s);
             });
    }

private:
    // Same request as reload, but awaitable, so the caller's task ends only after the fresh
    // settings have been drawn.
    QCoro::Task<> reloadNow() {
        QPointer<LoyaltyTab> self(this);
        auto running = loadNow([] { return DigitalHubService::loyaltySettings(); },
                               [self](const LoyaltySettings& s) {
                                   if (self) self->fill(s);
                               });
        co_await std::move(running);
    }

    // Binds a switch to one bool of settings_ through a pointer to member, e.g.
    // &LoyaltySettings::enabled. The tile starts from settings_, so settings_ must already hold
    // the loaded record. Toggling changes settings_ in memory only; nothing is sent until save.
    AppSwitchListTile* ruleSwitch(const char* name, const QString& title, const QString& subtitle, bool LoyaltySettings::*flag) {
        auto* tile = new AppSwitchListTile(title, settings_.*flag, {}, subtitle);
        tile->setObjectName(QString::fromLatin1(name));
        QPointer<LoyaltyTab> self(this);
        QPointer<AppSwitchListTile> t(tile);
        tile->setOnChanged([self, t, flag](bool on) {
            if (!self) return;
            self->settings_.*flag = on;
            // The tile may already be gone after a clearBody, hence the QPointer check before
            // echoing the value back.
            if (t) t->setValue(on);
        });
        return tile;
    }

    // A reload replaces the record and every rule field: what was typed and not saved goes.
    void fill(const LoyaltySettings& s) {
        // Set first: ruleSwitch below reads its starting values from settings_.
        settings_ = s;
        body()->removeWidget(customerHost_);
        customerHost_->setParent(this);  // kept out of the body while it is cleared
        clearBody();
        // The old fields went with the cleared body; the map is refilled below, one entry per rule
        // key, and save reads it.
        fields_.clear();
        QPointer<LoyaltyTab> self(this);

        QVBoxLayout* card = nullptr;
        body()->addWidget(hubCard(QStringLiteral("loyaltyRules"), QStringLiteral("قواعد النقاط"), &card));
        card->addWidget(ruleSwitch("loyaltyEnabled", QStringLiteral("فعّل نقاط الولاء"),
                                   QStringLiteral("يكسب الزبون نقاطًا على كل طلب ويصرفها خصمًا في طلب لاحق. تُفعَّل حسابات الزبائن تلقائيًا."),
                                   &LoyaltySettings::enabled));
        for (const Rule& r : rules()) {
            card->addWidget(new TipLabel(r.label, r.help));
            auto* field = kit::ltrField(QStringLiteral("rule_") + QString::fromLatin1(r.key), QString());
            // Each field starts from the loaded value of its rule.
            field->setText(digital_hub::ruleText(s, QString::fromLatin1(r.key)));
            fields_[QString::fromLatin1(r.key)] = field;
            card->addWidget(field);
        }
        card->addWidget(ruleSwitch("loyaltyStackCoupon", QStringLiteral("خصم العضوية يُجمع مع الكوبون"),
                                   QStringLiteral("إذا أطفأته: يُطبَّق الخصم الأكبر فقط."), &LoyaltySettings::stackCoupon));
        card->addWidget(ruleSwitch("loyaltyWithDiscounts", QStringLiteral("تُصرف النقاط على طلب فيه كوبون أو خصم عضوية"), QString(),
                                   &LoyaltySettings::withDiscounts));
        auto* save = new kit::BusyButton(QStringLiteral("احفظ"), QStringLiteral("saveLoyalty"));
        kit::SubmitOptions options{kHubError, {}, {}};
        // The task captures a QPointer, not this, and stops at once if the tab has been destroyed.
        kit::submit(save, [self]() -> QCoro::Task<> {
            if (!self) co_return;
            auto saving = self->save();
            co_await std::move(saving);
        }, options);
        card->addWidget(save);
        // The holders line shows only when at least one customer holds points; with zero it is
        // left out.
        if (s.customersWithPoints > 0) {
            auto* line = kit::label(digital_hub::pointHolders(s.customersWithPoints, s.pointsOutstanding),
                                    AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
            line->setObjectName(QStringLiteral("loyaltySummary"));
            card->addWidget(line);
        }
        auto* exportAll = kit::link(QStringLiteral("صدّر كل حركات النقاط (Excel)"), QStringLiteral("exportLoyalty"));
        exportAll->setIcon(app_icon::icon(QStringLiteral("share"), AppTheme::primary));
        QObject::connect(exportAll, &QPushButton::clicked, this, [self] {
            if (self) async::spawn(runExport(self.data(), [] { return DigitalHubService::exportLoyalty(); }));
        });
        card->addWidget(exportAll, 0, Qt::AlignLeading);

        // Re-added after the rules card and redrawn from customer_ and points_, which survive a
        // reload, so a chosen customer stays on screen.
        body()->addWidget(customerHost_);
        customerHost_->show();
        drawCustomer();
        body()->addStretch(1);
    }

    // Rebuilds only the contents of customerHost_. The field pointers are nulled first because
    // clearLayout removes the old fields, and adjust checks them before clearing.
    void drawCustomer() {
        auto* col = static_cast<QVBoxLayout*>(customerHost_->layout());
        kit::clearLayout(col);
        adjustField_ = nullptr;
        reasonField_ = nullptr;
        QPointer<LoyaltyTab> self(this);
        QVBoxLayout* card = nullptr;
        col->addWidget(hubCard(QStringLiteral("customerPointsCard"), QStringLiteral("رصيد زبون"), &card));
        auto* pick = new QPushButton(customer_ ? customer_->name : QStringLiteral("اختر زبونًا"));
        pick->setObjectName(QStringLiteral("pickPointsCustomer"));
        pick->setIcon(app_icon::icon(QStringLiteral("person"), AppTheme::primary));
        QObject::connect(pick, &QPushButton::clicked, this, [self] {
            if (self) async::spawn(self->pick());
        });
        card->addWidget(pick);
        // With no customer, or while the chosen customer's points are still loading (pick resets
        // points_), the card shows just the pick button.
        if (!customer_ || !points_) return;
        auto* balance = kit::label(Fmt::number(points_->balance) + QStringLiteral(" نقطة"), AppTheme::TextRole::Display);
        balance->setToneColor(digital_style::amber);
        balance->setObjectName(QStringLiteral("pointsBalance"));
        card->addWidget(balance);
        if (!points_->memberships.isEmpty()) {
            auto* members = kit::paragraph(QStringLiteral("عضو: ") + points_->memberships.join(QStringLiteral("، ")),
                                           AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
            members->setObjectName(QStringLiteral("pointsMemberships"));
            card->addWidget(members);
        }
        auto* row = new QHBoxLayout;
        adjustField_ = kit::ltrField(QStringLiteral("pointsAdjust"), QStringLiteral("+50 أو -20"));
        // The typed amount and reason live in adjustText_ and reasonText_, so they survive every
        // redraw of this card, for example the one loadCustomer does when the answer arrives.
        adjustField_->setText(adjustText_);
        QObject::connect(adjustField_, &QLineEdit::textChanged, this, [self](const QString& t) {
            if (self) self->adjustText_ = t;
        });
        row->addWidget(adjustField_, 1);
        reasonField_ = new QLineEdit;
        reasonField_->setObjectName(QStringLiteral("pointsReason"));
        reasonField_->setPlaceholderText(QStringLiteral("السبب"));
        reasonField_->setText(reasonText_);
        QObject::connect(reasonField_, &QLineEdit::textChanged, this, [self](const QString& t) {
            if (self) self->reasonText_ = t;
        });
        row->addWidget(reasonField_, 2);
        // One press, one adjustment: the adjustment in flight belongs to the tab, not to the
        // button that sent it. The card and its button are rebuilt on every load while the
        // answer may still be on its way; the new button joins the lock busy.
        auto* apply = new kit::BusyButton(QStringLiteral("✓"), QStringLiteral("applyPointsAdjust"));
        adjusting_->submit(apply, [self]() -> QCoro::Task<> {
            if (!self) co_return;
            auto adjusting = self->adjust();
            co_await std::move(adjusting);
        }, kit::SubmitOptions{kHubError, {}, {}});
        row->addWidget(apply);
        card->addLayout(row);
        for (const LoyaltyMove& m : points_->history) {
            // A signed figure is one left-to-right piece: "-3" never reads "3-".
            const QString end = bidi_text::ltr(m.points >= 1 ? QStringLiteral("+") + QString::number(m.points)
                                                             : QString::number(m.points));
            // Only 1 or more counts as a gain: 5 reads "+5" in green, while 0 reads "0" and -3
            // reads "-3", both in ink.
            QLabel* amount = endText(QStringLiteral("pointsMoveAmount"), end, m.points >= 1 ? digital_style::green : digital_style::ink);
            amount->setLayoutDirection(Qt::LeftToRight);
            card->addWidget(hubRow(QStringLiteral("pointsMove"), digital_hub::moveTitle(m),
                                   m.createdAt ? Fmt::shortDate(*m.createdAt) : QString(), amount));
        }
    }

    // Collects the text of every live rule field by key and applies it to a copy of settings_. If
    // a text is not a number, applyRules names it, that name goes into the message, and nothing is
    // sent while settings_ stays unchanged.
    QCoro::Task<> save() {
        QPointer<LoyaltyTab> self(this);
        std::map<QString, QString> texts;
        for (const auto& [key, field] : fields_)
            if (field) texts[key] = field->text();
        LoyaltySettings edited = settings_;
        if (const std::optional<QString> bad = digital_hub::applyRules(edited, texts)) {
            common::showAppSnack(this, QStringLiteral("اكتب «") + *bad + QStringLiteral("» رقمًا."), true);
            co_return;
        }
        // settings_ takes the parsed values before the request, so they stay in memory even if the
        // save fails.
        settings_ = edited;
        auto saving = announce(self.data(), DigitalHubService::saveLoyalty(edited));
        const bool saved = co_await std::move(saving);
        // The tab is reloaded only after a successful save; on failure the fields keep what was
        // typed.
        if (!saved || !self) co_return;
        auto reloading = self->reloadNow();
        co_await std::move(reloading);
    }

    // Closing the picker without a choice keeps the current customer. A new choice drops the old
    // points and redraws the card with just the name until loadCustomer fills it.
    QCoro::Task<> pick() {
        QPointer<LoyaltyTab> self(this);
        auto picking = pickCustomer(this);
        const std::optional<Customer> chosen = co_await std::move(picking);
        if (!self || !chosen) co_return;
        self->customer_ = chosen;
        self->points_.reset();
        self->drawCustomer();
        async::spawn(self->loadCustomer());
    }

    QCoro::Task<> loadCustomer() {
        QPointer<LoyaltyTab> self(this);
        if (!customer_) co_return;
        // The id is copied before the await so the answer can be matched against whoever is chosen
        // when it arrives.
        const QString id = customer_->id;
        auto reading = async::attempt(DigitalHubService::customerLoyalty(id));
        auto result = co_await std::move(reading);
        if (!self) co_return;
        if (!result) {
            // On failure points_ is left as it was and the error is shown.
            common::showAppSnack(self, handle(result.failure()), true);
            co_return;
        }
        // A late answer for an earlier customer is dropped: pick A, then B before A's answer
        // comes, and A's answer is ignored.
        if (!self->customer_ || self->customer_->id != id) co_return;
        self->points_ = *result;
        self->drawCustomer();
    }

    // "+50" and "-20" are sent; "0" sends nothing; anything else that is not a whole number
    // is refused aloud rather than sent.
    QCoro::Task<> adjust() {
        QPointer<LoyaltyTab> self(this);
        if (!customer_) co_return;
        const QString typed = adjustText_.trimmed();
        // readTyped decides whether to speak up: an empty box and a readable zero leave quietly,
        // and any other text that adjustment refuses brings the message.
        const std::optional<int64_t> points = digital_hub::adjustment(typed);
        if (!points) {
            const digital_hub::Typed t = digital_hub::readTyped(typed);
            if (!t.empty && !(t.value == 0 && !t.unreadable))
                common::showAppSnack(this, QStringLiteral("اكتب عدد النقاط رقمًا صحيحًا، مثل +50 أو -20."), true);
            co_return;
        }
        // Copied before the await, so a customer picked meanwhile does not change the target of
        // this request.
        const QString id = customer_->id;
        const QString note = reasonText_.trimmed();
        auto adjusting = announce(self.data(), DigitalHubService::adjustLoyalty(id, *points, note));
        const bool adjusted = co_await std::move(adjusting);
        if (!self || !adjusted) co_return;
        // The boxes are emptied only after success; after a failure the amount and reason stay for
        // another try.
        self->adjustText_.clear();
        self->reasonText_.clear();
        if (self->adjustField_) self->adjustField_->clear();
        if (self->reasonField_) self->reasonField_->clear();
        // Awaited, so this adjustment's task ends only after the new balance and history are
        // drawn.
        auto reading = self->loadCustomer();
        co_await std::move(reading);
    }

    LoyaltySettings settings_;
    // Rule key to its field on the current card; QPointer because the fields go with each
    // clearBody.
    std::map<QString, QPointer<QLineEdit>> fields_;
    std::optional<Customer> customer_;
    // Empty while the chosen customer's points are loading or could not be read.
    std::optional<CustomerLoyalty> points_;
    QString adjustText_;
    QString reasonText_;
    QWidget* customerHost_ = nullptr;
    // Point to the fields on the current customer card, and are null between a clear and the next
    // draw.
    QLineEdit* adjustField_ = nullptr;
    QLineEdit* reasonField_ = nullptr;
    kit::SubmitGroup* adjusting_;
};

}  // namespace

// Returns a new tab; nothing in this file keeps the pointer.
HubTab* makeLoyaltyTab() { return new LoyaltyTab; }

}  // namespace digital_hub_ui
