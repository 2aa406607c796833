#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <vector>

#include "core/json.h"

// One piece of the service's news for its merchants.
struct NewsItem {
    QString date;
    QString kindLabel;
    QString areaLabel;
    QString title;
    QString description;
    QStringList highlights;
    std::optional<QString> where;
    QString url;

    static NewsItem fromJson(const Json& j);
};

// Whether the newest news is newer than the last seen, for the dashboard's badge.
class NewsUnseen : public QObject {
    Q_OBJECT
public:
    bool value() const { return value_; }
    void set(bool value);

Q_SIGNALS:
    void changed(bool value);

private:
    bool value_ = false;
};

// The service's news feed, read once per run from its main web site (no session, no store
// headers) and shared by every caller until a refresh or a failure.
class PlatformNews {
public:
    static QCoro::Task<std::vector<NewsItem>> fetch(bool refresh = false);
    // Raises the badge when the newest item is newer than the one seen; never fails.
    static QCoro::Task<> check();
    // The merchant has seen these items; never fails.
    static QCoro::Task<> markSeen(std::vector<NewsItem> items);
    static NewsUnseen& unseen();

    // The feed's address: the service's main web site, or the development origin.
    static QString feedUrl();
    static inline std::chrono::milliseconds timeout{20000};
    static inline const QString seenKey = QStringLiteral("platform_news_seen");
    static void resetForTest();

    // The items of a feed body; throws when it is not a JSON object.
    static std::vector<NewsItem> parseFeed(const QByteArray& body);
};
