#pragma once

#include <QString>
#include <vector>

#include "services/catalog_extras_service.h"

// The rules of the bundle card, kept apart from its widgets.
namespace bundle_card {

inline constexpr int kMaxQuantity = 99;

// What the merchant is told about the bundle's price against its contents bought alone.
struct Savings {
    QString text;
    bool warning = false;  // the bundle is not cheaper: amber instead of green
};
Savings savings(const std::vector<BundleLine>& lines, double bundlePrice, const QString& currency);

// A picked variant already in the bundle counts once more (at most 99); a new one is added.
void merge(std::vector<BundleLine>& lines, const BundleLine& picked);

// The pause after the last key before the picker searches; tests shorten it.
int searchPauseMs();
void setSearchPauseMs(int ms);

}  // namespace bundle_card
