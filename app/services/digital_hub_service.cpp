/*
 * Serves the dashboard's payment auto-confirm, memberships, loyalty points, integrations and
 * exports, and builds the loyalty form values and display texts those screens use. The readers at
 * the top of the file fix each field's rule for null and wrong types. Optional texts and lists
 * throw DecodeError on a wrong type, numbers go through formatters, and flags compare against
 * exact booleans. Service methods build a body and await one ApiClient call. They then decode the
 * answer's data object, return a server message with a fixed fallback, or discard the answer. The
 * digital_hub namespace holds pure helpers for typed numbers, loyalty rules, point adjustments,
 * days and the subtitle and summary lines.
 */
#include "services/digital_hub_service.h"

#include <QRegularExpression>
#include <cmath>

#include "core/api_client.h"
#include "core/export_files.h"
#include "core/bidi_text.h"
#include "core/formatters.h"
#include "platform/platform.h"
#include "services/merchant_tools_service.h"
#include "services/service_common.h"

namespace {

const Json& dataOf(const Json& answer) {
    // A function-local static keeps the returned reference valid when data is missing or is not an
    // object.
    static const Json empty = Json::object();
    const Json& d = json::field(answer, "data");
    return d.is_object() ? d : empty;
}

QString digitalHubText(const Json& j, const char* key) { return formatters::asString(json::field(j, key)); }
int64_t whole(const Json& j, const char* key) { return formatters::asInt(json::field(j, key)); }
double decimal(const Json& j, const char* key) { return formatters::asDouble(json::field(j, key)); }
// True only for a JSON true; 1, "true" or a missing key all read as false.
bool trueOnly(const Json& j, const char* key) { return json::field(j, key) == Json(true); }
// The opposite default: only a JSON false reads as false, so a missing key or null reads as true.
bool falseOnly(const Json& j, const char* key) { return json::field(j, key) != Json(false); }
std::optional<QDateTime> time(const Json& j, const char* key) { return Fmt::tryDate(json::field(j, key)); }

std::optional<double> optionalDecimal(const Json& j, const char* key) {
    const Json& v = json::field(j, key);
    // Null maps to no value; any other value, a text included, goes through formatters::asDouble.
    if (v.is_null()) return std::nullopt;
    return formatters::asDouble(v);
}

std::optional<int64_t> optionalWhole(const Json& j, const char* key) {
    const Json& v = json::field(j, key);
    if (v.is_null()) return std::nullopt;
    return formatters::asInt(v);
}

// A key that holds a text or nothing; anything else is a reply the hub cannot read.
std::optional<QString> digitalHubTextOrNone(const Json& j, const char* key) {
    const Json& v = json::field(j, key);
    if (v.is_null()) return std::nullopt;
    // A number or an object under this key throws rather than being turned into text.
    if (!v.is_string()) throw services::DecodeError(std::string("digital hub: ") + key + " is not a text");
    return QString::fromStdString(v.get<std::string>());
}

// The objects of a list key, in order; a list key of another type fails the read.
std::vector<Json> objects(const Json& j, const char* key) {
    std::vector<Json> out;
    const Json& list = json::field(j, key);
    if (list.is_null()) return out;
    if (!list.is_array()) throw services::DecodeError(std::string("digital hub: ") + key + " is not a list");
    for (const Json& e : list)
        if (e.is_object()) out.push_back(e);
    return out;
}

// A missing date is shown as a dash.
QString day(const std::optional<QDateTime>& t) { return t ? Fmt::shortDate(*t) : QStringLiteral("—"); }

// An id from outside is one path segment: "../orders" or "7?x=1" cannot change the endpoint.
QString idPath(const char* base, const QString& id, const char* tail = "") {
    return QString::fromUtf8(base) + ApiClient::pathSegment(id) + QString::fromUtf8(tail);
}

QCoro::Task<QString> message(QCoro::Task<Json> call, QString fallback) {
    // The call is awaited here, so its errors pass through. The result is the server's message, or
    // the fallback when messageOr finds none.
    const Json answer = co_await std::move(call);
    co_return services::messageOr(answer, fallback);
}

}  // namespace

IncomingPayment IncomingPayment::fromJson(const Json& j) {
    IncomingPayment p;
    p.amount = optionalDecimal(j, "amount");
    p.sender = digitalHubTextOrNone(j, "sender");
    p.status = digitalHubText(j, "status");
    p.note = digitalHubTextOrNone(j, "note");
    p.orderId = digitalHubTextOrNone(j, "order_id");
    p.orderNumber = digitalHubTextOrNone(j, "order_number");
    p.createdAt = time(j, "created_at");
    return p;
}

AutoConfirm AutoConfirm::fromJson(const Json& j) {
    AutoConfirm a;
    // Each of the two flags needs an exact true to be on.
    a.configured = trueOnly(j, "configured");
    a.enabled = trueOnly(j, "enabled");
    a.maxAutoAmount = optionalDecimal(j, "max_auto_amount");
    a.lastSeenAt = time(j, "last_seen_at");
    // payments must be a list or null, and each object in it becomes one IncomingPayment, in
    // order.
    for (const Json& p : objects(j, "payments")) a.payments.push_back(IncomingPayment::fromJson(p));
    a.hookUrl = digitalHubTextOrNone(j, "hook_url");
    return a;
}

MembershipRow MembershipRow::fromJson(const Json& j) {
    MembershipRow r;
    r.id = digitalHubText(j, "id");
    r.customerName = digitalHubTextOrNone(j, "customer_name");
    r.customerPhone = digitalHubTextOrNone(j, "customer_phone");
    r.planName = digitalHubTextOrNone(j, "plan_name");
    r.endsAt = time(j, "ends_at");
    r.status = digitalHubText(j, "status");
    return r;
}

LoyaltySettings LoyaltySettings::fromJson(const Json& j) {
    LoyaltySettings s;
    s.enabled = trueOnly(j, "enabled");
    s.earnPer = decimal(j, "earn_per");
    s.pointValue = decimal(j, "point_value");
    s.minRedeem = whole(j, "min_redeem");
    s.maxRedeemPercent = whole(j, "max_redeem_percent");
    s.signupBonus = whole(j, "signup_bonus");
    s.expiryDays = whole(j, "expiry_days");
    s.earnMinOrder = decimal(j, "earn_min_order");
    s.redeemMinOrder = decimal(j, "redeem_min_order");
    // stack_coupon and with_discounts read as on when the keys are absent.
    s.stackCoupon = falseOnly(j, "stack_coupon");
    s.withDiscounts = falseOnly(j, "with_discounts");
    // These two counts are read, but toJson leaves them out, so saving never sends them back.
    s.customersWithPoints = whole(j, "customers_with_points");
    s.pointsOutstanding = whole(j, "points_outstanding");
    return s;
}

Json LoyaltySettings::toJson() const {
    Json j = Json::object();
    // Writes the eight rule values and the three flags; the whole-number fields stay JSON
    // integers.
    j["enabled"] = enabled;
    j["earn_per"] = earnPer;
    j["point_value"] = pointValue;
    j["min_redeem"] = minRedeem;
    j["max_redeem_percent"] = maxRedeemPercent;
    j["signup_bonus"] = signupBonus;
    j["expiry_days"] = expiryDays;
    j["earn_min_order"] = earnMinOrder;
    j["redeem_min_order"] = redeemMinOrder;
    j["stack_coupon"] = stackCoupon;
    j["with_discounts"] = withDiscounts;
    return j;
}

WebhookRow WebhookRow::fromJson(const Json& j) {
    WebhookRow w;
    w.id = digitalHubText(j, "id");
    w.url = digitalHubText(j, "url");
    const Json& events = json::field(j, "events");
    // A non-list events value gives no events; each entry, whatever its type, is converted with
    // formatters::asString.
    if (events.is_array())
        for (const Json& e : events) w.events << formatters::asString(e);
    w.isActive = trueOnly(j, "is_active");
    // lastStatus is absent when the value is null.
    w.lastStatus = optionalWhole(j, "last_status");
    w.failureCount = whole(j, "failure_count");
    return w;
}

Memberships DigitalHubService::readMemberships(const Json& answer) {
    Memberships m;
    // Plans and rows come from one answer: plans from "plans", rows from the top-level "data"
    // list. That is why memberships passes the whole answer and not dataOf.
    for (const Json& p : objects(answer, "plans"))
        m.plans.push_back(MembershipPlan{digitalHubText(p, "id"), digitalHubText(p, "name"), optionalWhole(p, "membership_days")});
    for (const Json& r : objects(answer, "data")) m.rows.push_back(MembershipRow::fromJson(r));
    return m;
}

CustomerLoyalty DigitalHubService::readCustomerLoyalty(const Json& data) {
    CustomerLoyalty c;
    c.balance = whole(data, "balance");
    for (const Json& h : objects(data, "history"))
        c.history.push_back(LoyaltyMove{digitalHubText(h, "type"), whole(h, "points"), digitalHubTextOrNone(h, "note"), time(h, "created_at")});
    for (const Json& m : objects(data, "memberships")) {
        const Json& plan = json::field(m, "plan_name");
        // A null plan name uses a fixed label. Each entry becomes the name followed by its end day
        // in parentheses, or by a dash when the end is missing.
        const QString name = plan.is_null() ? QStringLiteral("عضوية") : formatters::asString(plan);
        c.memberships << name + QStringLiteral(" (حتى ") + day(time(m, "ends_at")) + QStringLiteral(")");
    }
    return c;
}

Integrations DigitalHubService::readIntegrations(const Json& data) {
    Integrations out;
    for (const Json& e : objects(data, "events")) out.events.push_back(WebhookEvent{digitalHubText(e, "key"), digitalHubText(e, "label")});
    for (const Json& w : objects(data, "webhooks")) out.webhooks.push_back(WebhookRow::fromJson(w));
    for (const Json& k : objects(data, "api_keys"))
        out.apiKeys.push_back(ApiKeyRow{digitalHubText(k, "id"), time(k, "last_used_at"), digitalHubText(k, "name")});
    out.apiBase = digitalHubText(data, "api_base");
    return out;
}

QCoro::Task<AutoConfirm> DigitalHubService::autoConfirm() {
    auto call = ApiClient::get(QStringLiteral("/dashboard/payments/auto-confirm"));
    const Json answer = co_await std::move(call);
    // The settings come from data. A missing data object decodes as an empty one, so the flags
    // read false and the payment list stays empty.
    co_return AutoConfirm::fromJson(dataOf(answer));
}

QCoro::Task<QString> DigitalHubService::saveAutoConfirm(bool enabled, std::optional<double> cap) {
    Json body = Json::object();
    body["enabled"] = enabled;
    // A cap of none is sent as an explicit null rather than left out.
    body["max_auto_amount"] = cap ? Json(*cap) : Json(nullptr);
    auto call = ApiClient::put(QStringLiteral("/dashboard/payments/auto-confirm"), body);
    auto reading = message(std::move(call), QStringLiteral("حُفظ."));
    co_return co_await std::move(reading);
}

QCoro::Task<AutoConfirm> DigitalHubService::rotateAutoConfirm() {
    // Rotating returns the full updated settings, decoded the same way as autoConfirm.
    auto call = ApiClient::post(QStringLiteral("/dashboard/payments/auto-confirm/rotate"), Json::object());
    const Json answer = co_await std::move(call);
    co_return AutoConfirm::fromJson(dataOf(answer));
}

QCoro::Task<Memberships> DigitalHubService::memberships(QString status) {
    // status is sent even when it is empty.
    const TextFields query{{QStringLiteral("status"), status}};
    auto call = ApiClient::get(QStringLiteral("/dashboard/memberships"), query);
    const Json answer = co_await std::move(call);
    co_return readMemberships(answer);
}

QCoro::Task<QString> DigitalHubService::grantMembership(QString customerId, QString productId,
                                                         std::optional<int64_t> days) {
    Json body = Json::object();
    body["customer_id"] = customerId.toStdString();
    body["product_id"] = productId.toStdString();
    // days is sent only when given.
    if (days) body["days"] = *days;
    auto call = ApiClient::post(QStringLiteral("/dashboard/memberships"), body);
    auto reading = message(std::move(call), QStringLiteral("مُنحت العضوية."));
    co_return co_await std::move(reading);
}

QCoro::Task<QString> DigitalHubService::extendMembership(QString membershipId, int64_t days) {
    Json body = Json::object();
    body["days"] = days;
    auto call = ApiClient::post(idPath("/dashboard/memberships/", membershipId, "/extend"), body);
    auto reading = message(std::move(call), QStringLiteral("مُدّدت."));
    co_return co_await std::move(reading);
}

QCoro::Task<QString> DigitalHubService::cancelMembership(QString membershipId) {
    auto call = ApiClient::post(idPath("/dashboard/memberships/", membershipId, "/cancel"), Json::object());
    auto reading = message(std::move(call), QStringLiteral("أُلغيت."));
    co_return co_await std::move(reading);
}

QCoro::Task<> DigitalHubService::exportMemberships() {
    const TextFields query{{QStringLiteral("format"), QStringLiteral("xlsx")}};
    // Asks for xlsx and hands the download to merchant_tools_service::exportAndShare.
    auto exporting = merchant_tools_service::exportAndShare(QStringLiteral("/dashboard/exports/memberships"),
                                                            QStringLiteral("memberships.xlsx"), query);
    co_await std::move(exporting);
}

QCoro::Task<LoyaltySettings> DigitalHubService::loyaltySettings() {
    auto call = ApiClient::get(QStringLiteral("/dashboard/loyalty/settings"));
    const Json answer = co_await std::move(call);
    co_return LoyaltySettings::fromJson(dataOf(answer));
}

QCoro::Task<QString> DigitalHubService::saveLoyalty(LoyaltySettings settings) {
    // The whole settings object is sent, so fields that were not edited go back with their loaded
    // values.
    const Json body = settings.toJson();
    auto call = ApiClient::put(QStringLiteral("/dashboard/loyalty/settings"), body);
    auto reading = message(std::move(call), QStringLiteral("حُفظت إعدادات النقاط."));
    co_return co_await std::move(reading);
}

QCoro::Task<CustomerLoyalty> DigitalHubService::customerLoyalty(QString customerId) {
    auto call = ApiClient::get(idPath("/dashboard/customers/", customerId, "/loyalty"));
    const Json answer = co_await std::move(call);
    co_return readCustomerLoyalty(dataOf(answer));
}

QCoro::Task<QString> DigitalHubService::adjustLoyalty(QString customerId, int64_t points, QString note) {
    Json body = Json::object();
    // points is signed; the caller decides whether the adjustment adds or removes points.
    body["points"] = points;
    body["note"] = note.toStdString();
    auto call = ApiClient::post(idPath("/dashboard/customers/", customerId, "/loyalty"), body);
    auto reading = message(std::move(call), QStringLiteral("عُدّل الرصيد."));
    co_return co_await std::move(reading);
}

QCoro::Task<> DigitalHubService::exportLoyalty() {
    const TextFields query{{QStringLiteral("format"), QStringLiteral("xlsx")}};
    auto exporting = merchant_tools_service::exportAndShare(QStringLiteral("/dashboard/exports/loyalty"),
                                                            QStringLiteral("loyalty.xlsx"), query);
    co_await std::move(exporting);
}

QCoro::Task<Integrations> DigitalHubService::integrations() {
    auto call = ApiClient::get(QStringLiteral("/dashboard/integrations"));
    const Json answer = co_await std::move(call);
    co_return readIntegrations(dataOf(answer));
}

QCoro::Task<QString> DigitalHubService::createApiKey(QString name) {
    Json body = Json::object();
    body["name"] = name.toStdString();
    auto call = ApiClient::post(QStringLiteral("/dashboard/integrations/api-keys"), body);
    const Json answer = co_await std::move(call);
    // Returns only the token text from data; the rest of the answer is dropped.
    co_return digitalHubText(dataOf(answer), "token");
}

QCoro::Task<> DigitalHubService::deleteApiKey(QString keyId) {
    auto call = ApiClient::del(idPath("/dashboard/integrations/api-keys/", keyId));
    (void)co_await std::move(call);
}

QCoro::Task<QString> DigitalHubService::createWebhook(QString url, QStringList events) {
    Json body = Json::object();
    body["url"] = url.toStdString();
    Json list = Json::array();
    // Event keys are sent in the order given.
    for (const QString& e : events) list.push_back(e.toStdString());
    body["events"] = list;
    auto call = ApiClient::post(QStringLiteral("/dashboard/integrations/webhooks"), body);
    const Json answer = co_await std::move(call);
    // Returns only the webhook's secret text from data.
    co_return digitalHubText(dataOf(answer), "secret");
}

QCoro::Task<> DigitalHubService::setWebhookActive(QString webhookId, bool active) {
    Json body = Json::object();
    body["is_active"] = active;
    auto call = ApiClient::put(idPath("/dashboard/integrations/webhooks/", webhookId), body);
    (void)co_await std::move(call);
}

QCoro::Task<> DigitalHubService::deleteWebhook(QString webhookId) {
    auto call = ApiClient::del(idPath("/dashboard/integrations/webhooks/", webhookId));
    (void)co_await std::move(call);
}

QCoro::Task<QString> DigitalHubService::testWebhook(QString webhookId) {
    auto call = ApiClient::post(idPath("/dashboard/integrations/webhooks/", webhookId, "/test"), Json::object());
    auto reading = message(std::move(call), QStringLiteral("أُرسل."));
    co_return co_await std::move(reading);
}

namespace digital_hub {

QString exportFileName(const QString& serverName, const QString& fallback) {
    // Delegates entirely to export_files::safeName with the given fallback.
    return export_files::safeName(serverName, fallback);
}

Typed readTyped(const QString& digitalHubText) {
    Typed t;
    // Blank or whitespace-only text is marked empty, which is kept apart from unreadable, so a
    // cleared field is not reported as a typing error.
    if (digitalHubText.trimmed().isEmpty()) {
        t.empty = true;
        return t;
    }
    // Any text that formatters::parseTypedNumber rejects is marked unreadable.
    const std::optional<double> n = formatters::parseTypedNumber(digitalHubText);
    if (!n) {
        t.unreadable = true;
        return t;
    }
    t.value = *n;
    return t;
}

// Rounds half away from zero: 2.5 gives 3 and -2.5 gives -3.
int64_t roundWhole(double value) { return static_cast<int64_t>(std::llround(value)); }

// The eight rule keys in a fixed order; applyRules walks them, and ruleNames has a label for each.
const QStringList& ruleKeys() {
    static const QStringList keys{QStringLiteral("earn_per"),         QStringLiteral("point_value"),
                                  QStringLiteral("min_redeem"),       QStringLiteral("max_redeem_percent"),
                                  QStringLiteral("signup_bonus"),     QStringLiteral("expiry_days"),
                                  QStringLiteral("earn_min_order"),   QStringLiteral("redeem_min_order")};
    return keys;
}

namespace {

const std::map<QString, const char*>& ruleNames() {
    // Labels returned by applyRules to name the rule whose text could not be read.
    static const std::map<QString, const char*> names{
        {QStringLiteral("earn_per"), "كل كم = نقطة"},
        {QStringLiteral("point_value"), "قيمة النقطة"},
        {QStringLiteral("min_redeem"), "أقل عدد نقاط يُصرف"},
        {QStringLiteral("max_redeem_percent"), "أعلى نسبة من الطلب بالنقاط"},
        {QStringLiteral("signup_bonus"), "هدية أول طلب"},
        {QStringLiteral("expiry_days"), "تنتهي النقاط بعد"},
        {QStringLiteral("earn_min_order"), "أقل طلب يكسب نقاطًا"},
        {QStringLiteral("redeem_min_order"), "أقل طلب تُصرف عليه نقاط"}};
    return names;
}

}  // namespace

std::optional<QString> applyRules(LoyaltySettings& settings, const std::map<QString, QString>& texts) {
    // Every rule is read before any field is written. One unreadable text therefore leaves
    // settings unchanged and returns that rule's label. A key missing from texts reads as empty.
    std::map<QString, double> values;
    for (const QString& key : ruleKeys()) {
        const auto found = texts.find(key);
        const Typed t = readTyped(found == texts.end() ? QString() : found->second);
        // at cannot throw here, since every key in ruleKeys has an entry in ruleNames.
        if (t.unreadable) return QString::fromUtf8(ruleNames().at(key));
        values[key] = t.value;
    }
    settings.earnPer = values[QStringLiteral("earn_per")];
    settings.pointValue = values[QStringLiteral("point_value")];
    // Whole-number rules are rounded with roundWhole, so "10.4" stores 10.
    settings.minRedeem = roundWhole(values[QStringLiteral("min_redeem")]);
    // The percent is rounded and then held to 1..100: "0" gives 1, "12.6" gives 13 and "250" gives
    // 100.
    settings.maxRedeemPercent = std::clamp<int64_t>(roundWhole(values[QStringLiteral("max_redeem_percent")]), 1, 100);
    settings.signupBonus = roundWhole(values[QStringLiteral("signup_bonus")]);
    settings.expiryDays = roundWhole(values[QStringLiteral("expiry_days")]);
    settings.earnMinOrder = values[QStringLiteral("earn_min_order")];
    settings.redeemMinOrder = values[QStringLiteral("redeem_min_order")];
    return std::nullopt;
}

// Shows a rule the way applyRules stores it: rates through Fmt::trimNum, counts as plain integers.
// An unknown key gives an empty text.
QString ruleText(const LoyaltySettings& s, const QString& key) {
    if (key == QLatin1String("earn_per")) return Fmt::trimNum(s.earnPer);
    if (key == QLatin1String("point_value")) return Fmt::trimNum(s.pointValue);
    if (key == QLatin1String("min_redeem")) return QString::number(s.minRedeem);
    if (key == QLatin1String("max_redeem_percent")) return QString::number(s.maxRedeemPercent);
    if (key == QLatin1String("signup_bonus")) return QString::number(s.signupBonus);
    if (key == QLatin1String("expiry_days")) return QString::number(s.expiryDays);
    if (key == QLatin1String("earn_min_order")) return Fmt::trimNum(s.earnMinOrder);
    if (key == QLatin1String("redeem_min_order")) return Fmt::trimNum(s.redeemMinOrder);
    return {};
}

std::optional<int64_t> adjustment(const QString& digitalHubText) {
    // An optional sign and one to twelve digits, so the parsed value always fits in int64_t.
    static const QRegularExpression signedWhole(QStringLiteral("^[+-]?[0-9]{1,12}$"));
    // Digits are mapped to Latin ones before matching, so any digit form that
    // formatters::toLatinDigits converts is accepted.
    const QString latin = formatters::toLatinDigits(digitalHubText.trimmed());
    if (!signedWhole.match(latin).hasMatch()) return std::nullopt;
    const int64_t n = latin.toLongLong();
    // Zero, including "-0" or "+000", means no adjustment and returns none. "+50" gives 50, while
    // "1.5" fails the pattern and gives none.
    if (n == 0) return std::nullopt;
    return n;
}

std::optional<int64_t> typedDays(const QString& digitalHubText) {
    const Typed t = readTyped(digitalHubText);
    // Only whole values up to a billion in either direction pass: "30" gives 30 and "-5" gives -5,
    // while "2.5" or a blank text gives none.
    if (t.empty || t.unreadable || std::floor(t.value) != t.value || std::abs(t.value) > 1e9) return std::nullopt;
    return static_cast<int64_t>(t.value);
}

QString queueSubtitle(const Json& entry) {
    const auto text = [](const Json& v) { return v.is_null() ? QString() : formatters::asString(v); };
    // The order number always comes first and is kept left-to-right; a null number leaves just
    // "#".
    QStringList parts{bidi_text::ltr(QStringLiteral("#") + text(json::field(entry, "order_number")))};
    const Json& customer = json::field(entry, "customer_name");
    // The customer is added only when non-null, with Latin runs isolated so mixed-script names
    // keep their order.
    if (!customer.is_null()) parts << bidi_text::isolateLatinRuns(text(customer));
    const Json& values = json::field(entry, "checkout_values");
    if (values.is_object()) {
        QStringList pairs;
        // Each checkout field becomes "key: value" with the value kept left-to-right. Pairs are
        // joined with a middle dot and the parts with a dash, so an order with no name and no
        // fields shows only the number part.
        for (auto it = values.begin(); it != values.end(); ++it)
            pairs << bidi_text::isolateLatinRuns(QString::fromStdString(it.key())) + QStringLiteral(": ") +
                         bidi_text::ltr(text(it.value()));
        if (!pairs.isEmpty()) parts << pairs.join(QStringLiteral(" · "));
    }
    return parts.join(QStringLiteral(" — "));
}

QString pointHolders(int64_t customers, int64_t points) {
    // Each count is passed with four word forms, and Fmt::count chooses among them by the number.
    return Fmt::count(customers, QStringLiteral("زبون واحد لديه نقاط"), QStringLiteral("زبونان لديهما نقاط"),
                      QStringLiteral("زبائن لديهم نقاط"), QStringLiteral("زبونًا لديهم نقاط")) +
           QStringLiteral(" · المجموع ") +
           Fmt::count(points, QStringLiteral("نقطة واحدة"), QStringLiteral("نقطتان"), QStringLiteral("نقاط"),
                      QStringLiteral("نقطة")) +
           QStringLiteral(".");
}

QString salesLine(const Json& stats) {
    const auto whole = [&](const char* key) { return formatters::asInt(json::field(stats, key)); };
    // Revenue is formatted in ApiClient::currency; each count is read from the stats object with
    // formatters::asInt.
    return QStringLiteral("مبيعات رقمية ") + Fmt::money(formatters::asDouble(json::field(stats, "revenue")), ApiClient::currency) +
           QStringLiteral(" · ") +
           Fmt::count(whole("orders"), QStringLiteral("منتج واحد سُلّم"), QStringLiteral("منتجان سُلّما"),
                      QStringLiteral("منتجات سُلّمت"), QStringLiteral("منتجًا سُلّم")) +
           QStringLiteral(" · ") +
           Fmt::count(whole("codes_sold"), QStringLiteral("كود واحد"), QStringLiteral("كودان"), QStringLiteral("أكواد"),
                      QStringLiteral("كودًا")) +
           QStringLiteral(" · ") +
           Fmt::count(whole("auto_confirmed"), QStringLiteral("طلب واحد تأكّد تلقائيًا"), QStringLiteral("طلبان تأكّدا تلقائيًا"),
                      QStringLiteral("طلبات تأكّدت تلقائيًا"), QStringLiteral("طلبًا تأكّد تلقائيًا"));
}

QString moveTitle(const LoyaltyMove& move) {
    // A note that is not blank wins over the type's label.
    if (move.note && !move.note->trimmed().isEmpty()) return *move.note;
    static const std::pair<const char*, const char*> kinds[] = {
        {"earn", "نقاط من طلب"},        {"redeem", "صرف نقاط على طلب"}, {"signup", "هدية أول طلب"},
        {"manual", "تعديل يدوي"},       {"adjust", "تعديل يدوي"},       {"expire", "انتهت صلاحيتها"},
        {"expired", "انتهت صلاحيتها"},  {"refund", "أُعيدت مع طلب مسترجع"},
    };
    // "manual" and "adjust" share one label, as do "expire" and "expired". An unknown type is
    // shown as it stands, so a move of type "bonus" with no note shows "bonus".
    for (const auto& [key, words] : kinds)
        if (move.type == QLatin1String(key)) return QString::fromUtf8(words);
    return move.type;
}

}  // namespace digital_hub

QCoro::Task<> DigitalHubService::exportAll() {
    // Unlike the membership and loyalty exports, no format query is sent.
    auto exporting = merchant_tools_service::exportAndShare(QStringLiteral("/dashboard/exports/all"),
                                                            QStringLiteral("store-data.xlsx"));
    co_await std::move(exporting);
}
