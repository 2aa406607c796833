/*
 * Edits the store's payment methods as one form. The page holds a link to the gateways screen,
 * then cards for cash on delivery, three wallets and money transfers, each a kit::FormPart. A load
 * hands the whole settings record to every part. Each part reads its values through
 * PaymentMethodsValues::fromSettings, and for saving gives only the keys it owns from
 * PaymentMethodsValues::body. The save button sits in a sticky bar added after the first
 * successful load, and the form is sent through SettingsService::update.
 */
#include "screens/channels/payment_methods_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "models/channel_rules.h"
#include "screens/channels/channels_style.h"
#include "screens/channels/channels_ui.h"
#include "screens/channels/payment_gateways_screen.h"
#include "screens/common/setup_guide.h"
#include "screens/common/utf8.h"
#include "services/settings_service.h"
#include "kit/controls.h"
#include "kit/form_part.h"
#include "kit/load_view.h"
#include "kit/reload.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "widgets/app_switch.h"
#include "widgets/brand_logo.h"
#include "widgets/list_skeleton.h"
#include "widgets/section_card.h"
#include "widgets/sticky_action_bar.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;

namespace {

// One card of the form. It reads its values from the stored record and gives the keys it
// owns of the one save body, so the order and the rules of that body live in one place.
class MethodsPart : public kit::FormPart {
public:
    // The body keys this part owns; payload keeps these and drops the rest.
    explicit MethodsPart(QStringList keys) : keys_(std::move(keys)) {}
    void load(const Json& stored) override { read(PaymentMethodsValues::fromSettings(stored)); }
    // A fresh values struct gets only this part's fields, and the full body is built from it. Only
    // the owned keys are copied out. For example, CodPart keeps the four cod_* entries and drops
    // sham_cash_enabled, even though the body holds it with a default.
    Json payload() const override {
        PaymentMethodsValues v;
        write(v);
        const Json all = v.body(ApiClient::isDigitalOrService());
        Json mine = Json::object();
        for (auto it = all.begin(); it != all.end(); ++it)
            if (keys_.contains(QString::fromStdString(it.key()))) mine[it.key()] = it.value();
        return mine;
    }

protected:
    virtual void read(const PaymentMethodsValues& v) = 0;
    virtual void write(PaymentMethodsValues& v) const = 0;

    // A switch row whose flag the part keeps; nothing is saved until the save button.
    AppSwitchListTile* toggle(const QString& objectName, const QString& title, bool* flag) {
        auto* tile = new AppSwitchListTile(title, *flag);
        tile->setObjectName(objectName);
        tile->appSwitch()->setObjectName(objectName + QStringLiteral("Switch"));
        QPointer<AppSwitchListTile> t(tile);
        tile->setOnChanged([this, t, flag](bool on) {
            *flag = on;
            if (t) t->setValue(on);
            refresh();
            Q_EMIT changed();
        });
        return tile;
    }
    // QLineEdit::textChanged also fires on setText, so reading stored values into a field reports
    // a change as well.
    void trackEdits(QLineEdit* f) {
        connect(f, &QLineEdit::textChanged, this, [this] { Q_EMIT changed(); });
    }
    // Hook for parts whose layout depends on their flags; the base does nothing.
    virtual void refresh() {}

private:
    QStringList keys_;
};

// Stacks a card's rows with small spacing and no margins.
QWidget* paymentMethodsColumn(QList<QWidget*> rows) {
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(space::sm);
    for (QWidget* r : rows) v->addWidget(r);
    return box;
}

// Cash on delivery, with an optional deposit given as a percent or a fixed amount.
class CodPart : public MethodsPart {
public:
    CodPart()
        : MethodsPart({QStringLiteral("cod_enabled"), QStringLiteral("cod_deposit_enabled"),
                       QStringLiteral("cod_deposit_type"), QStringLiteral("cod_deposit_value")}) {
        codTile_ = toggle(QStringLiteral("codEnabled"), u("تفعيل الدفع عند الاستلام"), &cod_);
        divider_ = kit::divider();
        depositTile_ = toggle(QStringLiteral("codDeposit"), u("اطلب عربون قبل التوصيل"), &deposit_);
        type_ = new QComboBox;
        type_->setObjectName(QStringLiteral("depositType"));
        type_->addItem(u("نسبة ٪"), QStringLiteral("percent"));
        type_->addItem(u("مبلغ ثابت"), QStringLiteral("fixed"));
        // With no item selected, currentData is empty and the type falls back to "percent".
        connect(type_, &QComboBox::currentIndexChanged, this, [this] {
            const QString t = type_->currentData().toString();
            type = t.isEmpty() ? QStringLiteral("percent") : t;
            refresh();
            Q_EMIT changed();
        });
        value_ = channels_ui::field(QStringLiteral("depositValue"), QString(), {.ltr = true});
        // Numeric input hint for the deposit value.
        value_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        trackEdits(value_);
        valueCaption_ = kit::label(QString(), TextRole::Meta, Tone::Muted);
        auto* valueBox = new QWidget;
        auto* vb = new QVBoxLayout(valueBox);
        vb->setContentsMargins(0, 0, 0, 0);
        vb->setSpacing(space::xs);
        vb->addWidget(valueCaption_);
        vb->addWidget(value_);
        auto* row = new QHBoxLayout;
        row->setSpacing(space::sm);
        row->addWidget(kit::captioned(u("نوع العربون"), type_), 1);
        row->addWidget(valueBox, 1);
        depositBox_ = new QWidget;
        auto* db = new QVBoxLayout(depositBox_);
        db->setContentsMargins(0, 0, 0, 0);
        db->setSpacing(space::xs);
        db->addLayout(row);
        db->addWidget(kit::paragraph(
            u("الزبون بيدفع العربون بطريقة إلكترونية من تحت (شام كاش، سيرياتيل…)، والباقي نقداً للمندوب."),
            TextRole::Caption, Tone::Muted));
        auto* card = new SectionCard(u("الدفع عند الاستلام"), paymentMethodsColumn({codTile_, divider_, depositTile_, depositBox_}));
        card->setObjectName(QStringLiteral("codCard"));
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(card);
        // Starts with the defaults: COD on and no deposit, so the deposit box is hidden.
        refresh();
    }

    // Held apart from the combo: a stored type that is not among its items leaves the combo blank
    // but is written back unchanged.
    QString type = QStringLiteral("percent");

protected:
    void read(const PaymentMethodsValues& v) override {
        cod_ = v.cod;
        deposit_ = v.deposit;
        codTile_->setValue(cod_);
        depositTile_->setValue(deposit_);
        type = v.depositType;
        const int at = type_->findData(type);
        // Blocks the index signal, so loading neither overwrites type nor reports a change.
        const QSignalBlocker quiet(type_);
        type_->setCurrentIndex(at < 0 ? -1 : at);
        value_->setText(v.depositValue);
        refresh();
    }
    void write(PaymentMethodsValues& v) const override {
        v.cod = cod_;
        v.deposit = deposit_;
        v.depositType = type;
        v.depositValue = value_->text();
    }
    // The divider and the deposit switch show only with COD on, and the deposit box only when both
    // switches are on; the value caption follows the type.
    void refresh() override {
        divider_->setVisible(cod_);
        depositTile_->setVisible(cod_);
        depositBox_->setVisible(cod_ && deposit_);
        valueCaption_->setText(type == QLatin1String("percent") ? u("النسبة ٪") : u("المبلغ"));
    }

private:
    bool cod_ = true;
    bool deposit_ = false;
    AppSwitchListTile* codTile_;
    QWidget* divider_;
    AppSwitchListTile* depositTile_;
    QWidget* depositBox_;
    QComboBox* type_;
    QLineEdit* value_;
    kit::Label* valueCaption_;
};

// Four steps: the two wallet-specific ones first, then the shared transfer and confirm steps.
Guide walletGuide(const char* first, const char* second) {
    return Guide{{{u(first), {}, {}},
                  {u(second), {}, {}},
                  {u("يحوّل الزبون إلى الرقم ويرفع صورة الإيصال، ويصلك الطلب «بانتظار التأكيد»."), {}, {}},
                  {u("تأكّد أن المبلغ وصل من رسالة التحويل، ثم اضغط «تأكيد الدفع» في الطلب."), {}, {}}},
                 std::nullopt};
}

// A wallet: its switch and its account or number.
class WalletPart : public MethodsPart {
public:
    enum class Kind { ShamCash, Syriatel, Mtn };
    // keysOf is static, so it can run in the initializer before kind_ is set.
    explicit WalletPart(Kind kind) : MethodsPart(keysOf(kind)), kind_(kind) {
        QString title, switchText, fieldText, guideTitle, name;
        Brand brand = Brand::shamcash;
        // Every wallet field is left-to-right. Sham Cash takes letters and digits up to
        // channels_style::shamCashMax; the two phone wallets take digits only.
        channels_ui::FieldRules rules{.ltr = true};
        Guide guide;
        switch (kind) {
        case Kind::ShamCash:
            name = QStringLiteral("shamCash");
            title = u("شام كاش");
            brand = Brand::shamcash;
            switchText = u("تفعيل شام كاش");
            fieldText = u("رمز حساب شام كاش (32 خانة كحد أقصى)");
            rules.alnum = true;
            rules.maxLen = channels_style::shamCashMax;
            guideTitle = u("من أين أحصل على رمز الحساب؟");
            guide = Guide{{{u("إذا لم يكن لديك حساب، نزّل تطبيق شام كاش من موقعهم الرسمي فقط (توجد نسخ مزيّفة) وافتح حسابًا."), {}, {}},
                           {u("من التطبيق انسخ رمز حسابك — الرمز نفسه الذي تعطيه للناس ليحوّلوا لك."), {}, {}},
                           {u("الصقه هنا وفعّل الطريقة. يحوّل الزبون إلى الرمز ويرفع صورة الإيصال أو رقم العملية."), {}, {}},
                           {u("تصلك الطلبات «بانتظار التأكيد». تأكّد أن المبلغ وصل إلى تطبيقك، ثم اضغط «تأكيد الدفع»."), {}, {}}},
                          std::nullopt};
            break;
        case Kind::Syriatel:
            name = QStringLiteral("syriatelCash");
            title = u("سيرياتيل كاش");
            brand = Brand::syriatel;
            switchText = u("تفعيل سيرياتيل كاش");
            fieldText = u("رقم سيرياتيل كاش");
            rules.digits = true;
            guideTitle = u("كيف أفعّلها؟");
            guide = walletGuide("يجب أن يكون سيرياتيل كاش مفعّلًا على رقمك — إن لم يكن، فعّله من تطبيق سيرياتيل كاش أو من أقرب مركز سيرياتيل.",
                                "اكتب هنا الرقم الذي تريد الاستلام عليه (مثل 0912345678) وفعّل الطريقة.");
            break;
        case Kind::Mtn:
            name = QStringLiteral("mtnCash");
            title = u("MTN كاش");
            brand = Brand::mtn;
            switchText = u("تفعيل MTN كاش");
            fieldText = u("رقم MTN كاش (مختلف عن سيرياتيل)");
            rules.digits = true;
            guideTitle = u("كيف أفعّلها؟");
            guide = walletGuide("يجب أن يكون MTN كاش مفعّلًا على رقمك — إن لم يكن، فعّله من تطبيق MTN كاش أو من أقرب مركز MTN.",
                                "اكتب هنا الرقم الذي تريد الاستلام عليه (مثل 0944567890) وفعّل الطريقة.");
            break;
        }
        // Object names come from the wallet name, for example "shamCashEnabled", "shamCashField"
        // and "shamCashCard".
        tile_ = toggle(name + QStringLiteral("Enabled"), switchText, &on_);
        field_ = channels_ui::field(name + QStringLiteral("Field"), QString(), rules);
        trackEdits(field_);
        auto* card = new SectionCard(title,
                                     paymentMethodsColumn({tile_, kit::captioned(fieldText, field_),
                                             new SetupGuide(std::move(guide), guideTitle)}),
                                     new BrandLogo(brand, channels_style::brandLogo));
        card->setObjectName(name + QStringLiteral("Card"));
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(card);
    }

protected:
    // Loads the flag and the account or number that match this wallet's kind, then sets the
    // switch.
    void read(const PaymentMethodsValues& v) override {
        switch (kind_) {
        case Kind::ShamCash: on_ = v.shamCash, field_->setText(v.shamCashAccount); break;
        case Kind::Syriatel: on_ = v.syriatelCash, field_->setText(v.syriatelCashNumber); break;
        case Kind::Mtn: on_ = v.mtnCash, field_->setText(v.mtnCashNumber); break;
        }
        tile_->setValue(on_);
    }
    void write(PaymentMethodsValues& v) const override {
        switch (kind_) {
        case Kind::ShamCash: v.shamCash = on_, v.shamCashAccount = field_->text(); break;
        case Kind::Syriatel: v.syriatelCash = on_, v.syriatelCashNumber = field_->text(); break;
        case Kind::Mtn: v.mtnCash = on_, v.mtnCashNumber = field_->text(); break;
        }
    }

private:
    // The two body keys for each wallet; the empty list covers a value outside the enum.
    static QStringList keysOf(Kind kind) {
        switch (kind) {
        case Kind::ShamCash: return {QStringLiteral("sham_cash_enabled"), QStringLiteral("sham_cash_account")};
        case Kind::Syriatel: return {QStringLiteral("syriatel_cash_enabled"), QStringLiteral("syriatel_cash_number")};
        case Kind::Mtn: return {QStringLiteral("mtn_cash_enabled"), QStringLiteral("mtn_cash_number")};
        }
        return {};
    }
    Kind kind_;
    bool on_ = false;
    AppSwitchListTile* tile_;
    QLineEdit* field_;
};

// Money transfer: recipient name, phone and the transfer companies, with their own switch.
class TransferPart : public MethodsPart {
public:
    TransferPart()
        : MethodsPart({QStringLiteral("money_transfer_enabled"), QStringLiteral("money_transfer_name"),
                       QStringLiteral("money_transfer_phone"), QStringLiteral("money_transfer_companies")}) {
        tile_ = toggle(QStringLiteral("transferEnabled"), u("تفعيل الحوالات"), &on_);
        name_ = channels_ui::field(QStringLiteral("transferName"), QString());
        // The phone takes digits only and reads left to right; the name and the company list use
        // default rules.
        phone_ = channels_ui::field(QStringLiteral("transferPhone"), QString(), {.digits = true, .ltr = true});
        companies_ = channels_ui::field(QStringLiteral("transferCompanies"), QString());
        for (QLineEdit* f : {name_, phone_, companies_}) trackEdits(f);
        Guide guide{{{u("اكتب اسمك الثلاثي كما في الهوية، لأن شركة الحوالات تطابقه عند التسليم."), {}, {}},
                     {u("اكتب رقم جوالك والشركات التي تستلم منها (الهرم، الفؤاد…)."), {}, {}},
                     {u("يرسل الزبون الحوالة ويرفع صورة الإشعار. استلمها من المكتب، ثم أكّد الدفع في الطلب."), {}, {}}},
                    std::nullopt};
        auto* card = new SectionCard(
            u("الحوالات المالية"),
            paymentMethodsColumn({tile_, kit::captioned(u("الاسم الثلاثي للمستلم"), name_),
                    kit::captioned(u("رقم هاتف المستلم"), phone_),
                    kit::captioned(u("شركات الحوالات (افصل بفاصلة)"), companies_),
                    new SetupGuide(std::move(guide), u("كيف تعمل؟"))}));
        card->setObjectName(QStringLiteral("transferCard"));
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(card);
    }

protected:
    void read(const PaymentMethodsValues& v) override {
        on_ = v.moneyTransfer;
        tile_->setValue(on_);
        name_->setText(v.transferName);
        phone_->setText(v.transferPhone);
        companies_->setText(v.transferCompanies);
    }
    void write(PaymentMethodsValues& v) const override {
        v.moneyTransfer = on_;
        v.transferName = name_->text();
        v.transferPhone = phone_->text();
        v.transferCompanies = companies_->text();
    }

private:
    bool on_ = false;
    AppSwitchListTile* tile_;
    QLineEdit *name_, *phone_, *companies_;
};

}  // namespace

// Drives the screen's load, the save and the sticky bar that holds the save button.
struct PaymentMethodsScreen::Impl {
    PaymentMethodsScreen* q;
    kit::Form* form;
    kit::LoadView* view = nullptr;
    kit::BusyButton* save = nullptr;
    bool barShown = false;
    // False until the bar is added, so a reload does not add a second one.
    bool helpShown = false;  // the page's help joins the app bar once, after the first load ends

    // The form is parented to the screen.
    explicit Impl(PaymentMethodsScreen* screen) : q(screen), form(new kit::Form(screen)) {}

    void build() {
        auto* content = new QWidget;
        auto* col = new QVBoxLayout(content);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(channels_style::cardGap);
        QPointer<PaymentMethodsScreen> self(q);
        // Opens the gateways screen on the navigator found from this screen, if there is one.
        QWidget* gateways = kit::navTile(
            QStringLiteral("gatewaysCard"), QStringLiteral("payment"), u("بوابات الدفع الإلكتروني"),
            u("اربط حسابك بـStripe أو PayPal أو Tap أو ميسّر أو Paymob أو PayTabs أو ماي فاتورة، فيدفع الزبون بالبطاقة."),
            [self] {
                if (!self) return;
                if (Navigator* nav = Navigator::of(self)) (void)nav->push(new PaymentGatewaysScreen);
            },
            nullptr, true);
        col->addWidget(gateways);
        auto* cod = new CodPart;
        // COD is hidden for digital or service stores; the same flag is passed to body() when a
        // payload is built.
        cod->setVisible(!ApiClient::isDigitalOrService());
        QList<kit::FormPart*> parts = {cod, new WalletPart(WalletPart::Kind::ShamCash),
                                       new WalletPart(WalletPart::Kind::Syriatel), new WalletPart(WalletPart::Kind::Mtn),
                                       new TransferPart};
        for (kit::FormPart* p : parts) {
            form->add(p);
            col->addWidget(p);
        }
        col->addStretch(1);

        view = new kit::LoadView(content, new FormSkeleton(channels_style::formFields));
        view->setObjectName(QStringLiteral("paymentMethodsLoad"));
        view->setErrorName(QStringLiteral("paymentMethodsError"));
        // Saving the starting values after a failed load would switch every wallet off and
        // erase the accounts: the failure keeps the form away until a load succeeds.
        view->setErrorText(u("تعذّر تحميل الإعدادات"));
        q->column()->addWidget(view);
        // F5 (and the retry) reads the settings again; after a failed first load this is the
        // way back to a form that can be saved.
        QPointer<kit::LoadView> loads(view);
        // A reload goes through the LoadView, guarded in case the view is already gone.
        kit::setReload(q, [loads] {
            if (loads) loads->reload();
        }, kit::RefreshAction::None);

        save = new kit::BusyButton(u("حفظ طرق الدفع"), QStringLiteral("savePaymentMethods"));
        // Each click starts send(); overlapping saves are left to form->save, which receives the
        // button.
        QObject::connect(save, &QPushButton::clicked, q, [self] {
            if (self) async::spawn(self->d->send());
        });
        QObject::connect(view, &kit::LoadView::stateChanged, q, [self](kit::LoadView::State s) {
            // Loading states are ignored. The first finished load, whether it succeeded or failed,
            // sets the help key once; every error shows a snack.
            if (!self || s == kit::LoadView::State::Loading) return;
            if (!self->d->helpShown) {
                self->d->helpShown = true;
                self->setPageKey(QStringLiteral("payments"), Aid::Help);
            }
            if (s == kit::LoadView::State::Error) common::showAppSnack(self, u("تعذّر تحميل الإعدادات"), true);
        });
    }

    void load() {
        QPointer<PaymentMethodsScreen> self(q);
        view->load([] { return SettingsService::fetch(); },
                   [self](const Json& settings) {
                       // With the screen gone, false is returned and nothing is loaded.
                       if (!self) return false;
                       self->d->form->load(settings);
                       if (!self->d->barShown) {
                           self->d->barShown = true;
                           self->setStickyBar(new StickyActionBar(self->d->save));
                       }
                       return true;
                   });
    }

    QCoro::Task<> send() {
        QPointer<PaymentMethodsScreen> self(q);
        // The request as the form's send step; a failed update becomes a UserFacingError with the
        // retry message.
        kit::Form::Send sending = [](Json body) -> QCoro::Task<> {
            auto call = SettingsService::update(std::move(body));
            auto attempting = async::attempt(std::move(call));
            auto result = co_await std::move(attempting);
            if (!result) throw UserFacingError(u("تعذّر الحفظ — حاول مجدداً"));
        };
        auto saving = form->save(save, std::move(sending));
        const bool saved = co_await std::move(saving);
        // The success snack shows only when the form reports a save and the screen still exists.
        if (self && saved) common::showAppSnack(self, u("تم حفظ طرق الدفع"));
    }
};

PaymentMethodsScreen::PaymentMethodsScreen(QWidget* parent)
    : kit::Page(QString::fromUtf8("طرق الدفع"), Body::Scroll, parent), d(std::make_unique<Impl>(this)) {
    setObjectName(QStringLiteral("paymentMethodsScreen"));
    // The form is built first, then the first load of the settings starts.
    d->build();
    d->load();
}

PaymentMethodsScreen::~PaymentMethodsScreen() = default;
