/*
 * Provides the helper rules behind the assistant screen: the message window sent to the server,
 * Arabic lines for failures and the daily quota, hex colour conversion, confirmation and follow-up
 * texts, chart geometry and value text, the capability shortcuts, image links and amounts. The
 * functions keep no state apart from two static tables built on first use. They read reply JSON
 * and AssistantEntry values without changing them.
 */
#include "models/assistant_rules.h"

#include <algorithm>
#include <cmath>

#include "core/bidi_text.h"
#include "core/formatters.h"
#include "models/assistant_conversation.h"

namespace assistant_rules {

namespace {

QString textOf(const Json& entry, const char* key) { return formatters::asString(json::field(entry, key)); }

bool contains(const QString& text, std::initializer_list<const char*> parts) {
    // A plain substring test, case-sensitive, true when any one part occurs anywhere in the text.
    return std::any_of(parts.begin(), parts.end(), [&](const char* p) { return text.contains(QString::fromUtf8(p)); });
}

}  // namespace

std::vector<std::pair<QString, QString>> apiWindow(const std::vector<AssistantEntry>& entries) {
    std::vector<std::pair<QString, QString>> out;
    for (const AssistantEntry& e : entries) {
        // Blank entries are skipped before the window is cut, so they take none of the kWindow
        // slots. Hidden entries are kept.
        if (e.text.trimmed().isEmpty()) continue;
        out.emplace_back(e.roleName(), e.text);
    }
    // Keeps the last kWindow messages, oldest first: with kWindow + 5 messages present, the first
    // 5 are dropped.
    if (out.size() > static_cast<size_t>(kWindow)) out.erase(out.begin(), out.end() - kWindow);
    return out;
}

QString plainFailure(const QString& message) {
    QString text = message;
    const int at = text.indexOf(QStringLiteral("Exception: "));
    // Removes only the first occurrence; 11 is the length of "Exception: " including the space.
    if (at >= 0) text.remove(at, 11);
    return text;
}

QString friendlyError(const QString& message) {
    // The timeout and network checks look at the raw message before any cleanup and match both
    // exception names and Arabic wording.
    if (contains(message, {"TimeoutException", "مهلة"}))
        return QStringLiteral("تأخّر الرد أكثر من اللازم. هناك ضغط الآن — حاول بعد دقيقة 🙏");
    if (contains(message, {"SocketException", "الإنترنت", "تعذّر الاتصال"}))
        return QStringLiteral("لا يوجد اتصال بالإنترنت. تأكّد من الشبكة وحاول مرة أخرى.");
    const QString text = plainFailure(message).trimmed();
    // A cleaned message of up to 160 characters is shown as it is. An empty or longer one gets the
    // generic line.
    if (!text.isEmpty() && text.size() <= 160) return text;
    return QStringLiteral("حدث خلل في الخدمة. حاول مرة أخرى بعد قليل 🙏");
}

std::optional<QString> quotaLine(const std::optional<Json>& quota) {
    if (!quota || !quota->is_object()) return std::nullopt;
    const Json& r = json::field(*quota, "remaining");
    // A remaining that is not a number becomes -1 and gives no line. A line appears only for 0 to
    // 3 chats left.
    const int64_t remaining = r.is_number() ? formatters::asInt(r) : -1;
    const int64_t limit = formatters::asInt(json::field(*quota, "limit"));
    if (remaining < 0 || remaining > 3) return std::nullopt;
    if (remaining == 0)
        return QStringLiteral("انتهت محادثات اليوم (") + QString::number(limit) + QStringLiteral(") — تتجدّد غدًا");
    return QStringLiteral("تبقّى لك ") + QString::number(remaining) + QStringLiteral(" من ") + QString::number(limit) +
           QStringLiteral(" محادثة اليوم");
}

QString colorToHex(uint32_t rgb) {
    // Keeps the low 24 bits, padded to six upper-case hex digits: 0x1D4ED8 gives "#1D4ED8" and
    // 0xFF00 gives "#00FF00".
    return QStringLiteral("#") + QStringLiteral("%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

std::optional<uint32_t> hexToColor(const QString& text) {
    QString t = text.trimmed();
    // Every '#' is removed, not only a leading one. Exactly six hex digits are then required, so a
    // three-digit shorthand gives none.
    t.remove(QLatin1Char('#'));
    if (t.size() != 6) return std::nullopt;
    bool ok = false;
    const uint32_t v = t.toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    return v;
}

const std::vector<uint32_t>& palette() {
    static const std::vector<uint32_t> colors = {0x1D4ED8, 0x0F766E, 0x7C2D12, 0x9D174D,
                                                 0x4338CA, 0x166534, 0xB45309, 0x111827};
    return colors;
}

QString confirmAllText(const Json& answer) {
    QStringList lines;
    const Json& results = json::field(answer, "results");
    if (results.is_array())
        for (const Json& r : results) {
            if (!r.is_object()) continue;
            // Only a literal JSON true gets the check mark; anything else gets the warning mark.
            const bool ok = json::field(r, "ok") == Json(true);
            lines << (ok ? QStringLiteral("✅") : QStringLiteral("⚠️")) + QStringLiteral(" ") + textOf(r, "message");
        }
    return lines.join(QLatin1Char('\n'));
}

QString continueLine(const std::optional<QString>& said) {
    // Without the merchant's own words a default confirmation sentence is used, and the request to
    // carry on is appended either way.
    return said.value_or(QStringLiteral("ضغطت زر التأكيد وانحفظ التغيير.")) +
           QStringLiteral(" تابع إلى الخطوة التالية — وإذا كنت سألتني سؤالًا ولم أُجبك عنه، اسألني إياه من جديد.");
}

std::vector<std::pair<double, double>> linePoints(const std::vector<double>& values, double w, double h) {
    std::vector<std::pair<double, double>> out;
    const size_t n = values.size();
    if (n == 0) return out;
    // The largest value scales every point. Example: values 0, 5, 10 with w=100 and h=50 give x of
    // 0, 50, 100 and y of 46, 27, 8, so the top sits 8 from the edge and the bottom 4.
    double largest = values.front();
    for (double v : values) largest = v > largest ? v : largest;
    for (size_t i = 0; i < n; ++i) {
        // A single value is centred; otherwise x spreads evenly from 0 to w.
        const double x = n == 1 ? w / 2 : w * static_cast<double>(i) / static_cast<double>(n - 1);
        // When the largest value is zero or below, every point sits on the baseline and no
        // division by zero happens.
        const double y = largest > 0 ? (h - 4) - (values[i] / largest * (h - 12)) : h - 4;
        out.emplace_back(x, y);
    }
    return out;
}

double barFill(double value, double largest) {
    // Written as !(largest > 0) so that NaN also gives 0.
    if (!(largest > 0)) return 0;
    return std::clamp(value / largest, 0.0, 1.0);
}

QString chartValueText(double value, bool money, const QString& currency) {
    if (money) return Fmt::money(value, currency);
    // Values that are not money are truncated toward zero: 3.9 shows as 3 and -3.9 as -3.
    return QString::number(static_cast<long long>(std::trunc(value)));
}

const std::vector<Capability>& capabilities() {
    // Built once on the first call and kept afterwards. Each row gives a label, a flag and a
    // starting prompt; prompts that stop mid-sentence leave the rest for the merchant to type.
    static const std::vector<Capability> all = {
        {QStringLiteral("صمّم رئيسيتي"), true, QStringLiteral("صمّملي الصفحة الرئيسية حسب بضاعتي")},
        {QStringLiteral("جهّزلي عرض"), false, QStringLiteral("جهّزلي عرض لـ")},
        {QStringLiteral("أضف قسم"), false, QStringLiteral("ضيف قسم بالرئيسية ")},
        {QStringLiteral("اعمل صفحة"), false, QStringLiteral("اعملي صفحة من نحن")},
        {QStringLiteral("شريط إعلان"), false, QStringLiteral("حط شريط إعلان فوق المتجر مكتوب فيه ")},
        {QStringLiteral("أكتر المنتجات مبيعاً"), true, QStringLiteral("شو أكتر المنتجات مبيعاً؟")},
        {QStringLiteral("مبيعاتي كل يوم"), true, QStringLiteral("ورجيني مبيعاتي كل يوم بآخر ٣٠ يوم")},
        {QStringLiteral("أحسن زبائني"), true, QStringLiteral("مين أحسن زبائني؟")},
        {QStringLiteral("غيّر الأسعار دفعة وحدة"), false, QStringLiteral("زيد أسعار كل المنتجات بنسبة ")},
        {QStringLiteral("رتّب المنتجات"), false, QStringLiteral("انقل المنتجات اللي اسمها فيه ")},
        {QStringLiteral("نبّهني لمّا"), false, QStringLiteral("نبّهني لمّا ")},
        {QStringLiteral("تذكّر عنّي"), false, QStringLiteral("تذكّر إنو ")},
        {QStringLiteral("اختصار جديد"), false, QStringLiteral("خلّي هالطلب اختصار باسم ")},
    };
    return all;
}

QStringList imageLinks(const Json& images) {
    QStringList out;
    if (!images.is_array()) return out;
    for (const Json& i : images) {
        const QString link = formatters::asString(i);
        // Keeps only strings that begin with "http", which admits https too. Other items are
        // dropped and the order is kept.
        if (link.startsWith(QStringLiteral("http"))) out << link;
    }
    return out;
}

QString applyConfirmText(const std::optional<QString>& summary, const Json& settings) {
    QString text = summary.value_or(QStringLiteral("تطبيق إعداد جديد"));
    // With no settings object, or an empty one, only the summary is returned.
    if (!settings.is_object() || settings.empty()) return text;
    text += QStringLiteral("\n\nسيتغيّر في إعدادات المتجر:");
    for (auto it = settings.begin(); it != settings.end(); ++it)
        text += QStringLiteral("\n• ") + bidi_text::ltr(QString::fromStdString(it.key()));
    return text;
}

QString amountText(const Json& value, const QString& currency) {
    // Numbers are formatted as money; anything else is shown as the text formatters::asString
    // makes of it.
    if (value.is_number()) return Fmt::money(value.get<double>(), currency);
    return formatters::asString(value);
}

}  // namespace assistant_rules
