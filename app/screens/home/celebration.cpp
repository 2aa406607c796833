/*
 * Decides and shows at most one achievement celebration per run. maybeShow fetches the
 * achievements answer, and reachedKeys pulls out the done keys. decide compares those keys with
 * the list stored under prefKey, a JSON array of strings, and the updated list is saved before any
 * dialog appears. The chosen key picks a title and text from message, and celebrationCard builds
 * the dialog that app_sheet shows. The static asked_ flag turns away every call after the first.
 */
#include "screens/home/celebration.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/prefs.h"
#include "services/insights_service.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "ui/theme.h"
#include "widgets/card_frame.h"
#include "widgets/mascot.h"

namespace {

// Reads the stored preference as an ordered list of strings. A parse error, a non-array, or any
// non-string element gives none for the whole value. For example, ["setup",1] is rejected entirely
// rather than keeping "setup".
std::optional<QStringList> decodeKnown(const QString& text) {
    try {
        const Json list = Json::parse(text.toStdString());
        if (!list.is_array()) return std::nullopt;
        QStringList keys;
        for (const Json& k : list) {
            if (!k.is_string()) return std::nullopt;
            keys << QString::fromStdString(k.get<std::string>());
        }
        return keys;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The inverse of decodeKnown: decoding an encoded list gives back the same keys in the same order.
QString encode(const QStringList& keys) {
    Json list = Json::array();
    for (const QString& k : keys) list.push_back(k.toStdString());
    return QString::fromStdString(list.dump());
}

// The card has a fixed width of 320. It holds a mascot, a centred title and text, and one continue
// button that closes the card through app_sheet.
QWidget* celebrationCard(const QString& title, const QString& text) {
    auto* card = new CardFrame;
    card->setObjectName(QStringLiteral("celebrationDialog"));
    card->setRadius(AppTheme::radiusSheet);
    card->setFixedWidth(320);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(AppTheme::space::xl, AppTheme::space::lg, AppTheme::space::xl, AppTheme::space::xl);
    col->setSpacing(AppTheme::space::sm);
    col->addWidget(new Mascot(QStringLiteral("assets/mascot/mascot_celebrate.json"), 190, false), 0, Qt::AlignHCenter);
    auto* head = kit::paragraph(title, AppTheme::TextRole::Display);
    head->setObjectName(QStringLiteral("celebrationTitle"));
    head->setAlignment(Qt::AlignCenter);
    auto* body = kit::paragraph(text, AppTheme::TextRole::Body, AppTheme::Tone::Muted);
    body->setObjectName(QStringLiteral("celebrationText"));
    body->setAlignment(Qt::AlignCenter);
    col->addWidget(head);
    col->addWidget(body);
    auto* go = new QPushButton(QStringLiteral("يلّا نكمّل"));
    go->setObjectName(QStringLiteral("celebrationContinue"));
    go->setProperty("kind", QStringLiteral("filled"));
    go->setMinimumHeight(AppTheme::size::buttonHeight);
    // The card is the receiver, so this connection ends when the card is destroyed.
    QObject::connect(go, &QPushButton::clicked, card, [card] { app_sheet::close(card, true); });
    col->addSpacing(AppTheme::space::sm);
    col->addWidget(go);
    return card;
}

}  // namespace

// Walks tiers, then items. A tiers value that is not an array gives an empty list. Non-array
// items, non-object entries, done values that are not a true boolean, and keys that are not
// strings are all skipped rather than failing. A key done in two tiers is listed once, at its
// first place.
QStringList Celebration::reachedKeys(const Json& answer) {
    QStringList keys;
    const Json& tiers = json::field(answer, "tiers");
    if (!tiers.is_array()) return keys;
    for (const Json& tier : tiers) {
        const Json& items = json::field(tier, "items");
        if (!items.is_array()) continue;
        for (const Json& item : items) {
            if (!item.is_object()) continue;
            const Json& done = json::field(item, "done");
            const Json& key = json::field(item, "key");
            if (done.is_boolean() && done.get<bool>() && key.is_string()) {
                const QString k = QString::fromStdString(key.get<std::string>());
                if (!keys.contains(k)) keys << k;
            }
        }
    }
    return keys;
}

Celebration::Decision Celebration::decide(const QStringList& reached, const std::optional<QString>& stored) {
    // An absent preference and an unreadable one both give none here.
    const std::optional<QStringList> known = stored ? decodeKnown(*stored) : std::nullopt;
    // First run, or a value no run can read: what is reached now is the baseline. Reading a
    // bad value as absent keeps one broken write from ending celebrations for good.
    if (!known) return {reached, std::nullopt};
    // fresh keeps the reached order, so when no priority entry matches, the first newly done key
    // wins.
    QStringList fresh;
    for (const QString& k : reached)
        if (!known->contains(k)) fresh << k;
    // Nothing new: both fields are none, so the preference is left as it is and nothing is shown.
    if (fresh.isEmpty()) return {};
    // When several keys are new at once, the earlier entry in this list wins. Example: fresh =
    // [setup, first_order] picks first_order, because it sits before setup here.
    static const QStringList priority = {QStringLiteral("orders_50"),   QStringLiteral("visits_500"),
                                         QStringLiteral("repeat_customer"), QStringLiteral("orders_10"),
                                         QStringLiteral("visits_100"),  QStringLiteral("first_order"),
                                         QStringLiteral("products_10"), QStringLiteral("share"),
                                         QStringLiteral("setup")};
    QString chosen = fresh.first();
    for (const QString& p : priority)
        if (fresh.contains(p)) {
            chosen = p;
            break;
        }
    // Every fresh key is stored, not only the chosen one, so the others are never celebrated
    // later. Keys that were stored but are no longer reached stay in the list.
    return {*known + fresh, chosen};
}

// A linear lookup by key. Keys not in the table give none. decide can still choose such a key;
// maybeShow then shows nothing, although the key has already been stored.
std::optional<std::pair<QString, QString>> Celebration::message(const QString& key) {
    static const QList<std::pair<QString, std::pair<QString, QString>>> table = {
        {QStringLiteral("first_order"),
         {QStringLiteral("أوّل طلب وصل! 🎉"), QStringLiteral("هيك بتبلّش القصّة. شارك رابطك أكتر — التاني أقرب مما بتتوقّع.")}},
        {QStringLiteral("orders_10"), {QStringLiteral("10 طلبات! 👏"), QStringLiteral("متجرك صار عنده زباين حقيقيين. كمّل هيك.")}},
        {QStringLiteral("orders_50"), {QStringLiteral("50 طلب! 🏆"), QStringLiteral("هاد شغل محترف. فكّر بعرض للزباين اللي رجعوا.")}},
        {QStringLiteral("visits_100"),
         {QStringLiteral("100 زيارة لمتجرك! 👀"), QStringLiteral("الناس عم تشوف شغلك. صوّر منتج جديد اليوم.")}},
        {QStringLiteral("visits_500"),
         {QStringLiteral("500 زيارة! 🚀"), QStringLiteral("متجرك صار معروف. وقت كوبون صغير يحوّل الزوار لطلبات.")}},
        {QStringLiteral("repeat_customer"),
         {QStringLiteral("زبون رجع اشترى تاني! 💜"), QStringLiteral("أحلى علامة: الناس عم تثق فيك.")}},
        {QStringLiteral("products_10"),
         {QStringLiteral("10 منتجات بالمتجر! 📦"), QStringLiteral("تشكيلة حلوة — هلّق وقت تشاركها.")}},
        {QStringLiteral("share"), {QStringLiteral("نشرت رابط متجرك! 📣"), QStringLiteral("أوّل خطوة لأوّل طلب. كل مشاركة فرصة.")}},
        {QStringLiteral("setup"), {QStringLiteral("متجرك جاهز! ✨"), QStringLiteral("كل شي مضبوط — يلّا نجيب أوّل زبون.")}},
    };
    for (const auto& [k, m] : table)
        if (k == key) return m;
    return std::nullopt;
}

QCoro::Task<bool> Celebration::maybeShow(QWidget* context) {
    // Only the first call in a process gets past here; resetForTest clears the flag.
    if (asked_) co_return false;
    asked_ = true;  // even a failed attempt is this run's one attempt
    // The context can be destroyed while the fetch and the save are awaited. The guarded pointer
    // is checked just before showing.
    QPointer<QWidget> ctx(context);
    try {
        auto call = InsightsService::achievements();
        const Json answer = co_await std::move(call);
        const Decision decision = decide(reachedKeys(answer), Prefs::instance().getString(prefKey));
        // The preference is written before any dialog is shown. A run that ends while the dialog
        // is open therefore does not celebrate the same key again.
        if (decision.store) {
            auto saving = Prefs::instance().setString(prefKey, encode(*decision.store));
            (void)co_await std::move(saving);
        }
        if (!decision.key) co_return false;
        const auto text = message(*decision.key);
        // A missing message or a vanished context gives false, even though the preference was
        // already updated.
        if (!text || !ctx) co_return false;
        QWidget* card = celebrationCard(text->first, text->second);
        auto showing = app_sheet::showAppDialog(ctx, card);
        (void)co_await std::move(showing);
        // Reached only after the awaited dialog task has completed.
        co_return true;
    } catch (...) {
        co_return false;
    }
}
