#include "screens/ai_tools/ai_connect_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "models/ai_tools_rules.h"
#include "platform/platform.h"
#include "screens/ai_tools/ai_tools_parts.h"
#include "screens/ai_tools/ai_tools_style.h"
#include "screens/common/utf8.h"
#include "services/ai_import_service.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "widgets/choice_chip.h"
#include "kit/ask.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "ui/snack.h"
#include "widgets/list_skeleton.h"
#include "widgets/section_card.h"

namespace {

QCoro::Task<> nothing() { co_return; }

std::vector<Json> objectsOf(const Json& list) {
    std::vector<Json> out;
    if (list.is_array())
        for (const Json& item : list)
            if (item.is_object()) out.push_back(item);
    return out;
}

struct Client {
    const char* key;
    const char* label;
};
const Client kClients[] = {{ai_connect_rules::kDesktop, "Claude Desktop"},
                           {ai_connect_rules::kCursor, "Cursor"},
                           {ai_connect_rules::kCode, "Claude Code"}};

QVBoxLayout* columnOf(QWidget* w) {
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(AppTheme::space::sm);
    return col;
}

QWidget* bullets(const QStringList& lines) {
    auto* box = new QWidget;
    QVBoxLayout* col = columnOf(box);
    for (const QString& line : lines) col->addWidget(kit::paragraph(u("• ") + line, kit::TextRole::Label));
    return box;
}

}  // namespace

struct AiConnectScreen::Impl {
    QString url;
    std::vector<Json> keys;
    bool loading = true;
    QString action;
    // The key just created: in this page's memory only, never stored or logged.
    QString shownKey;
    std::vector<Json> pending;
    QString client = QString::fromLatin1(ai_connect_rules::kDesktop);

    QWidget* skeleton = nullptr;
    QWidget* content = nullptr;
    ai_tools::MessageBox* message = nullptr;
    SectionCard* pendingCard = nullptr;
    QWidget* pendingBody = nullptr;
    kit::BusyButton* confirmAll = nullptr;
    kit::BusyButton* rejectAll = nullptr;
    QWidget* keyBox = nullptr;
    QLabel* keyText = nullptr;
    QLabel* urlText = nullptr;
    QWidget* activeBox = nullptr;
    QWidget* keyLines = nullptr;
    QWidget* inactiveBox = nullptr;
    kit::BusyButton* newKey = nullptr;
    kit::BusyButton* revokeKey = nullptr;
    kit::BusyButton* createKey = nullptr;
    std::vector<ChoiceChip*> chips;
    QWidget* steps = nullptr;
    QLabel* config = nullptr;
    QLabel* note = nullptr;
};

AiConnectScreen::AiConnectScreen(QWidget* parent)
    : kit::Page(u("ربط الذكاء الاصطناعي"), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("aiConnectScreen"));
    setPageKey(QStringLiteral("ai-connect"), Aid::Help);
    QPointer<AiConnectScreen> self(this);
    d->skeleton = new CardsSkeleton(true);
    column()->addWidget(d->skeleton);
    d->content = new QWidget;
    d->content->setObjectName(QStringLiteral("aiConnectContent"));
    QVBoxLayout* col = columnOf(d->content);
    col->setSpacing(ai_tools_style::cardGap);
    column()->addWidget(d->content);
    column()->addStretch(1);

    auto* about = kit::paragraph(
        u("تستطيع ربط متجرك بتطبيق ذكاء اصطناعي تستخدمه أصلًا، وتسأله عن منتجاتك وطلباتك ومبيعاتك دون أن تفتح لوحة التحكم. "
          "يتم الربط بمفتاح خاص بمتجرك تنشئه من هنا."),
        kit::TextRole::Label);
    col->addWidget(new SectionCard(u("اسأل عن متجرك من Claude أو Cursor"), about));
    d->message = new ai_tools::MessageBox(QStringLiteral("connectMessage"));
    col->addWidget(d->message);

    // Pending suggestions.
    auto* pending = new QWidget;
    QVBoxLayout* pc = columnOf(pending);
    d->pendingBody = new QWidget;
    columnOf(d->pendingBody);
    pc->addWidget(d->pendingBody);
    auto* decide = new QHBoxLayout;
    d->confirmAll = new kit::BusyButton(u("أكّد الكل"), QStringLiteral("confirmAllPending"));
    d->confirmAll->setIcon(app_icon::icon(QStringLiteral("checkmark"), AppTheme::onPrimary));
    d->rejectAll = new kit::BusyButton(u("تجاهل الكل"), QStringLiteral("rejectAllPending"));
    d->rejectAll->setProperty("kind", QStringLiteral("outlined"));
    d->rejectAll->setIcon(app_icon::icon(QStringLiteral("dismiss"), AppTheme::primary));
    connect(d->confirmAll, &QPushButton::clicked, this, [self] {
        if (self && self->d->action.isEmpty()) async::spawn(self->decideAll(true));
    });
    connect(d->rejectAll, &QPushButton::clicked, this, [self] {
        if (self && self->d->action.isEmpty()) async::spawn(self->decideAll(false));
    });
    decide->addWidget(d->confirmAll, 1);
    decide->addWidget(d->rejectAll, 1);
    pc->addLayout(decide);
    pc->addWidget(kit::paragraph(u("تُطبَّق بالترتيب الذي اقترحها به الذكاء الاصطناعي. ينتهي الاقتراح بعد يومين إذا لم تؤكّده."),
                                 kit::TextRole::Caption, kit::Tone::Muted));
    d->pendingCard = new SectionCard(QString(), pending);
    d->pendingCard->setObjectName(QStringLiteral("pendingCard"));
    col->addWidget(d->pendingCard);

    // The key, once.
    auto* keyInner = new QWidget;
    QVBoxLayout* kc = columnOf(keyInner);
    auto* keyHead = new QHBoxLayout;
    keyHead->addWidget(kit::icon(QStringLiteral("warning"), AppTheme::size::iconSm, AppTheme::warning));
    keyHead->addWidget(kit::label(u("انسخ المفتاح الآن — لن يظهر لك مرة أخرى"), kit::TextRole::BodyStrong, kit::Tone::Warning), 1);
    kc->addLayout(keyHead);
    d->keyText = ai_tools::monoText(QString(), QStringLiteral("shownKey"));
    kc->addWidget(d->keyText);
    auto* copyKey = new QPushButton(u("انسخ المفتاح"));
    copyKey->setObjectName(QStringLiteral("copyKey"));
    copyKey->setIcon(app_icon::icon(QStringLiteral("copy"), AppTheme::primary));
    connect(copyKey, &QPushButton::clicked, this, [self] {
        if (self) self->copy(self->d->shownKey, u("المفتاح"));
    });
    kc->addWidget(copyKey);
    kc->addWidget(kit::paragraph(u("إذا أضعته، أنشئ مفتاحًا جديدًا — يتوقف القديم تلقائيًا."), kit::TextRole::Caption,
                                 kit::Tone::Muted));
    d->keyBox = ai_tools::warningBox(keyInner, QStringLiteral("keyBox"));
    col->addWidget(d->keyBox);

    // The endpoint and the state of the connection.
    auto* link = new QWidget;
    QVBoxLayout* lc = columnOf(link);
    lc->addWidget(kit::paragraph(u("الصق هذا الرابط في إعدادات MCP بتطبيق الذكاء الاصطناعي، ومعه المفتاح — الخطوات لكل تطبيق "
                                   "أدناه."),
                                 kit::TextRole::Label));
    d->urlText = ai_tools::monoText(QString(), QStringLiteral("endpointUrl"));
    lc->addWidget(d->urlText);
    auto* copyUrl = new QPushButton(u("انسخ الرابط"));
    copyUrl->setObjectName(QStringLiteral("copyUrl"));
    copyUrl->setIcon(app_icon::icon(QStringLiteral("copy"), AppTheme::primary));
    connect(copyUrl, &QPushButton::clicked, this, [self] {
        if (self) self->copy(self->d->url, u("الرابط"));
    });
    lc->addWidget(copyUrl);
    lc->addWidget(kit::divider());
    d->activeBox = new QWidget;
    QVBoxLayout* ac = columnOf(d->activeBox);
    auto* active = kit::label(u("الربط مفعّل"), kit::TextRole::BodyStrong, kit::Tone::Success);
    active->setObjectName(QStringLiteral("connectionActive"));
    ac->addWidget(active);
    d->keyLines = new QWidget;
    columnOf(d->keyLines);
    ac->addWidget(d->keyLines);
    d->newKey = new kit::BusyButton(u("مفتاح جديد (يوقف القديم)"), QStringLiteral("replaceKey"));
    d->newKey->setIcon(app_icon::icon(QStringLiteral("key"), AppTheme::onPrimary));
    ac->addWidget(d->newKey);
    d->revokeKey = new kit::BusyButton(u("فصل الربط"), QStringLiteral("revokeKey"));
    d->revokeKey->setProperty("kind", QStringLiteral("danger"));
    ac->addWidget(d->revokeKey);
    lc->addWidget(d->activeBox);
    d->inactiveBox = new QWidget;
    QVBoxLayout* ic = columnOf(d->inactiveBox);
    auto* inactive = kit::label(u("لا يوجد ربط مفعّل حاليًا."), kit::TextRole::Body, kit::Tone::Muted);
    inactive->setObjectName(QStringLiteral("connectionInactive"));
    ic->addWidget(inactive);
    d->createKey = new kit::BusyButton(u("أنشئ مفتاح الربط"), QStringLiteral("createKey"));
    d->createKey->setIcon(app_icon::icon(QStringLiteral("key"), AppTheme::onPrimary));
    ic->addWidget(d->createKey);
    lc->addWidget(d->inactiveBox);
    col->addWidget(new SectionCard(u("رابط الربط"), link));
    for (kit::BusyButton* b : {d->newKey, d->createKey})
        connect(b, &QPushButton::clicked, this, [self, b] {
            if (!self || !self->d->action.isEmpty()) return;
            ai_tools::press(
                b, [self]() -> QCoro::Task<> { return self ? self->create() : nothing(); },
                [self] {
                    if (self) self->refresh();
                });
        });
    connect(d->revokeKey, &QPushButton::clicked, this, [self] {
        if (self && self->d->action.isEmpty()) async::spawn(self->revoke());
    });

    // Step by step.
    auto* how = new QWidget;
    QVBoxLayout* hc = columnOf(how);
    auto* chips = new QHBoxLayout;
    for (const Client& c : kClients) {
        const QString key = QString::fromLatin1(c.key);
        auto* chip = new ChoiceChip(QString::fromLatin1(c.label), QStringLiteral("client_") + key);
        connect(chip, &QPushButton::clicked, this, [self, key] {
            if (!self) return;
            self->d->client = key;
            self->refresh();
        });
        d->chips.push_back(chip);
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    hc->addLayout(chips);
    d->steps = new QWidget;
    d->steps->setObjectName(QStringLiteral("clientSteps"));
    columnOf(d->steps);
    hc->addWidget(d->steps);
    auto* code = new CardFrame;
    code->setFill(ai_tools_palette::codeFill);
    code->setBorderless();
    auto* cc = new QVBoxLayout(code);
    cc->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
    d->config = ai_tools::monoText(QString(), QStringLiteral("clientConfig"));
    static_cast<kit::Label*>(d->config)->setToneColor(ai_tools_palette::codeInk);
    cc->addWidget(d->config);
    hc->addWidget(code);
    auto* copyConfig = new QPushButton(u("انسخ النص"));
    copyConfig->setObjectName(QStringLiteral("copyConfig"));
    copyConfig->setIcon(app_icon::icon(QStringLiteral("copy"), AppTheme::primary));
    connect(copyConfig, &QPushButton::clicked, this, [self] {
        if (self) self->copy(self->d->config->text(), u("النص"));
    });
    hc->addWidget(copyConfig);
    d->note = kit::paragraph(QString(), kit::TextRole::Caption, kit::Tone::Muted);
    d->note->setObjectName(QStringLiteral("configNote"));
    hc->addWidget(d->note);
    col->addWidget(new SectionCard(u("كيف أربطه؟ خطوة بخطوة"), how));

    col->addWidget(new SectionCard(u("يستطيع القراءة"), bullets({u("منتجاتك وأسعارها ومخزونها"), u("طلباتك وحالاتها وأصنافها"),
                                                                 u("زبائنك وسجلّ شرائهم"), u("تقارير مبيعاتك ومؤشرات متجرك")})));
    auto* proposes = new QWidget;
    QVBoxLayout* prc = columnOf(proposes);
    prc->addWidget(kit::label(u("يقترح — ولا ينفّذ إلا بموافقتك"), kit::TextRole::BodyStrong));
    prc->addWidget(bullets({u("تعديل سعر منتج"), u("تعديل كمية مخزون"), u("تغيير حالة طلب"), u("إنشاء كود خصم")}));
    prc->addWidget(kit::paragraph(u("أي تعديل يصلك كاقتراح، وتؤكّده من «مساعد كافريل»."), kit::TextRole::Label));
    col->addWidget(ai_tools::warningBox(proposes));
    col->addWidget(new SectionCard(
        u("نصائح أمان"), bullets({u("المفتاح مثل كلمة السر — لا تشاركه مع أحد ولا تنشره في صورة."),
                                  u("إذا شعرت أنه وصل إلى شخص آخر، أنشئ مفتاحًا جديدًا فورًا."),
                                  u("المفتاح لا يفتح لوحة التحكم ولا يغيّر إعداداتك.")})));

    d->content->hide();
    refresh();
    async::spawn(load());
}

AiConnectScreen::~AiConnectScreen() = default;

void AiConnectScreen::refresh() {
    d->skeleton->setVisible(d->loading);
    d->content->setVisible(!d->loading);
    const bool idle = d->action.isEmpty();
    d->keyBox->setVisible(!d->shownKey.isEmpty());
    d->keyText->setText(d->shownKey);
    d->urlText->setText(d->url);
    const bool active = !d->keys.empty();
    d->activeBox->setVisible(active);
    d->inactiveBox->setVisible(!active);
    QLayout* lines = d->keyLines->layout();
    kit::clearLayout(lines);
    for (const Json& key : d->keys) {
        auto* line = kit::label(ai_connect_rules::keyLine(key), kit::TextRole::Meta, kit::Tone::Muted);
        line->setObjectName(QStringLiteral("keyLine"));
        lines->addWidget(line);
    }
    for (kit::BusyButton* b : {d->newKey, d->revokeKey, d->createKey, d->confirmAll, d->rejectAll}) b->setEnabled(idle);
    d->createKey->setBusy(d->action == QLatin1String("create") && !active);
    d->newKey->setBusy(d->action == QLatin1String("create") && active);
    d->revokeKey->setBusy(d->action == QLatin1String("delete"));
    d->confirmAll->setBusy(d->action == QLatin1String("confirm"));
    d->rejectAll->setBusy(d->action == QLatin1String("reject"));
    for (size_t i = 0; i < d->chips.size(); ++i) d->chips[i]->setChecked(d->client == QLatin1String(kClients[i].key));
    QLayout* steps = d->steps->layout();
    kit::clearLayout(steps);
    const QStringList lines2 = ai_connect_rules::clientSteps(d->client);
    for (int i = 0; i < lines2.size(); ++i) {
        auto* step = kit::paragraph(QString::number(i + 1) + u(". ") + lines2[i], kit::TextRole::Label);
        step->setObjectName(QStringLiteral("clientStep"));
        steps->addWidget(step);
    }
    d->config->setText(ai_connect_rules::clientConfig(d->client, d->url, d->shownKey));
    d->note->setText(ai_connect_rules::configNote(!d->shownKey.isEmpty()));
}

void AiConnectScreen::rebuildPending() {
    const int n = static_cast<int>(d->pending.size());
    d->pendingCard->setVisible(n > 0);
    d->pendingCard->setTitle(u("اقتراحات تنتظر موافقتك (") + QString::number(n) + u(")"));
    QLayout* body = d->pendingBody->layout();
    kit::clearLayout(body);
    for (int i = 0; i < n && i < ai_tools_style::pendingShown; ++i) {
        auto* box = new CardFrame;
        box->setObjectName(QStringLiteral("pendingSummary"));
        box->setFill(AppTheme::backdrop);
        box->setBorderless();
        auto* bc = new QVBoxLayout(box);
        bc->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::md, AppTheme::space::sm);
        bc->addWidget(kit::paragraph(formatters::asString(json::field(d->pending[size_t(i)], "summary")), kit::TextRole::Label));
        body->addWidget(box);
    }
    if (n > ai_tools_style::pendingShown) {
        auto* more = kit::label(u("و") + QString::number(n - ai_tools_style::pendingShown) + u(" غيرها."),
                                kit::TextRole::Meta, kit::Tone::Muted);
        more->setObjectName(QStringLiteral("pendingMore"));
        body->addWidget(more);
    }
}

QCoro::Task<> AiConnectScreen::load() {
    QPointer<AiConnectScreen> self(this);
    auto asking = async::attempt(McpService::status());
    auto status = co_await std::move(asking);
    if (!self) co_return;
    if (status) {
        const Json data = json::field(*status, "data");
        d->url = formatters::asString(json::field(data, "url"));
        d->keys = objectsOf(json::field(data, "tokens"));
        auto listing = async::attempt(McpService::pending());
        auto pending = co_await std::move(listing);
        if (!self) co_return;
        if (pending) d->pending = objectsOf(json::field(*pending, "data"));
    } else {
        d->message->showMessage(status.error(), true);
    }
    d->loading = false;
    rebuildPending();
    refresh();
}

QCoro::Task<> AiConnectScreen::create() {
    QPointer<AiConnectScreen> self(this);
    d->action = QStringLiteral("create");
    d->message->clearMessage();
    refresh();
    auto creating = async::attempt(McpService::createToken());
    auto created = co_await std::move(creating);
    if (!self) co_return;
    if (created) {
        const Json data = json::field(*created, "data");
        d->shownKey = formatters::asString(json::field(data, "token"));
        d->keys = objectsOf(json::field(data, "tokens"));
        d->message->showMessage(formatters::asString(json::field(*created, "message")), false);
    } else {
        d->message->showMessage(created.error(), true);
    }
    d->action.clear();
    refresh();
}

QCoro::Task<> AiConnectScreen::revoke() {
    QPointer<AiConnectScreen> self(this);
    auto asking = kit::confirm(this, u("فصل الربط"), u("سيتوقف المفتاح الحالي عن العمل. هل تتابع؟"), u("افصل"),
                               true, {.objectName = QStringLiteral("revokeDialog")});
    const bool yes = co_await std::move(asking);
    if (!self || !yes || !d->action.isEmpty()) co_return;
    QPointer<QAbstractButton> button(d->revokeKey);
    kit::SubmitWork work = [self]() -> QCoro::Task<> {
        if (!self) co_return;
        self->d->action = QStringLiteral("delete");
        self->refresh();
        auto revoking = async::attempt(McpService::revoke());
        auto revoked = co_await std::move(revoking);
        if (!self) co_return;
        if (revoked) {
            self->d->shownKey.clear();
            self->d->keys.clear();
            self->d->message->showMessage(formatters::asString(json::field(*revoked, "message")), false);
        } else {
            self->d->message->showMessage(revoked.error(), true);
        }
        self->d->action.clear();
    };
    auto running = kit::runSubmit(button, std::move(work));
    (void)co_await std::move(running);
    if (self) refresh();
}

QCoro::Task<> AiConnectScreen::decideAll(bool approve) {
    QPointer<AiConnectScreen> self(this);
    if (!approve) {
        const QString text = u("سنتجاهل ") + QString::number(d->pending.size()) + u(" اقتراح. هل تتابع؟");
        auto asking =
            kit::confirm(this, u("تجاهل الاقتراحات"), text, u("تجاهل"), true, {.objectName = QStringLiteral("ignoreDialog")});
        const bool yes = co_await std::move(asking);
        if (!self || !yes || !d->action.isEmpty()) co_return;
    }
    QPointer<QAbstractButton> button(approve ? d->confirmAll : d->rejectAll);
    kit::SubmitWork work = [self, approve]() -> QCoro::Task<> {
        if (!self) co_return;
        self->d->action = approve ? QStringLiteral("confirm") : QStringLiteral("reject");
        self->d->message->clearMessage();
        self->refresh();
        auto deciding = async::attempt(McpService::decideAll(approve));
        auto decided = co_await std::move(deciding);
        if (!self) co_return;
        if (decided) {
            self->d->pending = objectsOf(json::field(*decided, "data"));
            self->d->message->showMessage(formatters::asString(json::field(*decided, "message")), false);
            self->rebuildPending();
        } else {
            self->d->message->showMessage(decided.error(), true);
        }
        self->d->action.clear();
    };
    auto running = kit::runSubmit(button, std::move(work));
    (void)co_await std::move(running);
    if (self) refresh();
}

void AiConnectScreen::copy(const QString& text, const QString& what) {
    platform::clipboard().setText(text);
    common::showAppSnack(this, u("نسخنا ") + what);
}
