/*
 * Reads and writes the offline payment methods of the store settings, and holds the small rules of
 * the gateway, domain, team and link screens. PaymentMethodsValues::fromSettings turns the stored
 * record into the switches and texts the screen edits, and body turns them back into a partial
 * update; payment_rules does the number and company-list conversions in both directions, so a
 * joined list splits back into the same names. gateway_rules ranks an account's state and
 * assembles a credentials body from a descriptor's fields. The remaining functions map stored
 * status words to Arabic labels and compose the domain support message and the link detail line.
 */
#include "models/channel_rules.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

#include "core/formatters.h"
#include "models/model_util.h"
#include "models/traffic_records.h"

using namespace model_util;

namespace {

// Only the JSON value true switches a method on.
bool on(const Json& o, std::string_view key) {
    // A string "true" or the number 1 reads as off.
    const Json& v = json::field(o, key);
    return v.is_boolean() && v.get<bool>();
}

// The stored value as text; empty for absent or null.
QString textIn(const Json& o, std::string_view key) { return formatters::asString(json::field(o, key)); }

// A blank or whitespace-only field is sent as null rather than "", and other text is sent trimmed.
Json textOrNull(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return nullptr;
    return t.toStdString();
}

}  // namespace

// A null deposit type falls back to "percent", the same default the struct starts with.
PaymentMethodsValues PaymentMethodsValues::fromSettings(const Json& s) {
    PaymentMethodsValues v;
    v.cod = on(s, "cod_enabled");
    v.deposit = on(s, "cod_deposit_enabled");
    const Json& type = json::field(s, "cod_deposit_type");
    v.depositType = type.is_null() ? QStringLiteral("percent") : formatters::asString(type);
    v.depositValue = textIn(s, "cod_deposit_value");
    v.shamCash = on(s, "sham_cash_enabled");
    v.shamCashAccount = textIn(s, "sham_cash_account");
    v.syriatelCash = on(s, "syriatel_cash_enabled");
    v.syriatelCashNumber = textIn(s, "syriatel_cash_number");
    v.mtnCash = on(s, "mtn_cash_enabled");
    v.mtnCashNumber = textIn(s, "mtn_cash_number");
    v.moneyTransfer = on(s, "money_transfer_enabled");
    v.transferName = textIn(s, "money_transfer_name");
    v.transferPhone = textIn(s, "money_transfer_phone");
    v.transferCompanies = payment_rules::joinCompanies(json::field(s, "money_transfer_companies"));
    return v;
}

// For a digital or service store, cash on delivery is forced off and the four deposit keys are
// left out, whatever the screen holds.
Json PaymentMethodsValues::body(bool digitalOrService) const {
    Json b = Json::object();
    b["cod_enabled"] = digitalOrService ? false : cod;
    if (!digitalOrService) {
        // A deposit is sent as enabled only while cash on delivery is on as well.
        b["cod_deposit_enabled"] = cod && deposit;
        b["cod_deposit_type"] = depositType.toStdString();
        b["cod_deposit_value"] = payment_rules::typedNumber(depositValue);
    }
    b["sham_cash_enabled"] = shamCash;
    b["sham_cash_account"] = textOrNull(shamCashAccount);
    b["syriatel_cash_enabled"] = syriatelCash;
    b["syriatel_cash_number"] = textOrNull(syriatelCashNumber);
    b["mtn_cash_enabled"] = mtnCash;
    b["mtn_cash_number"] = textOrNull(mtnCashNumber);
    b["money_transfer_enabled"] = moneyTransfer;
    b["money_transfer_name"] = textOrNull(transferName);
    b["money_transfer_phone"] = textOrNull(transferPhone);
    // The companies are split again from the typed text, so "A، B,,C" is sent as ["A","B","C"].
    Json companies = Json::array();
    for (const QString& c : payment_rules::splitCompanies(transferCompanies)) companies.push_back(c.toStdString());
    b["money_transfer_companies"] = companies;
    return b;
}

namespace payment_rules {

// U+066B is the Arabic decimal separator, so either separator makes a decimal: "12" goes out as
// the integer 12, "12.0" as the decimal 12.0. Integers at or above 9e15 stay decimals, because
// near 2^53 a double no longer holds every whole number exactly.
Json typedNumber(const QString& text) {
    const QString t = text.trimmed();
    const std::optional<double> n = formatters::parseTypedNumber(t);
    if (!n) return nullptr;
    const bool decimal = t.contains(QLatin1Char('.')) || t.contains(QChar(0x066B));
    if (!decimal && std::abs(*n) < 9.0e15) return static_cast<int64_t>(std::llround(*n));
    return *n;
}

QStringList splitCompanies(const QString& text) {
    // Built once and reused, since the expression never changes.
    static const QRegularExpression separators(QStringLiteral("[،,\\n\\r]"));
    QStringList out;
    for (const QString& piece : text.split(separators)) {
        const QString name = piece.trimmed();
        if (!name.isEmpty()) out << name;
    }
    return out;
}

// Names are joined with "، ", a separator splitCompanies splits at again. A non-list value,
// including null, gives "".
QString joinCompanies(const Json& stored) {
    if (!stored.is_array()) return {};
    QStringList names;
    for (const Json& n : stored) names << formatters::asString(n);
    return names.join(QStringLiteral("، "));
}

}  // namespace payment_rules

namespace gateway_rules {

// The order of checks decides ties. A non-null last_error wins over everything, so a disabled
// account with an error reads as rejected, and test mode shows only for an enabled account.
GatewayStatus status(const Json& account) {
    if (!account.is_object()) return GatewayStatus::NotLinked;
    if (!json::field(account, "last_error").is_null()) return GatewayStatus::Rejected;
    if (!on(account, "enabled")) return GatewayStatus::Stopped;
    if (on(account, "is_test")) return GatewayStatus::TestMode;
    return GatewayStatus::Live;
}

// The final return covers a value outside the five named cases.
QString statusLabel(GatewayStatus s) {
    switch (s) {
    case GatewayStatus::NotLinked: return QStringLiteral("غير مربوط");
    case GatewayStatus::Rejected: return QStringLiteral("المفاتيح مرفوضة");
    case GatewayStatus::Stopped: return QStringLiteral("مربوط · متوقف");
    case GatewayStatus::TestMode: return QStringLiteral("يعمل · تجربة");
    case GatewayStatus::Live: return QStringLiteral("شغّال");
    }
    return {};
}

// A missing or non-array "fields" gives an empty list.
std::vector<Json> fields(const Json& descriptor) {
    std::vector<Json> out;
    const Json& list = json::field(descriptor, "fields");
    if (list.is_array())
        for (const Json& f : list)
            if (f.is_object()) out.push_back(f);
    return out;
}

// A null stored value counts as absent, the same as a missing key or a "values" that is not an
// object.
std::optional<QString> storedValue(const Json& account, const QString& fieldKey) {
    const Json& values = json::field(account, "values");
    if (!values.is_object()) return std::nullopt;
    const std::string key = fieldKey.toStdString();
    if (!values.contains(key) || values[key].is_null()) return std::nullopt;
    return formatters::asString(values[key]);
}

// Fields are walked in descriptor order, and each one writes exactly one key.
Json credentials(const Json& descriptor, const std::map<QString, QString>& typed,
                 const std::map<QString, QString>& chosen) {
    Json out = Json::object();
    const Json& account = json::field(descriptor, "account");
    for (const Json& f : fields(descriptor)) {
        const QString key = textIn(f, "key");
        const Json& options = json::field(f, "options");
        // Chosen value first, then the stored one, then the first option key. An empty options
        // object sends "".
        if (options.is_object()) {
            QString value;
            if (auto it = chosen.find(key); it != chosen.end()) value = it->second;
            else if (auto stored = storedValue(account, key)) value = *stored;
            else if (!options.empty()) value = QString::fromStdString(options.begin().key());
            out[key.toStdString()] = value.toStdString();
        } else {
            // A field not in `typed` sends "", the same as an untouched one.
            const auto it = typed.find(key);
            out[key.toStdString()] = (it == typed.end() ? QString() : it->second.trimmed()).toStdString();
        }
    }
    return out;
}

}  // namespace gateway_rules

namespace domain_rules {

// An absent status becomes the empty string and falls through to the no-domain label, as does any
// unlisted value.
QString statusLabel(const std::optional<QString>& status) {
    const QString s = status.value_or(QString());
    if (s == QLatin1String("pending_dns")) return QStringLiteral("بانتظار سجلّات النطاق");
    if (s == QLatin1String("verified")) return QStringLiteral("السجلّات صحيحة — بانتظار الشهادة");
    if (s == QLatin1String("live")) return QStringLiteral("يعمل");
    if (s == QLatin1String("failed")) return QStringLiteral("تعذّر الإكمال");
    return QStringLiteral("لا يوجد نطاق مربوط");
}

QString pretty(const QString& address) {
    QString s = address;
    if (s.startsWith(QLatin1String("http://"))) s = s.mid(7);
    else if (s.startsWith(QLatin1String("https://"))) s = s.mid(8);
    if (s.endsWith(QLatin1Char('/'))) s.chop(1);
    return s;
}

// Lines are joined with line breaks. Without hasState the status passes as absent and reads as no
// domain linked, even when a status is set.
QString supportMessage(const SupportContext& c, bool buy) {
    QStringList lines;
    lines << QStringLiteral("مرحباً، أنا ") + c.userName + QStringLiteral(" من متجر «") + c.storeName +
                 QStringLiteral("».");
    if (buy) {
        lines << QStringLiteral("ما عندي نطاق خاص وبدّي أحصل على واحد — كم التكلفة وشو الخطوات؟");
    } else {
        lines << QStringLiteral("بحاجة مساعدة بربط نطاقي بالمتجر.");
        const QString domain = c.domain.value_or(QString());
        lines << QStringLiteral("النطاق: ") + (domain.isEmpty() ? QStringLiteral("—") : domain);
        lines << QStringLiteral("الحالة: ") + statusLabel(c.hasState ? c.status : std::nullopt);
        if (c.error) lines << QStringLiteral("آخر رسالة: ") + *c.error;
    }
    // The storefront line is added in both variants, but only when the address is not empty.
    if (!c.storefrontUrl.isEmpty()) lines << QStringLiteral("كافريل: ") + c.storefrontUrl;
    return lines.join(QLatin1Char('\n'));
}

}  // namespace domain_rules

namespace team_rules {

QString roleLabel(const QString& role) {
    if (role == QLatin1String("owner")) return QStringLiteral("المالك");
    if (role == QLatin1String("admin")) return QStringLiteral("مدير");
    if (role == QLatin1String("staff")) return QStringLiteral("موظف");
    if (role == QLatin1String("cashier")) return QStringLiteral("كاشير");
    return role;
}

}  // namespace team_rules

namespace link_rules {

// Only ASCII letters, digits and "-" survive; Arabic letters, spaces and "_" are dropped. "My
// Code_1" becomes "mycode1".
QString filterCode(const QString& text) {
    QString out;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-')
            out += ch;
    }
    return out.toLower();
}

QString shortDate(const QDate& d) {
    return QString::number(d.year()) + QLatin1Char('/') + QString::number(d.month()) + QLatin1Char('/') +
           QString::number(d.day());
}

// Any other status, including an empty one, reads as running.
QString statusLabel(const QString& status) {
    if (status == QLatin1String("paused")) return QStringLiteral("متوقف");
    if (status == QLatin1String("expired")) return QStringLiteral("انتهت صلاحيته");
    if (status == QLatin1String("full")) return QStringLiteral("بلغ حدّه");
    return QStringLiteral("شغّال");
}

namespace {
// Three formats are tried in turn: ISO date-time with milliseconds, then plain ISO date-time, then
// date only. A non-string or unparsable value means no expiry.
std::optional<QDate> expiry(const Json& link) {
    const Json& v = json::field(link, "expires_at");
    if (!v.is_string()) return std::nullopt;
    const QString s = QString::fromStdString(v.get<std::string>()).trimmed();
    QDateTime t = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!t.isValid()) t = QDateTime::fromString(s, Qt::ISODate);
    if (t.isValid()) return t.date();
    const QDate d = QDate::fromString(s, Qt::ISODate);
    if (d.isValid()) return d;
    return std::nullopt;
}
}  // namespace

// Each piece is added only when its data is there, so the line can be empty.
QString detailLine(const Json& link) {
    QStringList pieces;
    const QString channel = formatters::asString(json::field(link, "channel"));
    if (!channel.isEmpty()) pieces << traffic_labels::label(channel);
    if (const auto d = expiry(link)) pieces << QStringLiteral("حتى ") + shortDate(*d);
    const Json& cap = json::field(link, "max_uses");
    // The cap piece appears only when max_uses is not null; the orders so far come from
    // stats.orders.
    if (!cap.is_null()) {
        const int64_t orders = formatters::asInt(json::field(json::field(link, "stats"), "orders"));
        pieces << QString::number(orders) + QStringLiteral(" من ") +
                      Fmt::count(formatters::asInt(cap), QStringLiteral("طلب واحد"), QStringLiteral("طلبين"),
                                 QStringLiteral("طلبات"), QStringLiteral("طلبًا"));
    }
    return pieces.join(QStringLiteral(" · "));
}

}  // namespace link_rules
