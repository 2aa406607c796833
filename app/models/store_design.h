#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/json.h"

// The storefront's look as the merchant chooses it: the constant catalogues (themes, header
// and footer styles, page templates, colour presets, palette), the home-section model and
// the colour text rules. The storefront reads the same keys and values, so every table
// here is a stored format: change an entry only together with the storefront.
//
// Texts are UTF-8 literals in constant tables; nothing is read or parsed at start-up.

// One theme of the catalogue.
struct StoreThemeDef {
    const char* key;
    const char* name;
    const char* tagline;
    const char* bestFor;
    bool dark;
    const char* heroLayout;    // "split", "editorial", "panel" or "overlay"
    const char* headingStyle;  // "start", "center", "bar" or "editorial"
    double radius;
    uint32_t page;  // ARGB
    uint32_t surface;
    uint32_t ink;
    uint32_t line;
    bool legacy;  // first generation: offered only while it is the store's theme

    QString keyText() const { return QString::fromUtf8(key); }
    QString nameText() const { return QString::fromUtf8(name); }
};

// A header style, a footer style or a page template.
struct ChromeOption {
    const char* key;
    const char* name;
    const char* description;

    QString keyText() const { return QString::fromUtf8(key); }
};

// A pair of brand colours that suits a theme.
struct ColorPreset {
    const char* name;
    const char* primary;  // "#RRGGBB"
    const char* accent;
};

class StoreThemes {
public:
    static std::span<const StoreThemeDef> all();
    // The key when a theme has it, else "classic" (also for none).
    static QString normalize(const std::optional<QString>& key);
    static const StoreThemeDef& of(const std::optional<QString>& key);
    // The current themes in catalogue order, plus the first-generation one the store uses.
    static std::vector<const StoreThemeDef*> pickable(const std::optional<QString>& current);
    // Themes that bring their own product page and colour presets (compared as given).
    static bool isAtelier(const QString& key);
    // Atelier themes that look best with cut-out product photos.
    static bool isFashion(const QString& key);
    // Four presets for an atelier theme, none for the others.
    static std::span<const ColorPreset> presets(const QString& key);
};

class StoreChrome {
public:
    static std::span<const ChromeOption> headers();
    static std::span<const ChromeOption> footers();
    // The stored styles where they are known styles, else the theme's defaults ("classic"
    // row for a theme the catalogue lacks).
    static std::pair<QString, QString> resolve(const QString& header, const QString& footer, const QString& theme);
};

// A switch or a text of a page's settings (page_config.product / page_config.listing).
struct PageSetting {
    enum class Kind { Switch, Text };
    const char* key;
    Kind kind;
    const char* label;
    const char* help;         // switches; nullptr when none
    const char* placeholder;  // texts; nullptr when none
};

class StorePages {
public:
    // "product" or "listing"; any other page is the listing.
    static std::span<const ChromeOption> templates(const QString& page);
    static std::span<const PageSetting> settings(const QString& page);
    // The saved template when it is one of the page's, else the theme's default. ("template"
    // itself is a C++ keyword.)
    static QString templateOf(const QString& page, const QString& saved, const QString& theme);
};

// Colour texts of the design: "#" and six upper-case hexadecimal digits.
namespace design_colors {
inline constexpr uint32_t kFallback = 0xFF4338CA;
inline constexpr const char* kPrimaryDefault = "#4338CA";
inline constexpr const char* kAccentDefault = "#F59E0B";
// Tolerant: "#" removed, trimmed, six digits get an opaque alpha; anything unreadable is
// the fallback indigo.
uint32_t read(const QString& text);
// "#" and the low 24 bits in upper case (alpha dropped).
QString write(uint32_t argb);
// The twelve swatches of the colour dialog.
std::span<const char* const> palette();
}  // namespace design_colors

// ---------------------------------------------------------------- home sections

enum class FieldKind { text, multiline, image, boolean, choice, number, stars, datetime, list, color, products };
// "FieldKind." followed by the name.
QString fieldKindName(FieldKind kind);

struct FieldOption {
    const char* value;
    const char* label;
};

struct SectionField {
    const char* key;
    const char* label;
    FieldKind kind;
    const char* help = nullptr;
    const char* hint = nullptr;  // placeholder: an example, never stored by itself
    std::span<const FieldOption> options = {};
    std::optional<int> min = std::nullopt;
    std::optional<int> max = std::nullopt;  // a products field: the most that can be picked
    const char* showIf = nullptr;           // a boolean field of the same section
    std::span<const SectionField> itemFields = {};
    std::optional<int> maxItems = std::nullopt;
    const char* itemNoun = nullptr;
    const char* addLabel = nullptr;
};

// One value of a new section's data.
struct SeedText {
    const char* key;
    const char* text;
};
struct SeedItem {
    std::span<const SeedText> entries;  // one list item: texts by key
};
struct SeedValue {
    enum class Kind { Text, Number, Flag, Items };
    const char* key;
    Kind kind;
    const char* text = nullptr;
    int number = 0;
    bool flag = false;
    std::span<const SeedItem> items = {};  // Items: possibly empty
};

struct StoreSectionDef {
    const char* type;
    const char* title;
    const char* description;
    const char* icon;  // app icon name
    bool repeatable;
    std::span<const SectionField> fields;
    std::span<const SeedValue> seed;

    // The data a new section starts with.
    Json defaults() const;

    // The 21 types, in the order the add-section sheet offers them.
    static std::span<const StoreSectionDef> all();
    static const StoreSectionDef* of(const QString& type);
    // {"id": new id, "type", "visible": true, "data": the defaults}.
    static Json blank(const StoreSectionDef& def);
    // "sec_" and a random 0 <= n < 0x7FFFFFFF in lower-case hexadecimal.
    static QString newId();
};

// ---------------------------------------------------------------- the stored design

// The design keys of the store settings record, as the editor holds them.
struct StoreDesign {
    QString accent;
    QString footer;
    QString header;
    Json listing = Json::object();
    QString primary;
    Json product = Json::object();
    QString promoLink;
    QString promoText;
    std::vector<Json> sections;
    QString theme;

    // Missing or mistyped keys fall back to the editor's defaults; never fails.
    static StoreDesign fromSettings(const Json& settings);
    // The partial settings update that replaces the whole design (9 keys, fixed order).
    Json toSettings() const;
};

// ---------------------------------------------------------------- storefront preview

// What the storefront is asked to draw: unsaved design values (sent as "preview_*") on a
// page of the store, or one complete link.
struct StorePreviewFields {
    std::optional<QString> previewTheme;
    std::optional<QString> url;
    std::optional<QString> subtitle;
    std::optional<QString> previewHeader;
    std::optional<QString> previewFooter;
    std::optional<QString> previewPromo;
    std::optional<QString> previewPrimary;
    std::optional<QString> previewAccent;
    std::optional<QString> path;
    std::optional<Json> pages;
    std::optional<QString> title;
};

namespace store_preview {
// The link to open: `url` when given (read leniently), else the storefront with the path and
// the preview parameters, every value percent-encoded. None when there is nothing to open.
std::optional<QString> link(const StorePreviewFields& fields, const std::optional<QString>& storefront);
}  // namespace store_preview
