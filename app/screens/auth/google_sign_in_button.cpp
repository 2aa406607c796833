/*
 * Registers a fixed object name and stays hidden at zero size.
 */
#include "screens/auth/google_sign_in_button.h"

GoogleSignInButton::GoogleSignInButton(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("googleSignInButton"));
    setFixedSize(0, 0);
    setVisible(false);
}
