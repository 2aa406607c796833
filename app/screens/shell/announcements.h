#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;
struct Announcement;

// What the service wants to tell the merchant at start-up: an update prompt when a newer
// version exists, then every active announcement one after the other, and only when
// nothing else was shown, the community invitation.
namespace announcements {

QCoro::Task<> showPendingAnnouncements(QWidget* context);

// True when `running` is older than `latest` (build metadata after "+" ignored).
bool isOutdated(const QString& running, const QString& latest);

// The update prompt; dismissible only the first time a version is prompted.
QCoro::Task<> showUpdateSheet(QWidget* context, QString latestVersion, QString updateUrl, bool shownBefore);
QCoro::Task<> showOne(QWidget* context, Announcement announcement);
QCoro::Task<> showCommunity(QWidget* context, QString communityUrl);

}  // namespace announcements
