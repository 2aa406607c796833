#pragma once

#include <QString>

#include "screens/route_list.h"

// Sign-in and start. The screens of this area that other areas open.
namespace routes {

struct Intro {
    static constexpr const char* kName = "IntroScreen";
    static constexpr const char* kTitle = "كافريل";
};
struct AuthChoice {
    static constexpr const char* kName = "AuthChoiceScreen";
    static constexpr const char* kTitle = "أهلاً بك في كافريل";
};
struct Login {
    static constexpr const char* kName = "LoginScreen";
    static constexpr const char* kTitle = "تسجيل الدخول";
};
struct Register {
    static constexpr const char* kName = "RegisterScreen";
    static constexpr const char* kTitle = "حساب جديد";
};
struct ForgotPassword {
    static constexpr const char* kName = "ForgotPasswordScreen";
    static constexpr const char* kTitle = "نسيت كلمة السر";
    QString identifier;  // what the sign-in form held
};

using AuthRoutes = List<Intro, AuthChoice, Login, Register, ForgotPassword>;

}  // namespace routes
