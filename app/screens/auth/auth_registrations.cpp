// The sign-in family's pages in the screen registry, so code outside it (the sign-out
// and the first 401, the splash) can open them by name.

#include <QVariantList>

#include "screens/auth/auth_choice_screen.h"
#include "screens/auth/forgot_password_screen.h"
#include "screens/auth/intro_screen.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/register_screen.h"
#include "screens/screen_registry.h"

namespace {

const bool registered = [] {
    screens::registerScreen(QStringLiteral("IntroScreen"), [] { return new IntroScreen; });
    screens::registerScreen(QStringLiteral("AuthChoiceScreen"), [] { return new AuthChoiceScreen; });
    screens::registerScreen(QStringLiteral("LoginScreen"), [] { return new LoginScreen; });
    screens::registerScreen(QStringLiteral("RegisterScreen"), [] { return new RegisterScreen; });
    screens::registerScreenArgs(QStringLiteral("ForgotPasswordScreen"), [](const QVariantList& args) {
        return new ForgotPasswordScreen(args.value(0).toString());
    });
    return true;
}();

}  // namespace
