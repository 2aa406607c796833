/*
 * Renders the store's achievements from the insights service. The constructor hides the widget,
 * loads the answer asynchronously and passes it to showAnswer only on success. showAnswer rebuilds
 * the card from scratch: a header with the done/total summary, a reward banner when one is
 * unlocked, then each tier's label followed by the rows built by achievementRow. The readers
 * listAt, textAt, wholeAt and isDone turn missing or mistyped JSON fields into an empty list,
 * empty text, a fallback number or false.
 */
#include "screens/analytics/achievements_card.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include "core/async.h"
#include "core/attempt.h"
#include "services/insights_service.h"
#include "kit/controls.h"
#include "ui/theme.h"
#include "widgets/card_frame.h"
#include "widgets/kpi_card.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;

namespace {

// Returns a reference to a static empty array when the field is missing or not an array, so
// callers can iterate the result directly.
const Json& listAt(const Json& j, const char* key) {
    static const Json empty = Json::array();
    const Json& v = json::field(j, key);
    return v.is_array() ? v : empty;
}

QString textAt(const Json& j, const char* key) {
    const Json& v = json::field(j, key);
    return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString();
}

// Reads the number as a double and truncates it toward zero, so 7.9 becomes 7; a field that is not
// a number gives the fallback.
long long wholeAt(const Json& j, const char* key, long long fallback) {
    const Json& v = json::field(j, key);
    return v.is_number() ? static_cast<long long>(v.get<double>()) : fallback;
}

// Only a JSON true counts; a missing field, false or a non-boolean value means not done.
bool isDone(const Json& item) {
    const Json& d = json::field(item, "done");
    return d.is_boolean() && d.get<bool>();
}

// Maps the server's icon names to the app's icon set; bag becomes shopping_bag, and any name not
// listed falls back to star.
QString achievementsCardIconFor(const QString& name) {
    if (name == QLatin1String("settings")) return QStringLiteral("settings");
    if (name == QLatin1String("box")) return QStringLiteral("box");
    if (name == QLatin1String("share")) return QStringLiteral("share");
    if (name == QLatin1String("bag")) return QStringLiteral("shopping_bag");
    if (name == QLatin1String("eye")) return QStringLiteral("eye");
    if (name == QLatin1String("heart")) return QStringLiteral("heart");
    return QStringLiteral("star");  // the rosette
}

QWidget* achievementRow(const Json& item) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("achievement"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, space::xs, 0, space::xs);
    h->setSpacing(space::sm);
    const bool done = isDone(item);
    const QColor tone = done ? AppTheme::success : AppTheme::muted;
    // A finished achievement shows a checkmark in the success colour whatever its own icon; others
    // show their mapped icon in the muted colour.
    h->addWidget(kit::iconBox(done ? QStringLiteral("checkmark") : achievementsCardIconFor(textAt(item, "icon")), AppTheme::size::iconXs,
                              tone, AppTheme::tileBg(tone), 30, AppTheme::radiusCard));
    auto* col = new QVBoxLayout;
    col->setSpacing(space::xxs);
    col->addWidget(kit::label(textAt(item, "title"), TextRole::Label));
    const long long current = wholeAt(item, "current", 0);
    // target defaults to 1, so an item with no target, or with a target of 0 or 1, gets no
    // progress bar.
    const long long target = wholeAt(item, "target", 1);
    if (!done && target > 1) {
        auto* progress = new QHBoxLayout;
        auto* bar = new QProgressBar;
        bar->setObjectName(QStringLiteral("achievementProgress"));
        // The range 0..1000 keeps fractional progress: current 3 of target 8 gives 0.375, drawn as
        // 375. Progress past the target clamps to 1000 and negative progress to 0.
        bar->setRange(0, 1000);
        bar->setValue(static_cast<int>(1000 * std::clamp(static_cast<double>(current) / target, 0.0, 1.0)));
        bar->setTextVisible(false);
        bar->setFixedHeight(space::xs + 2);
        progress->addWidget(bar, 1);
        auto* count = kit::label(QString::number(current) + QLatin1Char('/') + QString::number(target), TextRole::Caption,
                                 Tone::Muted);
        count->setObjectName(QStringLiteral("achievementCount"));
        progress->addWidget(count);
        col->addLayout(progress);
    }
    h->addLayout(col, 1);
    return row;
}

}  // namespace

AchievementsCard::AchievementsCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("achievementsCard"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    hide();  // nothing while loading
    QPointer<AchievementsCard> self(this);
    // The task takes the QPointer as a parameter and checks it after the await; if the card is
    // gone or the call failed, nothing is shown and the card stays hidden.
    async::spawn([](QPointer<AchievementsCard> card) -> QCoro::Task<> {
        auto call = InsightsService::achievements();
        auto loading = async::attempt(std::move(call));
        auto answer = co_await std::move(loading);
        if (card && answer) card->showAnswer(*answer);
    }(self));
}

// total counts every entry of each tier's items list, while done counts only object entries whose
// done is true; for example, tiers with 3 and 4 items, 3 of them done, give 3 of 7.
QString AchievementsCard::summary(const Json& answer) {
    int done = 0;
    int total = 0;
    for (const Json& tier : listAt(answer, "tiers")) {
        for (const Json& item : listAt(tier, "items")) {
            ++total;
            if (item.is_object() && isDone(item)) ++done;
        }
    }
    return QStringLiteral("أنجزت ") + QString::number(done) + QStringLiteral(" من ") + QString::number(total) +
           QStringLiteral(" — كل إنجاز يقرّبك من جائزتك");
}

void AchievementsCard::showAnswer(const Json& answer) {
    // The old content is cleared first, so a repeated call replaces the card instead of appending
    // to it.
    kit::clearLayout(layout());
    QList<const Json*> tiers;
    for (const Json& tier : listAt(answer, "tiers"))
        if (tier.is_object()) tiers << &tier;
    // Without any object tier the card hides, even if it was showing an earlier answer.
    if (tiers.isEmpty()) {
        hide();
        return;
    }
    auto* card = new CardFrame;
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(space::gutter, space::gutter, space::gutter, space::gutter);
    col->setSpacing(space::sm);
    auto* head = new QHBoxLayout;
    head->addWidget(kit::iconBox(QStringLiteral("star"), AppTheme::size::iconSm, AppTheme::warning,
                                 AppTheme::tileBg(AppTheme::warning), AppTheme::size::tileBox, AppTheme::size::tileBox / 2.0));
    auto* titles = new QVBoxLayout;
    titles->addWidget(kit::label(QStringLiteral("إنجازات متجرك"), TextRole::Headline));
    auto* sum = kit::paragraph(summary(answer), TextRole::Meta, Tone::Muted);
    sum->setObjectName(QStringLiteral("achievementsSummary"));
    titles->addWidget(sum);
    head->addLayout(titles, 1);
    col->addLayout(head);
    const Json& reward = json::field(answer, "reward");
    const Json& unlocked = json::field(reward, "unlocked");
    // The banner appears only when reward is an object whose unlocked field is the boolean true;
    // the banner's label text is read from that same object.
    if (reward.is_object() && unlocked.is_boolean() && unlocked.get<bool>()) {
        auto* box = new CardFrame;
        box->setObjectName(QStringLiteral("achievementsReward"));
        box->setBorderless();
        box->setFill(AppTheme::tileBg(AppTheme::success));
        auto* row = new QHBoxLayout(box);
        row->addWidget(kit::icon(QStringLiteral("star"), AppTheme::size::iconSm, AppTheme::success));
        row->addWidget(kit::paragraph(QStringLiteral("🎉 فتحت جائزتك: ") + textAt(reward, "label") +
                                          QStringLiteral(". سنتواصل معك لتجهيزها!"),
                                      TextRole::BodyStrong, Tone::Success),
                       1);
        col->addWidget(box);
    }
    for (const Json* tier : tiers) {
        auto* row = new QHBoxLayout;
        row->addWidget(kit::label(textAt(*tier, "label"), TextRole::BodyStrong));
        const Json& tierReward = json::field(*tier, "reward");
        // Any non-null reward value on a tier, whatever its type, earns the pill.
        if (!tierReward.is_null()) {
            auto* pill = kit::label(QStringLiteral("جائزة"), TextRole::CaptionStrong, Tone::Warning);
            pill->setObjectName(QStringLiteral("tierReward"));
            row->addWidget(pill);
        }
        row->addStretch(1);
        col->addSpacing(space::xs);
        col->addLayout(row);
        // Non-object items are skipped here, just as non-object tiers were when they were
        // collected above.
        for (const Json& item : listAt(*tier, "items"))
            if (item.is_object()) col->addWidget(achievementRow(item));
    }
    layout()->addWidget(card);
    // The card is made visible only after its content is in the layout, so it appears already
    // filled.
    QWidget::show();
}
