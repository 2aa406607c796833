/*
 * Shows the store's custom domain and lets the user link it, verify its DNS and unlink it through
 * DomainService. Impl keeps the last fetched DomainState, and render() rebuilds every card from
 * it: a buy card when no domain is set, the setup steps while the domain is not live, and a live
 * card once it is. Each action coroutine replaces that state with the server's answer, shows a
 * snack and renders again. The domain field is one long-lived QLineEdit that moves between
 * redraws, so typed text survives them. Save, verify and unlink share one SubmitGroup, and the
 * support buttons open a prefilled WhatsApp chat.
 */
#include "screens/channels/domain_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/bidi_text.h"
#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/platform_env.h"
#include "core/wa_phone.h"
#include "models/channel_rules.h"
#include "models/store_records.h"
#include "platform/platform.h"
#include "screens/channels/channels_style.h"
#include "screens/channels/channels_ui.h"
#include "screens/common/support_contact.h"
#include "screens/common/utf8.h"
#include "services/domain_service.h"
#include "ui/app_sheet.h"
#include "widgets/choice_chip.h"
#include "kit/controls.h"
#include "kit/load_view.h"
#include "kit/reload.h"
#include "kit/submit.h"
#include "ui/snack.h"
#include "ui/alert_dialog.h"
#include "ui/app_icon.h"
#include "widgets/card_frame.h"
#include "widgets/flow_layout.h"
#include "widgets/list_skeleton.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;
namespace pal = channels_palette;

namespace {

// Used both as the domain field's placeholder and at the end of the claim card's hint text.
const QString kExampleDomain = QStringLiteral("mystore.com");

// One DNS provider chip. key is the choice stored in Impl::provider and part of the chip's object
// name, chip is its label, path is the menu route shown in a tinted box, and warning is an
// optional amber note.
struct Provider {
    const char* key;
    const char* chip;
    const char* path;
    const char* warning;  // nullptr: none
};
// The first entry matters twice: Impl::provider starts as its key, and stepsCard falls back to it
// when the stored key matches no entry.
const Provider kProviders[] = {
    {"hostinger", "Hostinger", "hPanel ← Domains ← اختر نطاقك ← DNS / Nameservers ← DNS Records",
     "إذا كان النطاق مستضافاً عندهم وعليه CDN، أوقف الـCDN عن هذا النطاق — وإلا بقيت سجلّاتهم تسبق سجلّك."},
    {"namecheap", "Namecheap", "Domain List ← Manage ← Advanced DNS ← Host Records", "احذف سجلّ «CNAME @ → parkingpage» إن وُجد."},
    {"godaddy", "GoDaddy", "My Products ← Domains ← DNS ← Manage DNS ← Records", nullptr},
    {"cloudflare", "Cloudflare", "اختر النطاق ← DNS ← Records",
     "مهم: اضغط السحابة البرتقالية لتصبح رمادية (DNS only). البرتقالية تُخفي الـIP الحقيقي فيفشل التحقق وإصدار الشهادة."},
    {"other", "مزوّد آخر", "ابحث في لوحة المزوّد عن «DNS» أو «DNS Records» أو «Zone Editor»",
     "إذا لم تجدها، اسأل دعم المزوّد: «كيف أضيف سجلّ A لنطاقي؟»"},
};

struct StatusStyle {
    QColor color;
    QString icon;
};
// Maps the server's status string to the status card's colour and icon. An absent or unknown
// status, such as when no domain is linked, gets grey with the globe icon.
StatusStyle statusStyle(const std::optional<QString>& status) {
    const QString s = status.value_or(QString());
    if (s == QLatin1String("pending_dns")) return {pal::amberInk, QStringLiteral("clock")};
    if (s == QLatin1String("verified")) return {pal::blue, QStringLiteral("hourglass")};
    if (s == QLatin1String("live")) return {pal::greenInk, QStringLiteral("checkmark_circle:filled")};
    if (s == QLatin1String("failed")) return {pal::red, QStringLiteral("error_circle")};
    return {pal::grey, QStringLiteral("globe")};
}

// A card on the plain surface keeps its border. Any tinted fill, as in the warning, help and live
// cards, drops it.
CardFrame* card(const QString& objectName, const QColor& fill = AppTheme::surface) {
    auto* c = new CardFrame;
    c->setObjectName(objectName);
    c->setFill(fill);
    c->setRadius(AppTheme::radiusCard);
    if (fill != AppTheme::surface) c->setBorderless();
    return c;
}

QVBoxLayout* cardColumn(QWidget* c) {
    auto* v = new QVBoxLayout(c);
    v->setContentsMargins(channels_style::cardInset, channels_style::cardInset, channels_style::cardInset,
                          channels_style::cardInset);
    v->setSpacing(space::sm);
    return v;
}

// A numbered step row. The number sits in a fixed-size indigo dot aligned to the top, the title is
// bold, and the muted body line is added only when body is non-empty.
QWidget* step(const QString& number, const QString& title, const QString& body = {}) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("domainStep"));
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, space::xs, 0, 0);
    row->setSpacing(space::sm);
    QLabel* dot = channels_ui::pill(QStringLiteral("domainStepNumber"), number, AppTheme::onPrimary, pal::indigo);
    dot->setFixedSize(channels_style::stepDot, channels_style::stepDot);
    dot->setAlignment(Qt::AlignCenter);
    row->addWidget(dot, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(space::xxs);
    texts->addWidget(kit::paragraph(title, TextRole::BodyStrong));
    if (!body.isEmpty()) texts->addWidget(kit::paragraph(body, TextRole::Meta, Tone::Muted));
    row->addLayout(texts, 1);
    return w;
}

// An amber card with the warning icon pinned to the top, so long text wraps beside the icon rather
// than centring it.
QWidget* warn(const QString& text) {
    auto* box = card(QStringLiteral("domainWarning"), AppTheme::tileBg(pal::amberInk));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(space::md, space::sm, space::md, space::sm);
    row->setSpacing(space::sm);
    row->addWidget(kit::icon(QStringLiteral("warning"), AppTheme::size::iconSm, pal::amberInk), 0, Qt::AlignTop);
    kit::Label* l = kit::paragraph(text, TextRole::Label);
    l->setObjectName(QStringLiteral("domainWarningText"));
    row->addWidget(l, 1);
    return box;
}

// A filled action button with its icon; its pulse shows while its action runs.
kit::BusyButton* domainAction(const QString& label, const QString& objectName, const QString& icon) {
    auto* b = new kit::BusyButton(label, objectName);
    b->setMinimumHeight(channels_style::actionHeight);
    b->setIcon(app_icon::icon(icon, AppTheme::onPrimary, AppTheme::size::iconSm));
    return b;
}

}  // namespace

// Private state of the page. The claim field and the SubmitGroup live as long as the screen.
// Cards, buttons and saveButton are made again on each render.
struct DomainScreen::Impl {
    DomainScreen* q;
    // Empty until the first fetch succeeds. While it is empty, render() clears the cards and adds
    // nothing.
    std::optional<DomainState> state;
    QLineEdit* claim = nullptr;
    // Saving, checking and unlinking never overlap; the page is drawn again after each.
    kit::SubmitGroup* actions = nullptr;
    // The selected provider chip's key. It is kept across renders, so the chosen path stays shown
    // after an action redraws the page.
    QString provider = QStringLiteral("hostinger");
    kit::LoadView* view = nullptr;
    QWidget* content = nullptr;
    QVBoxLayout* cards = nullptr;
    // A QPointer because the save button belongs to a card that render() throws away. syncSave
    // checks it before use.
    QPointer<QPushButton> saveButton;

    explicit Impl(DomainScreen* screen) : q(screen) {}

    // Must run before load(), since it creates the group, the cards layout and the claim field.
    // When the group stops running, syncSave sets the save button's state, which the lock held
    // while an action ran.
    void build() {
        actions = new kit::SubmitGroup(q);
        QObject::connect(actions, &kit::SubmitGroup::runningChanged, q, [this](bool running) {
            if (!running) syncSave();
        });
        content = new QWidget;
        cards = new QVBoxLayout(content);
        cards->setContentsMargins(0, 0, 0, 0);
        cards->setSpacing(channels_style::cardGap);
        // Parented to the page and hidden, not to a card, so it exists before any card does and
        // outlives each redraw.
        claim = new QLineEdit(q);
        claim->setObjectName(QStringLiteral("domainClaim"));
        claim->setLayoutDirection(Qt::LeftToRight);
        claim->setPlaceholderText(kExampleDomain);
        claim->setInputMethodHints(Qt::ImhUrlCharactersOnly);
        claim->setMinimumHeight(AppTheme::size::fieldHeight);
        claim->hide();
        QPointer<DomainScreen> self(q);
        // Each text change re-evaluates whether the save button is enabled.
        QObject::connect(claim, &QLineEdit::textChanged, q, [self] {
            if (self) self->d->syncSave();
        });
        // The LoadView shows the card skeleton while fetching and its error view, named
        // domainError, on failure. The content widget holding the cards shows once data arrives.
        view = new kit::LoadView(content, new CardsSkeleton);
        view->setObjectName(QStringLiteral("domainLoad"));
        view->setErrorName(QStringLiteral("domainError"));
        q->column()->addWidget(view);
    }

    // The callback copies the saved domain into the field, so a reload overwrites unsaved typing.
    // It returns false without touching anything if the page was destroyed during the fetch.
    void load() {
        QPointer<DomainScreen> self(q);
        view->load([] { return DomainService::fetch(); },
                   [self](const DomainState& s) {
                       if (!self) return false;
                       self->d->state = s;
                       self->d->claim->setText(s.domain.value_or(QString()));
                       self->d->render();
                       return true;
                   });
    }

    // Save stays disabled while the trimmed field is empty. For example, a field holding only
    // spaces counts as empty.
    void syncSave() {
        // While an action runs the lock holds the button; it asks again when it ends.
        if (saveButton && !actions->isRunning()) saveButton->setEnabled(!claim->text().trimmed().isEmpty());
    }

    // The claim field is first taken back to the page and hidden, so it is no longer inside the
    // claim card whose widgets are being cleared; claimCard shows it again. After the status and
    // claim cards, one of three sets follows: the buy card when there is no domain, steps, help
    // and verify-plus-unlink while it is not live, or the live card, help and unlink alone.
    void render() {
        claim->setParent(q);
        claim->hide();
        kit::clearLayout(cards);
        if (!state) return;
        cards->addWidget(statusCard());
        cards->addWidget(claimCard());
        if (!state->hasDomain()) {
            cards->addWidget(buyCard());
        } else if (!state->isLive()) {
            cards->addWidget(stepsCard());
            cards->addWidget(helpCard());
            cards->addWidget(actionsRow(false));
        } else {
            cards->addWidget(liveCard());
            cards->addWidget(helpCard());
            cards->addWidget(actionsRow(true));
        }
        cards->addStretch(1);
        // Runs after the new save button exists, so that button starts with the right enabled
        // state.
        syncSave();
    }

    QWidget* statusCard() {
        // The headline is the domain, laid out left to right, or a no-domain line. Under it comes
        // the status label in the status colour, or the store's subdomain address when no domain
        // is set and that address is known.
        const StatusStyle st = statusStyle(state->status);
        auto* c = card(QStringLiteral("domainStatusCard"));
        auto* row = new QHBoxLayout(c);
        row->setContentsMargins(channels_style::cardInset, channels_style::cardInset, channels_style::cardInset,
                                channels_style::cardInset);
        row->setSpacing(space::md);
        row->addWidget(kit::iconBox(st.icon, AppTheme::size::icon, st.color, AppTheme::tileBg(st.color),
                                    AppTheme::size::tileBox, channels_style::boxRadius),
                       0, Qt::AlignTop);
        auto* col = new QVBoxLayout;
        col->setSpacing(space::xs);
        kit::Label* domain = kit::label(state->hasDomain() ? *state->domain : u("لا يوجد نطاق مربوط"), TextRole::Headline);
        domain->setObjectName(QStringLiteral("domainName"));
        if (state->hasDomain()) domain->setLayoutDirection(Qt::LeftToRight);
        col->addWidget(domain);
        if (state->hasDomain()) {
            kit::Label* label = kit::label(domain_rules::statusLabel(state->status), TextRole::LabelStrong);
            label->setObjectName(QStringLiteral("domainStatus"));
            label->setToneColor(st.color);
            col->addWidget(label);
        } else if (!state->subdomainUrl.isEmpty()) {
            // The address reads left to right inside the Arabic line ("127.0.0.1:8797/storefront/demo").
            kit::Label* sub = kit::paragraph(
                u("متجرك يعمل الآن على ") + bidi_text::ltr(domain_rules::pretty(state->subdomainUrl)), TextRole::Label,
                Tone::Muted);
            sub->setObjectName(QStringLiteral("domainSubdomain"));
            col->addWidget(sub);
        }
        // The server's last error is shown only while the domain is not live, in a box tinted with
        // the status colour.
        if (state->error && !state->isLive())
            col->addWidget(channels_ui::tintedBox(QStringLiteral("domainSeen"), u("ما رأيناه: ") + *state->error,
                                                  AppTheme::tileBg(st.color), AppTheme::ink));
        row->addLayout(col, 1);
        return c;
    }

    // Puts the shared claim field back into view and makes a fresh save button, which saveButton
    // tracks until the next render. The title changes from "link" to "change" once a domain
    // exists.
    QWidget* claimCard() {
        auto* c = card(QStringLiteral("domainClaimCard"));
        QVBoxLayout* v = cardColumn(c);
        kit::Label* title = kit::label(state->hasDomain() ? u("تغيير النطاق") : u("اربط نطاقك"), TextRole::Heading);
        title->setObjectName(QStringLiteral("domainClaimTitle"));
        v->addWidget(title);
        v->addWidget(kit::paragraph(u("أدخل النطاق الذي تملكه، بلا https:// وبلا مسارات. مثال: ") + kExampleDomain,
                                    TextRole::Meta, Tone::Muted));
        claim->show();
        v->addWidget(claim);
        auto* save = domainAction(u("حفظ النطاق"), QStringLiteral("domainSave"), QStringLiteral("globe"));
        saveButton = save;
        QPointer<DomainScreen> self(q);
        QPointer<kit::BusyButton> pressed(save);
        // The group runs this on click and stays running until save() finishes. The busy label is
        // never restored, because save() ends by rendering a new button.
        actions->submit(save, [self, pressed]() -> QCoro::Task<> {
            if (!self) co_return;
            if (pressed) pressed->setLabel(u("جارٍ الحفظ…"));
            auto running = self->d->save();
            co_await std::move(running);
        });
        v->addWidget(save);
        v->addWidget(kit::paragraph(u("النطاق ملكك ومسؤوليتك: تسجيله وتجديده. نحن نوفّر الربط وشهادة الأمان مجاناً."),
                                    TextRole::Caption, Tone::Muted));
        return c;
    }

    QWidget* buyCard() {
        auto* c = card(QStringLiteral("domainBuyCard"));
        QVBoxLayout* v = cardColumn(c);
        auto* head = new QHBoxLayout;
        head->addWidget(kit::icon(QStringLiteral("shopping_bag"), AppTheme::size::icon, AppTheme::primary));
        head->addWidget(kit::label(u("ليس لديك نطاق؟"), TextRole::Heading), 1);
        v->addLayout(head);
        v->addWidget(kit::paragraph(u("يُشترى النطاق من مزوّد نطاقات بتجديد سنوي. إذا أردت أن نساعدك في الحصول على نطاق "
                                      "مناسب لمتجرك، تواصل معنا ونرتّبها لك."),
                                    TextRole::Label, Tone::Muted));
        auto* ask = new QPushButton(u("تواصل معنا لطلب نطاق"));
        ask->setObjectName(QStringLiteral("domainBuySupport"));
        ask->setProperty("kind", QStringLiteral("card"));
        ask->setMinimumHeight(channels_style::actionHeight);
        ask->setIcon(app_icon::icon(QStringLiteral("chat"), AppTheme::primary, AppTheme::size::iconSm));
        QPointer<DomainScreen> self(q);
        // Spawns the support chat in buy mode without awaiting it, so the click handler returns at
        // once.
        QObject::connect(ask, &QPushButton::clicked, q, [self] {
            if (self) async::spawn(self->d->support(true));
        });
        v->addWidget(ask);
        return c;
    }

    // One DNS record, always laid out left to right: type and name as a muted head, the selectable
    // value below, and a copy button. The copy goes to the clipboard even if the page is gone;
    // only the confirming snack needs the page.
    QWidget* recordRow(const DnsRecord& r) {
        auto* box = card(QStringLiteral("dnsRecord"));
        box->setLayoutDirection(Qt::LeftToRight);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(space::md, space::sm, space::sm, space::sm);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(space::xxs);
        kit::Label* head = kit::label(r.type + QStringLiteral("   ") + r.name, TextRole::MetaHeavy, Tone::Muted);
        head->setObjectName(QStringLiteral("dnsRecordHead"));
        texts->addWidget(head);
        kit::Label* value = kit::label(r.value, TextRole::BodyStrong);
        value->setObjectName(QStringLiteral("dnsRecordValue"));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        texts->addWidget(value);
        row->addLayout(texts, 1);
        auto* copy = new QToolButton;
        copy->setObjectName(QStringLiteral("dnsRecordCopy"));
        copy->setIcon(app_icon::icon(QStringLiteral("copy"), AppTheme::muted, AppTheme::size::iconSm));
        copy->setToolTip(u("نسخ"));
        copy->setAutoRaise(true);
        copy->setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
        QPointer<DomainScreen> self(q);
        const QString text = r.value;
        QObject::connect(copy, &QToolButton::clicked, q, [self, text] {
            platform::clipboard().setText(text);
            if (self) common::showAppSnack(self, u("تم نسخ ") + text + u(" ✓"));
        });
        row->addWidget(copy);
        return box;
    }

    // Four numbered steps for pointing the domain here: open the provider's DNS panel, replace the
    // old root A record, add the records from state, then come back and verify.
    QWidget* stepsCard() {
        auto* c = card(QStringLiteral("domainStepsCard"));
        QVBoxLayout* v = cardColumn(c);
        v->addWidget(kit::label(u("خطوات ربط نطاقك"), TextRole::Heading));
        v->addWidget(kit::paragraph(u("الشغل كله في لوحة النطاق عند مزوّدك، لا هنا."), TextRole::Meta, Tone::Muted));
        v->addWidget(step(u("١"), u("افتح لوحة DNS عند مزوّدك")));
        auto* chips = new QWidget;
        auto* flow = new FlowLayout(space::sm, chips);
        // Stays on the first provider unless the loop finds the stored key.
        const Provider* chosen = &kProviders[0];
        QPointer<DomainScreen> self(q);
        for (const Provider& p : kProviders) {
            const QString key = QString::fromLatin1(p.key);
            auto* chip = new ChoiceChip(u(p.chip), QStringLiteral("provider_") + key);
            chip->setChecked(key == provider);
            if (key == provider) chosen = &p;
            // Choosing a chip stores its key and redraws the whole page, which is how the path box
            // and the warning follow the choice.
            QObject::connect(chip, &QPushButton::clicked, q, [self, key] {
                if (!self) return;
                self->d->provider = key;
                self->d->render();
            });
            flow->addWidget(chip);
        }
        v->addWidget(chips);
        v->addWidget(channels_ui::tintedBox(QStringLiteral("providerPath"), u(chosen->path),
                                            AppTheme::tileBg(AppTheme::primary), AppTheme::ink));
        if (chosen->warning) v->addWidget(warn(u(chosen->warning)));
        v->addWidget(step(u("٢"), u("احذف سجلّ A القديم للجذر"),
                          u("إذا كان هناك سجلّ A على «@» (أو فارغ، أو باسم نطاقك) فعدّله أو احذفه — لا تُضِف سجلّاً ثانياً "
                            "بجانبه. سجلّان يوزّعان الزوّار بين خادمنا والخادم القديم، فيعمل المتجر مرة ويفشل مرة.")));
        v->addWidget(step(u("٣"), u("أضف هذين السجلّين")));
        // One row per record the server sent, so their count and values come from DomainState
        // alone.
        for (const DnsRecord& r : state->records) v->addWidget(recordRow(r));
        // The Latin words and figures are islands: a line starting with "TTL" would otherwise be
        // laid out left to right, and "(300" would take its bracket along.
        const QString notes[] = {
            u("• الاسم: بعض المزوّدين يكتبون الجذر «@» وبعضهم يتركونه فارغًا وبعضهم يطلبون النطاق كاملًا — الثلاثة بالمعنى نفسه."),
            u("• ") + bidi_text::ltr(QStringLiteral("TTL")) + u(": أصغر قيمة متاحة (") + bidi_text::ltr(QStringLiteral("300")) +
                u(" أو ") + bidi_text::ltr(QStringLiteral("Automatic")) + u(")."),
            bidi_text::isolateLatinRuns(u("• إذا رفض المزوّد CNAME على www، ضع A على www بنفس الرقم."))};
        for (const QString& line : notes) v->addWidget(kit::paragraph(line, TextRole::Caption, Tone::Muted));
        v->addWidget(channels_ui::tintedBox(QStringLiteral("domainMailSafe"),
                                            u("بريدك الإلكتروني لن يتأثّر — لا تلمس سجلّات MX. نحن نغيّر وجهة الموقع فقط."),
                                            AppTheme::tileBg(pal::greenInk), pal::greenInk, true));
        v->addWidget(step(u("٤"), u("ارجع واضغط «تحقّق الآن»"),
                          u("الانتشار من دقائق إلى ٢٤ ساعة (غالباً أقل من ساعة). عند النجاح نُصدر شهادة الأمان تلقائيًا "
                            "خلال ٥ دقائق، وبعدها يعمل متجرك على نطاقك.")));
        v->addWidget(warn(u("إذا كان على هذا النطاق موقع يعمل الآن، فتوجيهه إلينا يوقفه — سيرى الزوّار متجرك بدلًا منه. "
                            "ورابطك الأصلي يبقى يعمل في كل الأحوال.")));
        return c;
    }

    QWidget* helpCard() {
        // A lightly indigo-tinted card, so card() drops its border. Its button opens the help
        // chat, not the buy chat.
        auto* c = card(QStringLiteral("domainHelpCard"), AppTheme::atAlpha(pal::indigo, 0.05));
        QVBoxLayout* v = cardColumn(c);
        auto* head = new QHBoxLayout;
        head->addWidget(kit::icon(QStringLiteral("chat"), AppTheme::size::icon, pal::indigo));
        head->addWidget(kit::label(u("تحتاج مساعدة في الربط؟"), TextRole::Heading), 1);
        v->addLayout(head);
        v->addWidget(kit::paragraph(u("إذا لم تعرف أين تضيف السجلّات أو بقيت الحالة عالقة، اضغط الزر — تُفتح محادثة واتساب "
                                      "معنا وفيها نطاقك وحالته وآخر رسالة، دون أن تشرح."),
                                    TextRole::Label, Tone::Muted));
        auto* ask = new QPushButton(u("اطلب المساعدة بربط النطاق"));
        ask->setObjectName(QStringLiteral("domainHelpSupport"));
        ask->setProperty("kind", QStringLiteral("filled"));
        ask->setMinimumHeight(channels_style::actionHeight);
        QPointer<DomainScreen> self(q);
        QObject::connect(ask, &QPushButton::clicked, q, [self] {
            if (self) async::spawn(self->d->support(false));
        });
        v->addWidget(ask);
        return c;
    }

    QWidget* liveCard() {
        auto* c = card(QStringLiteral("domainLiveCard"), AppTheme::atAlpha(pal::greenInk, 0.06));
        QVBoxLayout* v = cardColumn(c);
        v->addWidget(kit::label(u("نطاقك يعمل"), TextRole::Heading));
        // An empty string when no domain is set, though render() adds this card only for a live
        // domain. It is captured by value, so the button opens the domain shown when the card was
        // drawn.
        const QString domain = state->domain.value_or(QString());
        v->addWidget(kit::paragraph(u("شارك ") + domain +
                                        u(" مع زبائنك. تجديد شهادة الأمان يتم تلقائياً، ورابطك الأصلي يبقى يعمل."),
                                    TextRole::Label));
        auto* open = new QPushButton(u("افتح متجرك على نطاقك"));
        open->setObjectName(QStringLiteral("domainOpenLive"));
        open->setProperty("kind", QStringLiteral("card"));
        open->setIcon(app_icon::icon(QStringLiteral("link"), AppTheme::primary, AppTheme::size::iconSm));
        QPointer<DomainScreen> self(q);
        QObject::connect(open, &QPushButton::clicked, q, [self, domain] {
            if (self) async::spawn(self->d->openLive(domain));
        });
        v->addWidget(open, 0, Qt::AlignLeading);
        return c;
    }

    // With liveOnly set there is no verify button, only unlink. Both buttons go through the shared
    // group, so neither action can start while the other runs.
    QWidget* actionsRow(bool liveOnly) {
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("domainActions"));
        auto* row = new QHBoxLayout(w);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(space::sm);
        QPointer<DomainScreen> self(q);
        if (!liveOnly) {
            auto* verify = domainAction(u("تحقّق الآن"), QStringLiteral("domainVerify"), QStringLiteral("arrow_clockwise"));
            QPointer<kit::BusyButton> pressed(verify);
            actions->submit(verify, [self, pressed]() -> QCoro::Task<> {
                if (!self) co_return;
                if (pressed) pressed->setLabel(u("جارٍ التحقق…"));
                auto running = self->d->verify();
                co_await std::move(running);
            });
            row->addWidget(verify, 1);
        }
        auto* remove = new QPushButton(u("إلغاء الربط"));
        remove->setObjectName(QStringLiteral("domainRemove"));
        remove->setProperty("kind", QStringLiteral("dangerOutline"));
        remove->setMinimumHeight(channels_style::actionHeight);
        remove->setIcon(app_icon::icon(QStringLiteral("dismiss"), pal::red, AppTheme::size::iconSm));
        actions->submit(remove, [self]() -> QCoro::Task<> {
            if (!self) co_return;
            auto running = self->d->remove();
            co_await std::move(running);
        });
        row->addWidget(remove, 1);
        return w;
    }

    // On success the server's state replaces the local one and its message is shown. On failure a
    // server message is shown as it is, while other failures get a local prefix. Both paths
    // render, which also rebuilds the buttons.
    QCoro::Task<> save() {
        QPointer<DomainScreen> self(q);
        // Read before the first await, so text typed during the request does not change what is
        // sent.
        const QString domain = claim->text().trimmed();
        auto call = DomainService::save(domain);
        auto saving = async::attempt(std::move(call));
        auto answer = co_await std::move(saving);
        // The page may have been closed while the request ran; nothing on it is touched then.
        if (!self) co_return;
        if (answer) {
            state = answer->state;
            common::showAppSnack(q, answer->message);
        } else {
            common::showAppSnack(q, answer.failure().fromServer ? answer.error() : u("تعذّر حفظ النطاق: ") + answer.error(),
                                 true);
        }
        render();
    }

    // On success the answer is itself the new state. pending_dns with an error shows that error as
    // a failure snack, verified shows a success note, and any other status, live included, only
    // redraws.
    QCoro::Task<> verify() {
        QPointer<DomainScreen> self(q);
        auto call = DomainService::verify();
        auto checking = async::attempt(std::move(call));
        auto answer = co_await std::move(checking);
        if (!self) co_return;
        if (answer) {
            state = *answer;
            if (answer->status == QLatin1String("pending_dns") && answer->error)
                common::showAppSnack(q, *answer->error, true);
            else if (answer->status == QLatin1String("verified"))
                common::showAppSnack(q, u("سجلّاتك صحيحة — نُصدر شهادة الأمان خلال دقائق."));
        } else {
            common::showAppSnack(q, u("تعذّر التحقق: ") + answer.error(), true);
        }
        render();
    }

    // Asks for confirmation first, and only a confirmed answer calls the service. The dialog is
    // awaited inside its own block, so the kit::QuietBusy guard lasts only while the dialog is
    // shown.
    QCoro::Task<> remove() {
        QPointer<DomainScreen> self(q);
        app_sheet::Result sure;
        {
            kit::QuietBusy asking;
            auto* dialog = new AlertDialog(u("إلغاء ربط النطاق؟"), u("متجرك يرجع لرابطه الأصلي فوراً."));
            dialog->setObjectName(QStringLiteral("domainRemoveDialog"));
            dialog->addAction(u("تراجع"), false)->setObjectName(QStringLiteral("domainRemoveNo"));
            dialog->addAction(u("إلغاء الربط"), true, AlertDialog::ActionKind::Danger)
                ->setObjectName(QStringLiteral("domainRemoveYes"));
            auto showing = app_sheet::showAppDialog(q, dialog);
            sure = co_await std::move(showing);
        }
        // Returns without calling the service when the page is gone, the dialog gave no result, or
        // the chosen action's value is false, as given to the back-out action.
        if (!self || !sure || !sure->toBool()) co_return;
        auto call = DomainService::remove();
        auto removing = async::attempt(std::move(call));
        auto answer = co_await std::move(removing);
        if (!self) co_return;
        if (answer) {
            state = answer->state;
            // Clears the field, since after unlinking there is no domain left to change.
            claim->clear();
            common::showAppSnack(q, answer->message);
        } else {
            common::showAppSnack(q, u("تعذّر الإلغاء: ") + answer.error(), true);
        }
        render();
    }

    QCoro::Task<> openLive(QString domain) {
        QPointer<DomainScreen> self(q);
        // The state holds a bare domain, so the scheme is added here. A failed launch only shows a
        // snack.
        const QString url = QStringLiteral("https://") + domain;
        auto opening = async::attempt(platform_env::launchExternalSafe(url));
        auto opened = co_await std::move(opening);
        if (self && !opened) common::showAppSnack(self, u("تعذّر فتح الرابط."), true);
    }

    // Fills the support context from the signed-in user and store. When a state is loaded it adds
    // the domain, status and last error. It then builds a WhatsApp link to the support number. buy
    // chooses the message for the buy card over the help card's.
    QCoro::Task<> support(bool buy) {
        QPointer<DomainScreen> self(q);
        domain_rules::SupportContext c;
        c.userName = ApiClient::userName.value_or(QString());
        c.storeName = ApiClient::storeName.value_or(QString());
        c.storefrontUrl = ApiClient::storefrontUrl.value_or(QString());
        if (state) {
            c.hasState = true;
            c.domain = state->domain;
            c.status = state->status;
            c.error = state->error;
        }
        const std::optional<QString> link = wa_phone::waLink(common::kSupportWhatsApp, domain_rules::supportMessage(c, buy));
        // No link means a failure snack and no launch. q is still valid here because nothing has
        // been awaited yet.
        if (!link) {
            common::showAppSnack(q, u("تعذّر فتح واتساب."), true);
            co_return;
        }
        auto opening = async::attempt(platform_env::launchExternalSafe(*link));
        auto opened = co_await std::move(opening);
        if (self && !opened) common::showAppSnack(self, u("تعذّر فتح واتساب."), true);
    }
};

// Builds the widgets, registers reload() as the page's reload action and starts the first fetch at
// once.
DomainScreen::DomainScreen(QWidget* parent)
    : kit::Page(QString::fromUtf8("النطاق الخاص"), Body::Scroll, parent), d(std::make_unique<Impl>(this)) {
    setObjectName(QStringLiteral("domainScreen"));
    setPageKey(QStringLiteral("domain"), Aid::Help);
    d->build();
    kit::setReload(this, [this] { reload(); });
    reload();
}

DomainScreen::~DomainScreen() = default;

// Each call starts a fresh fetch through the LoadView, and the page is drawn in its callback.
void DomainScreen::reload() { d->load(); }
