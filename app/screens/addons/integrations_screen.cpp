/*
 * Builds a scrolling settings page whose single form part holds a pixel id field, a WhatsApp
 * order-notification switch, an instance id field and a token field, loads them from
 * SettingsService and saves them back as one body. The constructor runs build, then load; load
 * fills the part through the form and attaches the sticky save bar only after the first successful
 * fetch. A save sends the part's payload through kit::Form::save, then merges what was sent into
 * the stored copy instead of fetching again, so edits made while the save ran survive. The token
 * is write-only here: it is never put back into its field, and a note says when one is stored.
 */
#include "screens/addons/integrations_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/api_exception.h"
#include "core/async.h"
#include "core/attempt.h"
#include "models/integration_keys.h"
#include "screens/addons/addons_style.h"
#include "screens/common/follow_prompts.h"
#include "screens/common/setup_guide.h"
#include "screens/common/utf8.h"
#include "services/settings_service.h"
#include "ui/app_icon.h"
#include "kit/controls.h"
#include "kit/form_part.h"
#include "kit/load_view.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "widgets/app_switch.h"
#include "widgets/card_frame.h"
#include "widgets/list_skeleton.h"
#include "widgets/sticky_action_bar.h"
#include "widgets/unsaved_guard.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;

namespace {

// A white bordered card: a tinted icon tile, the title over the subtitle, then its rows.
CardFrame* integrationCard(const QString& name, const QString& icon, const QColor& color, const QString& title,
                           const QString& subtitle, QList<QWidget*> rows) {
    auto* card = new CardFrame;
    card->setObjectName(name);
    card->setBorder(AppTheme::lightDivider);
    card->setRadius(AppTheme::radiusCard);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(space::gutter, space::gutter, space::gutter, space::gutter);
    col->setSpacing(space::sm);
    auto* head = new QHBoxLayout;
    head->setSpacing(space::md);
    // The glyph takes the colour argument and the tile background is derived from it, so each
    // card's tint follows that one colour.
    head->addWidget(kit::iconBox(icon, addons_style::icon, color, AppTheme::tileBg(color), addons_style::iconTile,
                                 AppTheme::radiusCard));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(kit::label(title, TextRole::Headline));
    texts->addWidget(kit::paragraph(subtitle, TextRole::Caption, Tone::Muted));
    // Stretch factor 1 gives the text column the width left beside the fixed-size icon tile.
    head->addLayout(texts, 1);
    col->addLayout(head);
    // Rows go below the header in the order passed, each taking the card's full column width.
    for (QWidget* r : rows) col->addWidget(r);
    return card;
}

// The whole form: one part, since its four keys are one save body.
class IntegrationsPart : public kit::FormPart {
public:
    // The order of the addWidget calls is the on-screen order: the Instagram tile, the pixel card,
    // the WhatsApp card, then a stretch that pushes them to the top.
    IntegrationsPart() {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(addons_style::cardGap);
        col->addWidget(new InstagramEntryTile);

        pixel_ = kit::ltrField(QStringLiteral("pixelId"), QStringLiteral("123456789012345"));
        // This is only a hint to input methods and sets no validator, so payload sends whatever
        // text the field holds.
        pixel_->setInputMethodHints(Qt::ImhDigitsOnly);
        Guide pixelGuide{
            {{u("افتح Events Manager من حساب فيسبوك الذي تنشئ منه الإعلانات."), u("Events Manager"),
              QStringLiteral("https://business.facebook.com/events_manager2")},
             {u("اضغط «ربط مصادر البيانات» (Connect data sources) ← «ويب» (Web)، وسمِّ البيكسل باسم متجرك."), {}, {}},
             {u("عندما يسألك كيف تريد تركيب الكود، اختر «يدويًا» واخرج — لا تحتاج إلى وضع أي كود، نحن نركّبه."), {}, {}},
             {u("انسخ «معرّف مجموعة البيانات / Pixel ID» (رقم من ١٥–١٦ خانة) من الإعدادات، والصقه هنا واحفظ."), {}, {}},
             {u("افتح متجرك وتصفّح منتجًا — بعد دقائق سترى الزيارة في Events Manager."), {}, {}}},
            u("يسجّل البيكسل كل زيارة لصفحات متجرك (PageView)، فتستطيع إنشاء جمهور ممن زاروك وإعادة استهدافهم بإعلاناتك.")};
        col->addWidget(integrationCard(QStringLiteral("pixelCard"), QStringLiteral("data_bar_vertical"), addons_style::pixel,
                                       u("Meta Pixel (فيسبوك)"), u("لتتبّع زوّار متجرك وقياس فعالية الإعلانات."),
                                       {kit::captioned(u("معرّف البكسل"), pixel_),
                                        new SetupGuide(std::move(pixelGuide), u("كيف أحصل على الـ Pixel ID؟"))}));

        notify_ = new AppSwitchListTile(u("تفعيل إشعارات واتساب"), false);
        notify_->setObjectName(QStringLiteral("whatsappNotify"));
        notify_->appSwitch()->setObjectName(QStringLiteral("whatsappNotifySwitch"));
        // payload reads on_ and not the tile, so on_ is set first; setValue echoes the value back
        // to the tile, and changed() is the same signal the text fields emit.
        notify_->setOnChanged([this](bool on) {
            on_ = on;
            notify_->setValue(on);
            Q_EMIT changed();
        });
        instance_ = kit::ltrField(QStringLiteral("whatsappInstance"), QString());
        token_ = kit::ltrField(QStringLiteral("whatsappToken"), QString());
        // Password echo hides the token as it is typed; the field starts empty even when a token
        // is stored.
        token_->setEchoMode(QLineEdit::Password);
        tokenNote_ = kit::paragraph(u("يوجد رمز محفوظ — اتركه فارغًا لإبقائه، أو اكتب رمزًا جديدًا لاستبداله."),
                                    TextRole::Caption, Tone::Muted);
        tokenNote_->setObjectName(QStringLiteral("whatsappTokenStored"));
        // Hidden until load reports a stored token.
        tokenNote_->hide();
        auto* tokenBox = new QWidget;
        auto* tb = new QVBoxLayout(tokenBox);
        tb->setContentsMargins(0, 0, 0, 0);
        tb->setSpacing(space::xs);
        tb->addWidget(kit::captioned(u("API Token"), token_));
        tb->addWidget(tokenNote_);
        Guide whatsappGuide{
            {{u("افتح UltraMsg وسجّل حسابًا ببريدك."), std::nullopt, QStringLiteral("https://ultramsg.com")},
             {u("من لوحتهم أنشئ Instance جديدًا (فيه تجربة مجانية، ثم اشتراك شهري لديهم)."), {}, {}},
             {u("سيظهر لك رمز QR. من هاتف المحل افتح واتساب ← الأجهزة المرتبطة ← ربط جهاز، وامسحه."), {}, {}},
             {u("في صفحة الـ Instance تجد Instance ID (مثل instance12345) و Token — انسخهما والصقهما هنا واحفظ."), {}, {}},
             {u("أبقِ الهاتف يعمل ومتصلًا بالإنترنت — إذا انفصل واتساب، تتوقف الرسائل حتى تمسح الرمز من جديد."), {}, {}}},
            u("تخرج الرسائل من رقمك أنت. راسل فقط الزبائن الذين طلبوا منك، لأن واتساب قد يحظر الرقم إذا كثرت الشكاوى.")};
        col->addWidget(integrationCard(
            QStringLiteral("whatsappCard"), QStringLiteral("chat"), addons_style::whatsapp, u("إشعارات واتساب"),
            u("استقبل إشعار كل طلب جديد على واتساب."),
            {notify_,
             kit::paragraph(u("الإشعارات بتوصل على رقم واتساب اللي بالإعدادات ← التواصل."), TextRole::Caption, Tone::Muted),
             kit::captioned(u("Instance ID"), instance_), tokenBox,
             new SetupGuide(std::move(whatsappGuide), u("كيف أحصل على الـ Instance ID والـ Token؟"))}));
        col->addStretch(1);
        // Every edit in the three text fields emits changed(), just as the switch does.
        for (QLineEdit* f : {pixel_, instance_, token_})
            connect(f, &QLineEdit::textChanged, this, [this] { Q_EMIT changed(); });
    }

    void load(const Json& stored) override {
        // Reading goes through integration_keys::fromSettings and writing through
        // integration_keys::body, so the JSON key names are handled there, not in this part.
        const integration_keys::Values v = integration_keys::fromSettings(stored);
        pixel_->setText(v.pixelId);
        on_ = v.whatsappNotifications;
        notify_->setValue(on_);
        instance_->setText(v.instanceId);
        token_->clear();  // the stored token is never put back into the field
        // This note is the only sign of a stored token; with none stored it stays hidden.
        tokenNote_->setVisible(v.tokenStored);
    }
    // After a save that sent `token`: the note says a token is stored, and the field lets go
    // of it unless something else was typed there meanwhile. Nothing else is touched: what
    // was typed while the save ran stays as typed.
    void tokenSaved(const QString& token) {
        tokenNote_->show();
        // The comparison is trimmed: if " abc" was sent and "abc" is in the field, the field is
        // cleared; if "xyz" was typed meanwhile, it stays.
        if (token_->text().trimmed() == token.trimmed()) token_->clear();
    }
    Json payload() const override {
        integration_keys::Values v;
        v.pixelId = pixel_->text();
        v.whatsappNotifications = on_;
        v.instanceId = instance_->text();
        // The token is sent as typed, empty included; load's note tells the user that an empty
        // field keeps the stored token.
        v.token = token_->text();
        return integration_keys::body(v);
    }

private:
    QLineEdit* pixel_;
    AppSwitchListTile* notify_;
    bool on_ = false;
    QLineEdit* instance_;
    QLineEdit* token_;
    QLabel* tokenNote_;
};

}  // namespace

// q points back to the page, stored holds the last fetched settings with successful saves merged
// in, and barShown keeps the sticky save bar from being attached more than once.
struct IntegrationsScreen::Impl {
    IntegrationsScreen* q = nullptr;
    kit::Form* form = nullptr;
    IntegrationsPart* part = nullptr;
    kit::LoadView* view = nullptr;
    kit::BusyButton* save = nullptr;
    Json stored = Json::object();
    bool barShown = false;

    void build() {
        form = new kit::Form(q);
        part = new IntegrationsPart;
        form->add(part);
        // The load view wraps whatever form->guard(part) returns and shows a skeleton of
        // formFields rows while fetching.
        view = new kit::LoadView(form->guard(part), new FormSkeleton(addons_style::formFields));
        view->setObjectName(QStringLiteral("integrationsLoad"));
        view->setErrorName(QStringLiteral("integrationsError"));
        q->column()->addWidget(view);
        save = new kit::BusyButton(u("حفظ التكاملات"), QStringLiteral("saveIntegrations"));
        save->setIcon(app_icon::icon(QStringLiteral("checkmark"), AppTheme::onPrimary, AppTheme::size::iconSm));
        // The click handler holds only a QPointer, so send starts only if the page still exists;
        // spawning the task lets the click return at once.
        QPointer<IntegrationsScreen> self(q);
        QObject::connect(save, &QPushButton::clicked, q, [self] {
            if (self) async::spawn(self->d->send());
        });
    }

    // A failed load leaves the error with its retry and no save: saving the empty form would
    // clear the stored integrations.
    void load() {
        QPointer<IntegrationsScreen> self(q);
        view->load([] { return SettingsService::fetch(); },
                   [self](const Json& settings) {
                       if (!self) return false;
                       // stored is replaced before form->load, so later saves merge onto the
                       // latest fetch.
                       self->d->stored = settings;
                       self->d->form->load(settings);
                       // The bar is created on the first successful load only: a failed load
                       // leaves no save button, and a later successful load adds no second bar.
                       if (!self->d->barShown) {
                           self->d->barShown = true;
                           self->setStickyBar(new StickyActionBar(self->d->save));
                       }
                       return true;
                   });
    }

    QCoro::Task<> send() {
        QPointer<IntegrationsScreen> self(q);
        // The Send lambda copies the body into this shared Json, so after form->save finishes send
        // can still see exactly what went to SettingsService::update.
        auto sent = std::make_shared<Json>();
        kit::Form::Send sending = [sent](Json body) -> QCoro::Task<> {
            *sent = body;
            auto call = SettingsService::update(std::move(body));
            co_await std::move(call);
        };
        // The saving label is set before the save starts; after it ends the normal label returns
        // whether or not it succeeded, unless the page is gone.
        save->setLabel(u("جارٍ الحفظ…"));
        auto saving = form->save(save, std::move(sending));
        const bool saved = co_await std::move(saving);
        // The page may be destroyed during the await; self is checked before save, form or stored
        // are touched.
        if (!self) co_return;
        save->setLabel(u("حفظ التكاملات"));
        if (!saved) co_return;
        common::showAppSnack(q, u("تم حفظ التكاملات"));
        // What was sent is now stored; the form is not filled again from it, so what was
        // typed while the save ran stays (and stays unsaved). The token is kept by the
        // server, not here.
        for (auto it = sent->begin(); it != sent->end(); ++it) {
            // The token value is never copied into stored, only the flag that one is set: a body
            // of {x: 1, whatsapp_api_token: "t"} leaves stored with x: 1 and
            // whatsapp_api_token_set: true.
            if (it.key() == "whatsapp_api_token") stored["whatsapp_api_token_set"] = true;
            else stored[it.key()] = it.value();
        }
        const auto token = sent->find("whatsapp_api_token");
        // A body without a string token ends here, and the form's dirty state stays whatever
        // form->save left it.
        if (token == sent->end() || !token->is_string()) co_return;
        // The token leaving its field is no change of the user's: when nothing else was
        // typed meanwhile, the form stays clean.
        const bool clean = !form->isDirty();
        part->tokenSaved(QString::fromStdString(token->get<std::string>()));
        // markSaved runs only when the form was clean before the token left its field; any other
        // pending edit keeps it dirty.
        if (clean) form->markSaved();
    }
};

// build must run before load, because load uses view, form and save, which build creates.
IntegrationsScreen::IntegrationsScreen(QWidget* parent)
    : kit::Page(QString::fromUtf8("التكاملات"), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("integrationsScreen"));
    d->q = this;
    setPageKey(QStringLiteral("integrations"), Aid::Lesson);
    d->build();
    d->load();
}

IntegrationsScreen::~IntegrationsScreen() = default;
