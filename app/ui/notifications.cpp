/*
 * Holds the app's root navigator and snack host in function-local statics behind QPointer, so a
 * destroyed widget reads back as null; the notification service's tasks finish at once without
 * doing anything.
 */
#include "ui/notifications.h"

#include "ui/navigator.h"

namespace notifications {

namespace {
// The static is made on first call, so setters and getters work even during other statics'
// initialisation.
QPointer<Navigator>& navSlot() {
    static QPointer<Navigator> n;
    return n;
}
QPointer<QWidget>& messengerSlot() {
    static QPointer<QWidget> m;
    return m;
}
}  // namespace

Navigator* appNavigator() { return navSlot().data(); }
void setAppNavigator(Navigator* navigator) { navSlot() = navigator; }
QWidget* appMessenger() { return messengerSlot().data(); }
void setAppMessenger(QWidget* host) { messengerSlot() = host; }

}  // namespace notifications

NotificationService& NotificationService::instance() {
    static NotificationService s;
    return s;
}

QCoro::Task<> NotificationService::init() { co_return; }
QCoro::Task<> NotificationService::registerToken() { co_return; }
