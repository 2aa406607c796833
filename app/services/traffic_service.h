#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <vector>

#include "core/json.h"
#include "core/text_fields.h"
#include "models/traffic_records.h"

struct StoreLinksPage {
    std::vector<StoreLink> links;
    QString storeUrl;  // empty when the answer has none
};

// The store's visitor analytics, its tracked and referral links and the referral
// programme. No state; every failure reaches the caller unchanged.
class TrafficService {
public:
    static QCoro::Task<TrafficReport> report(int days);
    static QCoro::Task<LiveVisitors> live();
    static QCoro::Task<StoreLinksPage> links(QString kind);
    static QCoro::Task<StoreLink> create(Json body);
    static QCoro::Task<StoreLink> update(QString id, Json body);
    static QCoro::Task<> del(QString id);
    static QCoro::Task<ReferralProgram> program();
    static QCoro::Task<ReferralProgram> saveProgram(ReferralProgram program);

    // The first day of a period of `days` ending today, "yyyy-MM-dd" in local time.
    static QString firstDay(int days);
};
