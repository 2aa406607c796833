// The readers and writers of a section's data, the editor's design rules and the pop-up form.

#include <QTimeZone>
#include <algorithm>
#include <cmath>

#include "core/formatters.h"
#include "models/store_sections.h"

namespace section_rules {

namespace {
// Turns a UTF-8 literal, such as the Arabic label texts below, into a QString.
QString u(const char* s) { return QString::fromUtf8(s); }
// A JSON null becomes an empty QString. Every other value goes through formatters::asString, so
// numbers and booleans are read as text too.
QString textOf(const Json& v) { return v.is_null() ? QString() : formatters::asString(v); }
}  // namespace

// Only an explicit boolean false hides a section. A missing key, a null, or a value of another
// kind all count as shown.
bool isShown(const Json& section) {
    const Json& v = json::field(section, "visible");
    return !(v.is_boolean() && !v.get<bool>());
}

// Names a section in the editor's list. It uses the first non-blank text among title, eyebrow and
// badge, in that order. Failing that, it uses the item count and a noun, for example "3" for three
// items. Otherwise it uses the untitled placeholder. For example, data {"title":"
// ","eyebrow":"New"} gives "New".
QString label(const Json& section) {
    const Json& data = json::field(section, "data");
    if (data.is_object()) {
        for (const char* key : {"title", "eyebrow", "badge"}) {
            const QString t = textOf(json::field(data, key)).trimmed();
            if (!t.isEmpty()) return t;
        }
        const Json& items = json::field(data, "items");
        if (items.is_array() && !items.empty()) return QString::number(items.size()) + u(" عنصر");
    }
    return u("— بلا عنوان —");
}

// Repeatable types are always offered. A non-repeatable type is offered only while no section of
// that type is present. The result keeps the catalogue's order, so with a "hero" on the page, hero
// is left out and "categories" comes first.
std::vector<const StoreSectionDef*> addable(const std::vector<Json>& sections) {
    QStringList present;
    for (const Json& s : sections) present << textOf(json::field(s, "type"));
    std::vector<const StoreSectionDef*> out;
    for (const StoreSectionDef& def : StoreSectionDef::all())
        if (def.repeatable || !present.contains(QString::fromUtf8(def.type))) out.push_back(&def);
    return out;
}

// A field with showIf needs that switch to be explicitly true; a missing switch hides the field,
// unlike isShown. Every products field also needs source to be exactly "picked", whether or not it
// has a showIf.
bool fieldShown(const SectionField& field, const Json& data) {
    if (field.showIf) {
        const Json& on = json::field(data, field.showIf);
        if (!(on.is_boolean() && on.get<bool>())) return false;
    }
    if (field.kind == FieldKind::products) {
        const Json& source = json::field(data, "source");
        if (!(source.is_string() && source.get<std::string>() == "picked")) return false;
    }
    return true;
}

// Integers pass through unchanged. Finite floats are truncated toward zero, so 2.9 gives 2 and
// -2.9 gives -2. Strings are trimmed and read as base-10 whole numbers, so " 7 " gives 7 and "7.5"
// gives none. Anything else, including null, gives none.
std::optional<int64_t> readWhole(const Json& value) {
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        return static_cast<int64_t>(std::trunc(d));
    }
    if (value.is_string()) {
        bool ok = false;
        const qlonglong n = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok) return n;
    }
    return std::nullopt;
}

// An unreadable rating counts as 5 stars, then the value is clamped into 0..5. So "9" shows 5, -1
// shows 0, and a missing rating shows 5.
int stars(const Json& value) {
    const int64_t n = readWhole(value).value_or(5);
    return static_cast<int>(std::clamp<int64_t>(n, 0, 5));
}

// Only an unreadable value falls back to the field's min. A readable value is returned unclamped,
// so a stored 1 with min 2 stays 1.
int64_t number(const Json& value, int min) { return readWhole(value).value_or(min); }

// The upper bound is max(min, max) so the clamp range stays valid even if max is below min. For
// example, value 20 with 2..12 gives 12, and value 1 gives 2.
int sliderPosition(int64_t value, int min, int max) {
    return static_cast<int>(std::clamp<int64_t>(value, min, std::max(min, max)));
}

// A null value, or text matching no option exactly, selects index 0. The first entry of an option
// list is therefore what the editor shows for a missing or unknown value.
int choiceIndex(const SectionField& field, const Json& value) {
    if (value.is_null()) return 0;
    const QString stored = textOf(value);
    for (size_t i = 0; i < field.options.size(); ++i)
        if (stored == QString::fromUtf8(field.options[i].value)) return static_cast<int>(i);
    return 0;
}

// Removes only the first "#", wherever it sits, then trims nothing further. Six digits get an
// opaque "FF" alpha in front, eight digits are read as ARGB, and any other length gives none. For
// example, " #4338ca " gives 0xFF4338CA, and "#ABC" gives none.
std::optional<uint32_t> parseColor(const QString& text) {
    QString t = text.trimmed();
    const int hash = t.indexOf(QLatin1Char('#'));
    if (hash >= 0) t.remove(hash, 1);
    if (t.size() == 6) t.prepend(QStringLiteral("FF"));
    if (t.size() != 8) return std::nullopt;
    bool ok = false;
    const uint value = t.toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    return static_cast<uint32_t>(value);
}

// Alpha is dropped and leading zeros are padded back. For example, 0xFF0000FF gives "#0000FF", not
// "#FF".
QString colorText(uint32_t argb) {
    return QLatin1Char('#') + QString::number(argb & 0xFFFFFFu, 16).rightJustified(6, QLatin1Char('0')).toUpper();
}

// Tries ISO with milliseconds first, then plain ISO, then a bare ISO date, which is taken as
// midnight. Blank text gives none without any parsing.
std::optional<QDateTime> parseDateTime(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!d.isValid()) d = QDateTime::fromString(t, Qt::ISODate);
    if (!d.isValid()) {
        const QDate day = QDate::fromString(t, Qt::ISODate);
        if (!day.isValid()) return std::nullopt;
        d = QDateTime(day, QTime(0, 0));
    }
    // The parts as stored: a zone written with the text is not converted away.
    return QDateTime(d.date(), d.time());
}

// Writes minute precision with zero padding, so seconds and zone are dropped. For example, year 7
// is written as "0007".
QString dateTimeText(const QDateTime& v) {
    const QDate d = v.date();
    const QTime t = v.time();
    return QStringLiteral("%1-%2-%3T%4:%5")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

// Used for display only: the "T" of the stored form is replaced by a spaced dash. Text that
// parseDateTime rejects gives none, which includes the empty seeds.
std::optional<QString> dateTimeShown(const QString& stored) {
    const auto d = parseDateTime(stored);
    if (!d) return std::nullopt;
    return dateTimeText(*d).replace(QLatin1Char('T'), u("  —  "));
}

// Keeps only the object entries of an array. A value that is not an array gives no rows rather
// than an error.
std::vector<Json> listRows(const Json& value) {
    std::vector<Json> out;
    if (!value.is_array()) return out;
    for (const Json& e : value)
        if (e.is_object()) out.push_back(e);
    return out;
}

// Keeps only string entries. A numeric id, for example, is skipped, not converted.
QStringList pickedIds(const Json& value) {
    QStringList out;
    if (!value.is_array()) return out;
    for (const Json& e : value)
        if (e.is_string()) out << QString::fromStdString(e.get<std::string>());
    return out;
}

// The picture is the first image marked is_primary true. Failing that, it is the first image that
// is an object. The url stays default when no image qualifies or the chosen image's url is null.
PickedRow PickedRow::fromJson(const Json& p) {
    PickedRow row;
    row.id = textOf(json::field(p, "id"));
    row.name = textOf(json::field(p, "name"));
    row.sku = textOf(json::field(p, "sku"));
    const Json& images = json::field(p, "images");
    const Json* chosen = nullptr;
    if (images.is_array()) {
        for (const Json& img : images) {
            if (!img.is_object()) continue;
            if (!chosen) chosen = &img;
            const Json& primary = json::field(img, "is_primary");
            if (primary.is_boolean() && primary.get<bool>()) {
                chosen = &img;
                break;
            }
        }
    }
    if (chosen) {
        const Json& url = json::field(*chosen, "url");
        if (!url.is_null()) row.url = textOf(url);
    }
    return row;
}

// Reads the reply's "data" array. A missing or non-array "data" gives an empty list, and
// non-object entries are skipped.
std::vector<PickedRow> pickedRows(const Json& answer) {
    std::vector<PickedRow> out;
    const Json& data = json::field(answer, "data");
    if (!data.is_array()) return out;
    for (const Json& p : data)
        if (p.is_object()) out.push_back(PickedRow::fromJson(p));
    return out;
}

}  // namespace section_rules

namespace design_rules {

// Once the merchant has touched header or footer, the chosen styles survive a theme change.
// Otherwise resolve is given no stored styles, so the result comes from the new theme's defaults.
std::pair<QString, QString> chromeAfterTheme(bool touched, const QString& header, const QString& footer,
                                             const QString& theme) {
    if (touched) return {header, footer};
    return StoreChrome::resolve(QString(), QString(), theme);
}

// A page value that is not an object is replaced by an empty object first. A blank text erases its
// key instead of storing "". Other texts are stored trimmed, so {"badge":"  "} removes "badge".
void applyPageTexts(Json& page, const std::map<QString, QString>& texts) {
    if (!page.is_object()) page = Json::object();
    for (const auto& [key, text] : texts) {
        const QString t = text.trimmed();
        if (t.isEmpty()) page.erase(key.toStdString());
        else page[key.toStdString()] = t.toStdString();
    }
}

// Uses the same rule as isShown: a missing switch counts as on, and only an explicit false turns
// it off.
bool switchOn(const Json& page, const char* key) {
    const Json& v = json::field(page, key);
    return !(v.is_boolean() && !v.get<bool>());
}

}  // namespace design_rules

// Only an explicit true enables the popup. An empty frequency becomes "once". pages is either
// "all" or "home", and any other stored value, including none, reads as "home".
PopupForm PopupForm::fromRecord(const Json& r) {
    PopupForm f;
    const Json& on = json::field(r, "enabled");
    f.enabled = on.is_boolean() && on.get<bool>();
    f.title = formatters::asString(json::field(r, "title"));
    f.body = formatters::asString(json::field(r, "body"));
    f.couponCode = formatters::asString(json::field(r, "coupon_code"));
    f.buttonText = formatters::asString(json::field(r, "button_text"));
    f.buttonLink = formatters::asString(json::field(r, "button_link"));
    f.imageUrl = formatters::asString(json::field(r, "image_url"));
    f.delaySeconds = formatters::asInt(json::field(r, "delay_seconds"));
    f.frequency = formatters::asString(json::field(r, "frequency"));
    if (f.frequency.isEmpty()) f.frequency = QStringLiteral("once");
    f.pages = formatters::asString(json::field(r, "pages")) == QLatin1String("all") ? QStringLiteral("all")
                                                                                     : QStringLiteral("home");
    return f;
}

// Always writes all ten keys. Every text except image_url is trimmed before storing.
Json PopupForm::toRecord() const {
    Json r = Json::object();
    r["enabled"] = enabled;
    r["title"] = title.trimmed().toStdString();
    r["body"] = body.trimmed().toStdString();
    r["coupon_code"] = couponCode.trimmed().toStdString();
    r["button_text"] = buttonText.trimmed().toStdString();
    r["button_link"] = buttonLink.trimmed().toStdString();
    r["image_url"] = imageUrl.toStdString();
    r["delay_seconds"] = delaySeconds;
    r["frequency"] = frequency.toStdString();
    r["pages"] = pages.toStdString();
    return r;
}

// Only an enabled popup with no title, body or image counts as empty. A disabled popup never does,
// however bare it is.
bool PopupForm::looksEmpty() const {
    return enabled && title.trimmed().isEmpty() && body.trimmed().isEmpty() && imageUrl.isEmpty();
}
