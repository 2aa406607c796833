#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "core/json.h"

// Brand, supplier and the scheduled sale of a product, as typed in the forms.
struct BrandSaleController {
    QString brand;
    QString supplier;
    QString salePrice;
    bool saleOn = false;
    std::optional<QDateTime> saleStart;  // local time
    std::optional<QDateTime> saleEnd;    // local time
    bool saleLive = false;               // only from the stored product

    void load(const Json& product);
    // A template fills brand and supplier where it has them; the sale is left alone.
    void loadTemplate(const Json& tmpl);
    [[nodiscard]] std::optional<double> salePriceValue() const;
    [[nodiscard]] bool saleActive() const;
    [[nodiscard]] std::optional<QString> validate(std::optional<double> basePrice, bool saleAddonOn) const;
    [[nodiscard]] Json payload(bool brandAddonOn, bool saleAddonOn) const;

    // The start of a picked day and the last minute of a picked day, local time.
    static QDateTime dayStart(const QDate& day);
    static QDateTime dayEnd(const QDate& day);
    // ISO-8601 in UTC with milliseconds and "Z".
    static QString utcText(const QDateTime& local);
};

namespace brand_suggestions {

struct Pair {
    QStringList brands;
    QStringList suppliers;
};

// The store's earlier brands and suppliers, asked once and shared; a failure is not kept.
// The answer belongs to the signed-in store: another token or store asks again.
void get(std::function<void(const Pair&)> done);
// At most the first three entries that contain the trimmed text (letter case ignored) and
// are not exactly it.
QStringList offers(const QStringList& list, const QString& text);
void resetForTests();

}  // namespace brand_suggestions
