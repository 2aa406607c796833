#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "core/json.h"

struct ProductVariantLite;

// One kind of option (colour, size) and its values, in the order added.
struct OptionGroup {
    QString name;
    QString valueInput;  // values typed but not yet added
    QStringList values;
};

// One combination of one value per group: a variant of the product.
struct VariantCombo {
    std::optional<QString> existingId;  // the stored variant it came from; never sent
    QString name;                       // the values joined with " / ", in group order
    std::vector<std::pair<QString, QString>> options;
    QString price;  // empty: the product's base price
    QString stock;
    bool active = true;
};

// The rules of the variants section, kept apart from its widgets.
namespace variants {

// More combinations than this would freeze the form and make a product nobody can manage.
constexpr int kMaxCombos = 500;

// Groups with a name and at least one value, in list order.
std::vector<const OptionGroup*> usable(const std::vector<OptionGroup>& groups);
// The product of the usable groups' value counts (capped well above the limit).
long long comboCount(const std::vector<OptionGroup>& groups);

// Splits the pending input at Latin and Arabic commas and appends the new values; clears
// the input. False when the input was blank (nothing changes then).
bool addValues(OptionGroup& group);

enum class Generated {
    Unchanged,  // no usable group: the combinations stay as they were
    Replaced,
    TooMany,    // above kMaxCombos: refused, nothing changes
};
// Every combination of the usable groups (first group slowest); price, quantity, switch and
// stored id carry over from a current combination of the same name.
Generated generate(const std::vector<OptionGroup>& groups, std::vector<VariantCombo>& combos);
QString tooManyMessage(long long count);

// The stored variants as combinations, and the option groups met in them.
void fromStored(const std::vector<ProductVariantLite>& stored, std::vector<OptionGroup>& groups,
                std::vector<VariantCombo>& combos);

// The add form's entries: every combination, with the form's cost price when it reads.
Json addEntries(const std::vector<VariantCombo>& combos, std::optional<double> cost);
// The edit form's entries: combinations with a name; quantities only for physical stores.
Json editEntries(const std::vector<VariantCombo>& combos, bool physical);

// Lenient readers of what the merchant typed.
std::optional<double> positivePrice(const QString& text);
long long wholeOrZero(const QString& text);

}  // namespace variants
