#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "models/pos_records.h"

// What the counter's receipt and shift close show, as rows of text with their tone, so the
// views only lay them out.
namespace counter_lines {

enum class Tone { Plain, Bold, Success, Warning, Danger };

struct Row {
    QString label;
    QString value;
    Tone tone = Tone::Plain;
    bool dividerBefore = false;
};

// The money block of a receipt: items, total, second currency, payments, change, credit.
// `storeCurrency` stands in for a receipt without its own currency.
[[nodiscard]] std::vector<Row> receiptRows(const PosReceipt& receipt, const QString& storeCurrency);

// The drawer count against what the shift summary expects, in one currency.
struct Difference {
    QString text;
    Tone tone = Tone::Plain;
};
[[nodiscard]] Difference shiftDifference(double counted, double expected, const QString& currency);

// "09:05 · 2024/03/07" in local time for an ISO-8601 text; "" when it is not one.
[[nodiscard]] QString queueTimeLabel(const QString& iso);

}  // namespace counter_lines
