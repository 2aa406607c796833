/*
 * Shows the platform's news feed as a list of cards inside a kit::LoadView, which draws a skeleton
 * while loading and a compact error with a retry text on failure. refresh() hands the view a
 * loader and a filler. The loader chooses between the fetch shared with the dashboard and a fresh
 * one. The filler marks the items as seen and rebuilds the list through Impl::fill. newsCard()
 * turns one NewsItem into a card, and formatDate gives the date in its meta line.
 */
#include "screens/home/platform_news_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/async.h"
#include "core/formatters.h"
#include "core/platform_env.h"
#include "services/platform_news.h"
#include "ui/app_icon.h"
#include "kit/controls.h"
#include "kit/load_view.h"
#include "kit/reload.h"
#include "ui/theme.h"
#include "widgets/card_frame.h"
#include "widgets/list_skeleton.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;

namespace {

// Builds one card: a tinted kind chip with the area and date beside it, then the title, the
// description, one dotted row per highlight, an optional place row and a read link.
QWidget* newsCard(const NewsItem& item) {
    auto* card = new CardFrame;
    card->setObjectName(QStringLiteral("newsCard"));
    card->setBorder(AppTheme::lightDivider);
    card->setRadius(AppTheme::radiusCard);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(space::lg, space::lg, space::lg, space::md);
    col->setSpacing(space::sm);
    auto* top = new QHBoxLayout;
    top->setSpacing(space::sm);
    auto* kind = new CardFrame;
    kind->setBorderless();
    kind->setFill(AppTheme::tileBg(AppTheme::primary));
    kind->setRadius(AppTheme::radiusCard);
    auto* kindRow = new QHBoxLayout(kind);
    kindRow->setContentsMargins(space::sm, space::xxs, space::sm, space::xxs);
    kindRow->addWidget(kit::label(item.kindLabel, TextRole::CaptionStrong, Tone::Primary));
    top->addWidget(kind);
    // The meta line reads "area · date", with the date passed through formatDate so text it cannot
    // parse still appears as it came.
    auto* meta = kit::label(item.areaLabel + QStringLiteral(" · ") + PlatformNewsScreen::formatDate(item.date),
                            TextRole::Caption, Tone::Muted);
    meta->setObjectName(QStringLiteral("newsMeta"));
    top->addWidget(meta, 1);
    col->addLayout(top);
    auto* title = kit::paragraph(item.title, TextRole::Heading);
    title->setObjectName(QStringLiteral("newsTitle"));
    col->addWidget(title);
    col->addWidget(kit::paragraph(item.description, TextRole::Body, Tone::Muted));
    // Each highlight gets its own row, led by a 6×6 round dot in the primary colour and aligned to
    // the text's top.
    for (const QString& h : item.highlights) {
        auto* row = new QHBoxLayout;
        row->setSpacing(space::sm);
        auto* dot = new CardFrame;
        dot->setBorderless();
        dot->setFill(AppTheme::primary);
        dot->setRound();
        dot->setFixedSize(6, 6);
        row->addWidget(dot, 0, Qt::AlignTop);
        auto* text = kit::paragraph(h, TextRole::Label);
        text->setObjectName(QStringLiteral("newsHighlight"));
        row->addWidget(text, 1);
        col->addLayout(row);
    }
    // The place row appears only when the item has a place and it is not an empty string.
    if (item.where && !item.where->isEmpty()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(space::xs);
        row->addWidget(kit::icon(QStringLiteral("location"), AppTheme::size::iconXs, AppTheme::muted));
        auto* where = kit::label(*item.where, TextRole::Meta, Tone::Muted);
        where->setObjectName(QStringLiteral("newsWhere"));
        row->addWidget(where, 1);
        col->addLayout(row);
    }
    // The read link's click handler has the card as its context, so the connection ends when the
    // card is destroyed; the launch runs detached and its result is not checked here.
    auto* read = kit::link(QStringLiteral("اقرأ الخبر كامل"), QStringLiteral("newsRead"));
    read->setIcon(app_icon::icon(QStringLiteral("arrow_left"), AppTheme::primary, AppTheme::size::iconXs));
    // The URL is copied into the handler, so the handler does not depend on the NewsItem once this
    // function returns.
    const QString url = item.url;
    // Links from the feed open only through the safe launcher (https with a host).
    QObject::connect(read, &QPushButton::clicked, card, [url] { async::spawn(platform_env::launchExternalSafe(url)); });
    col->addWidget(read, 0, Qt::AlignLeading);
    return card;
}

}  // namespace

struct PlatformNewsScreen::Impl {
    // The LoadView that owns the loading, error and content states of the list.
    kit::LoadView* view = nullptr;
    // The layout that fill() clears and refills with cards.
    QVBoxLayout* rows = nullptr;
    // False until the first load has started; it decides whether later loads ask the site again.
    bool started = false;
    bool fill(const std::vector<NewsItem>& items);
};

PlatformNewsScreen::PlatformNewsScreen(QWidget* parent)
    : kit::Page(QStringLiteral("آخر الأخبار"), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("platformNewsScreen"));
    auto* list = new QWidget;
    d->rows = new QVBoxLayout(list);
    d->rows->setContentsMargins(0, 0, 0, 0);
    d->rows->setSpacing(space::md);
    // The list widget becomes the view's content, with a skeleton of cards shown in its place
    // while a load runs.
    d->view = new kit::LoadView(list, new CardsSkeleton(false, 3, 4));
    d->view->setObjectName(QStringLiteral("newsLoad"));
    d->view->setErrorText(QStringLiteral("تعذّر تحميل الأخبار."));
    d->view->setRetryText(QStringLiteral("جرّب مرّة تانية"));
    d->view->setErrorLook(kit::LoadView::ErrorLook::Compact);
    column()->addWidget(d->view, 1);
    // Binds the page's reload to refresh().
    kit::setReload(this, [this] { refresh(); });
    // refresh() comes last because it needs d->view, made above.
    refresh();
}

PlatformNewsScreen::~PlatformNewsScreen() = default;

void PlatformNewsScreen::refresh() {
    QPointer<PlatformNewsScreen> self(this);
    // The loader runs when a load starts and the filler runs with its items when it succeeds.
    d->view->load(
        [self] {
            // The first load shares the dashboard's; every later one asks the site again.
            const bool again = self && self->d->started;
            if (self) self->d->started = true;
            return PlatformNews::fetch(again);
        },
        [self](const std::vector<NewsItem>& items) {
            // The items are marked seen on every successful load, even when the screen has already
            // been destroyed.
            async::spawn(PlatformNews::markSeen(items));
            // The filler's result is fill's answer, or false when the screen is gone.
            return self ? self->d->fill(items) : false;
        });
}

bool PlatformNewsScreen::Impl::fill(const std::vector<NewsItem>& items) {
    // Clearing first keeps a reload from adding the new cards after the old ones.
    kit::clearLayout(rows);
    for (const NewsItem& n : items) rows->addWidget(newsCard(n));
    // The trailing stretch keeps the cards packed at the top of the scrolling page.
    rows->addStretch(1);
    return true;  // an empty feed is an empty list
}

QString PlatformNewsScreen::formatDate(const QString& date) {
    // The date text is wrapped in Json so the shared Fmt parser can read it.
    const auto parsed = Fmt::tryDate(Json(date.toStdString()));
    // An unparsable date comes back exactly as given.
    if (!parsed) return date;
    // The short date form followed by a space and the four-digit year.
    return Fmt::shortDate(*parsed) + QLatin1Char(' ') + QString::number(parsed->date().year());
}
