#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/json.h"

// One forwarded Sham Cash transfer notification and what became of it.
struct IncomingPayment {
    std::optional<double> amount;
    std::optional<QString> sender;
    QString status;
    std::optional<QString> note;
    std::optional<QString> orderId;
    std::optional<QString> orderNumber;
    std::optional<QDateTime> createdAt;

    static IncomingPayment fromJson(const Json& j);
};

// Automatic confirmation of transfers. The private link comes only in a rotation's reply.
struct AutoConfirm {
    bool configured = false;
    bool enabled = false;
    std::optional<double> maxAutoAmount;
    std::optional<QDateTime> lastSeenAt;
    std::vector<IncomingPayment> payments;
    std::optional<QString> hookUrl;

    static AutoConfirm fromJson(const Json& j);
};

// A membership product that can be granted.
struct MembershipPlan {
    QString id;
    QString name;
    std::optional<int64_t> membershipDays;
};

// One customer's membership.
struct MembershipRow {
    QString id;
    std::optional<QString> customerName;
    std::optional<QString> customerPhone;
    std::optional<QString> planName;
    std::optional<QDateTime> endsAt;
    QString status;

    static MembershipRow fromJson(const Json& j);
};

struct Memberships {
    std::vector<MembershipPlan> plans;
    std::vector<MembershipRow> rows;
};

// The store's loyalty rules, edited in place by the points tab and sent back whole.
struct LoyaltySettings {
    bool enabled = false;
    double earnPer = 0;
    double pointValue = 0;
    int64_t minRedeem = 0;
    int64_t maxRedeemPercent = 0;
    int64_t signupBonus = 0;
    int64_t expiryDays = 0;
    double earnMinOrder = 0;
    double redeemMinOrder = 0;
    bool stackCoupon = true;
    bool withDiscounts = true;
    int64_t customersWithPoints = 0;  // read only
    int64_t pointsOutstanding = 0;    // read only

    static LoyaltySettings fromJson(const Json& j);
    // The eleven rules, never the two figures.
    [[nodiscard]] Json toJson() const;
};

struct LoyaltyMove {
    QString type;
    int64_t points = 0;
    std::optional<QString> note;
    std::optional<QDateTime> createdAt;
};

struct CustomerLoyalty {
    int64_t balance = 0;
    std::vector<LoyaltyMove> history;
    QStringList memberships;  // "plan (حتى date)"
};

struct WebhookEvent {
    QString key;
    QString label;
};

struct WebhookRow {
    QString id;
    QString url;
    QStringList events;  // "*" alone: every event
    bool isActive = false;
    std::optional<int64_t> lastStatus;
    int64_t failureCount = 0;

    static WebhookRow fromJson(const Json& j);
};

struct ApiKeyRow {
    QString id;
    std::optional<QDateTime> lastUsedAt;
    QString name;
};

// The store's public API and webhooks. Key values and secrets are never part of it.
struct Integrations {
    std::vector<WebhookEvent> events;
    std::vector<WebhookRow> webhooks;
    std::vector<ApiKeyRow> apiKeys;
    QString apiBase;
};

// The digital hub's endpoints: payment auto-confirmation, memberships, loyalty points, the
// public API keys and webhooks, and the spreadsheet exports.
class DigitalHubService {
public:
    static QCoro::Task<AutoConfirm> autoConfirm();
    static QCoro::Task<QString> saveAutoConfirm(bool enabled, std::optional<double> cap);
    static QCoro::Task<AutoConfirm> rotateAutoConfirm();

    static QCoro::Task<Memberships> memberships(QString status);
    static QCoro::Task<QString> grantMembership(QString customerId, QString productId, std::optional<int64_t> days);
    static QCoro::Task<QString> extendMembership(QString membershipId, int64_t days);
    static QCoro::Task<QString> cancelMembership(QString membershipId);
    static QCoro::Task<> exportMemberships();

    static QCoro::Task<LoyaltySettings> loyaltySettings();
    static QCoro::Task<QString> saveLoyalty(LoyaltySettings settings);
    static QCoro::Task<CustomerLoyalty> customerLoyalty(QString customerId);
    static QCoro::Task<QString> adjustLoyalty(QString customerId, int64_t points, QString note);
    static QCoro::Task<> exportLoyalty();

    static QCoro::Task<Integrations> integrations();
    // The new key's token, shown once.
    static QCoro::Task<QString> createApiKey(QString name);
    static QCoro::Task<> deleteApiKey(QString keyId);
    // The new webhook's signing secret, shown once.
    static QCoro::Task<QString> createWebhook(QString url, QStringList events);
    static QCoro::Task<> setWebhookActive(QString webhookId, bool active);
    static QCoro::Task<> deleteWebhook(QString webhookId);
    static QCoro::Task<QString> testWebhook(QString webhookId);

    // Downloads the store's whole data workbook, writes it to the temporary folder and hands
    // it to the share facility. Server failures throw ApiException; file and share failures
    // throw other errors.
    static QCoro::Task<> exportAll();

    // Readers of whole replies, for the operations above and their tests.
    static Memberships readMemberships(const Json& answer);
    static CustomerLoyalty readCustomerLoyalty(const Json& data);
    static Integrations readIntegrations(const Json& data);
};

namespace digital_hub {
// The file name for a download: the server's, else the fallback, with the characters
// that Windows forbids in file names replaced by "_".
QString exportFileName(const QString& serverName, const QString& fallback);

// A number typed into a hub field, read the way the user meant it (Arabic-Indic digits, the
// Arabic decimal separator, "," between thousands). Empty text is `empty`; a text that is
// still no number is `unreadable`, which the tabs refuse instead of sending.
struct Typed {
    bool empty = false;
    bool unreadable = false;
    double value = 0;
};
[[nodiscard]] Typed readTyped(const QString& text);
// Halves away from zero.
[[nodiscard]] int64_t roundWhole(double value);

// The eight rule fields of the points tab by key, written into the settings: whole-number
// rules rounded, the redeem share limited to 1..100, an empty field as 0. The label of the
// first field that is not a number when one is not (then nothing is written).
[[nodiscard]] std::optional<QString> applyRules(LoyaltySettings& settings, const std::map<QString, QString>& texts);
// The rule keys of the points tab, in display order.
[[nodiscard]] const QStringList& ruleKeys();
// A field's text from the settings (decimals without a trailing ".0").
[[nodiscard]] QString ruleText(const LoyaltySettings& settings, const QString& key);

// A manual point adjustment: a signed whole number other than 0, else none.
[[nodiscard]] std::optional<int64_t> adjustment(const QString& text);
// A whole number of days as typed; none when the text is not one.
[[nodiscard]] std::optional<int64_t> typedDays(const QString& text);

// The line under a waiting delivery: "#ORD-1045 — سامر خليل — ID اللاعب: 5188204471", the
// order number and each value one left-to-right island, the Latin words of the names and
// keys islands too, so the pieces read in their order inside the Arabic line.
[[nodiscard]] QString queueSubtitle(const Json& entry);

// The phrases the hub composes around a count, in the singular, dual and plural forms:
// "زبون واحد لديه نقاط · المجموع 90 نقطة.", never "1 زبونًا".
[[nodiscard]] QString pointHolders(int64_t customers, int64_t points);
// The digital sales summary of the deliveries tab from the answer's "stats".
[[nodiscard]] QString salesLine(const Json& stats);
// A point move's title: its note, else its kind in words ("earn" is "نقاط من طلب"); a kind
// the app does not know is shown as the server names it.
[[nodiscard]] QString moveTitle(const LoyaltyMove& move);
}  // namespace digital_hub
