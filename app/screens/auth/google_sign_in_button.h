#pragma once

#include <QWidget>

// The Google sign-in button of the sign-in and registration forms. This desktop app has no
// Google sign-in, so it shows nothing and takes no room.
class GoogleSignInButton : public QWidget {
    Q_OBJECT
public:
    explicit GoogleSignInButton(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(0, 0); }
};
