/*
 * Runs the setup of the Babel Express courier. The card loads the store's Babel state once, when
 * it is built, and then rebuilds all of its content from that state, a load error or the last
 * message each time something changes. Each step builder makes fresh widgets from the state. Each
 * action (checking the account, switching on or off, choosing the hand-over, re-registering the
 * webhook) runs as a coroutine through one submit group, keeps the state the service returns, sets
 * a message and redraws. Every coroutine rechecks its QPointer after each await, because the card
 * can be destroyed while a request is out.
 */
#include "screens/settings/babel_setup_card.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "core/async.h"
#include "core/attempt.h"
#include "core/platform_env.h"
#include "models/shipping.h"
#include "screens/settings/courier_parts.h"
#include "screens/settings/settings_style.h"
#include "services/shipping_service.h"
#include "ui/app_icon.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "widgets/brand_logo.h"
#include "widgets/busy_pulse.h"

namespace cp = courier_parts;

// Everything the card shows is derived from these members in redraw. The widgets built from them
// are thrown away on each redraw, except the two credential fields.
struct BabelSetupCard::Impl {
    BabelSetupCard* q = nullptr;
    std::function<void(bool)> onChanged;
    // Empty until the first load succeeds. While both it and loadError are empty, the card shows a
    // busy pulse.
    std::optional<BabelState> state;
    // Set by a failed load and cleared by a successful one. redraw shows it ahead of any loaded
    // state.
    std::optional<QString> loadError;
    // Both fields are owned by the card and not by the rebuilt content, so what is typed in them
    // survives a redraw. linkStep shows them and places them inside its step.
    QLineEdit* username = nullptr;
    QLineEdit* password = nullptr;
    // One action at a time: checking, switching, choosing the hand-over, the webhook's retry.
    kit::SubmitGroup* actions = nullptr;
    // The kind picks the colour and icon of the message box: "invalid", "error", "ok", "warn", or
    // whatever state string the service returns. The text is shown as given.
    struct Message {
        QString kind, text;
    };
    // Kept across redraws until the next action starts, so a result stays visible after the
    // content is rebuilt.
    std::optional<Message> message;
    QWidget* content = nullptr;
    QVBoxLayout* outer = nullptr;

    void say(const QString& kind, const QString& text) { message = Message{kind, text}; }
    // An action starts: the last message goes, the pressed button names the work.
    void starting(QPointer<kit::BusyButton> pressed, const QString& busyText);
    void redraw();
    QWidget* loaded();
    QWidget* accountStep();
    QWidget* linkStep();
    QWidget* handOverStep();
    QWidget* switchStep();

    static QCoro::Task<> load(QPointer<BabelSetupCard> self);
    static QCoro::Task<> verify(QPointer<BabelSetupCard> self, QPointer<kit::BusyButton> pressed);
    static QCoro::Task<> toggle(QPointer<BabelSetupCard> self, bool enabled, QPointer<kit::BusyButton> pressed);
    static QCoro::Task<> setPickup(QPointer<BabelSetupCard> self, QString type);
    static QCoro::Task<> rewire(QPointer<BabelSetupCard> self);
};

BabelSetupCard::BabelSetupCard(std::function<void(bool)> onChanged, QWidget* parent)
    : QWidget(parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("babelSetupCard"));
    d->q = this;
    d->onChanged = std::move(onChanged);
    d->outer = new QVBoxLayout(this);
    d->outer->setContentsMargins(0, 0, 0, 0);
    d->actions = new kit::SubmitGroup(this);
    d->username = kit::ltrField(QStringLiteral("babelUsername"), QString());
    d->username->setParent(this);
    d->username->hide();
    d->password = kit::ltrField(QStringLiteral("babelPassword"), QString());
    d->password->setEchoMode(QLineEdit::Password);
    d->password->setParent(this);
    d->password->hide();
    d->redraw();
    async::spawn(Impl::load(QPointer<BabelSetupCard>(this)));
}

BabelSetupCard::~BabelSetupCard() = default;

void BabelSetupCard::Impl::starting(QPointer<kit::BusyButton> pressed, const QString& busyText) {
    // The busy label goes only on a button that still exists. The old message is dropped from the
    // state and its box is hidden at once, without a redraw that would destroy the pressed button
    // in mid-action.
    if (pressed && !busyText.isEmpty()) pressed->setLabel(busyText);
    message.reset();
    if (QWidget* shown = content ? content->findChild<QWidget*>(QStringLiteral("babelMessage")) : nullptr) shown->hide();
}

void BabelSetupCard::Impl::redraw() {
    // The two fields outlive a redraw with what was typed in them.
    username->setParent(q);
    username->hide();
    password->setParent(q);
    password->hide();
    // Later: the button whose press led here may still be on the stack.
    if (content) {
        outer->removeWidget(content);
        content->hide();
        // The old content and all its children lose their object names, so a lookup by name finds
        // only the new content while the old one waits for deletion.
        content->setObjectName(QString());
        for (QObject* o : content->findChildren<QObject*>()) o->setObjectName(QString());
        content->deleteLater();
    }
    content = nullptr;
    // A load error wins over a loaded state, so a failed reload shows the error even while an
    // earlier state is still held.
    if (loadError) {
        content = new QWidget;
        auto* col = new QVBoxLayout(content);
        col->setContentsMargins(0, 0, 0, 0);
        auto* err = kit::paragraph(*loadError, AppTheme::TextRole::Label, AppTheme::Tone::Danger);
        err->setObjectName(QStringLiteral("babelLoadError"));
        col->addWidget(err);
        auto* retry = kit::link(QStringLiteral("أعد المحاولة"), QStringLiteral("babelRetry"));
        QPointer<BabelSetupCard> self(q);
        QObject::connect(retry, &QPushButton::clicked, retry, [self] { async::spawn(load(self)); });
        col->addWidget(retry, 0, Qt::AlignLeading);
    } else if (!state) {
        content = new QWidget;
        auto* col = new QHBoxLayout(content);
        auto* pulse = new BusyPulse;
        pulse->setObjectName(QStringLiteral("babelLoading"));
        pulse->setFixedSize(AppTheme::size::busy, AppTheme::size::busy);
        col->addWidget(pulse, 0, Qt::AlignCenter);
    } else {
        content = loaded();
    }
    outer->addWidget(content);
}

QWidget* BabelSetupCard::Impl::loaded() {
    const BabelState& s = *state;
    const bool verified = s.setup.verified();
    const bool running = s.setup.active && s.setup.carrierMode;
    // A checked account counts the first three steps as done. Verified but switched off gives "3
    // of 4", verified and running gives 4, and running without a check gives 1.
    const int doneCount = (verified ? 3 : 0) + (running ? 1 : 0);

    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(settings_style::courierBlockGap);
    col->addWidget(cp::summary(s.setup.ready, QStringLiteral("جاهز — الشحن عبر بابل إكسبرس مفعّل"),
                               QStringLiteral("يختار الزبون حيّه ويدفع سعر بابل لحيّه. افتح أي طلب واضغط «أرسل للشحن»."),
                               cp::digit(doneCount) + QStringLiteral(" من ٤ خطوات"),
                               QStringLiteral("أكمل الخطوات بالترتيب — كل خطوة تُحفظ وحدها."),
                               QStringLiteral("babelSummary")));
    col->addWidget(accountStep());
    col->addWidget(linkStep());
    col->addWidget(handOverStep());
    col->addWidget(switchStep());
    // The message box sits after the four steps and before the closing note.
    if (message)
        col->addWidget(cp::toneBox(cp::kindColor(message->kind), cp::kindIcon(message->kind), message->text,
                                   QStringLiteral("babelMessage")));
    col->addWidget(kit::paragraph(QStringLiteral("تتحاسب مع بابل مباشرة — نحن لا نتدخّل في المال. تُحسب أجرة التوصيل على حسابك لديهم، "
                                                 "ويُحوَّل إليك المبلغ الذي يحصّلونه من الزبون في كشفهم."),
                                  AppTheme::TextRole::Caption, AppTheme::Tone::Muted));
    return box;
}

// 1. The merchant account.
QWidget* BabelSetupCard::Impl::accountStep() {
    using namespace settings_style;
    const BabelState& s = *state;
    const bool verified = s.setup.verified();
    auto* apply = new QPushButton(QStringLiteral("طلب فتح حساب لدى بابل"));
    apply->setObjectName(QStringLiteral("babelApply"));
    apply->setIcon(app_icon::icon(QStringLiteral("link"), accent, stepIcon));
    // Trimmed so that a URL made only of spaces counts as missing and hides the button.
    const QString applyUrl = s.applyUrl.trimmed();
    QObject::connect(apply, &QPushButton::clicked, apply,
                     [applyUrl] { async::spawn(platform_env::launchExternalSafe(applyUrl)); });
    // Without the store's page or a configured sign-up page there is nowhere to apply.
    if (applyUrl.isEmpty()) apply->hide();
    return cp::step(
        1, QStringLiteral("افتح حساب تاجر لدى بابل"), verified, std::nullopt,
        {kit::paragraph(QStringLiteral("املأ طلب «حساب تاجر» على موقعهم (الاسم، اسم المتجر، رقمك، عنوانك، وصورة الهوية). "
                                       "العنوان الذي تكتبه هناك هو الذي يأتي إليه المندوب ليأخذ الطرود. بعد الموافقة يصلك بريد فيه اسم مستخدم وكلمة سر."),
                        AppTheme::TextRole::Label),
         apply,
         kit::paragraph(QStringLiteral("المزايا (استلام مجاني، تحويل مبالغ التحصيل فورًا، خصم ٥٠٪ على المرتجعات) تُفعَّل عندما "
                                       "تصل إلى ١٠٠ شحنة في الشهر. قبل ذلك كل شيء حسب تعرفتهم."),
                        AppTheme::TextRole::Caption, AppTheme::Tone::Muted)},
        QStringLiteral("babelStep1"));
}

// 2. Linking the account.
QWidget* BabelSetupCard::Impl::linkStep() {
    using namespace settings_style;
    const BabelState& s = *state;
    const bool verified = s.setup.verified();
    QPointer<BabelSetupCard> self(q);
    QList<QWidget*> linkParts;
    // Showing the fields here undoes the hide in redraw; captioned then places them inside this
    // step's content.
    username->show();
    password->show();
    linkParts << kit::captioned(QStringLiteral("اسم المستخدم لدى بابل"), username);
    linkParts << kit::captioned(QStringLiteral("كلمة السر"), password);
    // With a stored password the field may be left empty, and verify then sends an empty password.
    if (s.passwordSet) {
        auto* stored = kit::label(QStringLiteral("محفوظة ✓ — اتركها فارغة لفحص المحفوظة"), AppTheme::TextRole::Caption,
                                  AppTheme::Tone::Muted);
        stored->setObjectName(QStringLiteral("babelPasswordStored"));
        linkParts << stored;
    }
    auto* check = new kit::BusyButton(QStringLiteral("تحقّق واحفظ"), QStringLiteral("babelVerify"));
    check->setIcon(app_icon::icon(QStringLiteral("checkmark"), AppTheme::onPrimary, stepIcon));
    QPointer<kit::BusyButton> checking(check);
    // The submit group runs verify for this button, and the group allows one action at a time, as
    // its member comment says.
    actions->submit(check, [self, checking] { return verify(self, checking); });
    linkParts << check;
    if (verified) {
        kit::BusyButton* retry = nullptr;
        // The retry button exists only for a checked account whose webhook is missing. In every
        // other case the banner gets a null button.
        if (!s.setup.webhook) {
            retry = cp::rewireButton();
            actions->submit(retry, [self] { return rewire(self); });
        }
        linkParts << cp::webhookBanner(s.setup.webhook, s.setup.webhookError, retry);
    }
    // The badge reads "verified" once the account is checked, and "saved, not checked" when the
    // service reports the account as "unverified". Otherwise there is no badge.
    std::optional<QString> badge;
    if (verified) badge = QStringLiteral("متحقَّق");
    else if (s.setup.account == QLatin1String("unverified")) badge = QStringLiteral("محفوظ — لم يُفحص");
    return cp::step(2, QStringLiteral("اربط حسابك"), verified, badge, linkParts, QStringLiteral("babelStep2"));
}

// 3. The hand-over.
QWidget* BabelSetupCard::Impl::handOverStep() {
    const BabelState& s = *state;
    const bool verified = s.setup.verified();
    QPointer<BabelSetupCard> self(q);
    // The cards are no buttons: they lock with the others and show no pulse.
    auto pick = [self](const QString& type) -> std::function<void()> {
        return [self, type] {
            if (self) async::spawn(self->d->actions->run(nullptr, [self, type] { return setPickup(self, type); }));
        };
    };
    // The card that matches the stored pickup type shows as chosen. After setPickup stores a new
    // type, the redraw moves the choice.
    auto* address = cp::choice(s.pickupType == QLatin1String("address"), QStringLiteral("vehicle_truck"),
                               QStringLiteral("يأتي المندوب إليّ"),
                               QStringLiteral("على العنوان المسجّل في حسابك لدى بابل. أجرة الاستلام عليك حتى تصل إلى ١٠٠ شحنة في الشهر — ولا تُحسب على الزبون."),
                               pick(QStringLiteral("address")), QStringLiteral("babelPickupAddress"));
    auto* hub = cp::choice(s.pickupType == QLatin1String("hub"), QStringLiteral("building_shop"),
                           QStringLiteral("أوصلها إلى مركز بابل"), QStringLiteral("تسلّم الطرد إلى أقرب مركز لهم، دون أجرة استلام."),
                           pick(QStringLiteral("hub")), QStringLiteral("babelPickupHub"));
    // Adding both cards to the group makes them take part in its one-action-at-a-time rule.
    return cp::step(3, QStringLiteral("كيف تسلّم الطرود؟"), verified, std::nullopt,
                    {actions->add(address), actions->add(hub)}, QStringLiteral("babelStep3"));
}

// 4. Switching the courier on.
QWidget* BabelSetupCard::Impl::switchStep() {
    const BabelState& s = *state;
    const bool verified = s.setup.verified();
    const bool running = s.setup.active && s.setup.carrierMode;
    QPointer<BabelSetupCard> self(q);
    QList<QWidget*> onParts;
    onParts << kit::paragraph(QStringLiteral("يختار الزبون حيّه من قائمة بابل في صفحة الدفع، ونحسب أجرة التوصيل من بابل نفسها حسب حيّه "
                                             "ووزن طلبه، محوّلة إلى عملة متجرك. «أرسل للشحن» يسجّل الطرد لديهم ويُصدر لك البوليصة."),
                              AppTheme::TextRole::Label);
    // The button always offers the opposite of the current active flag, and that value is what
    // toggle asks for.
    const bool turnOn = !s.setup.active;
    auto* sw = new kit::BusyButton(turnOn ? QStringLiteral("فعّل الشحن مع بابل إكسبرس") : QStringLiteral("أوقف الشحن مع بابل"),
                                   turnOn ? QStringLiteral("babelEnable") : QStringLiteral("babelDisable"));
    if (turnOn) {
        // Switching on waits for a checked account.
        sw->setEnabled(verified);
        // The logo is a child laid over the button, and mouse events pass through it to the
        // button. (buttonHeight - 18) / 2 centres the 18-pixel logo vertically.
        auto* logo = new BrandLogo(Brand::babel, 18, false, std::nullopt, sw);
        logo->setAttribute(Qt::WA_TransparentForMouseEvents);
        logo->move(AppTheme::space::md, (AppTheme::size::buttonHeight - 18) / 2);
    } else {
        sw->setKind(QStringLiteral("outlined"));
    }
    QPointer<kit::BusyButton> pressed(sw);
    actions->submit(sw, [self, turnOn, pressed] { return toggle(self, turnOn, pressed); });
    onParts << sw;
    if (!verified)
        onParts << kit::label(QStringLiteral("يُفعَّل الزر بعد التحقّق من الحساب."), AppTheme::TextRole::Caption,
                              AppTheme::Tone::Muted);
    // Step 4 counts as done only when the courier is running, but its "on" badge follows the
    // active flag alone.
    return cp::step(4, QStringLiteral("فعّل الشحن مع بابل"), running,
                    s.setup.active ? std::optional<QString>(QStringLiteral("شغّال")) : std::nullopt, onParts,
                    QStringLiteral("babelStep4"));
}

QCoro::Task<> BabelSetupCard::Impl::load(QPointer<BabelSetupCard> self) {
    auto asking = BabelService::get();
    auto trying = async::attempt(std::move(asking));
    const async::Attempt<BabelState> got = co_await std::move(trying);
    // The card may be gone by the time the reply arrives, and then nothing is touched.
    if (!self) co_return;
    Impl* d = self->d.get();
    if (got) {
        d->state = *got;
        d->loadError.reset();
        // The stored username fills the field only when the field is empty, so a reload does not
        // overwrite a name the merchant is typing.
        if (d->username->text().isEmpty()) d->username->setText(got->username);
    } else {
        d->loadError = QStringLiteral("تعذّر تحميل إعداد بابل.");
    }
    d->redraw();
}

QCoro::Task<> BabelSetupCard::Impl::verify(QPointer<BabelSetupCard> self, QPointer<kit::BusyButton> pressed) {
    // A loaded state is required, since the password rule below reads passwordSet.
    if (!self || !self->d->state) co_return;
    Impl* d = self->d.get();
    const QString user = d->username->text().trimmed();
    if (user.isEmpty()) {
        d->say(QStringLiteral("invalid"), QStringLiteral("اكتب اسم المستخدم الذي وصلك من بابل بالبريد."));
        d->redraw();
        co_return;
    }
    const QString pass = d->password->text().trimmed();
    // An empty password is allowed only when one is already stored. Otherwise the check stops with
    // a message and sends no request.
    if (pass.isEmpty() && !d->state->passwordSet) {
        d->say(QStringLiteral("invalid"), QStringLiteral("اكتب كلمة السر الخاصة بحسابك لدى بابل."));
        d->redraw();
        co_return;
    }
    d->starting(pressed, QStringLiteral("نتحقّق من بابل…"));
    // Sends the password first and the username second, both trimmed.
    auto checking = BabelService::verifyAccount(pass, user);
    const BabelResult r = co_await std::move(checking);
    if (!self) co_return;
    d = self->d.get();
    // When the reply carries no state, the card loads it again. That load redraws by itself and
    // may set a load error, and the message below is then drawn over whatever it left.
    if (!r.babel) {
        auto reloading = load(self);
        co_await std::move(reloading);
        if (!self) co_return;
        d = self->d.get();
    } else {
        d->state = *r.babel;
    }
    QString kind = r.state;
    // A valid check clears the typed password. It is shown as a warning instead when the returned
    // state has no webhook.
    if (kind == QLatin1String("valid")) {
        d->password->clear();
        if (r.babel && !r.babel->setup.webhook) kind = QStringLiteral("warn");
    }
    // An empty message from the service is replaced by a short "done".
    d->say(kind, r.message.isEmpty() ? QStringLiteral("تم.") : r.message);
    d->redraw();
}

QCoro::Task<> BabelSetupCard::Impl::toggle(QPointer<BabelSetupCard> self, bool enabled, QPointer<kit::BusyButton> pressed) {
    if (!self) co_return;
    Impl* d = self->d.get();
    d->starting(pressed, QStringLiteral("لحظة…"));
    auto switching = BabelService::update(enabled);
    const BabelResult r = co_await std::move(switching);
    if (!self) co_return;
    d = self->d.get();
    if (r.babel) d->state = *r.babel;
    // Active is read only from the returned state, so a reply without a state counts as inactive.
    const bool active = d->state && r.babel ? d->state->setup.active : false;
    // The attempt failed if no state came back, or if the active flag differs from the one asked
    // for: asking to switch on and still getting inactive is a failure.
    if (!r.babel || active != enabled)
        d->say(QStringLiteral("error"), r.message.isEmpty() ? QStringLiteral("لم يُحفظ.") : r.message);
    else
        d->say(QStringLiteral("ok"), enabled ? QStringLiteral("تم — أصبحت بابل إكسبرس شركة الشحن الخاصة بك.")
                                             : QStringLiteral("أوقفنا الشحن مع بابل. الشحنات الموجودة لديهم تستمر في التحديث حتى تصل."));
    d->redraw();
    // After every attempt, success or failure, the host hears the resulting active flag, and only
    // after the redraw.
    if (d->onChanged) d->onChanged(active);
}

QCoro::Task<> BabelSetupCard::Impl::setPickup(QPointer<BabelSetupCard> self, QString type) {
    if (!self || !self->d->state) co_return;
    Impl* d = self->d.get();
    // Choosing the type already stored sends nothing and does not redraw.
    if (d->state->pickupType == type) co_return;
    // Only the pickup type is given, and no active flag is passed.
    auto choosing = BabelService::update(std::nullopt, type);
    const BabelResult r = co_await std::move(choosing);
    if (!self) co_return;
    d = self->d.get();
    // On failure the old state stays, so the redraw puts the choice back on the stored type next
    // to the error.
    if (r.babel) d->state = *r.babel;
    else d->say(QStringLiteral("error"), r.message);
    d->redraw();
}

QCoro::Task<> BabelSetupCard::Impl::rewire(QPointer<BabelSetupCard> self) {
    if (!self) co_return;
    auto rewiring = BabelService::rewireWebhook();
    const BabelResult r = co_await std::move(rewiring);
    if (!self) co_return;
    Impl* d = self->d.get();
    if (r.babel) d->state = *r.babel;
    // The message kind comes straight from the state string the service reports.
    d->say(r.state, r.message);
    d->redraw();
}
