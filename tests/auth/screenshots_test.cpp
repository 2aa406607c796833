// Pictures of the sign-in and registration pages (KAVREL_SCREENSHOT_DIR chooses where),
// so their right-to-left Arabic layout can be looked at.

#include <QFileInfo>

#include "auth_fixture.h"
#include "screens/auth/auth_choice_screen.h"
#include "screens/auth/forgot_password_screen.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/register_screen.h"

using namespace auth_test;

namespace {

class ScreenshotTest : public AuthScreensTest {
protected:
    // Pending events are drained before the capture so the page has laid out and painted. A saved
    // file of 10000 bytes or less fails the test, which catches a blank or failed capture, and the
    // path is printed with the failure.
    void expectSaved(const QString& name) {
        harness::drainEvents(50);
        const QString path = harness::saveScreenshot(window.get(), name);
        EXPECT_GT(QFileInfo(path).size(), 10000) << path.toStdString();
    }
};

TEST_F(ScreenshotTest, SignInAndRegistrationPages) {
    fakes().secureStore->entries[QStringLiteral("saved_login_identifier")] = QStringLiteral("owner@demo.test");
    fakes().secureStore->entries[QStringLiteral("saved_login_password")] = QStringLiteral("demo1234");
    show(new LoginScreen);
    waitUntil([&] { return find<QWidget>(QStringLiteral("savedLoginCard"))->isVisible(); });
    expectSaved(QStringLiteral("sign_in"));

    show(new RegisterScreen);
    expectSaved(QStringLiteral("register_kind"));
    // Emitting tapped directly picks the store kind without having to hit the card's position on
    // screen.
    Q_EMIT find<TapCard>(QStringLiteral("kind_store"))->tapped();
    type(QStringLiteral("ownerNameField"), QStringLiteral("سارة الحلبي"));
    type(QStringLiteral("phoneNumber"), QStringLiteral("0944222333"));
    type(QStringLiteral("ownerPasswordField"), QStringLiteral("pass1234"));
    click(QStringLiteral("nextButton"));
    // Pressing next sends a code to the phone, so the code box appears only after that request has
    // been answered.
    waitUntil([&] { return find<QWidget>(QStringLiteral("otpBox"))->isVisible(); });
    expectSaved(QStringLiteral("register_owner_code"));
    // The code is read back from the seeded store under the international form of the typed
    // number: the leading 0 of 0944222333 gives way to +963.
    type(QStringLiteral("otpCode"), q(seeded->lastCode("+963944222333")));
    click(QStringLiteral("otpVerify"));
    // A correct code moves the flow on to the store step, whose fields are filled in before the
    // last picture.
    waitUntil([&] { return find<QWidget>(QStringLiteral("storeStep"))->isVisible(); });
    click(QStringLiteral("chooseAddress"));
    type(QStringLiteral("storeNameField"), QStringLiteral("متجر الأناقة"));
    type(QStringLiteral("addressField"), QStringLiteral("anaqa"));
    click(QStringLiteral("heard_friend"));
    expectSaved(QStringLiteral("register_store"));
}

TEST_F(ScreenshotTest, ChoiceAndPasswordResetPages) {
    // These two pages need no saved login or earlier steps, so each is shown and saved straight
    // away.
    show(new AuthChoiceScreen);
    expectSaved(QStringLiteral("auth_choice"));
    show(new ForgotPasswordScreen(QStringLiteral("owner@demo.test")));
    expectSaved(QStringLiteral("reset_identify"));
}

}  // namespace
