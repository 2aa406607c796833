// The integrations tab: webhooks with their signing secrets and the store's API keys. A new
// secret or token is shown once in a dialog for copying and then dropped: it is kept nowhere.

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "core/bidi_text.h"
#include "core/formatters.h"
#include "screens/digital/digital_style.h"
#include "screens/digital/hub_common.h"
#include "screens/digital/hub_tabs.h"
#include "services/digital_hub_service.h"
#include "ui/alert_dialog.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "ui/snack.h"

namespace digital_hub_ui {

namespace {

// A selectable left-to-right label in a monospace font; secrets, tokens and the API base use it so
// they can be read and selected exactly.
QLabel* monospace(const QString& text, const QString& objectName) {
    auto* l = kit::paragraph(text);
    l->setObjectName(objectName);
    l->setLayoutDirection(Qt::LeftToRight);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono = l->font();
    mono.setStyleHint(QFont::Monospace);
    mono.setFamily(QStringLiteral("monospace"));
    l->setFont(mono);
    return l;
}

// The secret is a local of this task and of the dialog's label: closing the dialog drops it.
QCoro::Task<> showOnce(QWidget* place, QString title, QString secret) {
    // The dialog holds the secret, a warning caption and a copy link, and its only added action is
    // the filled OK.
    auto* dialog = new AlertDialog(title);
    dialog->setObjectName(QStringLiteral("showOnceDialog"));
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(monospace(secret, QStringLiteral("showOnceSecret")));
    col->addWidget(kit::paragraph(QStringLiteral("يظهر هذه المرة فقط — انسخه وضعه في مكان آمن."), AppTheme::TextRole::Caption,
                                  AppTheme::Tone::Warning));
    // Copying keeps the dialog open: its own button, not one of the dialog's closing actions.
    auto* copyButton = kit::link(QStringLiteral("انسخ"), QStringLiteral("showOnceCopy"));
    // The lambda keeps its own copy of the secret, and with content as context it is dropped
    // together with the dialog's content.
    QObject::connect(copyButton, &QPushButton::clicked, content, [content, secret] { copy(content, secret); });
    col->addWidget(copyButton, 0, Qt::AlignLeading);
    dialog->setContent(content);
    dialog->addAction(QStringLiteral("حسنًا"), true, AlertDialog::ActionKind::Filled)->setObjectName(QStringLiteral("showOnceOk"));
    // The task ends when the dialog closes, and its result is thrown away.
    auto showing = app_sheet::showAppDialog(place, dialog);
    (void)co_await std::move(showing);
}

class IntegrationsTab : public HubTab {
public:
    // Loading starts as soon as the tab is built.
    IntegrationsTab() : HubTab(QStringLiteral("integrationsTab")) { reload(); }

    void reload() override {
        QPointer<IntegrationsTab> self(this);
        // fill keeps the answer in data_, where addWebhook finds the event catalogue.
        load([] { return DigitalHubService::integrations(); },
             [self](const Integrations& data) {
                 if (self) self->fill(data);
             });
    }

private:
    // The awaitable form of reload: run awaits it, so the list is read again before an action's
    // task ends.
    QCoro::Task<> reloadNow() {
        QPointer<IntegrationsTab> self(this);
        auto running = loadNow([] { return DigitalHubService::integrations(); },
                               [self](const Integrations& data) {
                                   if (self) self->fill(data);
                               });
        co_await std::move(running);
    }

    // Runs an action, then reads the list again; a failure is said and nothing reloads.
    QCoro::Task<> run(std::function<QCoro::Task<>()> action) {
        // Every step after an await goes through this guard, since the tab may be closed while a
        // request runs.
        QPointer<IntegrationsTab> self(this);
        // action() starts its request at once; attempt catches what it throws as a failure.
        auto acting = async::attempt(action());
        auto result = co_await std::move(acting);
        if (!self) co_return;
        if (!result) {
            // The snack goes on the tab itself, and the list stays as it was.
            common::showAppSnack(self, handle(result.failure()), true);
            co_return;
        }
        // The list is read again only after a successful action.
        auto reloading = self->reloadNow();
        co_await std::move(reloading);
    }

    void fill(const Integrations& data) {
        // data_ is updated before the rebuild so the next add-webhook dialog lists the current
        // events.
        data_ = data;
        clearBody();
        // Every button lambda below captures this guard and checks it before spawning, so a click
        // that arrives after the tab is destroyed does nothing.
        QPointer<IntegrationsTab> self(this);

        auto* addHook = kit::link(QStringLiteral("أضف"), QStringLiteral("addWebhook"));
        QObject::connect(addHook, &QPushButton::clicked, this, [self] {
            if (self) async::spawn(self->addWebhook());
        });
        QVBoxLayout* hooks = nullptr;
        // A Latin title: hubCard puts the right-to-left mark before it so it still stands at the
        // card's start.
        body()->addWidget(hubCard(QStringLiteral("webhooksCard"), QStringLiteral("Webhooks"), &hooks, addHook));
        hooks->addWidget(kit::paragraph(
            QStringLiteral("يرسل متجرك إشعارًا موقّعًا إلى نظامك مع كل طلب، وتأكيد دفع، وتسليم، وتغيّر في النقاط."),
            AppTheme::TextRole::Caption, AppTheme::Tone::Muted));
        if (data.webhooks.empty()) hooks->addWidget(kit::label(QStringLiteral("لا توجد Webhooks بعد."), AppTheme::TextRole::Body, AppTheme::Tone::Muted));
        for (const WebhookRow& w : data.webhooks) {
            QStringList parts;
            // The wildcard "*" reads as all events; otherwise the number of event keys is shown.
            parts << (w.events.contains(QStringLiteral("*")) ? QStringLiteral("كل الأحداث")
                                                             : QString::number(w.events.size()) + QStringLiteral(" حدث"));
            // The last response status is added only when present, and the failure count only
            // above zero; all parts are joined with " · ".
            if (w.lastStatus) parts << QStringLiteral("آخر ردّ ") + QString::number(*w.lastStatus);
            if (w.failureCount > 0) parts << QString::number(w.failureCount) + QStringLiteral(" فشل");
            auto* menu = new QPushButton;
            menu->setObjectName(QStringLiteral("webhookMenu"));
            menu->setFlat(true);
            // The icon shows whether the webhook is active (green check) or paused (grey).
            menu->setIcon(app_icon::icon(w.isActive ? QStringLiteral("checkmark_circle") : QStringLiteral("pause"),
                                         w.isActive ? digital_style::green : digital_style::grey, digital_style::rowIcon));
            // The row is copied so the lambda owns its data apart from the list that fill walks.
            const WebhookRow row = w;
            QObject::connect(menu, &QPushButton::clicked, this, [self, row] {
                if (self) async::spawn(self->webhookMenu(row));
            });
            QWidget* r = hubRow(QStringLiteral("webhookRow"), w.url, parts.join(QStringLiteral(" · ")), menu);
            // hubRow names its title label objectName + "Title"; that is how this lookup finds it
            // and turns the URL left to right.
            if (auto* title = r->findChild<QLabel*>(QStringLiteral("webhookRowTitle"))) title->setLayoutDirection(Qt::LeftToRight);
            hooks->addWidget(r);
        }

        auto* addKey = kit::link(QStringLiteral("مفتاح"), QStringLiteral("addApiKey"));
        QObject::connect(addKey, &QPushButton::clicked, this, [self] {
            if (self) async::spawn(self->addKey());
        });
        QVBoxLayout* keys = nullptr;
        body()->addWidget(hubCard(QStringLiteral("apiKeysCard"), QStringLiteral("مفاتيح API"), &keys, addKey));
        keys->addWidget(kit::paragraph(
            QStringLiteral("يقرأ نظامك الطلبات والزبائن (مع نقاطهم وعضوياتهم) والمنتجات، ويمنح العضوية ويعدّل النقاط. ١٢٠ طلبًا في الدقيقة."),
            AppTheme::TextRole::Caption, AppTheme::Tone::Muted));
        // The API base row appears only when the answer carries one; its copy link captures the
        // string by value.
        if (!data.apiBase.isEmpty()) {
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("apiBaseRow"));
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(monospace(data.apiBase, QStringLiteral("apiBase")), 1);
            auto* copyBase = kit::link(QStringLiteral("انسخ"), QStringLiteral("copyApiBase"));
            const QString base = data.apiBase;
            QObject::connect(copyBase, &QPushButton::clicked, this, [self, base] {
                if (self) copy(self, base);
            });
            h->addWidget(copyBase);
            keys->addWidget(row);
        }
        if (data.apiKeys.empty()) keys->addWidget(kit::label(QStringLiteral("لا توجد مفاتيح بعد."), AppTheme::TextRole::Body, AppTheme::Tone::Muted));
        // Each key row gets its own delete button, bound to that key's id.
        for (const ApiKeyRow& k : data.apiKeys) {
            auto* remove = new QPushButton;
            remove->setObjectName(QStringLiteral("deleteApiKey"));
            remove->setFlat(true);
            remove->setIcon(app_icon::icon(QStringLiteral("delete"), digital_style::red, digital_style::rowIcon));
            const QString id = k.id;
            QObject::connect(remove, &QPushButton::clicked, this, [self, id] {
                if (self) async::spawn(self->deleteKey(id));
            });
            // The subtitle is the time since last use, or a fixed text when lastUsedAt is empty.
            keys->addWidget(hubRow(QStringLiteral("apiKeyRow"), k.name,
                                   k.lastUsedAt ? QStringLiteral("آخر استعمال ") + Fmt::timeAgo(*k.lastUsedAt) : QStringLiteral("لم يُستخدم"),
                                   remove));
        }
        body()->addStretch(1);
    }

    // Shows a sheet menu whose third arguments ("test", "toggle", "delete") come back as the
    // choice; the chosen key picks an action that run executes, reporting failure or reloading
    // after success.
    QCoro::Task<> webhookMenu(WebhookRow row) {
        QPointer<IntegrationsTab> self(this);
        auto* menu = new SheetMenu;
        menu->setObjectName(QStringLiteral("webhookActions"));
        menu->addAction(QString(), QStringLiteral("أرسل تجربة"), QStringLiteral("test"))->setObjectName(QStringLiteral("webhookTest"));
        menu->addAction(QString(), row.isActive ? QStringLiteral("وقّف") : QStringLiteral("شغّل"), QStringLiteral("toggle"))
            ->setObjectName(QStringLiteral("webhookToggle"));
        menu->addAction(QString(), QStringLiteral("احذف"), QStringLiteral("delete"), true)->setObjectName(QStringLiteral("webhookDelete"));
        auto choosing = app_sheet::showAppSheet<QString>(this, menu);
        const std::optional<QString> choice = co_await std::move(choosing);
        // A dismissed sheet (no choice) or a destroyed tab ends this with no request.
        if (!self || !choice) co_return;
        const QString id = row.id;
        std::function<QCoro::Task<>()> action;
        if (*choice == QLatin1String("test")) {
            // A test shows the service's returned message, then still reloads through run.
            action = [self, id]() -> QCoro::Task<> {
                auto testing = DigitalHubService::testWebhook(id);
                const QString message = co_await std::move(testing);
                if (self) common::showAppSnack(self, message);
            };
        } else if (*choice == QLatin1String("toggle")) {
            // The toggle sends the opposite of the state the row had when the menu was built.
            const bool active = !row.isActive;
            action = [id, active]() -> QCoro::Task<> {
                auto setting = DigitalHubService::setWebhookActive(id, active);
                co_await std::move(setting);
            };
        } else {
            action = [id]() -> QCoro::Task<> {
                auto deleting = DigitalHubService::deleteWebhook(id);
                co_await std::move(deleting);
            };
        }
        auto running = self->run(std::move(action));
        co_await std::move(running);
    }

    // The key is deleted only after a confirm whose value converts to true.
    QCoro::Task<> deleteKey(QString id) {
        QPointer<IntegrationsTab> self(this);
        auto* ask = new AlertDialog(QStringLiteral("هل نحذف المفتاح؟"), QStringLiteral("أي نظام يستخدمه يتوقف فورًا."));
        ask->setObjectName(QStringLiteral("deleteKeyDialog"));
        ask->addAction(QStringLiteral("لا"), false)->setObjectName(QStringLiteral("deleteKeyNo"));
        ask->addAction(QStringLiteral("احذف"), true, AlertDialog::ActionKind::Danger)->setObjectName(QStringLiteral("deleteKeyYes"));
        auto asking = app_sheet::showAppDialog(this, ask);
        const app_sheet::Result answer = co_await std::move(asking);
        // A dismissed dialog gives no answer; "no" gives false; either one leaves the key.
        if (!self || !answer || !answer->toBool()) co_return;
        std::function<QCoro::Task<>()> action = [id]() -> QCoro::Task<> {
            auto deleting = DigitalHubService::deleteApiKey(id);
            co_await std::move(deleting);
        };
        auto running = self->run(std::move(action));
        co_await std::move(running);
    }

    // Asks for a purpose name, creates the key, and shows the returned token once through
    // showOnce.
    QCoro::Task<> addKey() {
        QPointer<IntegrationsTab> self(this);
        auto* dialog = new AlertDialog(QStringLiteral("مفتاح API جديد"));
        dialog->setObjectName(QStringLiteral("addKeyDialog"));
        auto* name = new QLineEdit;
        name->setObjectName(QStringLiteral("apiKeyName"));
        name->setPlaceholderText(QStringLiteral("لأي غرض؟ (مثلًا: نظام المكتبة)"));
        dialog->setContent(name);
        dialog->addAction(QStringLiteral("إلغاء"), false)->setObjectName(QStringLiteral("addKeyCancel"));
        QPushButton* create = dialog->addAction(QStringLiteral("أنشئ المفتاح"), true, AlertDialog::ActionKind::Filled);
        create->setObjectName(QStringLiteral("addKeyCreate"));
        // A blank name keeps the dialog open and says so.
        dialog->requireFor(create, [name] {
            return name->text().trimmed().isEmpty() ? QStringLiteral("اكتب لأي غرض هذا المفتاح") : QString();
        });
        // Every change is copied into a shared string, so the name is read after the await from
        // this copy and not from the line edit inside the closed dialog.
        auto typed = std::make_shared<QString>();
        QObject::connect(name, &QLineEdit::textChanged, name, [typed](const QString& t) { *typed = t; });
        name->setFocus();
        auto asking = app_sheet::showAppDialog(this, dialog);
        const app_sheet::Result answer = co_await std::move(asking);
        const QString trimmed = typed->trimmed();
        // Blank names are checked again here, after the dialog has closed.
        if (!self || !answer || !answer->toBool() || trimmed.isEmpty()) co_return;
        std::function<QCoro::Task<>()> action = [self, trimmed]() -> QCoro::Task<> {
            auto creating = DigitalHubService::createApiKey(trimmed);
            // The token lives only in this coroutine and the dialog; run reads the list again
            // after the dialog closes.
            const QString token = co_await std::move(creating);
            if (!self) co_return;
            auto showing = showOnce(self, QStringLiteral("مفتاح API"), token);
            co_await std::move(showing);
        };
        auto running = self->run(std::move(action));
        co_await std::move(running);
    }

    QCoro::Task<> addWebhook() {
        QPointer<IntegrationsTab> self(this);
        // chosen starts as the single wildcard, matching the "all events" box that begins checked.
        auto chosen = std::make_shared<QStringList>(QStringList{QStringLiteral("*")});
        auto* dialog = new AlertDialog(QStringLiteral("Webhook جديد"));
        dialog->setObjectName(QStringLiteral("addWebhookDialog"));
        auto* content = new QWidget;
        auto* col = new QVBoxLayout(content);
        col->setContentsMargins(0, 0, 0, 0);
        auto* url = kit::ltrField(QStringLiteral("webhookUrl"),
                                  QStringLiteral("الرابط (") + bidi_text::ltr(QStringLiteral("https://…")) + QStringLiteral(")"));
        col->addWidget(url);
        auto* all = new QCheckBox(QStringLiteral("كل الأحداث"));
        all->setObjectName(QStringLiteral("webhookAllEvents"));
        all->setChecked(true);
        col->addWidget(all);
        std::vector<QCheckBox*> boxes;
        // One hidden checkbox per event in data_; toggling one removes its key and adds it back
        // only when on, so a key is never listed twice.
        for (const WebhookEvent& e : data_.events) {
            auto* box = new QCheckBox(e.label);
            box->setObjectName(QStringLiteral("webhookEvent_") + e.key);
            box->setVisible(false);
            col->addWidget(box);
            boxes.push_back(box);
            const QString key = e.key;
            QObject::connect(box, &QCheckBox::toggled, content, [chosen, key](bool on) {
                chosen->removeAll(key);
                if (on) chosen->append(key);
            });
        }
        // "All events" is the single key "*"; the event rows show only while it is not chosen.
        QObject::connect(all, &QCheckBox::toggled, content, [chosen, boxes](bool on) {
            if (on) {
                chosen->clear();
                chosen->append(QStringLiteral("*"));
            } else {
                chosen->removeAll(QStringLiteral("*"));
            }
            for (QCheckBox* b : boxes) {
                // Signals are blocked during the sync so setChecked does not feed back into
                // chosen; the key is the object name after its prefix, so "webhookEvent_x" gives
                // "x".
                const QSignalBlocker quiet(b);
                b->setChecked(chosen->contains(b->objectName().mid(QStringLiteral("webhookEvent_").size())));
                b->setVisible(!on);
            }
        });
        dialog->setContent(content);
        dialog->addAction(QStringLiteral("إلغاء"), false)->setObjectName(QStringLiteral("addWebhookCancel"));
        QPushButton* create = dialog->addAction(QStringLiteral("أضف"), true, AlertDialog::ActionKind::Filled);
        create->setObjectName(QStringLiteral("addWebhookCreate"));
        // An empty address or no event keeps the dialog and what was typed, and says what is missing.
        dialog->requireFor(create, [url, chosen] {
            if (url->text().trimmed().isEmpty()) return QStringLiteral("اكتب رابط الـWebhook");
            if (chosen->isEmpty()) return QStringLiteral("اختر حدثًا واحدًا على الأقل");
            return QString();
        });
        // The same mirroring as addKey keeps the address readable after the dialog is gone.
        auto typed = std::make_shared<QString>();
        QObject::connect(url, &QLineEdit::textChanged, url, [typed](const QString& t) { *typed = t; });
        auto asking = app_sheet::showAppDialog(this, dialog);
        const app_sheet::Result answer = co_await std::move(asking);
        const QString address = typed->trimmed();
        // The events are copied as they stood when the dialog was confirmed.
        const QStringList events = *chosen;
        // Repeats the checks requireFor made, on the copies taken after closing.
        if (!self || !answer || !answer->toBool() || address.isEmpty() || events.isEmpty()) co_return;
        std::function<QCoro::Task<>()> action = [self, address, events]() -> QCoro::Task<> {
            auto creating = DigitalHubService::createWebhook(address, events);
            const QString secret = co_await std::move(creating);
            // An empty secret skips the dialog; run still reloads the list.
            if (!self || secret.isEmpty()) co_return;
            // The signing secret appears only in this dialog and is dropped when it closes.
            auto showing = showOnce(self, QStringLiteral("سرّ التوقيع (HMAC-SHA256)"), secret);
            co_await std::move(showing);
        };
        auto running = self->run(std::move(action));
        co_await std::move(running);
    }

    // The last answer applied by fill; addWebhook builds its event checkboxes from it.
    Integrations data_;
};

}  // namespace

HubTab* makeIntegrationsTab() { return new IntegrationsTab; }

}  // namespace digital_hub_ui
