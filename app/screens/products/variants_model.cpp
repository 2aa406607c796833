/*
 * Turns the option groups a merchant types into variant combinations, and turns those combinations
 * into JSON entries for saving. generate takes the cartesian product of the usable groups and
 * names each combination by joining its values with " / ". Price, stock, switch and stored id
 * carry over from any current combination with the same name, so regenerating after adding a value
 * keeps what was already entered. fromStored rebuilds both lists from stored variants. addEntries
 * and editEntries read the typed price and stock leniently when building the request entries.
 */
#include "screens/products/variants_model.h"

#include <QRegularExpression>
#include <map>

#include "core/formatters.h"
#include "models/product.h"

namespace variants {

namespace {

const QString kJoin = QStringLiteral(" / ");

// Replaces the value when the key is already present, otherwise appends it, so keys keep their
// first-seen order. Two groups with the same trimmed name therefore give one option, and the later
// value wins.
void setOption(std::vector<std::pair<QString, QString>>& options, const QString& key, const QString& value) {
    for (auto& [k, v] : options) {
        if (k == key) {
            v = value;
            return;
        }
    }
    options.emplace_back(key, value);
}

// Joins only the values, in option order: {Colour: Red, Size: M} gives "Red / M".
QString nameOf(const std::vector<std::pair<QString, QString>>& options) {
    QStringList parts;
    for (const auto& [k, v] : options) parts << v;
    return parts.join(kJoin);
}

Json optionsJson(const std::vector<std::pair<QString, QString>>& options) {
    Json out = Json::object();
    for (const auto& [k, v] : options) out[k.toStdString()] = v.toStdString();
    return out;
}

}  // namespace

// Returns pointers into groups, which stay valid only while the vector is not resized. A name made
// only of spaces counts as unnamed.
std::vector<const OptionGroup*> usable(const std::vector<OptionGroup>& groups) {
    std::vector<const OptionGroup*> out;
    for (const OptionGroup& g : groups)
        if (!g.name.trimmed().isEmpty() && !g.values.isEmpty()) out.push_back(&g);
    return out;
}

long long comboCount(const std::vector<OptionGroup>& groups) {
    // With no usable group the result is 1. With groups of 2, 3 and 4 values it is 2*3*4 = 24.
    long long count = 1;
    for (const OptionGroup* g : usable(groups)) {
        count *= g->values.size();
        if (count > 1'000'000'000LL) return count;  // far past the limit: stop before overflow
    }
    return count;
}

bool addValues(OptionGroup& group) {
    const QString input = group.valueInput.trimmed();
    if (input.isEmpty()) return false;
    // Splits at both the Latin comma and the Arabic comma: "Red, Blue،Green" adds three values.
    // Blank pieces and values already present are dropped, and order is kept.
    static const QRegularExpression commas(QString::fromUtf8("[,،]"));
    for (const QString& piece : input.split(commas)) {
        const QString value = piece.trimmed();
        if (!value.isEmpty() && !group.values.contains(value)) group.values << value;
    }
    // The input is cleared and true is returned even when every piece was a duplicate and nothing
    // was appended.
    group.valueInput.clear();
    return true;
}

Generated generate(const std::vector<OptionGroup>& groups, std::vector<VariantCombo>& combos) {
    const auto use = usable(groups);
    // Without a usable group the current combinations are left alone rather than wiped.
    if (use.empty()) return Generated::Unchanged;
    if (comboCount(groups) > kMaxCombos) return Generated::TooMany;
    // Starts with one empty option list so the first group has something to extend. Colour [Red,
    // Blue] and Size [S, M] give Red/S, Red/M, Blue/S, Blue/M.
    std::vector<std::vector<std::pair<QString, QString>>> maps{{}};
    for (const OptionGroup* g : use) {
        std::vector<std::vector<std::pair<QString, QString>>> next;
        for (const auto& m : maps) {
            for (const QString& value : g->values) {
                auto copy = m;
                // Trimmed names, so "Colour " and "Colour" map to the same key.
                setOption(copy, g->name.trimmed(), value);
                next.push_back(std::move(copy));
            }
        }
        maps = std::move(next);
    }
    // Holds pointers into combos; they are last used before combos is replaced.
    std::map<QString, const VariantCombo*> byName;
    for (const VariantCombo& c : combos) byName[c.name] = &c;  // the later of two equal names wins
    std::vector<VariantCombo> fresh;
    fresh.reserve(maps.size());
    for (auto& m : maps) {
        VariantCombo c;
        c.name = nameOf(m);
        c.options = std::move(m);
        // Matching is by name only. Adding a group changes every name (for example "Red" becomes
        // "Red / S"), and reordering groups changes names too, so nothing carries over in those
        // cases.
        if (auto it = byName.find(c.name); it != byName.end()) {
            c.price = it->second->price;
            c.stock = it->second->stock;
            c.active = it->second->active;
            c.existingId = it->second->existingId;
        }
        fresh.push_back(std::move(c));
    }
    // Combinations whose names no longer appear are dropped here, together with their stored ids.
    combos = std::move(fresh);
    return Generated::Replaced;
}

QString tooManyMessage(long long count) {
    // Above the cap, comboCount stopped multiplying early and its number is not exact, so a fixed
    // "+1,000,000,000" is shown instead.
    return QString::fromUtf8("عدد التركيبات كبير جداً (%1) — الحد الأقصى %2 تركيبة. قلّل القيم أو الفئات.")
        .arg(count > 1'000'000'000LL ? QStringLiteral("+1,000,000,000") : Fmt::number(static_cast<int64_t>(count)))
        .arg(kMaxCombos);
}

void fromStored(const std::vector<ProductVariantLite>& stored, std::vector<OptionGroup>& groups,
                std::vector<VariantCombo>& combos) {
    // Both outputs are cleared first, so nothing from earlier contents mixes in.
    combos.clear();
    groups.clear();
    for (const ProductVariantLite& v : stored) {
        VariantCombo c;
        c.name = v.name;
        c.options = v.options;
        // A missing stored price becomes empty text, which stands for the product's base price.
        c.price = v.price ? Fmt::trimNum(*v.price) : QString();
        c.existingId = v.id;
        c.stock = QString::number(v.stockQuantity);
        c.active = v.isActive;
        combos.push_back(std::move(c));
        for (const auto& [name, value] : v.options) {
            // A blank name or value is left out of the groups, but the combination keeps its
            // options exactly as stored.
            if (name.isEmpty() || value.isEmpty()) continue;
            auto it = std::find_if(groups.begin(), groups.end(), [&](const OptionGroup& g) { return g.name == name; });
            if (it == groups.end()) {
                groups.push_back(OptionGroup{name, {}, {}});
                it = groups.end() - 1;
            }
            // Groups and their values appear in the order they are first met across the stored
            // variants.
            if (!it->values.contains(value)) it->values << value;
        }
    }
}

std::optional<double> positivePrice(const QString& text) {
    // Zero, negative and unreadable text all give none, so the entry gets no price key.
    const std::optional<double> n = formatters::parseTypedNumber(text.trimmed());
    if (!n || *n <= 0) return std::nullopt;
    return n;
}

long long wholeOrZero(const QString& text) {
    bool ok = false;
    // Digits are converted to Latin first, so other digit forms are read as numbers. Any text that
    // does not parse as a whole number, such as "2.5", gives 0.
    const long long n = formatters::toLatinDigits(text.trimmed()).toLongLong(&ok);
    return ok ? n : 0;
}

Json addEntries(const std::vector<VariantCombo>& combos, std::optional<double> cost) {
    Json out = Json::array();
    for (const VariantCombo& c : combos) {
        Json e = Json::object();
        // A combination with no name is sent under a fixed default name rather than being skipped.
        e["name"] = (c.name.isEmpty() ? QString::fromUtf8("افتراضي") : c.name).toStdString();
        if (auto p = positivePrice(c.price)) e["price"] = *p;
        // When given, the same cost price goes on every entry.
        if (cost) e["cost_price"] = *cost;
        e["initial_stock"] = wholeOrZero(c.stock);
        e["is_active"] = c.active;
        if (!c.options.empty()) e["options"] = optionsJson(c.options);
        out.push_back(std::move(e));
    }
    return out;
}

Json editEntries(const std::vector<VariantCombo>& combos, bool physical) {
    Json out = Json::array();
    for (const VariantCombo& c : combos) {
        // Unlike addEntries, unnamed combinations are left out here. Neither function sends
        // existingId.
        if (c.name.trimmed().isEmpty()) continue;
        Json e = Json::object();
        e["name"] = c.name.toStdString();
        if (auto p = positivePrice(c.price)) e["price"] = *p;
        // Stock is sent only for physical products; otherwise the quantities typed are ignored.
        if (physical) e["initial_stock"] = wholeOrZero(c.stock);
        e["is_active"] = c.active;
        if (!c.options.empty()) e["options"] = optionsJson(c.options);
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace variants
