#include "screens/analytics/store_links_list.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "core/platform_env.h"
#include "platform/platform.h"
#include "screens/common/card_ui.h"
#include "services/traffic_service.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "ui/kit/controls.h"
#include "ui/kit/submit.h"
#include "ui/snack.h"
#include "widgets/card_frame.h"
#include "widgets/status_chip.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;

namespace {

const QStringList kChannels = {QStringLiteral("instagram"), QStringLiteral("facebook"), QStringLiteral("whatsapp"),
                               QStringLiteral("tiktok"),    QStringLiteral("telegram"), QStringLiteral("snapchat"),
                               QStringLiteral("youtube"),   QStringLiteral("google"),   QStringLiteral("other")};

bool isActive(const Json& link) {
    const Json& v = json::field(link, "is_active");
    return v.is_boolean() && v.get<bool>();
}

QString stat(const Json& stats, const char* key) { return Fmt::number(formatters::asInt(json::field(stats, key))); }

QLineEdit* field(const QString& objectName, const QString& hint, bool ltr = false) {
    auto* f = ltr ? kit::ltrField(objectName, hint) : new QLineEdit;
    f->setObjectName(objectName);
    f->setPlaceholderText(hint);
    f->setMinimumHeight(AppTheme::size::fieldHeight);
    return f;
}

}  // namespace

StoreLinksList::StoreLinksList(QString kind, QWidget* parent) : QWidget(parent), kind_(std::move(kind)) {
    setObjectName(QStringLiteral("storeLinks_") + kind_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(space::sm);
    auto* rows = new QWidget;
    rows_ = new QVBoxLayout(rows);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(space::sm);
    column->addWidget(rows);
    auto* add = new QPushButton(QStringLiteral("رابط جديد"));
    add->setObjectName(QStringLiteral("newLink"));
    add->setIcon(app_icon::icon(QStringLiteral("add"), AppTheme::primary));
    connect(add, &QPushButton::clicked, this, [this] { openCreate(); });
    column->addWidget(add, 0, Qt::AlignLeading);
    reload();
}

void StoreLinksList::reload() {
    const int ticket = ++seq_;
    QPointer<StoreLinksList> self(this);
    const QString kind = kind_;
    async::spawn([](QPointer<StoreLinksList> self, int ticket, QString kind) -> QCoro::Task<> {
        auto call = TrafficService::links(kind);
        auto loading = async::attempt(std::move(call));
        auto answer = co_await std::move(loading);
        if (!self || ticket != self->seq_) co_return;
        if (!answer) {
            common::showAppSnack(self, answer.error(), true);
            co_return;
        }
        self->fill(*answer);
    }(self, ticket, kind));
}

void StoreLinksList::fill(const StoreLinksPage& page) {
    storeUrl_ = page.storeUrl.isEmpty() ? ApiClient::storefrontUrl.value_or(QString()) : page.storeUrl;
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (page.links.empty()) {
        auto* none = kit::paragraph(kind_ == QLatin1String("referral") ? QStringLiteral("لا توجد روابط إحالة بعد.")
                                                                      : QStringLiteral("لا توجد روابط متتبَّعة بعد."),
                                    TextRole::Meta, Tone::Muted);
        none->setObjectName(QStringLiteral("linksEmpty"));
        rows_->addWidget(none);
        return;
    }
    QPointer<StoreLinksList> self(this);
    for (const StoreLink& link : page.links) {
        const Json& d = link.data();
        const QString url = link.url(storeUrl_);
        const QString id = link.id();
        const bool active = isActive(d);
        auto* card = new CardFrame;
        card->setObjectName(QStringLiteral("storeLink"));
        card->setProperty("linkId", id);
        auto* col = new QVBoxLayout(card);
        col->setContentsMargins(space::md, space::md, space::md, space::md);
        col->setSpacing(space::xs);

        auto* head = new QHBoxLayout;
        head->setSpacing(space::sm);
        auto* name = kit::label(formatters::asString(json::field(d, "name")), TextRole::BodyStrong);
        name->setObjectName(QStringLiteral("linkName"));
        head->addWidget(name);
        const QString channel = formatters::asString(json::field(d, "channel"));
        if (!channel.isEmpty())
            head->addWidget(kit::label(traffic_labels::label(channel), TextRole::Caption, Tone::Muted));
        head->addStretch(1);
        auto* status = new StatusChip(active ? QStringLiteral("نشط") : QStringLiteral("متوقف"),
                                      active ? AppTheme::success : AppTheme::muted);
        status->setObjectName(QStringLiteral("linkStatus"));
        head->addWidget(status);
        col->addLayout(head);

        // The address opens only through the safe launcher (https with a host).
        auto* address = kit::link(url, QStringLiteral("linkUrl"));
        address->setLayoutDirection(Qt::LeftToRight);
        address->setToolTip(url);
        connect(address, &QPushButton::clicked, this, [url] { async::spawn(platform_env::launchExternalSafe(url)); });
        col->addWidget(address, 0, Qt::AlignLeading);

        const Json stats = link.stats();
        QString figures = QStringLiteral("زيارات ") + stat(stats, "visits");
        if (kind_ == QLatin1String("referral")) figures += QStringLiteral(" · تسجيلات ") + stat(stats, "signups");
        figures += QStringLiteral(" · طلبات ") + stat(stats, "orders") + QStringLiteral(" · ") +
                   Fmt::money(formatters::asDouble(json::field(stats, "revenue")), ApiClient::currency);
        auto* figs = kit::label(figures, TextRole::Meta, Tone::Muted);
        figs->setObjectName(QStringLiteral("linkStats"));
        col->addWidget(figs);

        auto* actions = new QHBoxLayout;
        actions->setSpacing(space::xs);
        auto* copy = card_ui::iconButton(QStringLiteral("linkCopy"), QStringLiteral("copy"), QStringLiteral("نسخ"),
                                              AppTheme::muted);
        connect(copy, &QToolButton::clicked, this, [this, url] {
            platform::clipboard().setText(url);
            common::showAppSnack(this, QStringLiteral("نُسخ الرابط"));
        });
        auto* share = card_ui::iconButton(QStringLiteral("linkShare"), QStringLiteral("share"),
                                               QStringLiteral("مشاركة"), AppTheme::muted);
        connect(share, &QToolButton::clicked, this, [url] { async::spawn(platform::share().shareText(url, QString())); });
        auto* toggle = new QPushButton(active ? QStringLiteral("إيقاف") : QStringLiteral("تفعيل"));
        toggle->setObjectName(QStringLiteral("linkToggle"));
        toggle->setFlat(true);
        kit::submit(toggle, [self, id, active]() -> QCoro::Task<> {
            const Json body = {{"is_active", !active}};
            auto call = TrafficService::update(id, body);
            (void)co_await std::move(call);
            if (self) self->reload();
        });
        auto* remove = card_ui::iconButton(QStringLiteral("linkDelete"), QStringLiteral("delete"),
                                                QStringLiteral("حذف"), AppTheme::danger);
        kit::submit(remove, [self, id]() -> QCoro::Task<> {
            if (!self) co_return;
            QWidget* context = self;
            const QString question = QStringLiteral("حذف هذا الرابط؟ تبقى الطلبات التي جاءت منه.");
            auto asking = common::confirmDelete(context, question);
            const std::optional<bool> sure = co_await std::move(asking);
            if (!sure.value_or(false)) co_return;
            auto call = TrafficService::del(id);
            co_await std::move(call);
            if (self) self->reload();
        });
        actions->addWidget(copy);
        actions->addWidget(share);
        actions->addStretch(1);
        actions->addWidget(toggle);
        actions->addWidget(remove);
        col->addLayout(actions);
        rows_->addWidget(card);
    }
}

std::optional<Json> StoreLinksList::createBody(const QString& kind, const Draft& draft) {
    const QString name = draft.name.trimmed();
    if (name.isEmpty()) return std::nullopt;
    Json body = {{"kind", kind.toStdString()}, {"name", name.toStdString()}};
    const QString code = draft.code.trimmed();
    if (!code.isEmpty()) body["code"] = code.toStdString();
    if (!draft.channel.isEmpty()) body["channel"] = draft.channel.toStdString();
    if (kind == QLatin1String("tracked")) {
        const QString target = draft.targetPath.trimmed();
        if (!target.isEmpty()) body["target_path"] = target.toStdString();
    } else {
        const QDate expires = QDate::fromString(draft.expiresAt.trimmed(), QStringLiteral("yyyy-MM-dd"));
        if (expires.isValid()) body["expires_at"] = expires.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
        bool whole = false;
        const int uses = draft.maxUses.trimmed().toInt(&whole);
        if (whole) body["max_uses"] = uses;
    }
    return body;
}

void StoreLinksList::openCreate() {
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("newLinkSheet"));
    auto* col = new QVBoxLayout(sheet);
    col->setContentsMargins(space::xl, space::xl, space::xl, space::xl);
    col->setSpacing(space::sm);
    col->addWidget(kit::label(kind_ == QLatin1String("referral") ? QStringLiteral("رابط إحالة جديد")
                                                                 : QStringLiteral("رابط متتبَّع جديد"),
                              TextRole::Heading));
    auto* name = field(QStringLiteral("linkNameField"), QStringLiteral("اسم الرابط (مثلاً: منشور العيد)"));
    auto* code = field(QStringLiteral("linkCodeField"), QStringLiteral("الرمز (اختياري)"), true);
    auto* channel = new QComboBox;
    channel->setObjectName(QStringLiteral("linkChannelField"));
    channel->addItem(QStringLiteral("بلا قناة"), QString());
    for (const QString& c : kChannels) channel->addItem(traffic_labels::label(c), c);
    col->addWidget(name);
    col->addWidget(code);
    col->addWidget(channel);
    QLineEdit* target = nullptr;
    QLineEdit* expires = nullptr;
    QLineEdit* uses = nullptr;
    if (kind_ == QLatin1String("tracked")) {
        target = field(QStringLiteral("linkTargetField"), QStringLiteral("الصفحة (اختياري، مثلاً /products)"), true);
        col->addWidget(target);
    } else {
        expires = field(QStringLiteral("linkExpiresField"), QStringLiteral("ينتهي في (YYYY-MM-DD، اختياري)"), true);
        uses = field(QStringLiteral("linkUsesField"), QStringLiteral("أقصى عدد طلبات (اختياري)"), true);
        col->addWidget(expires);
        col->addWidget(uses);
    }
    auto* error = kit::errorLine(QStringLiteral("linkError"));
    col->addWidget(error);
    auto* create = new kit::BusyButton(QStringLiteral("إنشاء الرابط"), QStringLiteral("createLink"));
    col->addWidget(create);
    const QString kind = kind_;
    QPointer<QWidget> content(sheet);
    QPointer<QLineEdit> nameP(name), codeP(code), targetP(target), expiresP(expires), usesP(uses);
    QPointer<QComboBox> channelP(channel);
    QPointer<QLabel> errorP(error);
    kit::submit(create, [=]() -> QCoro::Task<> {
        if (!content || !nameP) co_return;
        Draft draft{nameP->text(), codeP->text(), channelP->currentData().toString(),
                    targetP ? targetP->text() : QString(), expiresP ? expiresP->text() : QString(),
                    usesP ? usesP->text() : QString()};
        const std::optional<Json> body = createBody(kind, draft);
        if (!body) {
            kit::setError(errorP, QStringLiteral("اكتب اسم الرابط"));
            co_return;
        }
        kit::setError(errorP, std::nullopt);
        const Json sent = *body;
        auto call = TrafficService::create(sent);
        (void)co_await std::move(call);
        if (content) app_sheet::close(content, true);
    });
    QPointer<StoreLinksList> self(this);
    async::spawn([](QPointer<StoreLinksList> self, QWidget* sheet) -> QCoro::Task<> {
        if (!self) co_return;
        QWidget* context = self;
        auto showing = app_sheet::showAppSheet(context, sheet);
        const app_sheet::Result made = co_await std::move(showing);
        if (self && made) self->reload();
    }(self, sheet));
}
