#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <vector>

#include "core/json.h"
#include "models/order.h"
#include "models/store_records.h"

// What the home dashboard shows, from one answer.
struct DashboardData {
    DashboardStats stats;
    std::vector<ChartPoint> chartPoints;
    std::vector<OrderSummary> recentOrders;

    // From the answer's top level (not "data").
    static DashboardData fromJson(const Json& answer);
};

class DashboardService {
public:
    static QCoro::Task<DashboardData> fetch();
};

class AccountingService {
public:
    static QCoro::Task<PnlReport> profitLoss(QDateTime from, QDateTime to);
    static QCoro::Task<TaxReport> taxReport(QDateTime from, QDateTime to);
};
