#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "core/json.h"

// The rules the add and edit product forms share: the checks of the typed fields and which
// keys an update sends. The forms word some messages differently, so the texts come in.
namespace product_draft {

// The fields as typed.
struct Fields {
    QString name;
    QString price;
    QString compareAt;
    QString cost;
    bool costShown = false;  // the advanced part is open: only then the cost is checked
};

struct Texts {
    QString nameMissing;
    QString priceInvalid;
    QString compareInvalid;
    QString compareNotAbove;
    QString costInvalid;
};

// One message per field; none where the field may be saved.
struct Errors {
    std::optional<QString> name;
    std::optional<QString> price;
    std::optional<QString> compareAt;
    std::optional<QString> cost;
    [[nodiscard]] bool ok() const { return !name && !price && !compareAt && !cost; }
};

// A number as the user typed it (Arabic-Indic digits and separator taken), none when it is not one.
[[nodiscard]] std::optional<double> number(const QString& text);

[[nodiscard]] Errors check(const Fields& fields, const Texts& texts);

// The opening stock of the add form: a whole number, zero or more.
[[nodiscard]] bool isStockCount(const QString& text);

// The SKU key of an update: a cleared SKU is cleared on the server too.
[[nodiscard]] Json skuValue(const QString& typed);

// The extra categories an update sends: the main category is never one of them.
[[nodiscard]] Json extraCategoryIds(const QStringList& ids, const std::optional<QString>& mainCategory);

// The update body from the composed product body. The description goes only when it changed,
// so a stored text the form cannot hold whole is never cut by an unrelated edit; a cleared
// cost is sent as null right after the base price, like the compare-at price.
[[nodiscard]] Json updateKeys(const Json& composed, bool descriptionChanged, bool costCleared);

}  // namespace product_draft
