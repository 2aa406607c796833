#pragma once

#include <QCoroTask>
#include <QStringList>

#include "models/store_design.h"

// The design keys of the store settings record, read and written as one design, and the
// product look-ups of the home sections' picked products.
class StoreDesignService {
public:
    // Malformed stored values read as the editor's defaults; a failed request is passed on.
    static QCoro::Task<StoreDesign> fetch();
    // Sends all nine design keys at once (the pop-up and every other key stay untouched).
    static QCoro::Task<> save(StoreDesign design);
    // The product list answer for a search (at most 12) or for picked ids (one request of up
    // to 100).
    static QCoro::Task<Json> searchProducts(QString text);
    static QCoro::Task<Json> productsByIds(QStringList ids);
};
