/*
 * Decides when the dashboard shows a follow card and, on a later open, a one-time popup. countOpen
 * counts app opens in stored preferences and loads the cached configuration, refresh replaces it
 * from the server and caches the raw reply, and recompute sets the shared card visibility from the
 * counters and flags. Preference keys carry the configuration's version and, for per-cycle flags,
 * its cycle, so a new campaign starts with fresh flags. Storage goes through a replaceable
 * FollowPrefs, and each step that touches storage or the network swallows its errors.
 */
#include "services/instagram_follow.h"

#include "core/api_client.h"
#include "core/formatters.h"
#include "core/platform_env.h"
#include "core/prefs.h"

namespace {

// The service's own page and handle: deployment settings.
const char* const kOwnPage = "https://www.instagram.com/kavrel.app";
const char* const kOwnHandle = "@kavrel.app";

const char* const kOpens = "ig_follow_opens";
const char* const kConfig = "follow_card_config";
const char* const kDone = "ig_follow_done";
const char* const kCardAt = "ig_follow_card_at";
const char* const kHidden = "ig_follow_card_hidden";
const char* const kPopup = "ig_follow_popup_shown";

QString baseKey(const char* base) { return QString::fromLatin1(base); }

// Null is the empty text, anything else its text form, trimmed.
QString readText(const Json& reply, const char* name) {
    // A number or other non-text value is turned into text by formatters::asString before
    // trimming; a null field and a blank one both read as empty.
    const Json& v = json::field(reply, name);
    if (v.is_null()) return {};
    return formatters::asString(v).trimmed();
}

// Forwards every call to the process-wide Prefs singleton; setPrefs falls back to this when handed
// null.
class AppFollowPrefs final : public FollowPrefs {
public:
    QCoro::Task<> load() override { co_await Prefs::instance().load(); }
    std::optional<bool> getBool(const QString& k) const override { return Prefs::instance().getBool(k); }
    std::optional<qint64> getInt(const QString& k) const override { return Prefs::instance().getInt(k); }
    std::optional<QString> getString(const QString& k) const override { return Prefs::instance().getString(k); }
    QCoro::Task<> setBool(QString k, bool v) override { (void)co_await Prefs::instance().setBool(k, v); }
    QCoro::Task<> setInt(QString k, qint64 v) override { (void)co_await Prefs::instance().setInt(k, v); }
    QCoro::Task<> setString(QString k, QString v) override { (void)co_await Prefs::instance().setString(k, v); }
};

std::shared_ptr<FollowPrefs>& prefsSlot() {
    static std::shared_ptr<FollowPrefs> p = std::make_shared<AppFollowPrefs>();
    return p;
}

}  // namespace

// ------------------------------------------------------------------------ configuration

FollowConfig FollowConfig::builtIn() {
    FollowConfig c;
    c.url = QString::fromLatin1(kOwnPage);
    c.handle = QString::fromLatin1(kOwnHandle);
    return c;
}

FollowConfig FollowConfig::fromJson(const Json& reply) {
    FollowConfig c;
    const QString platform = readText(reply, "platform");
    c.platform = platform.isEmpty() ? QStringLiteral("instagram") : platform;
    const QString label = readText(reply, "label");
    c.label = label.isEmpty() ? QStringLiteral("إنستغرام") : label;
    c.url = readText(reply, "url");
    c.handle = readText(reply, "handle");
    c.title = readText(reply, "title");
    c.body = readText(reply, "body");
    c.cycle = readText(reply, "cycle");
    // Only the JSON value false switches the prompt off; a text "false" does not.
    c.enabled = json::field(reply, "enabled") != Json(false) && !c.url.isEmpty();
    const QString version = readText(reply, "version");
    // A configuration pointing at the built-in page is forced to version "default", so its keys
    // get no version suffix whatever the server sends; any other page uses the sent version, or
    // "default" when it is blank.
    if (c.platform == QLatin1String("instagram") && c.url == QString::fromLatin1(kOwnPage))
        c.version = QStringLiteral("default");  // our own page keeps the keys it always had
    else
        c.version = version.isEmpty() ? QStringLiteral("default") : version;
    return c;
}

QString FollowConfig::heading() const { return title.isEmpty() ? QStringLiteral("تابعنا على ") + label : title; }

QString FollowConfig::text() const {
    return body.isEmpty() ? QStringLiteral("أفكار بيع يومية، نصايح لمتجرك، وأوّل من يعرف بالميزات الجديدة.") : body;
}

QString FollowConfig::brand() const {
    static const QStringList known = {QStringLiteral("tiktok"),   QStringLiteral("facebook"), QStringLiteral("youtube"),
                                      QStringLiteral("x"),        QStringLiteral("telegram"), QStringLiteral("whatsapp")};
    // Unknown or empty platforms are drawn as Instagram, and colors and accent follow brand, not
    // the raw platform.
    return known.contains(platform) ? platform : QStringLiteral("instagram");
}

std::vector<unsigned> FollowConfig::colors() const {
    const QString b = brand();
    if (b == QLatin1String("tiktok")) return {0xFF25F4EE, 0xFF111111, 0xFFFE2C55};
    if (b == QLatin1String("facebook")) return {0xFF1877F2, 0xFF0B5FCC};
    if (b == QLatin1String("youtube")) return {0xFFFF3B30, 0xFFC4120B};
    if (b == QLatin1String("x")) return {0xFF3A3A3C, 0xFF000000};
    if (b == QLatin1String("telegram")) return {0xFF37AEE2, 0xFF1E96C8};
    if (b == QLatin1String("whatsapp")) return {0xFF25D366, 0xFF128C7E};
    return {0xFFF58529, 0xFFDD2A7B, 0xFF8134AF};
}

unsigned FollowConfig::accent() const {
    const QString b = brand();
    if (b == QLatin1String("tiktok")) return 0xFFFE2C55;
    if (b == QLatin1String("facebook")) return 0xFF1877F2;
    if (b == QLatin1String("youtube")) return 0xFFE62117;
    if (b == QLatin1String("x")) return 0xFF111111;
    if (b == QLatin1String("telegram")) return 0xFF2AA3DA;
    if (b == QLatin1String("whatsapp")) return 0xFF1DA851;
    return 0xFFDD2A7B;
}

// ------------------------------------------------------------------------ the prompts

FollowCardState& InstagramFollow::cardVisible() {
    static FollowCardState* state = new FollowCardState;  // lives for the whole run
    return *state;
}

FollowPrefs& InstagramFollow::prefs() { return *prefsSlot(); }

void InstagramFollow::setPrefs(std::shared_ptr<FollowPrefs> p) {
    prefsSlot() = p ? std::move(p) : std::make_shared<AppFollowPrefs>();
}

// Returns the per-run state to a fresh start: no opens counted, the built-in configuration and the
// card hidden.
void InstagramFollow::resetRun() {
    opens_ = 0;
    config_ = FollowConfig::builtIn();
    cardVisible().set(false);
}

// With version "v2" and cycle "5", ig_follow_card_at becomes ig_follow_card_at_v2_c5 when perCycle
// is set and ig_follow_card_at_v2 otherwise; with version "default" and an empty cycle the base is
// returned unchanged.
QString InstagramFollow::key(const QString& base, bool perCycle) {
    QString k = base;
    if (config_.version != QLatin1String("default")) k += QLatin1Char('_') + config_.version;
    if (perCycle && !config_.cycle.isEmpty()) k += QStringLiteral("_c") + config_.cycle;
    return k;
}

QCoro::Task<> InstagramFollow::recompute() {
    FollowPrefs& p = prefs();
    const bool done = p.getBool(key(baseKey(kDone))).value_or(false);
    const std::optional<qint64> cardAt = p.getInt(key(baseKey(kCardAt), true));
    const bool hidden = p.getBool(key(baseKey(kHidden), true)).value_or(false);
    // The card shows from the third open on, and once a first showing is recorded, only on that
    // same open: with cardAt 3 it shows on open 3 and not on open 4.
    cardVisible().set(config_.enabled && !done && !hidden && opens_ >= 3 && (!cardAt || *cardAt == opens_));
    co_return;
}

QCoro::Task<> InstagramFollow::countOpen() {
    try {
        FollowPrefs& p = prefs();
        co_await p.load();
        // The incremented count is only kept in memory here; saveOpens writes it to preferences.
        opens_ = static_cast<int>(p.getInt(baseKey(kOpens)).value_or(0)) + 1;
        if (const std::optional<QString> cached = p.getString(baseKey(kConfig))) {
            const std::optional<Json> reply = json::tryParse(cached->toStdString());
            // A damaged copy leaves the built-in configuration and the card hidden until the
            // server answers.
            if (!reply || !reply->is_object()) co_return;
            config_ = FollowConfig::fromJson(*reply);
        }
        co_await recompute();
    } catch (...) {
    }
}

QCoro::Task<> InstagramFollow::saveOpens() {
    try {
        const QString opens = baseKey(kOpens);
        if (opens_ > 0) co_await prefs().setInt(opens, opens_);
    } catch (...) {
    }
}

QCoro::Task<> InstagramFollow::refresh() {
    try {
        const Json reply = co_await ApiClient::get(QStringLiteral("/dashboard/follow-card"));
        if (!reply.is_object()) co_return;
        FollowConfig next = FollowConfig::fromJson(reply);
        const QString cacheKey = baseKey(kConfig);
        const QString cached = QString::fromStdString(reply.dump());
        // The cache is written before the configuration is swapped, so a failed write leaves both
        // the old cache and the old configuration in place.
        co_await prefs().setString(cacheKey, cached);
        config_ = std::move(next);
        co_await recompute();
    } catch (...) {
    }
}

QCoro::Task<> InstagramFollow::cardShown() {
    try {
        const QString at = key(baseKey(kCardAt), true);
        // Only the first showing in a cycle records its open number; later showings keep it, which
        // is what limits the card to that one open in recompute.
        if (!prefs().getInt(at)) co_await prefs().setInt(at, opens_);
    } catch (...) {
    }
}

QCoro::Task<> InstagramFollow::dismissCard() {
    // The card is hidden before any storage call, so it disappears even if the writes fail.
    cardVisible().set(false);
    try {
        const QString hidden = key(baseKey(kHidden), true);
        co_await prefs().setBool(hidden, true);
        const QString at = key(baseKey(kCardAt), true);
        // Dismissing also records the open number if none was recorded yet, which lets takePopup
        // become due on a later open.
        if (!prefs().getInt(at)) co_await prefs().setInt(at, opens_);
    } catch (...) {
    }
}

QCoro::Task<> InstagramFollow::follow() {
    cardVisible().set(false);
    const std::optional<QString> url = config_.url;
    try {
        const QString done = key(baseKey(kDone));
        co_await prefs().setBool(done, true);
    } catch (...) {
    }
    try {
        (void)co_await platform_env::launchExternalSafe(url);
    } catch (...) {
    }
}

QCoro::Task<bool> InstagramFollow::takePopup() {
    try {
        FollowPrefs& p = prefs();
        const std::optional<qint64> cardAt = p.getInt(key(baseKey(kCardAt), true));
        // Due only on an open after the recorded one, when the merchant has not followed and no
        // popup has been shown this cycle: cardAt 3 with opens_ 4 gives true once, and then the
        // popup flag blocks it.
        const bool due = config_.enabled && !p.getBool(key(baseKey(kDone))).value_or(false) &&
                         !p.getBool(key(baseKey(kPopup), true)).value_or(false) && cardAt && *cardAt < opens_;
        if (!due) co_return false;
        const QString popup = key(baseKey(kPopup), true);
        // The flag is stored before returning true, so there is at most one popup per cycle even
        // if the caller never shows it.
        co_await p.setBool(popup, true);
        cardVisible().set(false);
        co_return true;
    } catch (...) {
        co_return false;
    }
}
