/*
 * Builds the Arabic wording and the small decisions of the AI tool screens from server JSON and
 * plain values: photo and product counts, whether an import job is busy or at its daily limit, the
 * text and steps for connecting an outside client with a key, the writer's hint line, and the
 * picture the restyling sheet starts on. Each function works only on its arguments and keeps no
 * state between calls. JSON fields are read with json::field and turned into text or integers with
 * formatters.
 */
#include "models/ai_tools_rules.h"

#include <QDateTime>

#include "core/formatters.h"

namespace {
// Decodes a UTF-8 literal; all the Arabic text in this file goes through here.
QString u(const char* s) { return QString::fromUtf8(s); }

// Arabic counting: one and two have their own words, 3 to 10 (by the last two digits) the
// plural, the rest the singular accusative.
QString counted(int n, const char* one, const char* two, const char* few, const char* many) {
    // One and two give the word alone with no digit. The few and many suffixes begin with a space
    // because the number is put in front of them.
    if (n == 1) return u(one);
    if (n == 2) return u(two);
    // Only the last two digits pick the form: 13 gives r=13 and the singular, 103 gives r=3 and
    // the plural, and 111 gives r=11 and the singular. Zero and negative counts give r of 0 or
    // below, so they take the `many` form.
    const int r = n % 100;
    return QString::number(n) + u(r >= 3 && r <= 10 ? few : many);
}
}  // namespace

namespace ai_import_rules {

QString photoCount(int n) { return counted(n, "صورة واحدة", "صورتين", " صور", " صورة"); }

QString productCount(int n) { return counted(n, "منتجًا واحدًا", "منتجين", " منتجات", " منتجًا"); }

QString runLabel(int approved) {
    // A count of zero or below asks the merchant to approve a product instead of offering a run.
    if (approved <= 0) return u("وافق على منتج لتُنشئه");
    return u("أنشئ ") + productCount(approved) + u(" كمسودّة");
}

bool isBusy(const Json& job) {
    // Any status outside these four counts as not busy.
    const QString status = formatters::asString(json::field(job, "status"));
    return status == QLatin1String("pending") || status == QLatin1String("running") ||
           status == QLatin1String("extracting") || status == QLatin1String("queued");
}

bool atLimit(const Json& limits) {
    // Anything that is not an object never blocks a start.
    if (!limits.is_object()) return false;
    const Json& perDay = json::field(limits, "jobs_per_day");
    // A null jobs_per_day falls back to 3. The comparison is >=, so with that default a start is
    // refused once used_today reaches 3.
    const int64_t allowed = perDay.is_null() ? 3 : formatters::asInt(perDay);
    return formatters::asInt(json::field(limits, "used_today")) >= allowed;
}

QString limitLine(const Json& limits) {
    // Gives empty text for anything that is not an object, as atLimit lets such input through.
    if (!limits.is_object()) return {};
    // Each field is shown as the text formatters::asString makes of it, with no other formatting.
    auto shown = [&](const char* key) { return formatters::asString(json::field(limits, key)); };
    return u("حدّ اليوم: ") + shown("used_today") + u(" من ") + shown("jobs_per_day") + u(" عمليات · حتى ") +
           shown("max_images") + u(" صورة في المرة");
}

}  // namespace ai_import_rules

namespace ai_connect_rules {

namespace {
// The name the JSON configurations register the server under.
const char* kServer = "vornek";
}

QString clientConfig(const QString& client, const QString& url, const QString& shownKey) {
    // An empty shownKey puts the placeholder into the text, so the user sees where their key
    // belongs.
    const QString key = shownKey.isEmpty() ? kKeyPlaceholder : shownKey;
    const std::string bearer = "Bearer " + key.toStdString();
    // The kCode client gets a single shell command line instead of a JSON document.
    if (client == QLatin1String(kCode))
        return QStringLiteral("claude mcp add --transport http vornek ") + url + QStringLiteral(" --header \"Authorization: ") +
               QStringLiteral("Bearer ") + key + QStringLiteral("\"");
    Json server = Json::object();
    // kCursor points straight at the URL with the header. Every other client name, kDesktop or
    // unknown, gets a launched command whose args refer to the AUTH_HEADER variable, and the env
    // block holds the bearer value.
    if (client == QLatin1String(kCursor)) {
        server["url"] = url.toStdString();
        server["headers"] = Json{{"Authorization", bearer}};
    } else {
        server["command"] = "npx";
        server["args"] = Json::array({"-y", "mcp-remote", url.toStdString(), "--header", "Authorization:${AUTH_HEADER}"});
        server["env"] = Json{{"AUTH_HEADER", bearer}};
    }
    // The server is nested under mcpServers so the whole text can be pasted as a config file;
    // dump(2) indents by two spaces.
    Json doc = Json::object();
    doc["mcpServers"] = Json::object();
    doc["mcpServers"][kServer] = server;
    return QString::fromStdString(doc.dump(2));
}

QStringList clientSteps(const QString& client) {
    // Uses the same split as clientConfig: kCursor, then kCode, and any other name falls to the
    // desktop steps.
    if (client == QLatin1String(kCursor))
        return {u("من Cursor: Settings ← MCP ← Add new MCP server (أو افتح الملف ~/.cursor/mcp.json)."),
                u("الصق النص أدناه واحفظ."), u("حين ترى النقطة الخضراء بجانب «vornek»، اسأل في المحادثة عن متجرك.")};
    if (client == QLatin1String(kCode))
        return {u("افتح الطرفية (يجب أن يكون Claude Code مثبّتًا)."), u("الصق الأمر أدناه واضغط Enter."),
                u("شغّل claude واسأل عن متجرك.")};
    return {u("على الكمبيوتر: نزّل Claude Desktop من https://claude.ai/download وسجّل الدخول، ونزّل Node.js من "
              "https://nodejs.org (مرة واحدة)."),
            u("من Claude: الإعدادات (Settings) ← Developer ← Edit Config. سيفتح لك ملف claude_desktop_config.json."),
            u("الصق النص أدناه في الملف (إذا كان فيه محتوى سابق، أضف «vornek» داخل mcpServers) واحفظه."),
            u("أغلق Claude كليًا وافتحه من جديد، واسأله: «ما أكثر منتج مبيعًا هذا الشهر؟».")};
}

QString configNote(bool keyShown) {
    const QString head = keyShown ? u("المفتاح موضوع في النص — انسخه كاملًا.")
                                  : u("استبدل «المفتاح_هنا» بالمفتاح الذي نسخته عند إنشائه. أضعته؟ أنشئ مفتاحًا جديدًا.");
    return head + u(" ChatGPT وClaude على المتصفح لا يقبلان المفتاح بهذه الطريقة بعد.");
}

QString keyDate(const Json& value) {
    if (value.is_null()) return u("—");
    const QString text = formatters::asString(value).trimmed();
    // Tries ISO with milliseconds first and then plain ISO. Text that neither reads gives the
    // dash, not an invalid date.
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid()) at = QDateTime::fromString(text, Qt::ISODate);
    if (!at.isValid()) return u("—");
    // The parts are not zero-padded, so month 3 and day 5 appear as "/3/5".
    const QDate d = at.date();
    return QString::number(d.year()) + QLatin1Char('/') + QString::number(d.month()) + QLatin1Char('/') +
           QString::number(d.day());
}

QString keyLine(const Json& key) {
    const Json& used = json::field(key, "last_used_at");
    // A null last_used_at means the key has never been used. created_at goes through keyDate, so a
    // missing one shows the dash.
    const QString usage = used.is_null() ? u("لم يُستخدم بعد") : u("آخر استخدام ") + keyDate(used);
    return u("أُنشئ ") + keyDate(json::field(key, "created_at")) + u(" · ") + usage;
}

}  // namespace ai_connect_rules

namespace writer_rules {

// Surrounding spaces don't count. size() counts UTF-16 units.
bool ready(const QString& name) { return name.trimmed().size() >= 3; }

Hint hint(bool isReady, bool done, bool usedImage, bool hasPhoto) {
    // The order matters. Not being ready wins over everything, then come the hints shown before
    // writing (with or without a photo), then the outcomes. A photo that is present while
    // usedImage is false after writing gives the warning look.
    if (!isReady) return {u("اكتب اسم المنتج أولًا، ثم اضغط الزر."), HintLook::Plain};
    if (!done && hasPhoto) return {u("سننظر في صورة منتجك ونكتب الوصف ووصف غوغل مما فيها."), HintLook::Plain};
    if (!done) return {u("سنكتب الوصف ووصف غوغل من اسم المنتج. أضف صورة أولًا ليصبح الوصف أدقّ."), HintLook::Plain};
    if (usedImage) return {u("✅ كتبنا الوصف من صورة منتجك — راجعه وعدّله قبل الحفظ."), HintLook::Done};
    if (hasPhoto) return {u("⚠️ تعذّرت قراءة الصورة هذه المرة، فكتبنا من الاسم. راجع التفاصيل جيدًا."), HintLook::Warning};
    return {u("✅ كتبنا الوصف — راجعه وعدّله كما تشاء قبل الحفظ."), HintLook::Done};
}

}  // namespace writer_rules

namespace restyle_rules {

int startIndex(const QStringList& urls, std::optional<int> index, const std::optional<QString>& mainUrl) {
    // A position inside the list wins; a negative or too-large index falls through to the main
    // picture.
    if (index && *index >= 0 && *index < urls.size()) return *index;
    if (mainUrl) {
        // indexOf gives -1 when the main URL is not in the list, which falls through to 0. An
        // empty list also gives 0.
        const int at = static_cast<int>(urls.indexOf(*mainUrl));
        if (at >= 0) return at;
    }
    return 0;
}

}  // namespace restyle_rules
