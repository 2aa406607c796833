#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "core/json.h"

// One question the customer answers when buying the product, as edited in the forms.
struct CheckoutFieldRow {
    std::optional<QString> key;  // the server's key of a stored field, sent back unchanged
    QString label;
    QString placeholder;
    QString type = QStringLiteral("text");  // "text", "number" or "phone"
    bool required = true;

    static CheckoutFieldRow fromMap(const Json& stored);
    [[nodiscard]] Json toMap() const;
};

namespace checkout_fields {

// The stored objects of the rows whose trimmed label is not empty, in order.
Json payload(const std::vector<CheckoutFieldRow>& rows);

}  // namespace checkout_fields
