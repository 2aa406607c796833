#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>
#include <vector>

#include "core/json.h"

// Something the service wants to tell the merchant at start-up.
struct Announcement {
    QString id;
    QString title;
    QString body;
    QString kind = QStringLiteral("popup");  // "update" has its own look
    std::optional<QString> imageUrl;
    std::optional<QString> actionUrl;
    std::optional<QString> actionLabel;

    // Throws DecodeError when an optional link or label holds something other than a text.
    static Announcement fromJson(const Json& j);
};

// The whole answer; the empty payload stands for every failure.
struct AnnouncementsPayload {
    std::vector<Announcement> items;
    std::optional<QString> latestVersion;
    std::optional<QString> updateUrl;
    std::optional<QString> communityUrl;
    bool communityDue = false;

    static AnnouncementsPayload fromJson(const Json& j);
};

class AnnouncementService {
public:
    // Never fails: any failure gives the empty payload.
    static QCoro::Task<AnnouncementsPayload> fetch();
    // Never fails.
    static QCoro::Task<> markRead(QString id);
    // The running version as the platform reports it ("1.4.2+7"); none when unknown.
    static QCoro::Task<std::optional<QString>> runningVersion();
};
