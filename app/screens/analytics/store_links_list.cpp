/*
 * Lists the store's tracked or referral links as cards showing their figures, and lets the
 * merchant copy, share, pause, delete and create them. StoreLinksList owns a kit::PagedList. Its
 * fetch callback loads every link of one kind and records the store address used to build each
 * link's URL, and its row callback turns each StoreLink into a card through Impl::card. Card
 * buttons call back into Impl, which updates or removes rows once the server answers. NewLinkSheet
 * collects a draft, turns it into a request body with StoreLinksList::createBody, and closes with
 * the link the server created.
 */
#include "screens/analytics/store_links_list.h"
#include "screens/common/utf8.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMetaType>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "core/platform_env.h"
#include "models/channel_rules.h"
#include "models/traffic_records.h"
#include "platform/platform.h"
#include "services/traffic_service.h"
#include "screens/analytics/analytics_style.h"
#include "ui/app_sheet.h"
#include "kit/ask.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "kit/paged_list.h"
#include "ui/snack.h"
#include "widgets/tinted_label.h"
#include "ui/alert_dialog.h"
#include "ui/app_icon.h"
#include "widgets/card_frame.h"
#include "widgets/empty_state.h"
#include "widgets/help_tip.h"
#include "widgets/list_skeleton.h"

// Registers StoreLink with Qt's meta-type system so it can be carried in a QVariant.
Q_DECLARE_METATYPE(StoreLink)

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;

namespace {

constexpr double kStatRadius = AppTheme::radiusCard;
constexpr double kPillRadius = AppTheme::radiusSheet;
// Pixel width beyond which a link's address is elided on its card.
constexpr int kAddressWidth = 460;
// Character limits for the name and code fields of the new-link sheet.
constexpr int kNameMax = 120;
constexpr int kCodeMax = 40;
// A new referral link's date picker opens 30 days ahead and allows dates up to 730 days from
// today.
constexpr int kFirstExpiryOffsetDays = 30;
constexpr int kLastExpiryDays = 730;
constexpr int kBusyBox = 20;

struct Channel {
    const char* value;
    const char* text;
};
// Channels offered in the new-link sheet. value is what goes into the request body, and text is
// what the merchant sees.
const Channel kChannels[] = {{"instagram", "إنستغرام"}, {"facebook", "فيسبوك"}, {"whatsapp", "واتساب"},
                             {"tiktok", "تيك توك"},     {"telegram", "تلغرام"}, {"snapchat", "سناب شات"},
                             {"youtube", "يوتيوب"},     {"google", "غوغل"},     {"other", "غير ذلك"}};

bool isReferral(const QString& kind) { return kind == QLatin1String("referral"); }

// Only a JSON boolean true counts as active. A missing field, null, a string or a number all read
// as inactive, so the toggle then offers to activate the link.
bool isActive(const Json& link) {
    const Json& v = json::field(link, "is_active");
    return v.is_boolean() && v.get<bool>();
}

// Any status other than the three named here, including an empty or unknown one, gets the success
// colour.
QColor storeLinksListStatusColor(const QString& status) {
    if (status == QLatin1String("paused")) return AppTheme::muted;
    if (status == QLatin1String("expired")) return AppTheme::danger;
    if (status == QLatin1String("full")) return AppTheme::warning;
    return AppTheme::success;
}

QWidget* storeLinksListStatusPill(const QString& status) {
    const QColor c = storeLinksListStatusColor(status);
    kit::TintedLabelOptions look;
    look.role = TextRole::CaptionStrong;
    look.color = c;
    // The pill's fill is its text colour at 10% opacity.
    QColor fill = c;
    fill.setAlphaF(0.10);
    look.fill = fill;
    look.radius = kPillRadius;
    look.padding = space::xs;
    QLabel* pill = kit::tintedLabel(link_rules::statusLabel(status), look);
    pill->setObjectName(QStringLiteral("linkStatus"));
    return pill;
}

// One figure of a link card: a muted caption over a bold value on a borderless, track-coloured
// tile.
QWidget* stat(const QString& label, const QString& value) {
    auto* box = new CardFrame;
    box->setObjectName(QStringLiteral("linkStat"));
    box->setFill(analytics_palette::track);
    box->setBorderless();
    box->setRadius(kStatRadius);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(space::sm, space::xs + space::xxs, space::sm, space::xs + space::xxs);
    v->setSpacing(0);
    v->addWidget(kit::label(label, TextRole::Caption, Tone::Muted));
    kit::Label* figure = kit::label(value, TextRole::LabelStrong);
    figure->setObjectName(QStringLiteral("linkStatValue"));
    v->addWidget(figure);
    return box;
}

QToolButton* textButton(const QString& objectName, const QString& icon, const QString& text) {
    auto* b = new QToolButton;
    b->setObjectName(objectName);
    b->setText(text);
    b->setIcon(app_icon::icon(icon, AppTheme::primary, AppTheme::size::iconSm));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QToolButton* iconButton(const QString& objectName, const QString& icon, const QString& tip, const QColor& color) {
    auto* b = new QToolButton;
    b->setObjectName(objectName);
    b->setIcon(app_icon::icon(icon, color, AppTheme::size::iconSm));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
    return b;
}

// The date picker of the expiry: a month to pick a day from, within the allowed days.
QCoro::Task<std::optional<QDate>> pickDate(QWidget* context, QDate first, QDate last, QDate initial) {
    // When the static dateScript hook is set, its answer is returned without showing any calendar.
    if (StoreLinksList::dateScript) co_return StoreLinksList::dateScript(first, last, initial);
    auto picking = kit::pickDate(context, u("صالح حتى"), initial, first, last, QStringLiteral("linkExpiryCalendar"));
    co_return co_await std::move(picking);
}

// The new-link sheet: closes with the created link.
class NewLinkSheet : public QWidget {
public:
    // The referral kind gets an expiry picker and a use cap, and any other kind gets a
    // landing-page path instead. So either target_ is created, or expiryButton_ and cap_ are,
    // never both.
    explicit NewLinkSheet(QString kind) : kind_(std::move(kind)) {
        setObjectName(QStringLiteral("newLinkSheet"));
        const bool referral = isReferral(kind_);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(space::lg, space::lg, space::lg, space::lg);
        col->setSpacing(space::sm);
        col->addWidget(kit::label(referral ? u("رابط إحالة جديد") : u("رابط متتبَّع جديد"), TextRole::Heading));

        col->addWidget(kit::label(u("اسم الرابط"), TextRole::Meta, Tone::Muted));
        name_ = field(QStringLiteral("linkNameField"), referral ? u("مثلًا: المؤثّرة سارة — إنستغرام") : u("مثلًا: قصة عرض الجمعة"));
        name_->setMaxLength(kNameMax);
        col->addWidget(name_);

        col->addWidget(new TipLabel(u("الكود (اختياري)"), u("حروف إنجليزية وأرقام. فارغ = ننشئه نحن.")));
        code_ = field(QStringLiteral("linkCodeField"), QStringLiteral("sara"), true);
        code_->setMaxLength(kCodeMax);
        // Typed and pasted alike: what the store accepts, in lower case.
        QObject::connect(code_, &QLineEdit::textEdited, code_, [this](const QString& text) {
            const QString kept = link_rules::filterCode(text);
            if (kept != text) code_->setText(kept);
        });
        col->addWidget(code_);

        col->addWidget(kit::label(u("أين ستنشره؟"), TextRole::Meta, Tone::Muted));
        channel_ = new QComboBox;
        channel_->setObjectName(QStringLiteral("linkChannelField"));
        // The first entry carries an empty value, which createBody leaves out of the body.
        channel_->addItem(referral ? u("إحالة (بدون قناة)") : u("بدون تحديد"), QString());
        for (const Channel& c : kChannels) channel_->addItem(u(c.text), QString::fromLatin1(c.value));
        col->addWidget(channel_);

        if (!referral) {
            col->addWidget(new TipLabel(u("يفتح على صفحة (اختياري)"), u("فارغ = الصفحة الرئيسية.")));
            target_ = field(QStringLiteral("linkTargetField"), QStringLiteral("/products/abaya-black"), true);
            col->addWidget(target_);
        } else {
            expiryButton_ = new QPushButton;
            expiryButton_->setObjectName(QStringLiteral("linkExpiry"));
            expiryButton_->setProperty("kind", QStringLiteral("card"));
            expiryButton_->setIcon(app_icon::icon(QStringLiteral("calendar"), AppTheme::primary, AppTheme::size::iconSm));
            showExpiry();
            QPointer<NewLinkSheet> self(this);
            QObject::connect(expiryButton_, &QPushButton::clicked, this, [self] {
                if (self) async::spawn(self->chooseExpiry());
            });
            col->addWidget(expiryButton_);
            col->addWidget(kit::label(u("حدّ الطلبات (اختياري)"), TextRole::Meta, Tone::Muted));
            cap_ = field(QStringLiteral("linkUsesField"), u("مثلًا 100"), true);
            // Digits only, Arabic-Indic ones too: they become Latin as they are typed.
            cap_->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9\u0660-\u0669\u06F0-\u06F9]*")), cap_));
            cap_->setInputMethodHints(Qt::ImhDigitsOnly);
            QLineEdit* cap = cap_;
            // Arabic-Indic digits are rewritten to Latin as the merchant types. The caret is put
            // back at its old position so it does not jump to the end.
            QObject::connect(cap_, &QLineEdit::textEdited, cap_, [cap](const QString& text) {
                const QString latin = formatters::toLatinDigits(text);
                if (latin == text) return;
                const int cursor = cap->cursorPosition();
                cap->setText(latin);
                cap->setCursorPosition(cursor);
            });
            col->addWidget(cap_);
        }
        error_ = kit::errorLine(QStringLiteral("linkError"));
        col->addWidget(error_);
        create_ = new kit::BusyButton(u("أنشئ الرابط"), QStringLiteral("createLink"));
        QPointer<NewLinkSheet> self(this);
        // A refusal is said under the fields, where the merchant corrects it.
        kit::submit(create_, [self]() -> QCoro::Task<> {
            // The sheet may have been closed before the submit ran.
            if (!self) co_return;
            auto saving = self->save();
            co_await std::move(saving);
        });
        col->addWidget(create_);
    }

private:
    static QLineEdit* field(const QString& objectName, const QString& hint, bool ltr = false) {
        auto* f = ltr ? kit::ltrField(objectName, hint) : new QLineEdit;
        f->setObjectName(objectName);
        f->setPlaceholderText(hint);
        f->setMinimumHeight(AppTheme::size::fieldHeight);
        return f;
    }

    // The button shows the chosen date, or the optional label while none is picked.
    void showExpiry() {
        expiryButton_->setText(expiry_ ? u("صالح حتى ") + link_rules::shortDate(*expiry_) : u("صالح حتى (اختياري)"));
    }

    QCoro::Task<> chooseExpiry() {
        QPointer<NewLinkSheet> self(this);
        const QDate today = app_clock::now().date();
        // Reopening the picker starts on the date already chosen, otherwise on the date 30 days
        // from today.
        const QDate initial = expiry_.value_or(today.addDays(kFirstExpiryOffsetDays));
        auto picking = pickDate(this, today, today.addDays(kLastExpiryDays), initial);
        const std::optional<QDate> picked = co_await std::move(picking);
        // A cancelled pick returns no date, and in that case, or if the sheet has closed, the
        // current expiry stays as it was.
        if (!self || !picked) co_return;
        expiry_ = picked;
        showExpiry();
    }

    QCoro::Task<> save() {
        QPointer<NewLinkSheet> self(this);
        // Fields that were not created are passed as empty strings. The expiry is passed as
        // yyyy-MM-dd, the form that createBody parses back.
        StoreLinksList::Draft draft{name_->text(), code_->text(), channel_->currentData().toString(),
                                    target_ ? target_->text() : QString(),
                                    expiry_ ? expiry_->toString(QStringLiteral("yyyy-MM-dd")) : QString(),
                                    cap_ ? cap_->text() : QString()};
        const std::optional<Json> body = StoreLinksList::createBody(kind_, draft);
        // createBody refuses only a blank name, so this is the one local error message.
        if (!body) {
            kit::setError(error_, u("اكتب اسمًا للرابط"));
            co_return;
        }
        kit::setError(error_, std::nullopt);
        const Json sent = *body;
        auto call = TrafficService::create(sent);
        auto creating = async::attempt(std::move(call));
        auto made = co_await std::move(creating);
        if (!self) co_return;
        if (!made) {
            // The server's refusal appears in the same error line, and the sheet stays open so the
            // merchant can correct it.
            kit::setError(error_, made.error());
            co_return;
        }
        // Closing with the created link hands it to the awaiting showAppSheet call in
        // Impl::create.
        app_sheet::closeWith(this, *made);
    }

    QString kind_;
    QLineEdit* name_;
    QLineEdit* code_;
    QComboBox* channel_;
    // These are created only for the matching kind. save() tests them for null to know which
    // fields exist.
    QLineEdit* target_ = nullptr;
    QPushButton* expiryButton_ = nullptr;
    QLineEdit* cap_ = nullptr;
    std::optional<QDate> expiry_;
    kit::Label* error_;
    kit::BusyButton* create_;
};

}  // namespace

// Shared state behind the list. storeUrl is filled by each fetch and read by card() to build the
// addresses.
struct StoreLinksList::Impl {
    StoreLinksList* q;
    QString kind;
    QString storeUrl;
    kit::PagedList<StoreLink>* list = nullptr;

    Impl(StoreLinksList* self, QString k) : q(self), kind(std::move(k)) {}

    // Each call loads the whole list for the kind, whatever page is asked for. For the address,
    // the one in the answer is used first, then the client's storefront address, then an empty
    // string.
    static QCoro::Task<std::vector<StoreLink>> fetch(QPointer<StoreLinksList> self, QString kind) {
        auto call = TrafficService::links(kind);
        StoreLinksPage page = co_await std::move(call);
        if (self)
            self->d->storeUrl = !page.storeUrl.isEmpty() ? page.storeUrl : ApiClient::storefrontUrl.value_or(QString());
        co_return std::move(page.links);
    }

    // Builds one link card from its name and status, its address, an optional detail line, its
    // figures and a row of actions. The buttons capture the link by value as it was when the card
    // was built.
    QWidget* card(const StoreLink& link) {
        const Json& data = link.data();
        const QString url = link.url(storeUrl);
        const QString id = link.id();
        const bool active = isActive(data);
        auto* c = new CardFrame;
        c->setObjectName(QStringLiteral("storeLink"));
        c->setProperty("linkId", id);
        c->setRadius(AppTheme::radiusCard);
        auto* col = new QVBoxLayout(c);
        col->setContentsMargins(space::md, space::md, space::md, space::sm);
        col->setSpacing(space::xs + space::xxs);

        auto* head = new QHBoxLayout;
        head->setSpacing(space::sm);
        kit::Label* name = kit::label(formatters::asString(json::field(data, "name")), TextRole::BodyStrong);
        name->setObjectName(QStringLiteral("linkName"));
        head->addWidget(name, 1);
        head->addWidget(storeLinksListStatusPill(formatters::asString(json::field(data, "status"))));
        col->addLayout(head);

        // The address opens only through the safe launcher (https with a host).
        QPushButton* address = kit::link(url, QStringLiteral("linkUrl"));
        address->setLayoutDirection(Qt::LeftToRight);
        // An "&" of the address ("…?a=1&l=code") is a character, not a keyboard mark.
        address->setText(address->fontMetrics().elidedText(url, Qt::ElideRight, kAddressWidth).replace(
            QLatin1Char('&'), QStringLiteral("&&")));
        address->setToolTip(url);
        address->setProperty("address", url);
        // The click opens the full, unelided URL through platform_env::launchExternalSafe.
        QObject::connect(address, &QPushButton::clicked, q, [url] { async::spawn(platform_env::launchExternalSafe(url)); });
        col->addWidget(address, 0, Qt::AlignLeading);

        const QString detail = link_rules::detailLine(data);
        if (!detail.isEmpty()) {
            kit::Label* line = kit::label(detail, TextRole::Caption, Tone::Muted);
            line->setObjectName(QStringLiteral("linkDetail"));
            col->addWidget(line);
        }

        const Json stats = link.stats();
        auto* figures = new QHBoxLayout;
        figures->setSpacing(space::xs + space::xxs);
        figures->addWidget(stat(u("زيارات"), QString::number(formatters::asInt(json::field(stats, "visits")))), 1);
        // Signups are shown only for referral links, so a referral card has four figures and a
        // tracked link's card has three.
        if (isReferral(kind))
            figures->addWidget(stat(u("تسجيلات"), QString::number(formatters::asInt(json::field(stats, "signups")))), 1);
        figures->addWidget(stat(u("طلبات"), QString::number(formatters::asInt(json::field(stats, "orders")))), 1);
        figures->addWidget(stat(u("إيراد"), Fmt::money(formatters::asDouble(json::field(stats, "revenue")), ApiClient::currency)), 1);
        col->addLayout(figures);

        QPointer<StoreLinksList> self(q);
        auto* actions = new QHBoxLayout;
        actions->setSpacing(space::xs);
        QToolButton* copy = textButton(QStringLiteral("linkCopy"), QStringLiteral("copy"), u("نسخ"));
        // Copying works even if the list is gone. Only the confirmation needs the widget.
        QObject::connect(copy, &QToolButton::clicked, q, [self, url] {
            platform::clipboard().setText(url);
            if (self) common::showAppSnack(self, u("نُسخ الرابط"));
        });
        QToolButton* share = textButton(QStringLiteral("linkShare"), QStringLiteral("share"), u("مشاركة"));
        QObject::connect(share, &QToolButton::clicked, q, [url] { async::spawn(platform::share().shareText(url, QString())); });
        // The icon and tooltip reflect the state when the card was built: pause for an active
        // link, play for an inactive one.
        QToolButton* toggle = iconButton(QStringLiteral("linkToggle"), active ? QStringLiteral("pause") : QStringLiteral("play"),
                                         active ? u("إيقاف") : u("تفعيل"), AppTheme::muted);
        // One of the kit's locked actions: no second press until the answer.
        kit::submit(toggle, [self, link]() -> QCoro::Task<> {
            if (!self) co_return;
            auto toggling = self->d->toggle(link);
            co_await std::move(toggling);
        });
        QToolButton* remove = iconButton(QStringLiteral("linkDelete"), QStringLiteral("delete"), u("حذف"), AppTheme::danger);
        // Deletion is not a locked action. It goes through remove, which first waits out an undo
        // window.
        QObject::connect(remove, &QToolButton::clicked, q, [self, link] {
            if (self) async::spawn(self->d->remove(self, link));
        });
        actions->addWidget(copy);
        actions->addWidget(share);
        actions->addStretch(1);
        actions->addWidget(toggle);
        actions->addWidget(remove);
        col->addLayout(actions);
        return c;
    }

    // Sends only the flipped is_active flag, then replaces every row with the same id by the
    // server's copy. For example, a card built for an active link sends {"is_active": false}.
    QCoro::Task<> toggle(StoreLink link) {
        QPointer<StoreLinksList> self(q);
        const QString id = link.id();
        Json body = Json::object();
        body["is_active"] = !isActive(link.data());
        auto call = TrafficService::update(id, body);
        const StoreLink updated = co_await std::move(call);
        if (!self) co_return;
        list->update([&id](const StoreLink& l) { return l.id() == id; }, [&updated](StoreLink& l) { l = updated; });
    }

    // The list may be gone by the end of the undo window: the deletion still goes ahead.
    static QCoro::Task<> remove(QPointer<StoreLinksList> self, StoreLink link) {
        if (!self) co_return;
        const QString id = link.id();
        const QString message = u("عم ينحذف «") + formatters::asString(json::field(link.data(), "name")) +
                                u("» — أرقامه القديمة بتضلّ بالتحليلات");
        // The undo window is shown on the list. If the merchant undoes, the coroutine ends here
        // and nothing is sent.
        QWidget* context = self;
        auto waiting = common::undoWindow(context, message);
        const bool goAhead = co_await std::move(waiting);
        if (!goAhead) co_return;
        auto call = TrafficService::del(id);
        auto deleting = async::attempt(std::move(call));
        auto answer = co_await std::move(deleting);
        // A failed delete keeps the row and reports the server's message as an error snack.
        if (!self) co_return;
        if (!answer) {
            common::showAppSnack(self, answer.error(), true);
            co_return;
        }
        // remove is repeated until it finds no match, so every row carrying this id is dropped.
        while (self->d->list->remove([&id](const StoreLink& l) { return l.id() == id; })) {
        }
    }

    QCoro::Task<> create() {
        QPointer<StoreLinksList> self(q);
        // The sheet resolves to the created link, or to nothing when it is closed without creating
        // one.
        auto showing = app_sheet::showAppSheet<StoreLink>(q, new NewLinkSheet(kind));
        const std::optional<StoreLink> made = co_await std::move(showing);
        if (!self || !made) co_return;
        // The new link is put back at index 0, so it shows first without reloading the list.
        list->putBack({0, *made});
        common::showAppSnack(self, u("أُنشئ الرابط — انسخه وشاركه"));
    }
};

StoreLinksList::StoreLinksList(QString kind, QWidget* parent)
    : QWidget(parent), d(std::make_unique<Impl>(this, std::move(kind))) {
    // The object name carries the kind, for example storeLinks_referral.
    setObjectName(QStringLiteral("storeLinks_") + d->kind);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(space::sm);
    kit::Label* intro = kit::paragraph(
        isReferral(d->kind) ? u("أنشئ رابطًا باسم واضح لكل من يروّج لك (مؤثّر، مجموعة، صديق)، وشاهد كم جلب من زيارات وتسجيلات وطلبات.")
                            : u("رابط خاص لكل منشور أو قصة — تعرف بالضبط أي منشور جلب المبيعات."),
        TextRole::Meta, Tone::Muted);
    intro->setObjectName(QStringLiteral("linksIntro"));
    column->addWidget(intro);
    auto* add = new QPushButton(u("رابط جديد"));
    add->setObjectName(QStringLiteral("newLink"));
    add->setProperty("kind", QStringLiteral("filled"));
    add->setIcon(app_icon::icon(QStringLiteral("link"), AppTheme::onPrimary, AppTheme::size::iconSm));
    QPointer<StoreLinksList> self(this);
    connect(add, &QPushButton::clicked, this, [self] {
        if (self) async::spawn(self->d->create());
    });
    column->addWidget(add, 0, Qt::AlignLeading);

    // Two fixed skeleton rows stand in while the first fetch runs.
    ListSkeleton::Options skeleton;
    skeleton.count = 2;
    skeleton.fixed = true;
    d->list = new kit::PagedList<StoreLink>(new ListSkeleton(skeleton));
    // The list scrolls with the surrounding page rather than with a scroll area of its own.
    d->list->useOuterScroll();
    d->list->rowsLayout()->setSpacing(space::sm);
    d->list->loadView()->setObjectName(QStringLiteral("linksLoad"));
    d->list->loadView()->setErrorName(QStringLiteral("linksError"));
    EmptyState::Options empty;
    empty.icon = QStringLiteral("link");
    empty.hint = u("أنشئ أول رابط وشاركه.");
    auto* none = new EmptyState(u("ليست لديك روابط بعد"), empty);
    none->setObjectName(QStringLiteral("linksEmpty"));
    d->list->setEmpty(none);
    const QString k = d->kind;
    // The page number is ignored, as Impl::fetch always loads the full list.
    d->list->setFetch([self, k](int) { return Impl::fetch(self, k); });
    // If the widget is gone, an empty placeholder is returned so the list still receives a row
    // widget.
    d->list->setRow([self](const StoreLink& link) -> QWidget* {
        if (!self) return new QWidget;
        return self->d->card(link);
    });
    column->addWidget(d->list);
    // Starts the first fetch. Later calls to reload() restart the list from scratch through the
    // same fetch.
    reload();
}

StoreLinksList::~StoreLinksList() = default;

void StoreLinksList::reload() { d->list->restart(); }

// Turns the sheet's raw text into a create-request body, or returns nothing when the trimmed name
// is empty. Empty optional fields are left out rather than sent blank. Referral links may carry
// expires_at and max_uses, while other kinds may carry target_path.
std::optional<Json> StoreLinksList::createBody(const QString& kind, const Draft& draft) {
    const QString name = draft.name.trimmed();
    if (name.isEmpty()) return std::nullopt;
    Json body = Json::object();
    body["kind"] = kind.toStdString();
    body["name"] = name.toStdString();
    const QString code = draft.code.trimmed();
    if (!code.isEmpty()) body["code"] = code.toStdString();
    if (!draft.channel.isEmpty()) body["channel"] = draft.channel.toStdString();
    if (!isReferral(kind)) {
        // Sent as typed: a path without its leading "/" is the server's to judge.
        const QString target = draft.targetPath.trimmed();
        if (!target.isEmpty()) body["target_path"] = target.toStdString();
    } else {
        // An expiry that is not a valid yyyy-MM-dd date parses to an invalid QDate and is left out
        // of the body.
        const QDate expires = QDate::fromString(draft.expiresAt.trimmed(), QStringLiteral("yyyy-MM-dd"));
        if (expires.isValid()) body["expires_at"] = expires.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
        bool whole = false;
        // Arabic-Indic digits are converted before parsing, so they give the same number as Latin
        // ones. Empty or non-numeric text fails toInt and max_uses is omitted, while "0" is sent
        // as 0.
        const int uses = formatters::toLatinDigits(draft.maxUses.trimmed()).toInt(&whole);
        if (whole) body["max_uses"] = uses;
    }
    return body;
}
