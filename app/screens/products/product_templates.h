#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/json.h"
#include "models/description_format.h"
#include "models/product.h"
#include "screens/products/variants_model.h"
#include "services/product_templates_service.h"

class QWidget;

// The add form's values that a template may change. Pictures, stock, codes, the active
// switch, extra categories, the bundle, video, price tiers, country prices, the scheduled
// sale and digital delivery are not here: a template never touches them.
struct TemplateFill {
    QString salePrice;
    QString cost;
    QString compareAt;
    QString description;  // the editing text, one token line per table
    std::vector<DescTable> tables;
    std::optional<QString> categoryId;
    bool trackInventory = true;
    QStringList tags;
    std::vector<OptionGroup> groups;
    std::vector<VariantCombo> combos;
    Json checkoutFields = Json::array();  // stored field objects
    bool variantsOn = false;
    QString name;
};

namespace product_templates {

// A template number as a field shows it: "" when absent, 0 when it does not read.
QString fieldText(const Json& value);
// Fills what the template's data holds; a category the form does not know is not chosen.
void apply(const Json& data, const std::vector<ProductCategory>& known, TemplateFill& fill);

// Lists the templates and lets the merchant choose one (or delete some) in a sheet over
// `context`. None when listing failed (a red snack says why) or nothing was chosen.
QCoro::Task<std::optional<ProductTemplate>> pick(QWidget* context);

}  // namespace product_templates
