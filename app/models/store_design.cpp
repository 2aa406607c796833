/*
 * Holds the fixed catalogue of storefront themes, header and footer styles, page templates,
 * per-theme defaults, colour presets, palette and page settings, and answers lookups against it.
 * Every lookup matches keys exactly and falls back on unknown input: themes fall back to
 * "classic", chrome styles and templates to the theme's defaults. StoreDesign reads and writes the
 * stored settings JSON. Those stored keys go through StoreThemes, StoreChrome and StorePages to
 * become what the editor shows. store_preview builds a storefront link carrying unsaved choices as
 * query values.
 */
#include "models/store_design.h"

#include <QUrl>
#include <array>
#include <random>

#include "core/formatters.h"

namespace {

// Order matters: index 7 must stay "classic", because StoreThemes::of returns kThemes[7] as its
// fallback. Entries marked legacy are left out of pickable unless they are the current theme.
constexpr StoreThemeDef kThemes[] = {
    {"catalog", "كتالوج", "غلاف وشعار، ولافتات، وبحث وتصنيفات، وكل المنتجات في صفحة واحدة",
     "لأي متجر يبيع من كتالوج: ملابس، جوارب، بقالة، إكسسوارات، جملة ومفرّق", false, "split", "start", 8, 0xFFFFFFFF,
     0xFFFAFAFA, 0xFF131313, 0xFFEEEEEE, false},
    {"lumina", "لومينا", "فخم وهادئ: شعارك في حلقة نحاسية، واسمك بخط عربي كلاسيكي، والصور تحت قوس دمشقي",
     "الأزياء الراقية، المجوهرات، العطور، القطع المصنوعة يدوياً", false, "editorial", "center", 4, 0xFFFAF9F6,
     0xFFFFFFFF, 0xFF0D1117, 0xFFE7E6E4, false},
    {"pulse", "بولس", "داكن وتقني: شبكة مضيئة بلونك، وبطاقات كثيفة، والمواصفات في جدول بصفحة المنتج",
     "الإلكترونيات، الموبايلات، الإكسسوارات التقنية، الألعاب", true, "panel", "bar", 2, 0xFF0B0F17, 0xFF161F2E,
     0xFFF2F7FF, 0xFF2A3445, false},
    {"botanica", "بوتانيكا", "طبيعي وناعم: لوح بلونك بأشكال أوراق، وتصنيفات في دوائر، والسعر على ورق كرافت",
     "العناية بالبشرة، الأعشاب، المنتجات العضوية، الصحّة", false, "panel", "start", 8, 0xFFF5F2EB, 0xFFFFFFFF,
     0xFF1E332D, 0xFFE5E9E8, false},
    {"nova", "نوفا", "جريء وشبابي: اسم متجرك ضخم، وشريط يدور بوصفك، وإطارات سوداء بظل صلب",
     "الستريت وير، السنيكرز، الكابات، المنتجات الشبابية", false, "overlay", "bar", 0, 0xFFF0F0F0, 0xFFFFFFFF,
     0xFF050505, 0xFF050505, false},
    {"rack", "شمّاعة", "رف ملابس حقيقي: قطعك معلّقة على قضيب، يسحبها الزبون ويُنزل قطعة ليراها",
     "الملابس، الجاكيتات والقمصان، العبايات، الحقائب — أي قطعة تُعلَّق", false, "editorial", "center", 0,
     0xFFECEAE5, 0xFFF4F2EE, 0xFF1A1815, 0xFFD9D6D0, false},
    {"spot", "سبوت", "داكن وضوء واحد على القطعة: كومة تُسحب، والمقاسات والشراء في ورقة من الأسفل",
     "الستريت وير، الجاكيتات، الهوديز، الحقائب والأحذية", true, "panel", "center", 16, 0xFF121212, 0xFF1B1B1B,
     0xFFF2F0EB, 0xFF2B2B2B, false},
    {"classic", "صافي", "أبيض دافئ، مساحات واسعة، خط كبير — بلا ظلال ولا زخرفة",
     "العناية بالبشرة، العطور، الهدايا، المنتجات المصنوعة يدوياً", false, "overlay", "center", 4, 0xFFFAF8F4,
     0xFFFAF8F4, 0xFF1C1917, 0xFFE6E0D6, true},
    {"aurora", "نبض", "ألوان قوية، خطوط ضخمة، ظلال صلبة — طاقة وحيوية",
     "الأزياء الشبابية، الرياضة، مستحضرات التجميل، المنتجات الجديدة", false, "panel", "start", 16, 0xFFFFFFFF,
     0xFFFFFFFF, 0xFF0A0A0A, 0xFF1A1A1A, true},
    {"noir", "مجلّة", "أبيض ناصع، خطوط فاصلة رفيعة، زوايا حادّة وحروف مباعدة",
     "المجوهرات، الأزياء الراقية، الساعات، المتاجر المختارة", false, "editorial", "editorial", 0, 0xFFFFFFFF,
     0xFFFFFFFF, 0xFF000000, 0xFF111111, true},
    {"souq", "سوق", "كثافة عالية، أسعار بارزة، شارات خصم — كل شيء واضح وسريع",
     "الإلكترونيات، البقالة، الأدوات، المتاجر كثيرة المنتجات", false, "panel", "bar", 8, 0xFFF1F5F9, 0xFFFFFFFF,
     0xFF0F172A, 0xFFDDE3EA, true},
    {"tech", "تِك", "أبيض ناصع للمنتج، حدود دقيقة، أرقام واضحة — ترتيب تقني",
     "الإلكترونيات، الأجهزة، الملحقات، قطع الكمبيوتر والموبايل", false, "split", "bar", 12, 0xFFF6F7F9, 0xFFFFFFFF,
     0xFF111418, 0xFFE3E6EB, true},
};

// The key of each option is what hasKey matches and what StoreChrome::resolve keeps; any other
// stored value is replaced by the theme's default.
constexpr ChromeOption kHeaders[] = {
    {"classic", "كلاسيك", "الشعار يمين، روابط التنقّل بالوسط، السلة والبحث يسار. الشكل المتوازن الذي يعرفه كل زبون."},
    {"centered", "شعار بالوسط", "الشعار كبير بالوسط والروابط تحته بسطر منفصل — شكل تحريري يبرز اسم متجرك."},
    {"minimal", "مبسّط", "شعار + زر قائمة + سلة فقط. الروابط تفتح بقائمة جانبية — يناسب المتاجر الفخمة قليلة الأقسام."},
    {"search", "بحث بارز", "خانة بحث عريضة في وسط الهيدر — الأفضل للمتاجر كثيرة المنتجات والأقسام."},
};

constexpr ChromeOption kFooters[] = {
    {"columns", "أعمدة", "أعمدة روابط + معلومات التواصل. الشكل الحالي."},
    {"rich", "أعمدة + نشرة", "نفس الأعمدة مع خانة اشتراك بالنشرة وشعارات طرق الدفع — الأكثر استخداماً بالمتاجر الحديثة."},
    {"minimal", "مبسّط", "سطر واحد: الشعار، روابط قليلة، وأيقونات التواصل. هادئ ولا يسحب الانتباه."},
    {"bold", "بارز", "شريط بلون متجرك مع اسم المتجر بحجم كبير فوق الأعمدة — ينهي الصفحة بقوة."},
};

constexpr ChromeOption kProductTemplates[] = {
    {"classic", "عمودان",
     "الصور على جهة والمعلومات على الجهة الثانية وتبقى ثابتة أثناء التمرير. الشكل الحالي — الأفضل للمنتجات كثيرة الخيارات."},
    {"gallery", "معرض", "الصور فوق بعضها بعرض كامل ثم المعلومات تحتها. يناسب ما يُباع بصوره: الأزياء، الأثاث، الديكور."},
    {"panorama", "بانوراما", "صورة بعرض الشاشة كاملاً ثم المعلومات وسط الصفحة. الأكثر فخامة، والأنسب للمنتج المميّز."},
};

constexpr ChromeOption kListingTemplates[] = {
    {"grid", "شبكة", "بطاقات بصفوف منتظمة. الشكل الحالي، ويناسب أغلب المتاجر."},
    {"list", "قائمة", "منتج واحد بكل صف مع صورة عريضة ووصف. يناسب المنتجات التي تحتاج شرحاً قبل الشراء."},
    {"catalog", "كتالوج مكثّف", "أكبر عدد منتجات بأقل مساحة. الأفضل للمتاجر الكبيرة التي يعرف زبونها ما يريد."},
};

// What a theme brings where nothing (or nothing known) is stored.
struct ThemeDefaults {
    // Each key must exist in its own table (theme in kThemes, product and listing in the page
    // templates, header in kHeaders, footer in kFooters), because resolve and templateOf return
    // these strings without checking them.
    const char* theme;
    const char* product;
    const char* listing;
    const char* header;
    const char* footer;
};
// Index 7 must stay the "classic" row, because defaultsOf returns kDefaults[7] when no row
// matches.
constexpr ThemeDefaults kDefaults[] = {
    {"catalog", "classic", "grid", "minimal", "minimal"},   {"lumina", "gallery", "grid", "centered", "columns"},
    {"pulse", "classic", "catalog", "search", "rich"},      {"botanica", "classic", "grid", "classic", "rich"},
    {"nova", "panorama", "grid", "minimal", "bold"},        {"rack", "classic", "grid", "centered", "minimal"},
    {"spot", "classic", "grid", "centered", "minimal"},     {"classic", "classic", "grid", "classic", "columns"},
    {"aurora", "panorama", "grid", "centered", "rich"},     {"noir", "gallery", "list", "minimal", "bold"},
    {"souq", "classic", "catalog", "search", "rich"},       {"tech", "classic", "catalog", "search", "rich"},
};

constexpr ColorPreset kLumina[] = {{"بني وذهبي", "#6B4A2B", "#C9A227"},
                                   {"أسود ونحاسي", "#1C1C1C", "#A8865A"},
                                   {"خمري", "#6D1F2F", "#D4AF37"},
                                   {"زيتي", "#4B5320", "#C2A878"}};
constexpr ColorPreset kPulse[] = {{"أزرق كهربائي", "#2563EB", "#22D3EE"},
                                  {"بنفسجي", "#7C3AED", "#F472B6"},
                                  {"أخضر ألعاب", "#047857", "#A3E635"},
                                  {"برتقالي", "#C2410C", "#FACC15"}};
constexpr ColorPreset kBotanica[] = {{"غار", "#26463E", "#C9A66B"},
                                     {"زيتون", "#556B2F", "#D4A373"},
                                     {"لافندر", "#6B5B95", "#B5A8D5"},
                                     {"ورد", "#9D4B5E", "#E8B4B8"}};
constexpr ColorPreset kNova[] = {{"برتقالي", "#C2410C", "#050505"},
                                 {"أحمر", "#DC2626", "#050505"},
                                 {"أزرق وأصفر", "#1D4ED8", "#FACC15"},
                                 {"أخضر", "#15803D", "#050505"}};
constexpr ColorPreset kRack[] = {{"فحمي", "#1A1815", "#A0522D"},
                                 {"طوبي", "#8A3B1E", "#1A1815"},
                                 {"زيتي", "#3F4A2C", "#B08D57"},
                                 {"كحلي", "#1F2A44", "#C2A878"}};
constexpr ColorPreset kSpot[] = {{"برتقالي أمان", "#C2410C", "#FF7A2F"},
                                 {"أحمر", "#B91C1C", "#F87171"},
                                 {"أخضر", "#15803D", "#86EFAC"},
                                 {"أزرق", "#1D4ED8", "#93C5FD"}};
struct ThemePresets {
    const char* theme;
    std::span<const ColorPreset> presets;
};
// Only these six themes have presets; StoreThemes::presets returns an empty span for every other
// key.
constexpr ThemePresets kPresets[] = {{"lumina", kLumina}, {"pulse", kPulse}, {"botanica", kBotanica},
                                     {"nova", kNova},     {"rack", kRack},   {"spot", kSpot}};

// The twelve colours palette() hands to the colour picker, in this order.
constexpr const char* kPalette[] = {"#4338CA", "#2563EB", "#0EA5E9", "#059669", "#16A34A", "#CA8A04",
                                    "#EA580C", "#DC2626", "#DB2777", "#9333EA", "#0F172A", "#334155"};

using PS = PageSetting;
// Returned by StorePages::settings for the "product" page; any other page name gets
// kListingSettings.
constexpr PageSetting kProductSettings[] = {
    {"show_reviews", PS::Kind::Switch, "تقييمات وآراء العملاء", "يظهر فقط عندما يكون للمنتج تقييمات فعلية.", nullptr},
    {"show_related", PS::Kind::Switch, "منتجات مشابهة", "أهم عنصر لزيادة قيمة السلة — لا تخفِه إلا لسبب.", nullptr},
    {"show_trust", PS::Kind::Switch, "أسطر الطمأنة (شحن، إرجاع، ضمان)", nullptr, nullptr},
    {"show_share", PS::Kind::Switch, "زر المشاركة", nullptr, nullptr},
    {"related_title", PS::Kind::Text, "عنوان قسم المنتجات المشابهة", nullptr, "منتجات مشابهة"},
    {"trust_ship", PS::Kind::Text, "سطر الشحن", nullptr, "شحن لكل المحافظات"},
    {"trust_a", PS::Kind::Text, "سطر الطمأنة الأول", nullptr, "إرجاع مجاني خلال ١٤ يوم"},
    {"trust_b", PS::Kind::Text, "سطر الطمأنة الثاني", nullptr, "منتج أصلي ١٠٠٪"},
};
constexpr PageSetting kListingSettings[] = {
    {"show_filters", PS::Kind::Switch, "الفلاتر (الفئات والسعر)", "ضرورية للمتاجر كثيرة المنتجات — بدونها يضيع الزبون.",
     nullptr},
    {"show_sort", PS::Kind::Switch, "الترتيب (الأحدث، الأرخص…)", nullptr, nullptr},
    {"show_count", PS::Kind::Switch, "عدد المنتجات",
     "«١٢٠ منتج متاح» — يبني ثقة عندما يكون العدد كبيراً، ويضرّ عندما يكون صغيراً.", nullptr},
    {"title", PS::Kind::Text, "عنوان الصفحة", nullptr, "جميع المنتجات"},
    {"subtitle", PS::Kind::Text, "وصف تحت العنوان", nullptr, "تشكيلتنا الكاملة — اختر ما يناسبك."},
};

// The same six theme keys that have colour presets in kPresets; isAtelier checks against this
// list.
constexpr const char* kAtelier[] = {"lumina", "pulse", "botanica", "nova", "rack", "spot"};

// Exact, case-sensitive comparison after reading the C string as UTF-8.
bool is(const char* a, const QString& b) { return b == QString::fromUtf8(a); }

// Works on any table or span whose rows have a key field, so the same check serves themes, chrome
// options and page templates.
template <typename Table>
bool hasKey(const Table& table, const QString& key) {
    for (const auto& row : table)
        if (is(row.key, key)) return true;
    return false;
}

const ThemeDefaults& defaultsOf(const QString& theme) {
    // The theme is normalized first, so an unknown or empty theme takes the "classic" row; the
    // fallback below is reached only if a known theme had no defaults row.
    const QString key = StoreThemes::normalize(theme);
    for (const auto& row : kDefaults)
        if (is(row.theme, key)) return row;
    return kDefaults[7];  // "classic"
}

}  // namespace

// ---------------------------------------------------------------- themes

std::span<const StoreThemeDef> StoreThemes::all() { return kThemes; }

// A missing key or one not in kThemes gives "classic"; matching is exact, so "Lumina" also gives
// "classic".
QString StoreThemes::normalize(const std::optional<QString>& key) {
    if (key && hasKey(kThemes, *key)) return *key;
    return QStringLiteral("classic");
}

const StoreThemeDef& StoreThemes::of(const std::optional<QString>& key) {
    const QString k = normalize(key);
    for (const auto& t : kThemes)
        if (is(t.key, k)) return t;
    // normalize only returns keys found in kThemes, so this line is a fallback that still returns
    // a valid reference.
    return kThemes[7];
}

// Non-legacy themes always appear, in table order; a legacy theme appears only when it is the
// current one. For example, with current "noir" the list is the seven non-legacy themes plus noir
// in its table place.
std::vector<const StoreThemeDef*> StoreThemes::pickable(const std::optional<QString>& current) {
    const QString k = normalize(current);
    std::vector<const StoreThemeDef*> out;
    for (const auto& t : kThemes)
        if (!t.legacy || is(t.key, k)) out.push_back(&t);
    return out;
}

bool StoreThemes::isAtelier(const QString& key) {
    for (const char* k : kAtelier)
        if (is(k, key)) return true;
    return false;
}

// Only "rack" and "spot" count; the other atelier themes do not.
bool StoreThemes::isFashion(const QString& key) { return key == u"rack" || key == u"spot"; }

std::span<const ColorPreset> StoreThemes::presets(const QString& key) {
    for (const auto& p : kPresets)
        if (is(p.theme, key)) return p.presets;
    return {};
}

// ---------------------------------------------------------------- chrome and pages

std::span<const ChromeOption> StoreChrome::headers() { return kHeaders; }
std::span<const ChromeOption> StoreChrome::footers() { return kFooters; }

// Header and footer are resolved independently. For example, header "" and footer "rich" under
// theme "nova" give ("minimal", "rich"): the empty header takes nova's default, while the known
// footer is kept.
std::pair<QString, QString> StoreChrome::resolve(const QString& header, const QString& footer, const QString& theme) {
    const ThemeDefaults& d = defaultsOf(theme);
    return {hasKey(kHeaders, header) ? header : QString::fromUtf8(d.header),
            hasKey(kFooters, footer) ? footer : QString::fromUtf8(d.footer)};
}

std::span<const ChromeOption> StorePages::templates(const QString& page) {
    // Any page name other than "product" is treated as the listing page.
    if (page == u"product") return kProductTemplates;
    return kListingTemplates;
}

std::span<const PageSetting> StorePages::settings(const QString& page) {
    if (page == u"product") return kProductSettings;
    return kListingSettings;
}

QString StorePages::templateOf(const QString& page, const QString& saved, const QString& theme) {
    // The saved key must be valid for this page; a saved "gallery" on the listing page falls back
    // to the theme's listing default.
    if (hasKey(templates(page), saved)) return saved;
    const ThemeDefaults& d = defaultsOf(theme);
    return QString::fromUtf8(page == u"product" ? d.product : d.listing);
}

// ---------------------------------------------------------------- colours

namespace design_colors {

// Every "#" is removed and the rest trimmed. Six hex digits get an opaque "FF" alpha prefix, so
// "#6B4A2B" reads as 0xFF6B4A2B; other lengths are parsed as they are. Empty or non-hex text gives
// kFallback.
uint32_t read(const QString& text) {
    QString hex = text;
    hex.remove(QLatin1Char('#'));
    hex = hex.trimmed();
    if (hex.size() == 6) hex.prepend(QStringLiteral("FF"));
    bool ok = false;
    const uint value = hex.toUInt(&ok, 16);
    return ok ? value : kFallback;
}

QString write(uint32_t argb) {
    // The alpha byte is dropped and the rest padded to six uppercase digits: 0xFF6B4A2B gives
    // "#6B4A2B" and 0xFF gives "#0000FF".
    return QLatin1Char('#') + QStringLiteral("%1").arg(argb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

std::span<const char* const> palette() { return kPalette; }

}  // namespace design_colors

// ---------------------------------------------------------------- the stored design

StoreDesign StoreDesign::fromSettings(const Json& settings) {
    StoreDesign d;
    // A null value takes the fallback; any other JSON value goes through formatters::asString, so
    // a non-text value still yields some text.
    const auto text = [&](const char* key, const char* fallback) {
        const Json& v = json::field(settings, key);
        return v.is_null() ? QString::fromUtf8(fallback) : formatters::asString(v);
    };
    d.theme = text("theme", "classic");
    const Json& sections = json::field(settings, "home_sections");
    // A home_sections value that is not an array leaves the list empty; entries that are not
    // objects are dropped and the rest keep their order.
    if (sections.is_array())
        for (const Json& s : sections)
            if (s.is_object()) d.sections.push_back(s);
    // Header and footer default to an empty key, which StoreChrome::resolve later replaces with
    // the theme's default.
    d.header = text("header_style", "");
    d.footer = text("footer_style", "");
    d.promoText = text("announcement_text", "");
    d.promoLink = text("announcement_link", "");
    d.primary = text("primary_color", design_colors::kPrimaryDefault);
    d.accent = text("accent_color", design_colors::kAccentDefault);
    const Json& pages = json::field(settings, "page_config");
    const auto page = [&](const char* key) {
        // When page_config is not an object, p is that same non-object value and the page becomes
        // an empty object; a missing or non-object page entry also becomes an empty object.
        const Json& p = pages.is_object() ? json::field(pages, key) : pages;
        return p.is_object() ? p : Json::object();
    };
    d.product = page("product");
    d.listing = page("listing");
    return d;
}

// Every field is written back, and page_config always carries both "product" and "listing", so a
// round trip through fromSettings fills in any pages that were missing.
Json StoreDesign::toSettings() const {
    Json sent = Json::array();
    for (const Json& s : sections) sent.push_back(s);
    Json body = Json::object();
    body["theme"] = theme.toStdString();
    body["home_sections"] = std::move(sent);
    body["header_style"] = header.toStdString();
    body["footer_style"] = footer.toStdString();
    body["announcement_text"] = promoText.toStdString();
    body["announcement_link"] = promoLink.toStdString();
    body["primary_color"] = primary.toStdString();
    body["accent_color"] = accent.toStdString();
    body["page_config"] = Json{{"product", product}, {"listing", listing}};
    return body;
}

// ---------------------------------------------------------------- preview link

namespace store_preview {

std::optional<QString> link(const StorePreviewFields& f, const std::optional<QString>& storefront) {
    // An explicit url wins outright: it is used as given once valid and non-empty, and none of the
    // preview fields are added to it.
    if (f.url) {
        const QUrl given = QUrl::fromUserInput(f.url->trimmed());
        if (!given.isValid() || given.isEmpty()) return std::nullopt;
        return given.toString(QUrl::FullyEncoded);
    }
    if (!storefront || storefront->trimmed().isEmpty()) return std::nullopt;
    QUrl url(storefront->trimmed(), QUrl::TolerantMode);
    // A storefront without a host, such as a bare path, gives no link.
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    // The given path replaces the storefront's own path.
    if (f.path) url.setPath(*f.path);
    // Every value is percent-encoded: a colour's "#" or the pages' JSON must stay one value.
    QStringList pairs;
    const auto add = [&](const char* name, const QString& value) {
        pairs << QString::fromLatin1(name) + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    };
    if (f.previewTheme) add("preview_theme", *f.previewTheme);
    if (f.previewHeader) add("preview_header", *f.previewHeader);
    if (f.previewFooter) add("preview_footer", *f.previewFooter);
    if (f.previewPromo) add("preview_promo", *f.previewPromo);
    if (f.previewPrimary) add("preview_primary", *f.previewPrimary);
    if (f.previewAccent) add("preview_accent", *f.previewAccent);
    // The pages object is sent as its compact JSON text and percent-encoded like the other values.
    if (f.pages) add("preview_pages", QString::fromStdString(f.pages->dump()));
    // With no preview values, any query already on the storefront address is removed. Otherwise
    // the built query replaces it; StrictMode keeps the already-encoded values as they are.
    if (pairs.isEmpty()) url = url.adjusted(QUrl::RemoveQuery);
    else url.setQuery(pairs.join(QLatin1Char('&')), QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}

}  // namespace store_preview
