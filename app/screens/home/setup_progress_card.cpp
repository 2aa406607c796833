/*
 * Drives the dashboard's store-setup card. Impl::load fetches a SetupState, and redraw rebuilds
 * the whole body from it. The body is a draft card with the setup steps and a publish button, a
 * launch card with the steps left after publishing, or nothing. report passes each change in
 * whether the card is active or the store published to the owner's two callbacks, once per change.
 * Quick answers and publishing share one SubmitGroup so only one request runs at a time.
 * Navigation, sharing, a refused action and each close of the setup assistant all end in another
 * load.
 */
#include "screens/home/setup_progress_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

#include "core/api_client.h"
#include "core/api_exception.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/platform_env.h"
#include "platform/platform.h"
#include "screens/guidance/guidance_exports.h"
#include "screens/common/setup_assistant.h"
#include "screens/common/setup_style.h"
#include "screens/common/utf8.h"
#include "screens/screen_registry.h"
#include "services/setup_service.h"
#include "services/usage_events.h"
#include "ui/alert_dialog.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "widgets/choice_chip.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "ui/navigator.h"
#include "widgets/progress_line.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "widgets/tinted_link.h"
#include "widgets/busy_pulse.h"
#include "widgets/card_frame.h"
#include "screens/design/design_routes.h"
#include "screens/products/products_routes.h"
#include "screens/settings/settings_routes.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;

namespace {

// References to theme colours for done steps and the open dot's gradient.
const QColor& kGreen = AppTheme::journeyGreen;
const QColor& kGreenTint = AppTheme::doneTint;
const QColor& kGreenLine = AppTheme::doneLine;
const QColor& kViolet = AppTheme::orderViolet;

// A text in a colour of its own (a finished step's green).
kit::Label* coloured(const QString& text, TextRole role, const QColor& color) {
    // Builds a paragraph whose tone colour is replaced by the given colour.
    kit::Label* l = kit::paragraph(text, role);
    l->setToneColor(color);
    return l;
}

// A step key with the text and icon its row shows. Keys the server sends that are not in the table
// get no row.
struct Meta {
    const char* key;
    const char* title;
    const char* subtitle;  // nullptr: none
    const char* icon;
};
// The payments subtitle is empty because stepRow replaces it with paymentsSubtitle(); a null
// subtitle means the row shows none.
const Meta kSetupMeta[] = {
    {"account", "أنشأت حسابك", nullptr, "person"},
    {"store_info", "اسم متجرك ورقم التواصل", "ليتمكّن الزبون من محادثتك والطلب منك عبر واتساب.", "building_shop"},
    {"logo", "شعار متجرك", "يظهر أعلى المتجر ويمنح الزبون الثقة. ليس لديك شعار؟ استخدم اسم المتجر.", "image"},
    {"design", "ألوان متجرك وشكله", "اختر ثيمًا ولونًا يناسبان بضاعتك.", "paint_brush"},
    {"product", "أول منتج بصورة وسعر", "أول ما يراه الزبون الصورة والسعر. منتج واحد يكفي لتنشر.", "box"},
    {"shipping", "الشحن", "حدّد مناطق التوصيل وأسعارها، أو اجعل التوصيل مجانيًا.", "vehicle_truck"},
    {"payments", "طرق الدفع", "", "money"},
};
// Steps shown after publishing. first_visit and first_order complete on their own and cannot be
// tapped.
const Meta kLaunchMeta[] = {
    {"share", "شارك رابط متجرك", nullptr, "share"},
    {"first_visit", "أول زيارة لمتجرك", nullptr, "eye"},
    {"five_products", "5 منتجات في المتجر", nullptr, "box"},
    {"first_order", "أول طلب", nullptr, "shopping_bag"},
};

// A one-tap answer to a step: the label of its link and the value sent to SetupService::confirm.
struct Quick {
    const char* step;
    const char* label;
    const char* value;
};
const Quick kQuick[] = {
    {"shipping", "التوصيل مجاني", "shipping_free"},
    {"payments", "الاستلام يكفيني", "payments_cod"},
    {"logo", "اسم المتجر بدل الشعار", "logo_text"},
};

// Linear search by key; null for a key missing from the table, and callers then skip the row.
const Meta* findMeta(const Meta* table, size_t n, const QString& key) {
    for (size_t i = 0; i < n; ++i)
        if (key == u(table[i].key)) return &table[i];
    return nullptr;
}

QString withoutScheme(QString url) {
    static const QRegularExpression scheme(QStringLiteral("^https?://"), QRegularExpression::CaseInsensitiveOption);
    return url.remove(scheme);
}

// The gradient tile of a row: the step's icon while open, a check when done.
class StepDot : public QWidget {
public:
    // Fixed at 40 × 40, which the painting below assumes for its centred 20 px icon.
    StepDot(const QString& icon, bool done) : icon_(icon), done_(done) { setFixedSize(40, 40); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The gradient runs from the top-left to the bottom-right corner: violet to primary while
        // open, bright green to green once done.
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, done_ ? AppTheme::doneBright : kViolet);
        g.setColorAt(1, done_ ? kGreen : AppTheme::primary);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        // Inset by 1 px on each side so the antialiased edge of the rounded box is not clipped.
        p.drawRoundedRect(rect().adjusted(1, 1, -1, -1), AppTheme::radiusCard, AppTheme::radiusCard);
        // Rendered at the widget's device pixel ratio so the icon stays sharp on scaled screens.
        const QPixmap pm = app_icon::pixmap(done_ ? QStringLiteral("checkmark") : icon_, 20, AppTheme::onPrimary, devicePixelRatioF());
        // Centres the 20 px icon: on the 40 px tile both offsets are (40 − 20) / 2 = 10.
        p.drawPixmap(QRectF((width() - 20) / 2.0, (height() - 20) / 2.0, 20, 20), pm, QRectF(pm.rect()));
    }

private:
    QString icon_;
    bool done_;
};

// The rounded box of one step, green once the step is done.
kit::TapCard* stepBox(const QString& objectName, bool done) {
    // A done step gets the green tint and line; an open one gets the plain surface and light
    // divider.
    auto* box = new kit::TapCard;
    box->setObjectName(objectName);
    box->setRadius(AppTheme::radiusCard);
    box->setFill(done ? kGreenTint : AppTheme::surface);
    box->setBorder(done ? kGreenLine : AppTheme::lightDivider);
    return box;
}

}  // namespace

struct SetupProgressCard::Impl {
    // Back pointer to the owning card, used to parent connections, timers and dialogs.
    SetupProgressCard* q;
    std::function<void(bool)> onActive;
    std::function<void(bool)> onPublished;
    // Empty until the first fetch succeeds. While it is empty, redraw shows nothing.
    std::optional<SetupState> state;
    // The quick answers and publishing: one request at a time, every button back after it.
    kit::SubmitGroup* actions = nullptr;
    // The quick answer whose request runs, drawn as a pulse in place of its link.
    std::optional<QString> runningKey;
    // Empty at first, so the first report always sends both values.
    std::optional<bool> lastActive;
    std::optional<bool> lastPublished;
    QVBoxLayout* column = nullptr;
    // The one card now in the column, or null; redraw replaces it each time.
    QWidget* body = nullptr;

    void redraw();
    void report(bool active, bool published);
    QWidget* draftCard();
    QWidget* launchCard();
    QWidget* header(bool launch);
    QWidget* progress(int completed, int total);
    QWidget* stepRow(const SetupStep& step);
    QWidget* launchRow(const SetupStep& step);
    QString paymentsSubtitle() const;

    static QCoro::Task<> load(QPointer<SetupProgressCard> self, bool first);
    static QCoro::Task<> push(QPointer<SetupProgressCard> self, routes::Route route, QString key);
    static void open(QPointer<SetupProgressCard> self, const QString& key);
    static QCoro::Task<> share(QPointer<SetupProgressCard> self, QString text);
    static QCoro::Task<> run(QPointer<SetupProgressCard> self, QPointer<QAbstractButton> button, QString key,
                             std::function<QCoro::Task<SetupState>()> action);
    static QCoro::Task<> preview(QPointer<SetupProgressCard> self);
    static QCoro::Task<> confirmPublish(QPointer<SetupProgressCard> self, QPointer<QAbstractButton> button);
    static QCoro::Task<> sharePlanSheet(QPointer<SetupProgressCard> self);
    static QCoro::Task<> dismissLaunch(QPointer<SetupProgressCard> self);
};

SetupProgressCard::SetupProgressCard(std::function<void(bool)> onActive, std::function<void(bool)> onPublished,
                                     QWidget* parent)
    : QWidget(parent), d(std::make_unique<Impl>()) {
    // The back pointer is set before redraw, which reaches q through report().
    d->q = this;
    d->onActive = std::move(onActive);
    d->onPublished = std::move(onPublished);
    // Parented to the card, so the group lives exactly as long as the card.
    d->actions = new kit::SubmitGroup(this);
    setObjectName(QStringLiteral("setupProgressCard"));
    d->column = new QVBoxLayout(this);
    d->column->setContentsMargins(0, 0, 0, 0);
    // Runs with no state: no body, and the owner hears active = false and published = true after
    // the frame.
    d->redraw();
    QPointer<SetupProgressCard> self(this);
    // Every close of the setup assistant, opened from anywhere, reloads the card.
    connect(&setup_assistant::setupAssistantClosed(), &services::ChangeCounter::changed, this,
            [self] { async::spawn(Impl::load(self, false)); });
    // The first load also sends the setup_view event.
    async::spawn(Impl::load(self, true));
}

SetupProgressCard::~SetupProgressCard() = default;

QString SetupProgressCard::stepsLeft(int n) {
    // Example: 1 and 2 have their own words, and 5 gives "5 خطوات".
    if (n == 1) return QStringLiteral("خطوة واحدة");
    if (n == 2) return QStringLiteral("خطوتان");
    return QString::number(n) + QStringLiteral(" خطوات");
}

void SetupProgressCard::Impl::report(bool active, bool published) {
    // Example: the first call with (true, false) sends both. The same pair again sends nothing.
    // Then (false, false) sends only onActive(false).
    if (lastActive == active && lastPublished == published) return;
    // The last values are stored now, before the callbacks run, so a second redraw in the same
    // event compares against what is already queued.
    const bool sendActive = lastActive != active;
    const bool sendPublished = lastPublished != published;
    lastActive = active;
    lastPublished = published;
    QPointer<SetupProgressCard> self(q);
    // After the frame, never while drawing.
    QTimer::singleShot(0, q, [self, active, published, sendActive, sendPublished] {
        if (!self) return;
        if (sendActive && self->d->onActive) self->d->onActive(active);
        if (sendPublished && self->d->onPublished) self->d->onPublished(published);
    });
}

void SetupProgressCard::Impl::redraw() {
    if (body) {
        body->hide();
        body->setParent(nullptr);  // gone from the card at once, deleted after this event
        body->deleteLater();
        body = nullptr;
    }
    // The card is hidden for stores with a journey or a point of sale, for cashiers, and for staff
    // who have a permissions list.
    const bool shows = state && !state->journey && !state->pos && !ApiClient::isCashier() &&
                       !ApiClient::permissions.has_value();
    if (!shows) {
        // With no state yet, published is reported as true.
        report(false, state ? state->published : true);
        return;
    }
    if (!state->published) {
        report(true, false);
        // An unpublished store always makes the card active, whatever its steps.
        body = draftCard();
    } else {
        bool open = false;
        // Open means any setup or launch step is still not done.
        for (const SetupStep& s : state->steps) open = open || !s.done;
        for (const SetupStep& s : state->launchSteps) open = open || !s.done;
        // A dismissed launch list, or one with every step done, leaves the card inactive and draws
        // nothing.
        const bool active = !state->launchDismissed && open;
        report(active, true);
        if (!active) return;
        body = launchCard();
    }
    column->addWidget(body);
}

QString SetupProgressCard::Impl::paymentsSubtitle() const {
    // Which of three texts is used depends on whether the store ships and whether cash on delivery
    // is on.
    if (!state->ships())
        return QStringLiteral("متجرك لا يوصّل، لذا تحتاج إلى طريقة دفع مسبق: شام كاش، أو سيرياتيل/MTN كاش، أو حوالة.");
    return state->codEnabled ? QStringLiteral("الدفع عند الاستلام مفعّل. هل تريد إضافة شام كاش أو حوالة أيضًا؟")
                             : QStringLiteral("اختر كيف يدفع لك الزبون.");
}

QWidget* SetupProgressCard::Impl::header(bool launch) {
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(space::md);
    // The launch header uses a green send tile; the draft header uses a primary shop tile.
    QWidget* tile = kit::iconBox(launch ? QStringLiteral("send") : QStringLiteral("building_shop"), setup_style::rowIcon,
                                 AppTheme::onPrimary, launch ? kGreen : AppTheme::primary, AppTheme::size::tileBox + 2,
                                 AppTheme::radiusCard);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    // Before publishing, `ready` picks between the publish-now and the finish-the-basics wording.
    const bool ready = state->ready;
    kit::Label* title = kit::paragraph(launch ? QStringLiteral("متجرك منشور — انطلاقته")
                                       : ready ? QStringLiteral("متجرك جاهز — انشره")
                                               : QStringLiteral("جهّز متجرك وانشره"),
                                       TextRole::Heading);
    title->setObjectName(QStringLiteral("setupTitle"));
    kit::Label* subtitle = kit::paragraph(launch ? QStringLiteral("هذه الخطوات تجلب لك أول زيارة وأول طلب. لا شيء منها إجباري.")
                                          : ready ? QStringLiteral("ضغطة واحدة ويصبح منشورًا")
                                                  : QStringLiteral("أنهِ الأساسيات وانشر متجرك"),
                                          TextRole::Meta, Tone::Muted);
    subtitle->setObjectName(QStringLiteral("setupSubtitle"));
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addWidget(tile, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    // The lesson button appears only on the draft header and the close button only on the launch
    // header.
    if (!launch) row->addWidget(new LessonButton(QStringLiteral("onboarding")), 0, Qt::AlignTop);
    if (launch) {
        auto* close = new QPushButton;
        close->setObjectName(QStringLiteral("dismissLaunch"));
        close->setProperty("kind", "text");
        close->setIcon(app_icon::icon(QStringLiteral("dismiss"), AppTheme::muted, 16));
        close->setFixedSize(32, 32);
        QPointer<SetupProgressCard> self(q);
        // Closing hides the launch list at once; see dismissLaunch.
        QObject::connect(close, &QPushButton::clicked, q, [self] { async::spawn(dismissLaunch(self)); });
        row->addWidget(close, 0, Qt::AlignTop);
    }
    return w;
}

QWidget* SetupProgressCard::Impl::progress(int completed, int total) {
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    // Example: 3 of 7 draws 0.43 of the line and reads "3 من 7". More completed than total draws a
    // full line, and a total of 0 draws an empty one.
    const double share = total > 0 ? std::clamp(double(completed) / total, 0.0, 1.0) : 0.0;
    auto* bar = new ProgressLine(share);
    kit::Label* count = kit::label(QString::number(completed) + QStringLiteral(" من ") + QString::number(total),
                                   TextRole::MetaStrong, Tone::Muted);
    count->setObjectName(QStringLiteral("setupProgressText"));
    row->addWidget(bar, 1);
    row->addWidget(count);
    return w;
}

QWidget* SetupProgressCard::Impl::stepRow(const SetupStep& step) {
    const Meta* meta = findMeta(kSetupMeta, std::size(kSetupMeta), step.key);
    // A key with no Meta yields no row, and the caller adds nothing.
    if (!meta) return nullptr;
    auto* box = stepBox(QStringLiteral("stepRow_") + step.key, step.done);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(space::sm + space::xxs, space::sm, space::sm + space::xxs, space::sm);
    auto* row = new QHBoxLayout;
    row->setSpacing(space::sm + space::xxs);
    row->addWidget(new StepDot(u(meta->icon), step.done));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(coloured(u(meta->title), TextRole::LabelStrong, step.done ? kGreen : AppTheme::ink));
    QString subtitle = meta->subtitle ? u(meta->subtitle) : QString();
    // Payments always takes its computed subtitle, even when the table's entry is empty.
    if (step.key == QStringLiteral("payments")) subtitle = paymentsSubtitle();
    // The subtitle is dropped once the step is done, leaving only the green title.
    if (!step.done && !subtitle.isEmpty()) texts->addWidget(kit::paragraph(subtitle, TextRole::Caption, Tone::Muted));
    row->addLayout(texts, 1);
    // Done steps and the account step cannot be tapped, and they show an arrow cursor instead of
    // the card's own.
    const bool tappable = !step.done && step.key != QStringLiteral("account");
    if (tappable) {
        auto* chevron = new QLabel;
        chevron->setPixmap(app_icon::pixmap(QStringLiteral("chevron_left"), 18, AppTheme::muted, 2.0));
        row->addWidget(chevron);
        QPointer<SetupProgressCard> self(q);
        const QString key = step.key;
        QObject::connect(box, &kit::TapCard::tapped, q, [self, key] { open(self, key); });
    } else {
        box->setCursor(Qt::ArrowCursor);
    }
    col->addLayout(row);

    if (!step.done) {
        for (const Quick& quick : kQuick) {
            if (step.key != u(quick.step)) continue;
            // The cash-on-delivery quick answer is left out when the store does not ship, since
            // paymentsSubtitle then asks for payment in advance.
            if (step.key == QStringLiteral("payments") && !state->ships()) continue;
            const QString key = step.key, value = u(quick.value);
            QWidget* action = nullptr;
            // While this step's quick request runs, its link is replaced by a 24 px pulse. run()
            // sets runningKey and redraws to get there.
            if (runningKey == key) {
                action = new BusyPulse(AppTheme::primary);
                action->setFixedSize(24, 24);
            } else {
                kit::TintedLinkOptions look;
                look.fill = AppTheme::tileBg(AppTheme::primary);
                // The link joins the SubmitGroup, so it is locked together with the other actions
                // while any request runs.
                QPushButton* b = actions->add(kit::tintedLink(u(quick.label), QStringLiteral("quick_") + key, look));
                QPointer<SetupProgressCard> self(q);
                QPointer<QAbstractButton> button(b);
                QObject::connect(b, &QPushButton::clicked, q, [self, button, key, value] {
                    // A click is ignored while any grouped request is still running.
                    if (!self || self->d->actions->isRunning()) return;
                    Json p = Json::object();
                    p["step"] = key.toStdString();
                    VozurozOrozuv::track(QStringLiteral("setup_quick"), p);
                    // The step's value is sent to SetupService::confirm, and the answer becomes
                    // the new state.
                    async::spawn(run(self, button, key, [value] { return SetupService::confirm(value); }));
                });
                action = b;
            }
            col->addWidget(action, 0, Qt::AlignLeading);
        }
    }
    return box;
}

QWidget* SetupProgressCard::Impl::launchRow(const SetupStep& step) {
    const Meta* meta = findMeta(kLaunchMeta, std::size(kLaunchMeta), step.key);
    if (!meta) return nullptr;
    auto* box = stepBox(QStringLiteral("launchRow_") + step.key, step.done);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(space::sm + space::xxs, space::sm, space::sm + space::xxs, space::sm);
    row->setSpacing(space::sm + space::xxs);
    row->addWidget(new StepDot(u(meta->icon), step.done));
    QString label = u(meta->title);
    // Done steps and steps with no goal show the bare title. An open one with a goal adds
    // progress, e.g. current 2 of goal 5 gives "(2/5)", and a missing current counts as 0.
    if (!step.done && step.goal)
        label += QStringLiteral(" (") + QString::number(step.current.value_or(0)) + QLatin1Char('/') +
                 QString::number(*step.goal) + QLatin1Char(')');
    kit::Label* title = coloured(label, TextRole::LabelStrong, step.done ? kGreen : AppTheme::ink);
    title->setObjectName(QStringLiteral("launchLabel_") + step.key);
    row->addWidget(title, 1);
    // Steps the server completes by itself cannot be tapped and carry a caption saying so.
    const bool automatic = step.key == QStringLiteral("first_visit") || step.key == QStringLiteral("first_order");
    if (!step.done) {
        if (automatic) {
            row->addWidget(kit::label(QStringLiteral("تلقائياً"), TextRole::Caption, Tone::Muted));
            box->setCursor(Qt::ArrowCursor);
        } else {
            auto* chevron = new QLabel;
            chevron->setPixmap(app_icon::pixmap(QStringLiteral("chevron_left"), 18, AppTheme::muted, 2.0));
            row->addWidget(chevron);
            QPointer<SetupProgressCard> self(q);
            const QString key = step.key;
            QObject::connect(box, &kit::TapCard::tapped, q, [self, key] { open(self, key); });
        }
    } else {
        box->setCursor(Qt::ArrowCursor);
    }
    return box;
}

QWidget* SetupProgressCard::Impl::draftCard() {
    auto* card = new CardFrame;
    card->setObjectName(QStringLiteral("setupDraftCard"));
    card->setRadius(AppTheme::radiusCard);
    card->setCardShadow(true);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(space::lg, space::lg, space::lg, space::lg);
    col->setSpacing(space::sm + space::xxs);
    col->addWidget(header(false));
    col->addWidget(progress(state->completed, state->total));
    auto* reserved = new QLabel;
    reserved->setObjectName(QStringLiteral("reservedLink"));
    reserved->setWordWrap(true);
    reserved->setTextFormat(Qt::RichText);
    // The address is escaped for HTML and wrapped in LRE…PDF marks, so it reads left to right
    // inside the right-to-left sentence.
    reserved->setText(QStringLiteral("رابطك محجوز: <b style=\"color:%1\">\u202A%2\u202C</b> — يُفتح للزبائن بعد النشر.")
                          .arg(AppTheme::css(AppTheme::primary), withoutScheme(state->storeUrl).toHtmlEscaped()));
    col->addWidget(reserved);
    QPointer<SetupProgressCard> self(q);
    // The assistant button appears only while some required step is still open.
    if (!state->ready) {
        auto* assistant = new QPushButton(QStringLiteral("دع المساعد يجهّز لي كافريل"));
        assistant->setObjectName(QStringLiteral("assistantButton"));
        assistant->setIcon(app_icon::icon(QStringLiteral("sparkle"), AppTheme::primary, 18));
        assistant->setMinimumHeight(42);
        QObject::connect(assistant, &QPushButton::clicked, q, [self] {
            if (!self) return;
            VozurozOrozuv::track(QStringLiteral("setup_assistant_open"));
            async::spawn(setup_assistant::openSetupAssistant(self));
        });
        col->addWidget(assistant);
    }
    for (const SetupStep& s : state->steps)
        if (QWidget* row = stepRow(s)) col->addWidget(row);

    // Until ready, the label counts the steps left: total 7 with 5 completed gives stepsLeft(2),
    // "خطوتان".
    auto* publish = new kit::BusyButton(state->ready ? QStringLiteral("انشر متجرك")
                                                : QStringLiteral("انشر متجرك — بقي ") +
                                                      SetupProgressCard::stepsLeft(state->total - state->completed),
                                   QStringLiteral("publishButton"));
    publish->setIcon(app_icon::icon(QStringLiteral("send"), AppTheme::onPrimary, AppTheme::size::iconSm));
    // The button stays disabled until the server says the store is ready.
    publish->setEnabled(state->ready);
    // Drawn again while publishing runs, it joins locked and busy.
    actions->add(publish);
    QPointer<QAbstractButton> publishing(publish);
    // The handler passes a QPointer to this button so the group can track it even after a redraw
    // replaces it.
    QObject::connect(publish, &QPushButton::clicked, q, [self, publishing] { async::spawn(confirmPublish(self, publishing)); });
    col->addWidget(publish);
    auto* previewButton = new QPushButton(QStringLiteral("عايِن متجرك"));
    previewButton->setObjectName(QStringLiteral("previewButton"));
    previewButton->setIcon(app_icon::icon(QStringLiteral("eye"), AppTheme::primary, 18));
    previewButton->setMinimumHeight(42);
    QObject::connect(previewButton, &QPushButton::clicked, q, [self] { async::spawn(preview(self)); });
    col->addWidget(previewButton);
    return card;
}

QWidget* SetupProgressCard::Impl::launchCard() {
    auto* card = new CardFrame;
    card->setObjectName(QStringLiteral("setupLaunchCard"));
    card->setRadius(AppTheme::radiusCard);
    card->setCardShadow(true);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(space::lg, space::lg, space::lg, space::lg);
    col->setSpacing(space::sm + space::xxs);
    col->addWidget(header(true));
    col->addWidget(progress(state->launchCompleted, state->launchTotal));
    // After publishing, only the setup steps still open are listed, above all the launch steps.
    for (const SetupStep& s : state->steps)
        if (!s.done)
            if (QWidget* row = stepRow(s)) col->addWidget(row);
    for (const SetupStep& s : state->launchSteps)
        if (QWidget* row = launchRow(s)) col->addWidget(row);
    return card;
}

// ------------------------------------------------------------------ actions

QCoro::Task<> SetupProgressCard::Impl::load(QPointer<SetupProgressCard> self, bool first) {
    // Fetches the current setup state; the owner's visibility follows through redraw's report.
    auto loaded = co_await async::attempt(SetupService::fetch());
    if (!self || !loaded) co_return;  // on a failure the card keeps what it showed
    self->d->state = *loaded;
    self->d->redraw();
    // Only the card's first load sends the setup_view event.
    if (first) {
        Json p = Json::object();
        p["published"] = loaded->published;
        p["completed"] = loaded->completed;
        VozurozOrozuv::track(QStringLiteral("setup_view"), p);
    }
}

// Sends the tap event, opens the step's screen, waits until that screen is done, then reloads the
// card.
QCoro::Task<> SetupProgressCard::Impl::push(QPointer<SetupProgressCard> self, routes::Route route, QString key) {
    if (!self) co_return;
    Json p = Json::object();
    p["step"] = key.toStdString();
    VozurozOrozuv::track(QStringLiteral("setup_step_tap"), p);
    Navigator* nav = Navigator::of(self);
    // Outside a Navigator the tap only sends its event.
    if (!nav) co_return;
    QWidget* page = screens::open(route);
    (void)co_await nav->push(page);
    co_await load(self, false);
}

void SetupProgressCard::Impl::open(QPointer<SetupProgressCard> self, const QString& key) {
    // Keys without a branch (account, first_visit, first_order) do nothing here. five_products
    // opens the same add-product screen as product.
    if (key == QStringLiteral("store_info")) async::spawn(push(self, routes::Settings{.tab = QStringLiteral("contact"), .focus = {}}, key));
    else if (key == QStringLiteral("logo")) async::spawn(push(self, routes::Settings{.tab = QStringLiteral("logo"), .focus = {}}, key));
    else if (key == QStringLiteral("shipping")) async::spawn(push(self, routes::Settings{.tab = QStringLiteral("shipping"), .focus = {}}, key));
    else if (key == QStringLiteral("design"))
        async::spawn(push(self, routes::StoreDesign{.area = QStringLiteral("colors")}, key));
    else if (key == QStringLiteral("product") || key == QStringLiteral("five_products"))
        async::spawn(push(self, routes::AddProduct{}, key));
    else if (key == QStringLiteral("payments"))
        async::spawn(push(self, routes::PaymentMethods{}, key));
    else if (key == QStringLiteral("share"))
        async::spawn(share(self, QStringLiteral("تفضّلوا بزيارة كافريل واطلبوا منه 🛍️")));
}

QCoro::Task<> SetupProgressCard::Impl::share(QPointer<SetupProgressCard> self, QString text) {
    // Sharing needs a loaded state with a store address; otherwise nothing is shared or tracked.
    if (!self || !self->d->state || self->d->state->storeUrl.isEmpty()) co_return;
    Json p = Json::object();
    p["from"] = "setup";
    VozurozOrozuv::track(QStringLiteral("share_tap"), p);
    // The message is the given text, a newline, then the store address with "?ref=app" appended.
    const QString message = text + QLatin1Char('\n') + self->d->state->storeUrl + QStringLiteral("?ref=app");
    const QString subject;
    // A share that did not happen changes nothing; the card reloads anyway.
    (void)co_await async::attempt(platform::share().shareText(message, subject));
    co_await load(self, false);
}

QCoro::Task<> SetupProgressCard::Impl::run(QPointer<SetupProgressCard> self, QPointer<QAbstractButton> button,
                                           QString key, std::function<QCoro::Task<SetupState>()> action) {
    if (!self) co_return;
    // The work runs inside the SubmitGroup, which locks every grouped button until it ends.
    kit::SubmitWork work = [self, key, action]() -> QCoro::Task<> {
        if (!self) co_return;
        self->d->runningKey = key;
        // The redraw inside the work turns this step's link into the pulse while the request runs.
        self->d->redraw();
        auto call = action();
        SetupState answer = co_await std::move(call);
        // On success the answer replaces the state. A thrown failure skips this, and the group
        // reports it as not done.
        if (self) self->d->state = std::move(answer);
    };
    auto running = self->d->actions->run(button.data(), std::move(work));
    const bool done = co_await std::move(running);
    if (!self) co_return;
    // Cleared in every case so the next redraw shows the link again.
    self->d->runningKey.reset();
    // A refusal was shown; the card reads what the server holds now.
    if (!done) {
        auto loading = load(self, false);
        co_await std::move(loading);
        if (!self) co_return;
    }
    // Redraws from the new state, or from the reloaded one after a refusal.
    self->d->redraw();
}

QCoro::Task<> SetupProgressCard::Impl::preview(QPointer<SetupProgressCard> self) {
    Json p = Json::object();
    p["from"] = "setup";
    VozurozOrozuv::track(QStringLiteral("preview_open"), p);
    const auto url = co_await async::attempt(SetupService::previewUrl());
    // An empty preview address ends the preview with no message.
    if (url && url->isEmpty()) co_return;
    bool failed = !url;
    if (url) {
        // Links from the server leave the app only through the safe launcher.
        const auto opened = co_await async::attempt(platform_env::launchExternalSafe(*url));
        // It fails when the address could not be fetched, the launch threw, or the launch answered
        // false; each case shows the same snack.
        failed = !opened || !*opened;
    }
    if (failed && self) common::showAppSnack(self, QStringLiteral("تعذّر فتح المعاينة، حاول مرة أخرى."), true);
}

QCoro::Task<> SetupProgressCard::Impl::confirmPublish(QPointer<SetupProgressCard> self, QPointer<QAbstractButton> button) {
    // Does nothing while another grouped request runs, or before any state exists.
    if (!self || !self->d->state || self->d->actions->isRunning()) co_return;
    Json p = Json::object();
    p["ready"] = self->d->state->ready;
    VozurozOrozuv::track(QStringLiteral("publish_tap"), p);
    // The question and the publishing hold the card's lock: a second press asks nothing and
    // publishes nothing twice.
    auto choice = std::make_shared<QString>();
    // The answer is kept in a shared string because the work ends before the code below reads it.
    kit::SubmitWork work = [self, choice]() -> QCoro::Task<> {
        // Closing the dialog without a choice leaves the string empty, and nothing is published.
        if (!self || !self->d->state) co_return;
        {
            kit::QuietBusy asking;
            auto* dialog = new AlertDialog(QStringLiteral("هل أنت جاهز للنشر؟"),
                                           QStringLiteral("بعد النشر يستطيع أي شخص لديه رابطك أن يتصفّح ويطلب:\n") +
                                               withoutScheme(self->d->state->storeUrl));
            dialog->setObjectName(QStringLiteral("publishDialog"));
            dialog->addAction(QStringLiteral("أريد أن أراه أولًا"), QStringLiteral("preview"), AlertDialog::ActionKind::Text)
                ->setObjectName(QStringLiteral("publishPreview"));
            dialog->addAction(QStringLiteral("انشر الآن"), QStringLiteral("publish"), AlertDialog::ActionKind::Filled)
                ->setObjectName(QStringLiteral("publishNow"));
            auto showing = app_sheet::showAppDialog(self, dialog);
            const app_sheet::Result answer = co_await std::move(showing);
            if (!self || !answer) co_return;
            *choice = answer->toString();
        }
        // Choosing preview only ends the work; the preview opens after the group lets go.
        if (*choice != QStringLiteral("publish")) co_return;
        auto call = SetupService::publish();
        SetupState published = co_await std::move(call);
        // The published answer replaces the state before the redraw below.
        if (self) self->d->state = std::move(published);
    };
    auto running = self->d->actions->run(button.data(), std::move(work));
    const bool done = co_await std::move(running);
    if (!self) co_return;
    // A failed publish reloads the card from the server and skips the redraw.
    if (!done) {
        auto loading = load(self, false);
        co_await std::move(loading);
        co_return;
    }
    // The preview starts only after the lock is released, so it does not hold the other buttons.
    if (*choice == QStringLiteral("preview")) {
        auto previewing = preview(self);
        co_await std::move(previewing);
        co_return;
    }
    if (*choice != QStringLiteral("publish")) co_return;
    self->d->redraw();
    // The share plan and the published event follow only a state that is now published.
    if (!self->d->state || !self->d->state->published) co_return;
    Json from = Json::object();
    from["from"] = "app";
    VozurozOrozuv::track(QStringLiteral("published"), from);
    auto planning = sharePlanSheet(self);
    co_await std::move(planning);
}

// Asks where and when the merchant will first share the link. Choosing a channel chip reveals the
// time buttons, and a time closes the sheet with the pair [channel, time].
QCoro::Task<> SetupProgressCard::Impl::sharePlanSheet(QPointer<SetupProgressCard> self) {
    if (!self) co_return;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("sharePlanSheet"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(space::lg + space::xs, space::lg + space::xxs, space::lg + space::xs, space::lg + space::xxs);
    col->setSpacing(space::sm);
    col->addWidget(kit::paragraph(QStringLiteral("🎉 أصبح متجرك منشورًا!"), TextRole::Title));
    col->addWidget(coloured(QStringLiteral("متجرك صار لايف"), TextRole::BodyStrong, kGreen));
    col->addWidget(kit::paragraph(QStringLiteral("أول زيارة تأتي من أول مشاركة. أين ستشارك رابطك أول مرة؟"), TextRole::Label));
    auto* chipRow = new QHBoxLayout;
    auto* whenBox = new QWidget;
    whenBox->setObjectName(QStringLiteral("sharePlanWhen"));
    auto* chosen = new QString;  // owned by the sheet content below
    // Deleted with the sheet's content, so every button handler holding it can use it while the
    // sheet exists.
    QObject::connect(content, &QObject::destroyed, [chosen] { delete chosen; });
    const std::pair<const char*, const char*> channels[] = {
        {"wa_status", "حالة واتساب"}, {"wa_groups", "مجموعات واتساب"}, {"instagram", "إنستغرام"}, {"facebook", "فيسبوك"}};
    std::vector<QPushButton*> chips;
    for (const auto& [key, label] : channels) {
        auto* chip = new ChoiceChip(u(label), QStringLiteral("plan_") + u(key));
        // Auto-exclusive chips allow one channel at a time; the last one clicked is stored.
        chip->setAutoExclusive(true);
        const QString k = u(key);
        QObject::connect(chip, &QPushButton::clicked, content, [chosen, k, whenBox] {
            *chosen = k;
            whenBox->show();
        });
        chipRow->addWidget(chip);
    }
    col->addLayout(chipRow);
    auto* whenCol = new QVBoxLayout(whenBox);
    whenCol->setContentsMargins(0, space::xs + space::xxs, 0, 0);
    whenCol->addWidget(kit::label(QStringLiteral("ومتى؟"), TextRole::LabelStrong));
    auto* times = new QHBoxLayout;
    const std::pair<const char*, const char*> whens[] = {{"now", "الآن"}, {"tonight", "الليلة"}, {"tomorrow", "غدًا صباحًا"}};
    for (const auto& [key, label] : whens) {
        auto* b = new QPushButton(u(label));
        b->setObjectName(QStringLiteral("when_") + u(key));
        b->setProperty("kind", "filled");
        const QString k = u(key);
        QObject::connect(b, &QPushButton::clicked, content, [b, chosen, k] {
            // A time closes the sheet only once a channel is stored; earlier presses do nothing.
            if (!chosen->isEmpty()) app_sheet::close(b, QStringList{*chosen, k});
        });
        times->addWidget(b, 1);
    }
    whenCol->addLayout(times);
    whenCol->addWidget(kit::paragraph(QStringLiteral("إذا اخترت وقتًا لاحقًا، نذكّرك به."), TextRole::Caption, Tone::Muted));
    // Hidden until the first channel is chosen.
    whenBox->hide();
    col->addWidget(whenBox);

    app_sheet::SheetOptions options;
    options.backgroundColor = AppTheme::surface;
    const app_sheet::Result picked = co_await app_sheet::showAppSheet(self, content, options);
    if (!picked) co_return;
    const QStringList plan = picked->toStringList();
    // A sheet closed another way, with no two-item answer, records nothing.
    if (plan.size() != 2) co_return;
    Json p = Json::object();
    p["channel"] = plan[0].toStdString();
    p["when"] = plan[1].toStdString();
    VozurozOrozuv::track(QStringLiteral("share_plan"), p);
    // The plan is sent detached; it no longer depends on this card.
    async::spawn([](QString channel, QString when) -> QCoro::Task<> {
        // The plan is a reminder for later; losing it costs nothing now.
        (void)co_await async::attempt(SetupService::sharePlan(channel, when));
    }(plan[0], plan[1]));
    const QString launchText = QStringLiteral("افتتحت كافريل أونلاين 🎉 تفضّلوا شوفوه واطلبوا منه:");
    // Choosing "now" opens the share at once with the launch text and then reloads the card.
    if (plan[1] == QStringLiteral("now") && self) co_await share(self, launchText);
}

QCoro::Task<> SetupProgressCard::Impl::dismissLaunch(QPointer<SetupProgressCard> self) {
    if (!self || !self->d->state) co_return;
    // Changed locally first, so the redraw hides the launch list and reports the card inactive
    // before the server answers.
    self->d->state->launchDismissed = true;
    self->d->redraw();
    // The list stays hidden here whatever the server answered.
    (void)co_await async::attempt(SetupService::dismissLaunch());
}
