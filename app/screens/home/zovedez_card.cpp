/*
 * Shows one server-driven prompt to the store owner on the dashboard: either a question with
 * answer chips and a skip link, or an advice card with an optional call-to-action button. The
 * constructor starts load, which fetches the state, counts the views and calls redraw. Redraw
 * throws away the previous body and builds a fresh one from the state, answering and hidden
 * fields, so every change goes through those fields and then through redraw. Answers go through
 * answer, which sends them under the submit group and replaces the state with the server's next
 * one. The advice button goes through cta, which opens a lesson or a screen, and every coroutine
 * holds the widget through a QPointer so it can stop when the widget is destroyed across an await.
 */
#include "screens/home/zovedez_card.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "screens/guidance/guidance_exports.h"
#include "screens/screen_registry.h"
#include "services/lessons_service.h"
#include "services/usage_events.h"
#include "services/zovedez_service.h"
#include "ui/app_icon.h"
#include "widgets/choice_chip.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "ui/navigator.h"
#include "widgets/busy_pulse.h"
#include "widgets/card_frame.h"
#include "screens/addons/addons_routes.h"
#include "screens/orders/orders_routes.h"
#include "screens/products/products_routes.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;

struct ZovedezCard::Impl {
    ZovedezCard* q = nullptr;
    QVBoxLayout* column = nullptr;
    // The question or advice card now shown, or null; redraw detaches and replaces it on every
    // call.
    QWidget* body = nullptr;
    // Empty until the first load succeeds; afterwards it is replaced only by a successful answer,
    // so a failed answer leaves the last state in place.
    std::optional<ZovedezState> state;
    // One answer at a time: while one is sent every chip waits.
    kit::SubmitGroup* actions = nullptr;
    // The answer being sent, drawn as a pulse in its chip.
    std::optional<QString> answering;
    // Set by the close button or by a failed answer; nothing here clears it, so once true redraw
    // keeps the whole card hidden for the rest of this widget's life.
    bool hidden = false;

    void redraw();
    QWidget* questionCard(const ZovedezQuestion& question);
    QWidget* adviceCard(const ZovedezCardData& card);
    static QCoro::Task<> load(QPointer<ZovedezCard> self);
    static QCoro::Task<> answer(QPointer<ZovedezCard> self, QString answerKey);
    static QCoro::Task<> cta(QPointer<ZovedezCard> self, ZovedezCardData card);
    static QCoro::Task<> playLesson(QPointer<ZovedezCard> self, QString page);
};

ZovedezCard::ZovedezCard(QWidget* parent) : QWidget(parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("zovedezCard"));
    d->q = this;
    d->column = new QVBoxLayout(this);
    d->column->setContentsMargins(0, 0, 0, 0);
    d->actions = new kit::SubmitGroup(this);
    // The owner's own guidance: staff with a rights list and cashiers never ask for it.
    if (ApiClient::isCashier() || ApiClient::permissions.has_value()) {
        // Returning before load means no request is made for these users and the card stays hidden
        // for good.
        hide();
        return;
    }
    hide();  // nothing until there is something to show
    // The load runs detached; the QPointer lets it notice when the card is destroyed before the
    // reply arrives.
    async::spawn(Impl::load(QPointer<ZovedezCard>(this)));
}

ZovedezCard::~ZovedezCard() = default;

QCoro::Task<> ZovedezCard::Impl::load(QPointer<ZovedezCard> self) {
    auto call = ZovedezService::fetch();
    auto fetching = async::attempt(std::move(call));
    auto loaded = co_await std::move(fetching);
    if (!self || !loaded) co_return;  // a failed load shows nothing
    self->d->state = *loaded;
    // When the server sends a question and a card together both views are counted, although redraw
    // draws only the question.
    if (loaded->question) {
        Json p = Json::object();
        p["q"] = loaded->question->key.toStdString();
        VozurozOrozuv::track(QStringLiteral("zovedez_question_view"), p);
    }
    if (loaded->card) {
        Json p = Json::object();
        p["rule"] = loaded->card->rule.toStdString();
        VozurozOrozuv::track(QStringLiteral("zovedez_card_view"), p);
    }
    self->d->redraw();
}

QCoro::Task<> ZovedezCard::Impl::answer(QPointer<ZovedezCard> self, QString answerKey) {
    // The call is ignored while another answer is in flight, when there is no question, or when
    // the widget is gone. The question key is taken before sending because the reply replaces the
    // state.
    if (!self || !self->d->state || !self->d->state->question || self->d->actions->isRunning()) co_return;
    const QString questionKey = self->d->state->question->key;
    kit::SubmitWork work = [self, questionKey, answerKey]() -> QCoro::Task<> {
        if (!self) co_return;
        // Setting answering before redraw makes the tapped chip show a pulse instead of its label.
        self->d->answering = answerKey;
        self->d->redraw();
        auto call = ZovedezService::answer(questionKey, answerKey);
        auto sending = async::attempt(std::move(call));
        auto next = co_await std::move(sending);
        if (!self) co_return;
        if (next) self->d->state = *next;
        else self->d->hidden = true;  // a failed answer hides the card without a message
    };
    // The work runs inside the submit group with no button given, and the group holds the chips
    // while it runs.
    auto running = self->d->actions->run(nullptr, std::move(work));
    (void)co_await std::move(running);
    if (!self) co_return;
    // This is cleared once the group finishes, whether the send succeeded or failed. Redraw then
    // shows the server's next question, its advice card, or nothing when hidden is set.
    self->d->answering.reset();
    self->d->redraw();
}

QCoro::Task<> ZovedezCard::Impl::cta(QPointer<ZovedezCard> self, ZovedezCardData card) {
    // The tap is counted first, even when the card is already gone.
    Json p = Json::object();
    p["rule"] = card.rule.toStdString();
    VozurozOrozuv::track(QStringLiteral("zovedez_cta"), p);
    if (!self) co_return;
    const QString action = card.ctaAction.value_or(QString());
    // For example, an action of "lesson" with an empty ctaPage does nothing more. "orders",
    // "products" and "addons" each map to their route, and any other action, or none, stops after
    // the count.
    if (action == QLatin1String("lesson")) {
        const QString page = card.ctaPage.value_or(QString());
        if (page.isEmpty()) co_return;
        auto playing = playLesson(self, page);
        co_await std::move(playing);
        co_return;
    }
    std::optional<routes::Route> route;
    if (action == QLatin1String("orders")) route = routes::Orders{};
    else if (action == QLatin1String("products")) route = routes::AddProduct{};
    else if (action == QLatin1String("addons")) route = routes::Addons{.source = QStringLiteral("zovedez")};
    if (!route) co_return;
    Navigator* nav = Navigator::of(self);
    if (!nav) co_return;
    QWidget* page = screens::open(*route);
    // The push runs detached, so cta ends without waiting for the new screen.
    async::spawn(nav->push(page));
}

// The page's lesson, when there is one: counted as played from the card, marked watched,
// then opened outside the app. A page without a lesson leaves the card as it was.
QCoro::Task<> ZovedezCard::Impl::playLesson(QPointer<ZovedezCard> self, QString page) {
    auto finding = LessonsService::forPage(page);
    const std::optional<Lesson> lesson = co_await std::move(finding);
    if (!lesson || !self) co_return;
    Json p = Json::object();
    p["p"] = page.toStdString();
    p["lesson"] = lesson->id.toStdString();
    p["from"] = "card";
    VozurozOrozuv::track(QStringLiteral("coach_play"), p);
    // The lesson is marked watched before the tutorial opens; the card is checked again afterwards
    // because the await can outlive it.
    auto marking = LessonsService::markWatched(lesson->id);
    co_await std::move(marking);
    if (!self) co_return;
    auto playing = page_help::playTutorial(lesson->raw);
    co_await std::move(playing);
}

void ZovedezCard::Impl::redraw() {
    // The old body is hidden and detached from the layout at once but deleted only later. Redraw
    // can be reached from a click handler inside that very body, such as the close button, and Qt
    // does not allow deleting the sender while its signal is being delivered.
    if (body) {
        body->hide();
        body->setParent(nullptr);
        body->deleteLater();
        body = nullptr;
    }
    if (hidden || !state || (!state->question && !state->card)) {
        q->hide();
        return;
    }
    // When the state carries both, the question wins and the advice waits for a later state.
    body = state->question ? questionCard(*state->question) : adviceCard(*state->card);
    column->addWidget(body);
    q->show();
}

QWidget* ZovedezCard::Impl::questionCard(const ZovedezQuestion& question) {
    auto* card = new CardFrame;
    card->setObjectName(QStringLiteral("zovedezQuestion"));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(space::gutter, space::gutter, space::gutter, space::gutter);
    col->setSpacing(space::sm);
    QPointer<ZovedezCard> self(q);
    auto* head = new QHBoxLayout;
    head->setSpacing(space::sm);
    head->addWidget(kit::icon(QStringLiteral("lightbulb"), AppTheme::size::iconSm, AppTheme::primary));
    auto* title = kit::label(question.title, TextRole::BodyStrong);
    title->setObjectName(QStringLiteral("zovedezQuestionTitle"));
    title->setWordWrap(true);
    head->addWidget(title, 1);
    auto* skip = kit::link(QStringLiteral("تخطّى"), QStringLiteral("zovedezSkip"));
    // Skipping is sent as an ordinary answer whose key is "skip".
    QObject::connect(skip, &QPushButton::clicked, card, [self] {
        const QString skipKey = QStringLiteral("skip");
        async::spawn(answer(self, skipKey));
    });
    head->addWidget(skip);
    col->addLayout(head);
    col->addWidget(kit::label(QStringLiteral("ضغطة واحدة — لنضبط اقتراحاتنا حسب عملك."), TextRole::Meta, Tone::Muted));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(space::sm);
    // Each answer is a key and label pair, and the key also ends the chip's object name.
    for (const auto& [key, label] : question.answers) {
        const bool sending = answering && *answering == key;
        // Every chip is registered with the submit group so it can hold all of them while one
        // answer is sent. The chip being sent gets an empty label.
        auto* chip = actions->add(new ChoiceChip(sending ? QString() : label, QStringLiteral("zovedezAnswer_") + key));
        if (sending) {
            auto* pulse = new BusyPulse(AppTheme::primary);
            auto* inside = new QHBoxLayout(chip);
            inside->setContentsMargins(0, 0, 0, 0);
            inside->addWidget(pulse, 0, Qt::AlignCenter);
            // The minimum width is the label's text width plus two large spaces, so the chip keeps
            // roughly its size while the pulse stands in for the text.
            chip->setMinimumWidth(chip->fontMetrics().horizontalAdvance(label) + 2 * space::lg);
        }
        const QString answerKey = key;
        // The connection is tied to the card, so it goes away with the body that redraw discards.
        QObject::connect(chip, &QPushButton::clicked, card, [self, answerKey] { async::spawn(answer(self, answerKey)); });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    col->addLayout(chips);
    return card;
}

QWidget* ZovedezCard::Impl::adviceCard(const ZovedezCardData& advice) {
    auto* card = new CardFrame;
    card->setObjectName(QStringLiteral("zovedezAdvice"));
    QColor tint = AppTheme::primary;
    // A 5% tint of the primary colour sets the advice apart from the question card.
    tint.setAlphaF(0.05);
    card->setFill(tint);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(space::gutter, space::gutter, space::gutter, space::gutter);
    col->setSpacing(space::sm);
    QPointer<ZovedezCard> self(q);
    auto* head = new QHBoxLayout;
    head->addWidget(kit::icon(QStringLiteral("lightbulb"), AppTheme::size::iconSm, AppTheme::primary));
    auto* title = kit::label(advice.title.value_or(QString()), TextRole::BodyStrong);
    title->setObjectName(QStringLiteral("zovedezAdviceTitle"));
    head->addWidget(title, 1);
    auto* close = new QPushButton;
    close->setObjectName(QStringLiteral("zovedezClose"));
    close->setIcon(app_icon::icon(QStringLiteral("dismiss"), AppTheme::muted, AppTheme::size::iconXs));
    close->setProperty("kind", QStringLiteral("text"));
    close->setFixedSize(AppTheme::size::iconButton - space::sm, AppTheme::size::iconButton - space::sm);
    // Closing only hides this widget here; nothing is sent to the server.
    QObject::connect(close, &QPushButton::clicked, card, [self] {
        if (!self) return;
        self->d->hidden = true;
        self->d->redraw();
    });
    head->addWidget(close);
    col->addLayout(head);
    // The body paragraph is left out when it is absent or empty.
    if (advice.body && !advice.body->isEmpty()) {
        auto* body = kit::paragraph(*advice.body, TextRole::Meta, Tone::Muted);
        body->setObjectName(QStringLiteral("zovedezAdviceBody"));
        col->addWidget(body);
    }
    // The button needs both a label and an action. The data is copied into the lambda because
    // `advice` refers into the state, which a later state replaces.
    if (advice.ctaLabel && advice.ctaAction) {
        auto* button = new QPushButton(*advice.ctaLabel);
        button->setObjectName(QStringLiteral("zovedezCta"));
        button->setProperty("kind", QStringLiteral("filled"));
        button->setMinimumHeight(AppTheme::size::fieldHeight);
        const ZovedezCardData copy = advice;
        QObject::connect(button, &QPushButton::clicked, card, [self, copy] { async::spawn(cta(self, copy)); });
        col->addWidget(button, 0, Qt::AlignLeading);
    }
    return card;
}
