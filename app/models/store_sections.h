#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "core/json.h"
#include "models/store_design.h"

// How the home-page section editors read and write a section's data. Stored data comes
// from the server unchecked, so every reader falls back instead of failing, and a value a
// control shows in place of a missing one is never written by itself.
namespace section_rules {

// A section is shown on the storefront unless "visible" is exactly false.
bool isShown(const Json& section);
// The subtitle of a section's row: its title, eyebrow or badge, else the number of its items,
// else "— بلا عنوان —".
QString label(const Json& section);
// The types the add sheet offers: repeatable ones, and the others not on the page yet.
std::vector<const StoreSectionDef*> addable(const std::vector<Json>& sections);

// Whether a field shows for the data: its switch (showIf) is on, and a products field only
// while the source is "picked".
bool fieldShown(const SectionField& field, const Json& data);

// A whole number from a number (truncated) or a text; none when neither reads.
std::optional<int64_t> readWhole(const Json& value);
// Stars 0..5; 5 when unreadable.
int stars(const Json& value);
// The number as read (unclamped), `min` when unreadable; and where its slider stands.
int64_t number(const Json& value, int min);
int sliderPosition(int64_t value, int min, int max);
// The option whose value is the stored text, else the first option.
int choiceIndex(const SectionField& field, const Json& value);

// Colour fields: six or eight hexadecimal digits, one "#" in front allowed, any case; eight
// carry the alpha first. None for anything else.
std::optional<uint32_t> parseColor(const QString& text);
// "#RRGGBB" in upper case (alpha dropped).
QString colorText(uint32_t argb);

// Date-time fields: read with the ISO reader (date alone, optional seconds and zone), taken as
// stored, with no zone conversion.
std::optional<QDateTime> parseDateTime(const QString& text);
// "yyyy-MM-ddTHH:mm".
QString dateTimeText(const QDateTime& value);
// The button's text: the date, "  —  " and the time; none when there is no date.
std::optional<QString> dateTimeShown(const QString& stored);

// A list field's items: the maps of a stored list, copied; anything else gives none.
std::vector<Json> listRows(const Json& value);
// A products field's ids: the texts of a stored list, in order.
QStringList pickedIds(const Json& value);

// One product as the picked-products field shows it.
struct PickedRow {
    QString id;
    QString name;
    QString sku;
    std::optional<QString> url;
    static PickedRow fromJson(const Json& product);
};
// The rows of a product list answer ("data"; entries that are not objects skipped).
std::vector<PickedRow> pickedRows(const Json& answer);

}  // namespace section_rules

// The editor's rules for the design that are not a catalogue lookup.
namespace design_rules {
// The header and footer after a theme change: kept when the merchant chose them, else the new
// theme's defaults.
std::pair<QString, QString> chromeAfterTheme(bool touched, const QString& header, const QString& footer,
                                             const QString& theme);
// The page's texts written trimmed into its map; an empty text removes its key.
void applyPageTexts(Json& page, const std::map<QString, QString>& texts);
// Whether a page switch is on: missing counts as on, anything but false is on.
bool switchOn(const Json& page, const char* key);
}  // namespace design_rules

// The storefront pop-up as its editor holds it.
struct PopupForm {
    bool enabled = false;
    QString title;
    QString body;
    QString couponCode;
    QString buttonText;
    QString buttonLink;
    QString imageUrl;
    int64_t delaySeconds = 3;
    QString frequency = QStringLiteral("once");
    QString pages = QStringLiteral("home");

    // Only the JSON true is on; the delay is taken as stored; an unknown frequency is kept.
    static PopupForm fromRecord(const Json& record);
    // The record to save, keys in the stored order, texts trimmed.
    Json toRecord() const;
    // Switched on with no title, body or picture.
    bool looksEmpty() const;
    static constexpr int kMinDelay = 0;
    static constexpr int kMaxDelay = 60;
};
