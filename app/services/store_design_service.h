#pragma once

#include <QCoroTask>

#include "models/store_design.h"

// The design keys of the store settings record, read and written as one design.
class StoreDesignService {
public:
    // Malformed stored values read as the editor's defaults; a failed request is passed on.
    static QCoro::Task<StoreDesign> fetch();
    // Sends all nine design keys at once (the pop-up and every other key stay untouched).
    static QCoro::Task<> save(StoreDesign design);
};
