#pragma once

#include <QObject>
#include <QString>

// Tells listeners about the session's observable values: the store logo and the
// features counter that the shell and the More hub rebuild their menus on.
class ApiClientNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // The new logo URL; empty when the store has none.
    void storeLogoChanged(const QString& url);
    void featuresTickChanged(int tick);
    // The session was cleared (sign-out, lost session): caches of its data must empty.
    void sessionCleared();
};
