// The sign-in family's pages in the screen registry, so code outside it (the sign-out
// and the first 401, the splash) can open them by name.

#include <QVariantList>

#include "screens/auth/auth_choice_screen.h"
#include "screens/auth/forgot_password_screen.h"
#include "screens/auth/intro_screen.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/register_screen.h"
#include "screens/screen_registry.h"
#include "screens/auth/auth_routes.h"

namespace {

const bool authRegistered = [] {
    screens::registerRoute<routes::Intro>([](const routes::Intro&) { return new IntroScreen; });
    screens::registerRoute<routes::AuthChoice>([](const routes::AuthChoice&) { return new AuthChoiceScreen; });
    screens::registerRoute<routes::Login>([](const routes::Login&) { return new LoginScreen; });
    screens::registerRoute<routes::Register>([](const routes::Register&) { return new RegisterScreen; });
    screens::registerRoute<routes::ForgotPassword>(
        [](const routes::ForgotPassword& r) { return new ForgotPasswordScreen(r.identifier); });
    return true;
}();

}  // namespace
