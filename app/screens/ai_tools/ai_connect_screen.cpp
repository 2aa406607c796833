/*
 * Lets the merchant connect their own AI clients to the store through an endpoint and a key, and
 * confirm or ignore the changes those clients propose. The constructor builds every section once
 * and starts load(), which reads the status and then the pending suggestions. After that,
 * refresh() works out each section's visibility and text from the state in Impl. Creating,
 * revoking and deciding each run as coroutines through one SubmitGroup, so they never overlap.
 * Each one checks the QPointer after every await and ends by calling refresh(), or
 * rebuildPending() for the pending list.
 */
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

// Empty task handed back when the screen is already gone, so every submit lambda still returns a
// valid task to await.
QCoro::Task<> nothing() { co_return; }

// Keeps only the object elements. A missing, null or non-array field gives an empty vector, which
// refresh() reads as "no active key" or "nothing pending".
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
// refresh() matches chips to clients by index, so this order must stay the same as the order in
// which stepsSection pushes the chips.
const Client kClients[] = {{ai_connect_rules::kDesktop, "Claude Desktop"},
                           {ai_connect_rules::kCursor, "Cursor"},
                           {ai_connect_rules::kCode, "Claude Code"}};

// The layout is installed on w as it is built, so callers may drop the return value and fetch it
// later through w->layout(), as pendingBody, keyLines and steps are.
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

// Holds the page state plus the widgets that refresh() rewrites. The widget pointers stay null
// until the section builders run, so refresh() must not be called before the constructor has built
// them.
struct AiConnectScreen::Impl {
    QString url;
    std::vector<Json> keys;
    // Cleared once load() finishes, whether it succeeded or failed, which swaps the skeleton for
    // the content.
    bool loading = true;
    // The key just created: in this page's memory only, never stored or logged.
    QString shownKey;
    // Suggestions still waiting, as the server last listed them; replaced whole after each load or
    // decision.
    std::vector<Json> pending;
    // Client whose steps and config are shown; the first chip is selected until the merchant picks
    // another.
    QString client = QString::fromLatin1(ai_connect_rules::kDesktop);

    // Creating, revoking and deciding never overlap.
    kit::SubmitGroup* actions = nullptr;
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

    // Builders take a QPointer so their click handlers can find out whether the screen still
    // exists before touching d.
    QWidget* pendingSection(QPointer<AiConnectScreen> self);
    QWidget* keySection(QPointer<AiConnectScreen> self);
    QWidget* linkSection(QPointer<AiConnectScreen> self);
    QWidget* stepsSection(QPointer<AiConnectScreen> self);
    static void safetySections(QVBoxLayout* col);
};

// Suggestions that wait for the merchant, with "confirm all" and "ignore all".
QWidget* AiConnectScreen::Impl::pendingSection(QPointer<AiConnectScreen> self) {
    auto* pending = new QWidget;
    QVBoxLayout* pc = columnOf(pending);
    pendingBody = new QWidget;
    // Only the installed layout matters here; rebuildPending() clears it and refills it with
    // summaries.
    columnOf(pendingBody);
    pc->addWidget(pendingBody);
    auto* decide = new QHBoxLayout;
    confirmAll = new kit::BusyButton(u("أكّد الكل"), QStringLiteral("confirmAllPending"));
    confirmAll->setIcon(app_icon::icon(QStringLiteral("checkmark"), AppTheme::onPrimary));
    rejectAll = new kit::BusyButton(u("تجاهل الكل"), QStringLiteral("rejectAllPending"));
    rejectAll->setKind(QStringLiteral("outlined"));
    rejectAll->setIcon(app_icon::icon(QStringLiteral("dismiss"), AppTheme::primary));
    // Both decisions go through the shared group, so neither can start while a key is being
    // created or revoked.
    actions->submit(confirmAll, [self]() -> QCoro::Task<> { return self ? self->decideAll(true) : nothing(); });
    actions->submit(rejectAll, [self]() -> QCoro::Task<> { return self ? self->decideAll(false) : nothing(); });
    decide->addWidget(confirmAll, 1);
    decide->addWidget(rejectAll, 1);
    pc->addLayout(decide);
    pc->addWidget(kit::paragraph(u("تُطبَّق بالترتيب الذي اقترحها به الذكاء الاصطناعي. ينتهي الاقتراح بعد يومين إذا لم تؤكّده."),
                                 kit::TextRole::Caption, kit::Tone::Muted));
    // Left untitled here because rebuildPending() sets a title that carries the current count.
    pendingCard = new SectionCard(QString(), pending);
    pendingCard->setObjectName(QStringLiteral("pendingCard"));
    return pendingCard;
}

// The key just created, shown this once.
QWidget* AiConnectScreen::Impl::keySection(QPointer<AiConnectScreen> self) {
    auto* keyInner = new QWidget;
    QVBoxLayout* kc = columnOf(keyInner);
    auto* keyHead = new QHBoxLayout;
    keyHead->addWidget(kit::icon(QStringLiteral("warning"), AppTheme::size::iconSm, AppTheme::warning));
    keyHead->addWidget(kit::label(u("انسخ المفتاح الآن — لن يظهر لك مرة أخرى"), kit::TextRole::BodyStrong, kit::Tone::Warning), 1);
    kc->addLayout(keyHead);
    keyText = ai_tools::monoText(QString(), QStringLiteral("shownKey"));
    kc->addWidget(keyText);
    auto* copyKey = new QPushButton(u("انسخ المفتاح"));
    copyKey->setObjectName(QStringLiteral("copyKey"));
    copyKey->setIcon(app_icon::icon(QStringLiteral("copy"), AppTheme::primary));
    // Reads shownKey when clicked, not when built, so it copies whichever key is currently shown.
    QObject::connect(copyKey, &QPushButton::clicked, copyKey, [self] {
        if (self) self->copy(self->d->shownKey, u("المفتاح"));
    });
    kc->addWidget(copyKey);
    kc->addWidget(kit::paragraph(u("إذا أضعته، أنشئ مفتاحًا جديدًا — يتوقف القديم تلقائيًا."), kit::TextRole::Caption,
                                 kit::Tone::Muted));
    // refresh() hides this whole box whenever shownKey is empty, such as before any creation or
    // after a revoke.
    keyBox = ai_tools::warningBox(keyInner, QStringLiteral("keyBox"));
    return keyBox;
}

// The endpoint and the state of the connection, with its key actions.
QWidget* AiConnectScreen::Impl::linkSection(QPointer<AiConnectScreen> self) {
    auto* link = new QWidget;
    QVBoxLayout* lc = columnOf(link);
    lc->addWidget(kit::paragraph(u("الصق هذا الرابط في إعدادات MCP بتطبيق الذكاء الاصطناعي، ومعه المفتاح — الخطوات لكل تطبيق "
                                   "أدناه."),
                                 kit::TextRole::Label));
    urlText = ai_tools::monoText(QString(), QStringLiteral("endpointUrl"));
    lc->addWidget(urlText);
    auto* copyUrl = new QPushButton(u("انسخ الرابط"));
    copyUrl->setObjectName(QStringLiteral("copyUrl"));
    copyUrl->setIcon(app_icon::icon(QStringLiteral("copy"), AppTheme::primary));
    QObject::connect(copyUrl, &QPushButton::clicked, copyUrl, [self] {
        if (self) self->copy(self->d->url, u("الرابط"));
    });
    lc->addWidget(copyUrl);
    lc->addWidget(kit::divider());
    // activeBox and inactiveBox are exclusive: refresh() shows exactly one, depending on whether
    // keys is empty.
    activeBox = new QWidget;
    QVBoxLayout* ac = columnOf(activeBox);
    auto* active = kit::label(u("الربط مفعّل"), kit::TextRole::BodyStrong, kit::Tone::Success);
    active->setObjectName(QStringLiteral("connectionActive"));
    ac->addWidget(active);
    keyLines = new QWidget;
    columnOf(keyLines);
    ac->addWidget(keyLines);
    newKey = new kit::BusyButton(u("مفتاح جديد (يوقف القديم)"), QStringLiteral("replaceKey"));
    newKey->setIcon(app_icon::icon(QStringLiteral("key"), AppTheme::onPrimary));
    ac->addWidget(newKey);
    revokeKey = new kit::BusyButton(u("فصل الربط"), QStringLiteral("revokeKey"));
    revokeKey->setKind(QStringLiteral("danger"));
    ac->addWidget(revokeKey);
    lc->addWidget(activeBox);
    inactiveBox = new QWidget;
    QVBoxLayout* ic = columnOf(inactiveBox);
    auto* inactive = kit::label(u("لا يوجد ربط مفعّل حاليًا."), kit::TextRole::Body, kit::Tone::Muted);
    inactive->setObjectName(QStringLiteral("connectionInactive"));
    ic->addWidget(inactive);
    createKey = new kit::BusyButton(u("أنشئ مفتاح الربط"), QStringLiteral("createKey"));
    createKey->setIcon(app_icon::icon(QStringLiteral("key"), AppTheme::onPrimary));
    ic->addWidget(createKey);
    lc->addWidget(inactiveBox);
    // Replacing and first creating both call create(); only the button the merchant sees differs.
    for (kit::BusyButton* b : {newKey, createKey})
        actions->submit(b, [self]() -> QCoro::Task<> { return self ? self->create() : nothing(); });
    actions->submit(revokeKey, [self]() -> QCoro::Task<> { return self ? self->revoke() : nothing(); });
    return new SectionCard(u("رابط الربط"), link);
}

// Step by step, for the client chosen.
QWidget* AiConnectScreen::Impl::stepsSection(QPointer<AiConnectScreen> self) {
    auto* how = new QWidget;
    QVBoxLayout* hc = columnOf(how);
    auto* row = new QHBoxLayout;
    // One chip per client. A click stores the client's key and calls refresh(), which re-checks
    // the chips and rebuilds the steps, the config and the note.
    for (const Client& c : kClients) {
        const QString key = QString::fromLatin1(c.key);
        auto* chip = new ChoiceChip(QString::fromLatin1(c.label), QStringLiteral("client_") + key);
        QObject::connect(chip, &QPushButton::clicked, chip, [self, key] {
            if (!self) return;
            self->d->client = key;
            self->refresh();
        });
        chips.push_back(chip);
        row->addWidget(chip);
    }
    row->addStretch(1);
    hc->addLayout(row);
    steps = new QWidget;
    steps->setObjectName(QStringLiteral("clientSteps"));
    columnOf(steps);
    hc->addWidget(steps);
    auto* code = new CardFrame;
    code->setFill(ai_tools_palette::codeFill);
    code->setBorderless();
    auto* cc = new QVBoxLayout(code);
    cc->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
    config = ai_tools::monoText(QString(), QStringLiteral("clientConfig"));
    static_cast<kit::Label*>(config)->setToneColor(ai_tools_palette::codeInk);
    cc->addWidget(config);
    hc->addWidget(code);
    auto* copyConfig = new QPushButton(u("انسخ النص"));
    copyConfig->setObjectName(QStringLiteral("copyConfig"));
    copyConfig->setIcon(app_icon::icon(QStringLiteral("copy"), AppTheme::primary));
    QObject::connect(copyConfig, &QPushButton::clicked, copyConfig, [self] {
        // Copies the config text as currently displayed, which includes the shown key when one
        // exists.
        if (self) self->copy(self->d->config->text(), u("النص"));
    });
    hc->addWidget(copyConfig);
    note = kit::paragraph(QString(), kit::TextRole::Caption, kit::Tone::Muted);
    note->setObjectName(QStringLiteral("configNote"));
    hc->addWidget(note);
    return new SectionCard(u("كيف أربطه؟ خطوة بخطوة"), how);
}

// What the connection can read, what it only proposes, and how to keep the key safe.
void AiConnectScreen::Impl::safetySections(QVBoxLayout* col) {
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
}

AiConnectScreen::AiConnectScreen(QWidget* parent)
    : kit::Page(u("ربط الذكاء الاصطناعي"), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("aiConnectScreen"));
    setPageKey(QStringLiteral("ai-connect"), Aid::Help);
    QPointer<AiConnectScreen> self(this);
    // Must exist before the section builders run, because they register their buttons with it.
    d->actions = new kit::SubmitGroup(this);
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
    col->addWidget(d->pendingSection(self));
    col->addWidget(d->keySection(self));
    col->addWidget(d->linkSection(self));
    col->addWidget(d->stepsSection(self));
    Impl::safetySections(col);

    // Hidden until load() clears loading; refresh() then drives the visibility.
    d->content->hide();
    refresh();
    // Started last, so the widgets it fills already exist when the first await returns.
    async::spawn(load());
}

AiConnectScreen::~AiConnectScreen() = default;

void AiConnectScreen::refresh() {
    d->skeleton->setVisible(d->loading);
    d->content->setVisible(!d->loading);
    d->keyBox->setVisible(!d->shownKey.isEmpty());
    d->keyText->setText(d->shownKey);
    d->urlText->setText(d->url);
    const bool active = !d->keys.empty();
    d->activeBox->setVisible(active);
    d->inactiveBox->setVisible(!active);
    QLayout* lines = d->keyLines->layout();
    // Key lines are rebuilt from scratch on each refresh, so there is one line per entry in keys
    // and stale lines never survive.
    kit::clearLayout(lines);
    for (const Json& key : d->keys) {
        auto* line = kit::label(ai_connect_rules::keyLine(key), kit::TextRole::Meta, kit::Tone::Muted);
        line->setObjectName(QStringLiteral("keyLine"));
        lines->addWidget(line);
    }
    // Exactly one chip ends up checked, the one whose table key equals client.
    for (size_t i = 0; i < d->chips.size(); ++i) d->chips[i]->setChecked(d->client == QLatin1String(kClients[i].key));
    QLayout* steps = d->steps->layout();
    kit::clearLayout(steps);
    const QStringList lines2 = ai_connect_rules::clientSteps(d->client);
    // Steps are numbered from 1; three lines from clientSteps become "1. ", "2. " and "3. ".
    for (int i = 0; i < lines2.size(); ++i) {
        auto* step = kit::paragraph(QString::number(i + 1) + u(". ") + lines2[i], kit::TextRole::Label);
        step->setObjectName(QStringLiteral("clientStep"));
        steps->addWidget(step);
    }
    // The config embeds the URL and any shown key, and the note changes depending on whether a key
    // is present.
    d->config->setText(ai_connect_rules::clientConfig(d->client, d->url, d->shownKey));
    d->note->setText(ai_connect_rules::configNote(!d->shownKey.isEmpty()));
}

void AiConnectScreen::rebuildPending() {
    // The title always counts every pending item, even though the list below shows at most
    // pendingShown of them.
    const int n = static_cast<int>(d->pending.size());
    // The card disappears completely when nothing is waiting.
    d->pendingCard->setVisible(n > 0);
    d->pendingCard->setTitle(u("اقتراحات تنتظر موافقتك (") + QString::number(n) + u(")"));
    QLayout* body = d->pendingBody->layout();
    kit::clearLayout(body);
    // Only the first pendingShown summaries get a box; for n = pendingShown + 2, the loop stops at
    // pendingShown and the line below reports 2 more.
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
    // The pending list is requested only after the status succeeds. If the status fails, its error
    // is shown and the page opens with no URL and the inactive box.
    auto asking = async::attempt(McpService::status());
    auto status = co_await std::move(asking);
    // The screen may have been destroyed during the await, and d would then be gone; the same
    // check follows every later await.
    if (!self) co_return;
    if (status) {
        const Json data = json::field(*status, "data");
        d->url = formatters::asString(json::field(data, "url"));
        d->keys = objectsOf(json::field(data, "tokens"));
        auto listing = async::attempt(McpService::pending());
        auto pending = co_await std::move(listing);
        if (!self) co_return;
        // If reading the pending list fails, nothing is shown for it and the list stays as it was,
        // empty on first load.
        if (pending) d->pending = objectsOf(json::field(*pending, "data"));
    } else {
        d->message->showMessage(status.error(), true);
    }
    // Runs on both paths, so a failed load still leaves the skeleton and shows the content.
    d->loading = false;
    rebuildPending();
    refresh();
}

// On success, the new key is kept only in shownKey, and keys takes the server's fresh list. On
// failure, any key already shown stays.
QCoro::Task<> AiConnectScreen::create() {
    QPointer<AiConnectScreen> self(this);
    d->message->clearMessage();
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
    refresh();
}

QCoro::Task<> AiConnectScreen::revoke() {
    QPointer<AiConnectScreen> self(this);
    bool yes = false;
    {
        kit::QuietBusy asking;
        auto confirming = kit::confirm(this, u("فصل الربط"), u("سيتوقف المفتاح الحالي عن العمل. هل تتابع؟"), u("افصل"),
                                       true, {.objectName = QStringLiteral("revokeDialog")});
        yes = co_await std::move(confirming);
    }
    // A dismissed dialog, or a screen that is already gone, sends nothing.
    if (!self || !yes) co_return;
    auto revoking = async::attempt(McpService::revoke());
    auto revoked = co_await std::move(revoking);
    if (!self) co_return;
    if (revoked) {
        // Both are cleared locally, so refresh() hides the key box and switches to the inactive
        // state without reloading.
        d->shownKey.clear();
        d->keys.clear();
        d->message->showMessage(formatters::asString(json::field(*revoked, "message")), false);
    } else {
        d->message->showMessage(revoked.error(), true);
    }
    refresh();
}

QCoro::Task<> AiConnectScreen::decideAll(bool approve) {
    QPointer<AiConnectScreen> self(this);
    // Only ignoring asks for confirmation; confirming all is sent at once.
    if (!approve) {
        // The count is taken from pending as it stands when the dialog opens.
        const QString text = u("سنتجاهل ") + QString::number(d->pending.size()) + u(" اقتراح. هل تتابع؟");
        kit::QuietBusy asking;
        auto confirming =
            kit::confirm(this, u("تجاهل الاقتراحات"), text, u("تجاهل"), true, {.objectName = QStringLiteral("ignoreDialog")});
        const bool yes = co_await std::move(confirming);
        if (!self || !yes) co_return;
    }
    d->message->clearMessage();
    auto deciding = async::attempt(McpService::decideAll(approve));
    auto decided = co_await std::move(deciding);
    if (!self) co_return;
    if (decided) {
        // The server's answer becomes the new pending list; on failure, the old list and card stay
        // untouched.
        d->pending = objectsOf(json::field(*decided, "data"));
        d->message->showMessage(formatters::asString(json::field(*decided, "message")), false);
        rebuildPending();
    } else {
        d->message->showMessage(decided.error(), true);
    }
    refresh();
}

void AiConnectScreen::copy(const QString& text, const QString& what) {
    platform::clipboard().setText(text);
    common::showAppSnack(this, u("نسخنا ") + what);
}
