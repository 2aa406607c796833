#pragma once

#include <QCoroTask>
#include <QPointer>

class Navigator;
class QWidget;

// The global handles of the root navigator and of the widget that hosts snacks,
// and the push-notification service (this platform receives none).
namespace notifications {

Navigator* appNavigator();
void setAppNavigator(Navigator* navigator);

QWidget* appMessenger();
void setAppMessenger(QWidget* host);

}  // namespace notifications

class NotificationService {
public:
    static NotificationService& instance();
    QCoro::Task<> init();
    QCoro::Task<> registerToken();
};
