#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "core/json.h"

// The kinds of label stock: three roll sizes (one label per page) and the A4 sheet of
// 24 labels of 70 × 37 mm.
struct LabelSize {
    QString id;
    QString label;
    double widthMm = 0;
    double heightMm = 0;
    bool sheet = false;

    // In the order the settings sheet lists them.
    static const std::vector<LabelSize>& all();
    // The size with this id; the first roll for any other id.
    static const LabelSize& byId(const QString& id);
};

// One labelable product variant as the store lists it.
struct LabelItem {
    QString variantId;
    QString productName;
    std::optional<QString> variantName;
    double price = 0;
    std::optional<QString> barcode;
    int64_t stockQuantity = 0;
    bool trackInventory = true;

    static LabelItem fromJson(const Json& j);
    [[nodiscard]] QString title() const;
};

// Identical labels of one item; copies are part of the document, so a job is sent once.
struct LabelJob {
    int copies = 1;
    LabelItem item;
};

enum class Symbology { ean13, upcA, ean8, code128 };

// The symbology that can carry the code: the retail codes only when their check digit is
// right, anything else of printable ASCII as Code 128; none for other text.
[[nodiscard]] std::optional<Symbology> barcodeFor(const QString& code);
// True when the last digit is the check digit of the GS1 retail codes (EAN/UPC).
[[nodiscard]] bool hasRetailCheckDigit(const QString& digits);

// Where labels go on the pages. Measures in millimetres unless named otherwise.
namespace label_layout {

inline constexpr int kSheetColumns = 3;
inline constexpr int kSheetRows = 8;
inline constexpr int kPerSheet = kSheetColumns * kSheetRows;
inline constexpr double kA4WidthMm = 210;
inline constexpr double kA4HeightMm = 297;
inline constexpr double kSheetRowMm = 37;

struct Place {
    int page = 0;
    int column = 0;  // from the left
    int row = 0;     // from the top
};

[[nodiscard]] int labelCount(const std::vector<LabelJob>& jobs);
[[nodiscard]] int pageCount(int labels, const LabelSize& size);
[[nodiscard]] Place placeOf(int index, const LabelSize& size);
[[nodiscard]] double marginMm(const LabelSize& size);
// A third of the A4 width less a twentieth of a point on the sheet, so three labels
// never spill over the page edge through rounding.
[[nodiscard]] double labelWidthMm(const LabelSize& size);
[[nodiscard]] double labelHeightMm(const LabelSize& size);
// Text and code sizes grow with the label height, 1 for 30 mm labels.
[[nodiscard]] double scaleOf(const LabelSize& size);
// The page in millimetres: the label itself on a roll, A4 for the sheet.
[[nodiscard]] double pageWidthMm(const LabelSize& size);
[[nodiscard]] double pageHeightMm(const LabelSize& size);
// What the text lines leave for the barcode, less 1 mm, never under 5 mm nor over the
// inner height.
[[nodiscard]] double barcodeHeightMm(double innerHeightMm, double textHeightsMm);

}  // namespace label_layout
