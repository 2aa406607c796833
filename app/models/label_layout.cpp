/*
 * Describes label stock, decodes printable items and computes the print layout. Roll sizes print
 * one label per page. The A4 sheet places labels in a grid of kSheetColumns, with kPerSheet labels
 * per page. barcodeFor picks a retail symbology only when the digits prove it, and uses Code 128
 * otherwise.
 */
#include "models/label_layout.h"

#include <algorithm>

#include "core/formatters.h"

namespace {

// Points per millimetre: 72 points and 25.4 millimetres to the inch.
constexpr double kPtPerMm = 72.0 / 25.4;

std::optional<QString> trimmedOrNone(const Json& j, const char* key) {
    if (!j.is_object() || !j.contains(key)) return std::nullopt;
    const QString t = formatters::asString(j.at(key)).trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

bool allDigits(const QString& s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

const std::vector<LabelSize>& LabelSize::all() {
    static const std::vector<LabelSize> sizes = {
        {QStringLiteral("40x30"), QStringLiteral("رول 40×30 مم"), 40, 30, false},
        {QStringLiteral("50x30"), QStringLiteral("رول 50×30 مم"), 50, 30, false},
        {QStringLiteral("60x40"), QStringLiteral("رول 60×40 مم"), 60, 40, false},
        {QStringLiteral("a4"), QStringLiteral("ورقة A4 — 24 ملصقًا (70×37)"), 70, 37, true},
    };
    return sizes;
}

const LabelSize& LabelSize::byId(const QString& id) {
    for (const LabelSize& s : all())
        if (s.id == id) return s;
    // An unknown or empty id falls back to the first roll size.
    return all().front();
}

LabelItem LabelItem::fromJson(const Json& j) {
    LabelItem item;
    if (!j.is_object()) return item;
    if (j.contains("variant_id")) item.variantId = formatters::asString(j.at("variant_id"));
    if (j.contains("product_name")) item.productName = formatters::asString(j.at("product_name"));
    // The variant name is kept only when its trimmed text is non-empty, but it is stored
    // untrimmed.
    if (trimmedOrNone(j, "variant_name")) item.variantName = formatters::asString(j.at("variant_name"));
    if (j.contains("price")) item.price = formatters::asDouble(j.at("price"));
    item.barcode = trimmedOrNone(j, "barcode");
    if (j.contains("stock_quantity")) item.stockQuantity = formatters::asInt(j.at("stock_quantity"));
    // Inventory counts as tracked unless track_inventory is literally the boolean false.
    item.trackInventory = !(j.contains("track_inventory") && j.at("track_inventory").is_boolean() &&
                            !j.at("track_inventory").get<bool>());
    return item;
}

QString LabelItem::title() const {
    return variantName ? productName + QStringLiteral(" — ") + *variantName : productName;
}

bool hasRetailCheckDigit(const QString& digits) {
    if (digits.size() < 2 || !allDigits(digits)) return false;
    // Weights 3 and 1 alternate from the digit next to the check digit leftwards.
    int sum = 0;
    const int n = int(digits.size()) - 1;
    // w = 4 - w alternates the weight between 3 and 1. Example: "17" gives 1×3 = 3, and (10 - 3) %
    // 10 = 7 matches the last digit.
    for (int i = n - 1, w = 3; i >= 0; --i, w = 4 - w) sum += (digits[i].unicode() - u'0') * w;
    return (10 - sum % 10) % 10 == digits[n].unicode() - u'0';
}

std::optional<Symbology> barcodeFor(const QString& raw) {
    const QString code = raw.trimmed();
    if (code.isEmpty()) return std::nullopt;
    for (const QChar c : code)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) return std::nullopt;
    if (allDigits(code) && hasRetailCheckDigit(code)) {
        if (code.size() == 13) return Symbology::ean13;
        if (code.size() == 12) return Symbology::upcA;
        if (code.size() == 8) return Symbology::ean8;
    }
    // Digit strings with a wrong check digit or another length, and any other text, fall through
    // to Code 128.
    return Symbology::code128;
}

namespace label_layout {

int labelCount(const std::vector<LabelJob>& jobs) {
    int n = 0;
    // Negative copy counts add nothing.
    for (const LabelJob& j : jobs) n += std::max(0, j.copies);
    return n;
}

int pageCount(int labels, const LabelSize& size) {
    if (labels <= 0) return 0;
    // Rounded up on a sheet, so one label more than a full sheet starts another page. A roll uses
    // one page per label.
    return size.sheet ? (labels + kPerSheet - 1) / kPerSheet : labels;
}

Place placeOf(int index, const LabelSize& size) {
    if (!size.sheet) return Place{index, 0, 0};
    const int i = index % kPerSheet;
    // Labels fill a sheet row by row: column i % kSheetColumns, row i / kSheetColumns.
    return Place{index / kPerSheet, i % kSheetColumns, i / kSheetColumns};
}

double marginMm(const LabelSize& size) { return size.sheet ? 3 : 1.5; }

double labelWidthMm(const LabelSize& size) {
    if (!size.sheet) return size.widthMm;
    // On a sheet, the A4 width is shared evenly among the columns in points, less 0.05 pt, and
    // converted back. The size's own widthMm is not used there.
    return (kA4WidthMm * kPtPerMm / kSheetColumns - 0.05) / kPtPerMm;
}

double labelHeightMm(const LabelSize& size) { return size.heightMm; }

// Scales relative to a 30 mm label, so a 40 mm label gives about 1.33.
double scaleOf(const LabelSize& size) { return size.heightMm / 30.0; }

double pageWidthMm(const LabelSize& size) { return size.sheet ? kA4WidthMm : size.widthMm; }
double pageHeightMm(const LabelSize& size) { return size.sheet ? kA4HeightMm : size.heightMm; }

double barcodeHeightMm(double innerHeightMm, double textHeightsMm) {
    // Example: an inner height of 20 with texts of 10 gives 9. Texts of 18 leave 1, which is
    // raised to 5. The minimum never exceeds the inner height itself.
    return std::clamp(innerHeightMm - textHeightsMm - 1, std::min(5.0, innerHeightMm), innerHeightMm);
}

}  // namespace label_layout
