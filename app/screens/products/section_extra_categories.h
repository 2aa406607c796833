#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "models/product.h"

// The rules of the extra categories chips, kept apart from their widgets.
namespace extra_categories {

// Every category but the primary one, in the loaded order.
std::vector<ProductCategory> offered(const std::vector<ProductCategory>& all, const std::optional<QString>& primaryId);
// The selection after a chip is switched on (added at the end) or off.
QStringList toggled(const QStringList& selected, const QString& id, bool on);

}  // namespace extra_categories
