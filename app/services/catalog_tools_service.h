#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

// Merchant tools on single products: the storefront order and the coming-soon mark.
class CatalogToolsService {
public:
    // The reply's "changed" count (0 at either end of the storefront order).
    static QCoro::Task<int> moveProduct(QString productId, bool up);
    // Whether the product is marked coming soon after the change.
    static QCoro::Task<bool> setComingSoon(QString productId, bool value);
};

// Spreadsheet exports handed to the platform's share facility.
class ExportService {
public:
    // The product workbook, only drafts or only active products when a status is given.
    static QCoro::Task<> products(std::optional<QString> status);
};
