#pragma once

#include <QCoroTask>
#include <QString>
#include <vector>

#include "core/json.h"

// A named copy of a product's settings that the server keeps; the add form fills a new
// product from its data.
struct ProductTemplate {
    QString id;
    QString name;
    QString summary;
    Json data = Json::object();  // an object, whatever the server sent

    static ProductTemplate fromJson(const Json& j);
};

// The store's product templates. The server builds a template's content from the product.
class ProductTemplatesService {
public:
    // In the server's order; entries that are not objects are skipped.
    static QCoro::Task<std::vector<ProductTemplate>> list();
    // `name` comes trimmed and non-empty from the caller.
    static QCoro::Task<> saveFrom(QString productId, QString name);
    static QCoro::Task<> del(QString templateId);

    static std::vector<ProductTemplate> listFrom(const Json& answer);
};
