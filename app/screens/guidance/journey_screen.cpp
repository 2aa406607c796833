/*
 * Builds the onboarding journey page from a JourneyState that reload fetches through
 * JourneyService on a coroutine. Impl keeps that state, or a load error, and render clears and
 * rebuilds the whole column from it after every change. The column shows a skeleton, an error
 * banner with retry, a not-enrolled banner, or the today card or end card, followed by phases, the
 * day list and a store link. Buttons resolve through destination and actionFor into navigator
 * pushes, shares or external launches, and each push or share reloads when it returns.
 * Acknowledgements run through the SubmitGroup and replace the state with the service's answer.
 */
#include "screens/guidance/journey_screen.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <optional>
#include <set>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "core/platform_env.h"
#include "models/journey.h"
#include "platform/platform.h"
#include "screens/guidance/lesson_button.h"
#include "screens/guidance/guidance_style.h"
#include "screens/screen_registry.h"
#include "services/journey_service.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "widgets/card_frame.h"
#include "widgets/list_skeleton.h"
#include "screens/analytics/analytics_routes.h"
#include "screens/assistant/assistant_routes.h"
#include "screens/coupons/coupons_routes.h"
#include "screens/customers/customers_routes.h"
#include "screens/design/design_routes.h"
#include "screens/orders/orders_routes.h"
#include "screens/products/products_routes.h"
#include "screens/settings/settings_routes.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;
namespace gs = guidance_style;

namespace {

// render shows this in a red banner whenever the last fetch failed; any state loaded earlier is
// kept and still drawn beneath it.
const QString kLoadError = QStringLiteral("تعذّر جلب مهامّك. اسحب للأسفل لتحاول مرة أخرى.");

// A count of tasks with its noun in the form the number takes.
QString tasks(int n) {
    return Fmt::count(n, QStringLiteral("مهمّة واحدة"), QStringLiteral("مهمّتين"), QStringLiteral("مهام"), QStringLiteral("مهمّة"));
}

// Draws a tinted card: the fill is the colour at 8% alpha, the border at 35% and the text at full
// strength. The label is named after the card plus "Text" so it can be found by object name.
QWidget* banner(const QString& name, const QString& text, const QColor& colour) {
    auto* box = new CardFrame;
    box->setObjectName(name);
    QColor fill = colour;
    fill.setAlphaF(0.08);
    QColor border = colour;
    border.setAlphaF(0.35);
    box->setFill(fill);
    box->setBorder(border);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(space::gutter, space::md, space::gutter, space::md);
    auto* l = kit::paragraph(text, TextRole::BodyStrong);
    l->setObjectName(name + QStringLiteral("Text"));
    l->setToneColor(colour);
    col->addWidget(l);
    return box;
}

// Builds a borderless card with a small icon pinned to the top and a label that takes the
// remaining width; it serves the review, tip, stake and note boxes.
QWidget* callout(const QString& name, const QString& icon, const QColor& iconColour, const QColor& fill,
                 const QString& text, const QColor& textColour) {
    auto* box = new CardFrame;
    box->setObjectName(name);
    box->setFill(fill);
    box->setBorderless();
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(space::md, space::sm, space::md, space::sm);
    row->setSpacing(space::sm);
    row->addWidget(kit::icon(icon, AppTheme::size::iconSm, iconColour), 0, Qt::AlignTop);
    auto* l = kit::paragraph(text, TextRole::Label);
    l->setObjectName(name + QStringLiteral("Text"));
    l->setToneColor(textColour);
    row->addWidget(l, 1);
    return box;
}

// A thin bar filled to `share`.
class JourneyBar : public QWidget {
public:
    // Clamping keeps overfull progress inside the track: 7 of 5 gives 1.4, which is drawn as 1.0.
    // The clamped value is also exposed as the "share" property.
    JourneyBar(double share, QColor colour) : share_(std::clamp(share, 0.0, 1.0)), colour_(std::move(colour)) {
        setObjectName(QStringLiteral("journeyBar"));
        setProperty("share", share_);
        setFixedHeight(gs::barHeight);
    }

protected:
    // Paints the grey track first and the coloured fill on top of it.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // A radius of half the height gives both shapes fully rounded ends.
        const double r = height() / 2.0;
        p.setBrush(gs::lightGrey);
        p.drawRoundedRect(rect(), r, r);
        const double w = width() * share_;
        // A zero share leaves only the track, so no zero-width rectangle is drawn.
        if (w <= 0) return;
        // In right-to-left layouts the fill grows from the right edge: at width 200 and share
        // 0.25, w is 50 and the fill starts at x=150.
        const QRectF fill = layoutDirection() == Qt::RightToLeft ? QRectF(width() - w, 0, w, height()) : QRectF(0, 0, w, height());
        p.setBrush(colour_);
        p.drawRoundedRect(fill, r, r);
    }

private:
    double share_;
    QColor colour_;
};

// The minimum width is the text's advance plus 2*xl, so the label always fits with padding; the
// "kind" property marks the button for styling.
QPushButton* filled(const QString& text, const QString& name) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setProperty("kind", "filled");
    b->setMinimumHeight(AppTheme::size::buttonHeight);
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(text) + 2 * space::xl);
    return b;
}

}  // namespace

// state stays empty until the first successful fetch; error is non-empty after a failed fetch and
// is cleared by the next success.
struct JourneyScreen::Impl {
    JourneyScreen* q = nullptr;
    std::optional<JourneyState> state;
    QString error;
    // "Done" sends one acknowledgement at a time; while it runs the task's other buttons wait.
    kit::SubmitGroup* actions = nullptr;
    // Holds the items from the latest fetch that had not been announced before; the banner shows
    // them until freshUntil, an app_clock time in milliseconds.
    QStringList fresh;
    qint64 freshUntil = 0;
    // Collects every justCompleted item seen since the screen was built, so reloads never
    // celebrate the same completion twice.
    std::set<QString> announced;
    QVBoxLayout* col = nullptr;
    QTimer* bannerTimer = nullptr;

    using Action = std::function<void()>;

    // The target page is built before the coroutine starts. Awaiting the navigator's push lets the
    // screen reload once that push completes, so progress made at the destination shows up;
    // without a Navigator nothing is opened.
    void push(const routes::Route& route) {
        // The QPointer lets the coroutine see whether the screen was destroyed while it waited.
        QPointer<JourneyScreen> self(q);
        Navigator* nav = Navigator::of(q);
        if (!nav) return;
        QWidget* page = screens::open(route);
        async::run([self, nav = QPointer<Navigator>(nav), page]() -> QCoro::Task<> {
            auto pushing = nav->push(page);
            (void)co_await std::move(pushing);
            if (self) self->reload();
        });
    }
    // Any exception from the share sheet is swallowed, so the screen reloads whether the share
    // succeeded or not. The subject passed is empty.
    void share(const QString& text) {
        QPointer<JourneyScreen> self(q);
        async::run([self, text]() -> QCoro::Task<> {
            try {
                const QString subject;
                auto sharing = platform::share().shareText(text, subject);
                co_await std::move(sharing);
            } catch (...) {
            }
            if (self) self->reload();
        });
    }
    // With no store URL yet, the method only reloads, which may bring one in; otherwise it shares
    // a fixed text with the URL plus "?ref=app".
    void shareLink() {
        const QString url = state ? state->storeUrl : QString();
        if (url.isEmpty()) {
            q->reload();
            return;
        }
        share(QStringLiteral("تفضّلوا بزيارة كافريل واطلبوا منه 🛍️") + QLatin1Char('\n') + url + QStringLiteral("?ref=app"));
    }
    // Maps a task or step key to what its button does; several alternative keys lead to the same
    // route. An unknown key yields nullopt, and callers then make no button or tap.
    std::optional<Action> destination(const QString& key, const std::optional<QString>& target) {
        auto to = [this](routes::Route r) -> Action { return [this, r] { push(r); }; };
        // Compares the key with each listed literal in turn.
        auto is = [&](std::initializer_list<const char*> keys) {
            for (const char* k : keys)
                if (key == QLatin1String(k)) return true;
            return false;
        };
        if (is({"add_product", "first_product", "more_products"})) return to(routes::AddProduct{});
        if (is({"products", "product_variants"})) return to(routes::Products{});
        // Example: "product_photo" with target "42" opens product 42 on its photo styles; with no
        // target it falls back to the product list.
        if (is({"product_photo"}))
            return target ? to(routes::EditProduct{.productId = *target, .openPhotoStyles = true}) : to(routes::Products{});
        if (is({"store_design", "store_identity"})) return to(routes::StoreDesign{.area = QStringLiteral("colors")});
        // The logo is a section of the store tab: the settings open there and scroll to it.
        if (is({"store_logo"})) return to(routes::Settings{.tab = {}, .focus = QStringLiteral("logo")});
        if (is({"store_contact", "whatsapp_connect"})) return to(routes::Settings{.tab = QStringLiteral("contact"), .focus = {}});
        if (is({"payment_methods", "payment_method"})) return to(routes::PaymentMethods{});
        if (is({"share_link"})) return Action([this] { shareLink(); });
        if (is({"assistant", "marketing_post", "ask_assistant", "week_plan"})) return to(routes::Assistant{.setupMode = false, .page = std::nullopt});
        if (is({"coupons", "coupon"})) return to(routes::Coupons{});
        if (is({"orders", "first_order"})) return to(routes::Orders{.status = QString()});
        if (is({"abandoned_carts", "abandoned_cart"})) return to(routes::AbandonedCarts{});
        if (is({"analytics", "read_insights", "insights"})) return to(routes::Analytics{});
        if (is({"reviews"})) return to(routes::Reviews{});
        if (is({"customers"})) return to(routes::Customers{});
        return std::nullopt;
    }
    // An action starting with "url:" becomes an external link, with mid(4) dropping that
    // four-character prefix. Otherwise the action, or the task key when there is none, goes to
    // destination together with the task's target.
    std::optional<Action> actionFor(const JourneyTask& task) {
        if (task.action && task.action->startsWith(QStringLiteral("url:"))) {
            const QString address = task.action->mid(4);
            // Only a usable https address makes a button; it opens through the safe launcher.
            if (!platform_env::safeExternalUrl(address)) return std::nullopt;
            return Action([address] { async::spawn([](QString a) -> QCoro::Task<> {
                (void)co_await platform_env::launchExternalSafe(a);
            }(address)); });
        }
        return destination(task.action.value_or(task.key), task.target);
    }
    // The acknowledgement of the task `key`; a refusal is the group's red snack and the task
    // stays as it was.
    kit::SubmitWork acknowledge(const QString& key) {
        QPointer<JourneyScreen> self(q);
        return [self, key]() -> QCoro::Task<> {
            // If the screen is gone or nothing is loaded yet, nothing is sent.
            if (!self || !self->d->state) co_return;
            // The state is copied before the await, so the request uses a snapshot even if a
            // reload replaces the state in the meantime.
            const JourneyState current = *self->d->state;
            auto sending = JourneyService::acknowledge(key, current);
            JourneyState answer = co_await std::move(sending);
            if (!self) co_return;
            // The answer replaces the whole state, and render rebuilds the card, including the
            // button that started the work.
            self->d->state = std::move(answer);
            self->d->render();
        };
    }

    // The strip sits flush at the top and the inner column carries side gutters. Steps take
    // precedence: a task with both steps and progress shows only the steps. The order is title,
    // instruction, steps or progress, review, tip, buttons, stake, then "why".
    QWidget* todayCard(const JourneyTask& task) {
        auto* card = new CardFrame;
        card->setObjectName(QStringLiteral("journeyToday"));
        auto* c = new QVBoxLayout(card);
        c->setContentsMargins(0, 0, 0, space::gutter);
        c->setSpacing(space::sm);
        c->addWidget(todayStrip(task));
        auto* inner = new QVBoxLayout;
        inner->setContentsMargins(space::gutter, 0, space::gutter, 0);
        inner->setSpacing(space::sm);
        auto* title = kit::paragraph(task.title, TextRole::Headline);
        title->setObjectName(QStringLiteral("journeyTodayTitle"));
        inner->addWidget(title);
        if (!task.instruction.isEmpty()) inner->addWidget(kit::paragraph(task.instruction, TextRole::Label, Tone::Muted));
        if (!task.steps.empty()) {
            for (const JourneyStep& step : task.steps) inner->addWidget(stepRow(step));
        } else if (task.progress) {
            const JourneyProgress& p = *task.progress;
            // Example: current 3, goal 10 and an empty unit give "3 من 10 " before trimmed drops
            // the trailing space.
            auto* count = kit::label(QStringLiteral("%1 من %2 %3").arg(p.current).arg(p.goal).arg(p.unit).trimmed(), TextRole::MetaStrong);
            count->setObjectName(QStringLiteral("journeyProgress"));
            inner->addWidget(count);
            inner->addWidget(new JourneyBar(p.ratio(), gs::indigo));
        }
        // A good review gets a green check; any other review gets an orange warning on an orange
        // tile.
        if (task.review)
            inner->addWidget(callout(QStringLiteral("journeyReview"), task.review->good() ? QStringLiteral("checkmark_circle") : QStringLiteral("warning"),
                                     task.review->good() ? gs::green : gs::orange,
                                     AppTheme::tileBg(task.review->good() ? gs::green : gs::orange),
                                     QStringLiteral("المدرّب اطّلع على عملك: ") + task.review->text, AppTheme::ink));
        if (task.tip)
            inner->addWidget(callout(QStringLiteral("journeyTip"), QStringLiteral("sparkle"), gs::violet, AppTheme::tileBg(gs::violet),
                                     *task.tip, AppTheme::ink));
        addTaskButtons(inner, task);
        if (task.stake)
            inner->addWidget(callout(QStringLiteral("journeyStake"), QStringLiteral("hourglass"), gs::amberInk, AppTheme::tileBg(gs::amber),
                                     *task.stake, AppTheme::ink));
        if (task.lesson) addWhy(inner, *task.lesson);
        c->addLayout(inner);
        return card;
    }

    // Reads state->daysTotal, so it must only run while a state is loaded; render calls it only in
    // that case.
    QWidget* todayStrip(const JourneyTask& task) {
        auto* strip = new CardFrame;
        strip->setFill(AppTheme::tileBg(gs::indigo));
        strip->setBorderless();
        auto* sr = new QHBoxLayout(strip);
        sr->setContentsMargins(space::gutter, space::sm, space::gutter, space::sm);
        auto* head = kit::label(QStringLiteral("مهمّة اليوم · يوم %1 من %2").arg(task.day).arg(state->daysTotal), TextRole::CaptionStrong);
        head->setObjectName(QStringLiteral("journeyTodayHead"));
        head->setToneColor(gs::indigo);
        sr->addWidget(head);
        return strip;
    }

    // One step of the task: done (green, inert) or a tap to where it is done.
    QWidget* stepRow(const JourneyStep& step) {
        auto* row = new kit::TapCard;
        row->setObjectName(QStringLiteral("journeyStep"));
        row->setProperty("done", step.done);
        if (step.done) row->setFill(gs::paleGreen);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(space::md, space::sm, space::md, space::sm);
        h->addWidget(kit::icon(step.done ? QStringLiteral("checkmark_circle:filled") : QStringLiteral("checkmark_circle"),
                               AppTheme::size::iconSm, step.done ? gs::green : gs::lockGrey));
        h->addWidget(kit::label(step.label, TextRole::Body), 1);
        if (!step.done) {
            h->addWidget(kit::icon(QStringLiteral("chevron_left"), AppTheme::size::iconXs, AppTheme::muted));
            // Steps get no target, and a step without an action passes an empty key that matches
            // nothing, so such a row shows the chevron but does nothing when tapped.
            auto act = destination(step.action.value_or(QString()), std::nullopt);
            if (act) QObject::connect(row, &kit::TapCard::tapped, row, *act);
        } else {
            // Done rows are disabled so that tapping them does nothing.
            row->setEnabled(false);
        }
        return row;
    }

    // The share buttons, else "go to the task"; "done" when the task is acknowledged by hand.
    // All of them wait while an acknowledgement runs.
    void addTaskButtons(QVBoxLayout* inner, const JourneyTask& task) {
        for (const JourneyShare& s : task.share) {
            auto* b = actions->add(filled(s.label, QStringLiteral("journeyShare")));
            // The message is captured by value, so each button keeps its own text after the task
            // is gone.
            const QString message = s.message;
            QObject::connect(b, &QPushButton::clicked, b, [this, message] { share(message); });
            inner->addWidget(b);
        }
        const std::optional<Action> taskAction = actionFor(task);
        // Only a check equal to "ack" asks the user to confirm the task by hand.
        const bool confirm = task.check == QStringLiteral("ack");
        // Share buttons replace the go button, so a task with shares never shows both.
        const bool showTask = taskAction && task.share.empty();
        // When there is neither a go button nor a confirm button, no empty row is added.
        if (!showTask && !confirm) return;
        auto* row = new QHBoxLayout;
        row->setSpacing(space::sm);
        if (showTask) {
            auto* b = actions->add(filled(task.cta.value_or(QStringLiteral("اذهب إلى المهمّة")), QStringLiteral("journeyGo")));
            QObject::connect(b, &QPushButton::clicked, b, *taskAction);
            row->addWidget(b, 1);
        }
        if (confirm) {
            auto* b = new kit::BusyButton(QStringLiteral("أنجزتها ✋"), QStringLiteral("journeyConfirm"));
            b->setKind(QStringLiteral("outlined"));
            b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->label()) + 2 * space::xl);
            // The confirm button is handed to the group together with the acknowledgement work for
            // this task's key.
            actions->submit(b, acknowledge(task.key));
            row->addWidget(b, 1);
        }
        inner->addLayout(row);
    }

    // "Why?" opens the lesson behind the task under it.
    void addWhy(QVBoxLayout* inner, const QString& lesson) {
        // The link's icon is cleared and the lesson box starts hidden; each click flips the box
        // and swaps the link text between its open and close labels.
        auto* why = kit::link(QStringLiteral("لماذا؟"), QStringLiteral("journeyWhy"));
        why->setIcon(QIcon());
        auto* text = kit::paragraph(lesson, TextRole::Label);
        auto* box = new CardFrame;
        box->setObjectName(QStringLiteral("journeyWhyText"));
        box->setFill(gs::lightGrey);
        box->setBorderless();
        auto* bl = new QVBoxLayout(box);
        bl->setContentsMargins(space::md, space::sm, space::md, space::sm);
        bl->addWidget(text);
        box->hide();
        QObject::connect(why, &QPushButton::clicked, why, [why, box] {
            box->setVisible(!box->isVisible());
            why->setText(box->isVisible() ? QStringLiteral("إغلاق") : QStringLiteral("لماذا؟"));
        });
        inner->addWidget(why, 0, Qt::AlignLeading);
        inner->addWidget(box);
    }

    // A finished journey reports total out of total. When the days ran out instead, it reports
    // done out of total and adds a link that pushes the analytics route.
    QWidget* endCard() {
        auto* card = new CardFrame;
        card->setObjectName(QStringLiteral("journeyEnd"));
        auto* c = new QVBoxLayout(card);
        c->setContentsMargins(space::gutter, space::gutter, space::gutter, space::gutter);
        if (state->finished) {
            c->addWidget(kit::label(QStringLiteral("أنهيت رحلتك 🎉"), TextRole::Headline));
            auto* l = kit::paragraph(QStringLiteral("أنجزت ") + tasks(state->total) + QStringLiteral(" من ") +
                                         QString::number(state->total) + QStringLiteral(". هذا ما وصلت إليه:"),
                                     TextRole::Label, Tone::Muted);
            l->setObjectName(QStringLiteral("journeyEndText"));
            c->addWidget(l);
        } else {
            c->addWidget(kit::label(QStringLiteral("انتهت أيام الرحلة"), TextRole::Headline));
            auto* l = kit::paragraph(QStringLiteral("أنجزت ") + QString::number(state->done) + QStringLiteral(" من ") +
                                         tasks(state->total) +
                                         QStringLiteral(". هذا ما وصلت إليه — والنصائح تستمر معك في شاشة «نصائح وإنجازات»."),
                                     TextRole::Label, Tone::Muted);
            l->setObjectName(QStringLiteral("journeyEndText"));
            c->addWidget(l);
            auto* tips = kit::link(QStringLiteral("افتح نصائحك"), QStringLiteral("journeyTips"));
            QObject::connect(tips, &QPushButton::clicked, tips, [this] { push(routes::Analytics{}); });
            c->addWidget(tips, 0, Qt::AlignLeading);
        }
        return card;
    }

    // Builds one equal-stretch box per phase, laid out side by side.
    QWidget* phases() {
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("journeyPhases"));
        auto* row = new QHBoxLayout(w);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(space::sm);
        for (const JourneyPhase& ph : state->phases) {
            auto* box = new CardFrame;
            box->setObjectName(QStringLiteral("journeyPhase"));
            auto* c = new QVBoxLayout(box);
            c->setContentsMargins(space::md, space::md, space::md, space::md);
            c->setSpacing(space::xs);
            c->addWidget(kit::label(ph.title, TextRole::CaptionStrong));
            // Completion needs a target of at least 1, so a zero-target phase is never complete
            // and its bar stays empty. At 3 of 3 the count turns green with a check; at 4 of 3 the
            // bar is clamped full.
            const bool complete = ph.target >= 1 && ph.current >= ph.target;
            auto* count = kit::label((complete ? QStringLiteral("✓ ") : QString()) + QStringLiteral("%1 من %2").arg(ph.current).arg(ph.target),
                                     TextRole::MetaStrong);
            count->setObjectName(QStringLiteral("journeyPhaseCount"));
            if (complete) count->setToneColor(gs::green);
            c->addWidget(count);
            c->addWidget(new JourneyBar(ph.target > 0 ? double(ph.current) / ph.target : 0.0, complete ? gs::green : gs::indigo));
            auto* goal = kit::label(ph.goal, TextRole::Caption, Tone::Muted);
            goal->setMinimumWidth(0);
            c->addWidget(goal);
            row->addWidget(box, 1);
        }
        return w;
    }

    // The header shows done out of total, plus the days left while the journey is active; a zero
    // total draws an empty bar.
    QWidget* daysCard() {
        auto* card = new CardFrame;
        card->setObjectName(QStringLiteral("journeyDays"));
        auto* c = new QVBoxLayout(card);
        c->setContentsMargins(space::gutter, space::gutter, space::gutter, space::gutter);
        c->setSpacing(space::sm);
        auto* head = new QHBoxLayout;
        head->addWidget(kit::label(QStringLiteral("كل الأيام"), TextRole::BodyStrong), 1);
        QString count = QStringLiteral("خلّصت %1 من %2").arg(state->done).arg(state->total);
        if (state->active)
            count += QStringLiteral(" · ضلّ ") +
                     Fmt::count(state->daysLeft, QStringLiteral("يوم"), QStringLiteral("يومين"), QStringLiteral("أيام"), QStringLiteral("يومًا"));
        auto* countLabel = kit::label(count, TextRole::Caption, Tone::Muted);
        countLabel->setObjectName(QStringLiteral("journeyDaysCount"));
        head->addWidget(countLabel);
        c->addLayout(head);
        c->addWidget(new JourneyBar(state->total > 0 ? double(state->done) / state->total : 0.0, gs::green));
        for (const JourneyTask& t : state->tasks) {
            auto* line = new QWidget;
            line->setObjectName(QStringLiteral("journeyDay"));
            auto* h = new QHBoxLayout(line);
            h->setContentsMargins(0, space::xs, 0, space::xs);
            h->setSpacing(space::sm);
            const bool current = t.status == QStringLiteral("current");
            // A done task gets a green check and a locked task a grey lock. The current task gets
            // nullptr here, which selects the numbered indigo circle built below.
            QWidget* badge = t.done() ? kit::iconBox(QStringLiteral("checkmark"), 14, AppTheme::onPrimary, gs::green, gs::dayBadge, gs::dayBadge / 2.0)
                             : current ? nullptr
                                       : kit::iconBox(QStringLiteral("lock_closed"), 13, AppTheme::onPrimary, gs::lockGrey, gs::dayBadge, gs::dayBadge / 2.0);
            if (!badge) {
                auto* circle = new CardFrame;
                circle->setFill(gs::indigo);
                circle->setBorderless();
                circle->setRadius(gs::dayBadge / 2.0);
                circle->setFixedSize(gs::dayBadge, gs::dayBadge);
                auto* box = new QVBoxLayout(circle);
                box->setContentsMargins(0, 0, 0, 0);
                auto* n = kit::label(QString::number(t.day), TextRole::CaptionStrong, Tone::OnPrimary);
                n->setAlignment(Qt::AlignCenter);
                box->addWidget(n);
                badge = circle;
            }
            h->addWidget(badge, 0, Qt::AlignTop);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(space::xxs);
            auto* title = kit::label(t.title, TextRole::Body);
            // The title is ink when done, indigo when current and grey otherwise.
            title->setToneColor(t.done() ? AppTheme::ink : current ? gs::indigo : gs::grey);
            texts->addWidget(title);
            // The outcome chip appears only on done tasks whose outcome was achieved; the stake
            // line below is likewise limited to done tasks.
            if (t.done() && t.outcome && t.outcome->achieved) {
                auto* chip = kit::label(QStringLiteral("✓ ") + t.outcome->label, TextRole::Caption);
                chip->setObjectName(QStringLiteral("journeyOutcome"));
                chip->setToneColor(gs::green);
                texts->addWidget(chip, 0, Qt::AlignLeading);
            }
            if (t.done() && t.stake) texts->addWidget(kit::label(QStringLiteral("⏳ ") + *t.stake, TextRole::Caption, Tone::Muted));
            h->addLayout(texts, 1);
            h->addWidget(kit::label(QStringLiteral("يوم %1").arg(t.day), TextRole::Caption, Tone::Muted), 0, Qt::AlignTop);
            c->addWidget(line);
        }
        return card;
    }

    // Every call clears the column and rebuilds it from state, error and fresh, so no widget
    // carries over between renders.
    void render() {
        kit::clearLayout(col);
        // The skeleton appears only before anything has loaded and before any error.
        if (!state && error.isEmpty()) {
            col->addWidget(new CardsSkeleton(false, 4, 3));
            return;
        }
        // The error banner and retry button come first, and a previously loaded state is still
        // drawn below them.
        if (!error.isEmpty()) {
            col->addWidget(banner(QStringLiteral("journeyError"), error, gs::red));
            auto* retry = filled(QStringLiteral("حاول مرة أخرى"), QStringLiteral("journeyRetry"));
            QPointer<JourneyScreen> self(q);
            QObject::connect(retry, &QPushButton::clicked, retry, [self] {
                if (self) self->reload();
            });
            col->addWidget(retry, 0, Qt::AlignHCenter);
        }
        // A store that is not enrolled gets only the grey banner; no cards are drawn.
        if (state && !state->enrolled) {
            col->addWidget(banner(QStringLiteral("journeyNotEnrolled"),
                                  QStringLiteral("رحلة الـ١٥ يوم للمتاجر الجديدة. متجرك أقدم منها — وكل الميزات لديك متاحة كما هي."), gs::grey));
        } else if (state) {
            // One fresh item gives a single-task message; more items give a message with their
            // count.
            if (!fresh.isEmpty())
                col->addWidget(banner(QStringLiteral("journeyFresh"),
                                      fresh.size() == 1 ? QStringLiteral("أنجزت مهمّة 🎉") : QStringLiteral("أنجزت %1 مهام 🎉").arg(fresh.size()),
                                      gs::green));
            if (state->note) {
                auto* note = callout(QStringLiteral("journeyNote"), QStringLiteral("lightbulb"), gs::amberInk, gs::noteBlue, *state->note, AppTheme::ink);
                col->addWidget(note);
            }
            // An active journey shows today's card only when currentTask returns a task; an
            // inactive journey shows the end card instead.
            if (state->active) {
                if (const JourneyTask* t = state->currentTask()) col->addWidget(todayCard(*t));
            } else {
                col->addWidget(endCard());
            }
            if (!state->phases.empty()) col->addWidget(phases());
            col->addWidget(daysCard());
            if (!state->storeUrl.isEmpty()) {
                auto* open = kit::link(QStringLiteral("شاهد متجرك كما يراه زبونك"), QStringLiteral("journeyOpenStore"));
                const QString url = state->storeUrl;
                QObject::connect(open, &QPushButton::clicked, open, [url] {
                    async::spawn([](QString u) -> QCoro::Task<> { (void)co_await platform_env::launchExternalSafe(u); }(url));
                });
                col->addWidget(open, 0, Qt::AlignHCenter);
            }
        }
        // The stretch keeps the cards packed at the top of the scroll area.
        col->addStretch(1);
    }
};

// q is set before anything can call push or acknowledge. The SubmitGroup is parented to the
// screen, and col is the page's own column.
JourneyScreen::JourneyScreen(QWidget* parent)
    : kit::Page(QStringLiteral("رحلة أول زبون"), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("journeyScreen"));
    d->q = this;
    d->actions = new kit::SubmitGroup(this);
    addAction(new LessonButton(QStringLiteral("journey")));
    d->col = column();
    d->col->setSpacing(space::md);
    // The desktop has no pull gesture: F5 and the retry button load again.
    auto* f5 = new QShortcut(QKeySequence::Refresh, this);
    connect(f5, &QShortcut::activated, this, [this] { reload(); });
    d->bannerTimer = new QTimer(this);
    d->bannerTimer->setObjectName(QStringLiteral("journeyBannerTimer"));
    connect(d->bannerTimer, &QTimer::timeout, this, [this] {
        // Each tick does nothing until the deadline passes; after it, the tick clears the banner
        // items, stops the timer and renders once.
        if (d->fresh.isEmpty() || app_clock::nowMs() < d->freshUntil) return;
        d->fresh.clear();
        d->bannerTimer->stop();
        d->render();
    });
    // The first render shows the skeleton, and reload then fetches the real state.
    d->render();
    reload();
}

JourneyScreen::~JourneyScreen() = default;

// Returns null until the first successful fetch.
const JourneyState* JourneyScreen::state() const { return d->state ? &*d->state : nullptr; }

void JourneyScreen::reload() {
    QPointer<JourneyScreen> self(this);
    async::run([self]() -> QCoro::Task<> {
        // attempt makes a failed fetch produce an answer that tests false, which is handled below.
        auto fetching = async::attempt(JourneyService::fetch());
        auto answer = co_await std::move(fetching);
        // If the screen was destroyed during the fetch, nothing is touched.
        if (!self) co_return;
        Impl& d = *self->d;
        // A failure sets the error but keeps the old state, so render shows the banner above the
        // last known journey.
        if (!answer) {
            d.error = kLoadError;
            d.render();
            co_return;
        }
        QStringList fresh;
        // New items are picked before any are recorded as announced. Example: justCompleted {a,b}
        // with announced {a} gives fresh {b}, and announced becomes {a,b}.
        for (const QString& item : answer->justCompleted)
            if (!d.announced.count(item)) fresh << item;
        for (const QString& item : answer->justCompleted) d.announced.insert(item);
        d.state = *answer;
        d.error.clear();
        // New items replace the banner's list rather than extending it and restart its deadline; a
        // fetch with nothing new leaves any running banner as it is.
        if (!fresh.isEmpty()) {
            d.fresh = fresh;
            // The banner stays for bannerFor, and the timer checks the deadline every bannerTick
            // milliseconds.
            d.freshUntil = app_clock::nowMs() + bannerFor.count();
            d.bannerTimer->start(static_cast<int>(bannerTick.count()));
        }
        d.render();
    });
}
