/*
 * Shows the dashboard card for the store's journey. The first time the widget is shown it fetches
 * the journey state, and each answer rebuilds the card from scratch. Impl holds the last good
 * state, whether a load has ended, and the one card widget now in the layout. render() is the only
 * place that builds or removes that card and sets the widget's height and visibility. A tap pushes
 * the journey screen, and load() runs again once that screen is done.
 */
#include "screens/home/journey_home_card.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <optional>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "models/journey.h"
#include "screens/screen_registry.h"
#include "services/journey_service.h"
#include "kit/controls.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "widgets/card_frame.h"
#include "screens/guidance/guidance_routes.h"

using AppTheme::TextRole;
using AppTheme::Tone;

struct JourneyHomeCard::Impl {
    // Empty until a fetch succeeds; a failed fetch never clears it, so the card keeps its last
    // content.
    std::optional<JourneyState> state;
    // Guards showEvent so the fetch starts on the first show only, not each time the widget is
    // shown again.
    bool loadedOnce = false;
    bool settled = false;  // a load ended, or none will be made
    // The tap card now in the layout, or null when nothing is drawn; render() replaces it on every
    // call.
    QWidget* card = nullptr;
};

JourneyHomeCard::JourneyHomeCard(QWidget* parent) : QWidget(parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("journeyHomeCard"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    // With no state and nothing settled yet, this first render leaves the widget at zero height
    // but still visible, waiting for the answer.
    render();
}

JourneyHomeCard::~JourneyHomeCard() = default;

// Null until a fetch has succeeded; otherwise it points into Impl's optional.
const JourneyState* JourneyHomeCard::state() const { return d->state ? &*d->state : nullptr; }

void JourneyHomeCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (d->loadedOnce) return;
    d->loadedOnce = true;
    load();
}

bool JourneyHomeCard::showsNothing() const {
    const JourneyState* s = state();
    // Before the first answer this is false even though nothing is drawn, so the widget is not
    // hidden while it waits.
    return d->settled && (!s || !s->enrolled || !s->active);
}

void JourneyHomeCard::load() {
    // Cashiers and staff with a list of rights have no journey to see.
    if (ApiClient::isStaffOnly()) {
        // Marks the card settled without any fetch, so render() below hides the widget.
        d->settled = true;
        render();
        return;
    }
    // The QPointer lets the coroutine see that the widget was destroyed while the fetch was
    // pending.
    QPointer<JourneyHomeCard> self(this);
    async::run([self]() -> QCoro::Task<> {
        auto fetching = async::attempt(JourneyService::fetch());
        auto answer = co_await std::move(fetching);
        // A failure keeps what the card showed, silently.
        if (!self) co_return;
        // Settled is set on failure too: with no earlier state the widget then hides, and with one
        // it keeps drawing it.
        self->d->settled = true;
        if (answer) self->d->state = *answer;
        self->render();
    });
}

void JourneyHomeCard::render() {
    // hide() stops the old card drawing at once, deleteLater() defers its destruction to the event
    // loop, and the null pointer keeps later renders from touching it.
    if (d->card) {
        d->card->hide();
        d->card->deleteLater();
        d->card = nullptr;
    }
    const JourneyState* s = state();
    if (!s || !s->enrolled || !s->active) {
        // Before the first answer it waits at no height; with nothing to show it takes no
        // room at all, not even the gap around it.
        setFixedHeight(0);
        if (showsNothing()) hide();
        return;
    }
    // setFixedHeight(0) pinned both the minimum and the maximum, so both are reset before the card
    // is shown again.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    show();
    auto* card = new kit::TapCard;
    card->setObjectName(QStringLiteral("journeyHomeTap"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(AppTheme::space::gutter, AppTheme::space::md, AppTheme::space::gutter, AppTheme::space::md);
    row->setSpacing(AppTheme::space::md);
    auto* badge = new CardFrame;
    badge->setFill(AppTheme::tileBg(AppTheme::primary));
    badge->setBorderless();
    badge->setRadius(AppTheme::radiusCard * 1.5);
    badge->setFixedSize(AppTheme::size::tileBox + AppTheme::space::md, AppTheme::size::tileBox + AppTheme::space::md);
    auto* badgeBox = new QVBoxLayout(badge);
    badgeBox->setContentsMargins(0, 0, 0, 0);
    // The badge shows the current day number alone; the caption below adds the totals.
    auto* day = kit::label(QString::number(s->day), TextRole::Display, Tone::Primary);
    day->setObjectName(QStringLiteral("journeyHomeDay"));
    day->setAlignment(Qt::AlignCenter);
    badgeBox->addWidget(day);
    row->addWidget(badge, 0, Qt::AlignTop);
    auto* col = new QVBoxLayout;
    col->setSpacing(AppTheme::space::xxs);
    auto* meta = kit::label(QStringLiteral("رحلتك · اليوم %1 من %2 · أنجزت %3 من %4")
                                .arg(s->day).arg(s->daysTotal).arg(s->done).arg(s->total),
                            TextRole::Caption, Tone::Muted);
    meta->setObjectName(QStringLiteral("journeyHomeMeta"));
    col->addWidget(meta);
    // With no current task the title becomes a general invitation to look at the journey.
    const JourneyTask* task = s->currentTask();
    auto* title = kit::paragraph(task ? QStringLiteral("مهمّة اليوم: ") + task->title : QStringLiteral("شاهد ما حدث في رحلتك"),
                                 TextRole::BodyStrong);
    title->setObjectName(QStringLiteral("journeyHomeTask"));
    // Caps the title at two lines of its font plus 2 px, so a long task name cannot make the card
    // taller.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
    col->addWidget(title);
    QString third;
    // Steps become marks: one done step "a" and one open step "b" give "✓ a   ○ b". Without steps
    // the state's note is used, and with neither there is no third line.
    if (task && !task->steps.empty()) {
        QStringList parts;
        for (const JourneyStep& step : task->steps)
            parts << (step.done ? QStringLiteral("✓") : QStringLiteral("○")) + QLatin1Char(' ') + step.label;
        third = parts.join(QStringLiteral("   "));
    } else if (s->note) {
        third = *s->note;
    }
    if (!third.isEmpty()) {
        auto* line = kit::paragraph(third, TextRole::Caption, Tone::Muted);
        line->setObjectName(QStringLiteral("journeyHomeLine"));
        line->setMaximumHeight(line->fontMetrics().lineSpacing() * 2 + 2);
        col->addWidget(line);
    }
    row->addLayout(col, 1);
    row->addWidget(kit::icon(QStringLiteral("chevron_left"), AppTheme::size::iconSm, AppTheme::muted));
    QPointer<JourneyHomeCard> self(this);
    // `this` is the connection's context, and the captured QPointer also guards the handler's
    // body.
    connect(card, &kit::TapCard::tapped, this, [self] {
        if (!self) return;
        Navigator* nav = Navigator::of(self);
        if (!nav) return;
        // The navigator is held as a QPointer inside the coroutine; the push result is ignored.
        async::run([self, nav = QPointer<Navigator>(nav)]() -> QCoro::Task<> {
            auto pushing = nav->push(screens::open(routes::Journey{}));
            (void)co_await std::move(pushing);
            // After the journey screen returns, the card loads again so it shows what changed
            // there.
            if (self) self->load();
        });
    });
    // layout() is the margin-less QVBoxLayout made in the constructor.
    layout()->addWidget(card);
    d->card = card;
}
