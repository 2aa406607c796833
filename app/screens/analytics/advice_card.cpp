/*
 * Shows the insights service's advice list as one card with a header and a row for each advice
 * item. The constructor keeps the widget hidden, loads the answer asynchronously and calls
 * showAnswer only on success. showAnswer tears down any earlier layout and children and then
 * rebuilds. severityColor and iconFor turn each item's severity and icon name into the colour of
 * its border and tile and an icon from the app's set.
 */
#include "screens/analytics/advice_card.h"

#include <QHash>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "screens/analytics/analytics_style.h"
#include "services/insights_service.h"
#include "kit/controls.h"
#include "ui/theme.h"
#include "widgets/card_frame.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;

namespace {

// severityColor returns one of these three palette colours for every input.
const QColor kHigh = analytics_palette::adviceHigh;
const QColor kMedium = analytics_palette::adviceMedium;
const QColor kLow = analytics_palette::adviceLow;

// Returns a copy of the colour with the given alpha (0 to 1), used for the softer border and tile
// fill.
QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

QWidget* adviceRow(const Json& advice) {
    const QColor tone = AdviceCard::severityColor(json::field(advice, "severity"));
    auto* box = new CardFrame;
    box->setObjectName(QStringLiteral("advice"));
    box->setBorder(withAlpha(tone, 0.35));
    // The chosen colour and icon name are also stored as dynamic properties, so they can be read
    // back from the row widgets.
    box->setProperty("severityColor", tone);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(space::md, space::md, space::md, space::md);
    h->setSpacing(space::md);
    const QString iconName = AdviceCard::iconFor(formatters::asString(json::field(advice, "icon")));
    QWidget* tile = kit::iconBox(iconName, AppTheme::size::iconSm, tone, withAlpha(tone, 0.12), 34, AppTheme::radiusMd);
    tile->setObjectName(QStringLiteral("adviceIcon"));
    tile->setProperty("iconName", iconName);
    h->addWidget(tile, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(space::xxs);
    auto* title = kit::paragraph(formatters::asString(json::field(advice, "title")), TextRole::BodyStrong);
    title->setObjectName(QStringLiteral("adviceTitle"));
    texts->addWidget(title);
    auto* body = kit::paragraph(formatters::asString(json::field(advice, "body")), TextRole::Meta, Tone::Muted);
    body->setObjectName(QStringLiteral("adviceBody"));
    texts->addWidget(body);
    h->addLayout(texts, 1);
    return box;
}

}  // namespace

AdviceCard::AdviceCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("adviceCard"));
    hide();  // nothing while loading
    QPointer<AdviceCard> self(this);
    async::spawn([](QPointer<AdviceCard> card) -> QCoro::Task<> {
        auto call = InsightsService::insights();
        auto loading = async::attempt(std::move(call));
        auto answer = co_await std::move(loading);
        if (!card) co_return;
        // A failure leaves the card empty and invisible.
        if (answer) card->showAnswer(*answer);
    }(self));
}

QColor AdviceCard::severityColor(const Json& severity) {
    // A null severity is treated as medium; every value other than high and medium is low, so
    // "critical" gives kLow.
    const QString s = severity.is_null() ? QStringLiteral("medium") : formatters::asString(severity);
    if (s == QLatin1String("high")) return kHigh;
    if (s == QLatin1String("medium")) return kMedium;
    return kLow;
}

QString AdviceCard::iconFor(const QString& name) {
    static const QHash<QString, QString> icons = {
        {QStringLiteral("box"), QStringLiteral("box")},
        {QStringLiteral("share"), QStringLiteral("share")},
        {QStringLiteral("target"), QStringLiteral("target")},
        {QStringLiteral("clock"), QStringLiteral("clock")},
        {QStringLiteral("alert"), QStringLiteral("warning:filled")},
        {QStringLiteral("trend-up"), QStringLiteral("arrow_trending")},
        {QStringLiteral("trend-down"), QStringLiteral("arrow_trending_down")},
        {QStringLiteral("star"), QStringLiteral("star")},
        {QStringLiteral("heart"), QStringLiteral("heart")},
        {QStringLiteral("trophy"), QStringLiteral("ribbon")},
    };
    // The lookup is by exact name; any name absent from the table yields the lightbulb.
    return icons.value(name, QStringLiteral("lightbulb"));
}

void AdviceCard::showAnswer(const Json& answer) {
    // Qt allows one layout per widget, so the old layout must be deleted before new
    // QVBoxLayout(this) below can install. Deleting a layout does not delete its widgets, hence
    // the loop over direct children.
    delete layout();
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
    std::vector<const Json*> advice;
    const Json& list = json::field(answer, "advice");
    if (list.is_array())
        for (const Json& a : list)
            if (a.is_object()) advice.push_back(&a);
    // Without any object entries the card is hidden, replacing whatever it showed before.
    if (advice.empty()) {
        hide();
        return;
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new CardFrame;
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(space::lg, space::lg, space::lg, space::lg);
    column->setSpacing(space::sm);
    auto* header = new QHBoxLayout;
    header->setSpacing(space::md);
    QWidget* bulb = kit::iconBox(QStringLiteral("lightbulb"), AppTheme::size::iconSm, AppTheme::primary,
                                 AppTheme::tileBg(AppTheme::primary), 38, 19);
    header->addWidget(bulb, 0, Qt::AlignTop);
    auto* heads = new QVBoxLayout;
    heads->setSpacing(0);
    heads->addWidget(kit::label(QStringLiteral("نصائح لمتجرك"), TextRole::Headline));
    heads->addWidget(kit::paragraph(QStringLiteral("حسب حالة متجرك الآن — ابدأ بالأهم"), TextRole::Meta, Tone::Muted));
    header->addLayout(heads, 1);
    column->addLayout(header);
    // Rows keep the server's order; nothing here sorts them.
    for (const Json* a : advice) column->addWidget(adviceRow(*a));
    show();
}
