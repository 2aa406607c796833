// The splash's routing, the sign-in with its remembered credentials and store choice,
// and the password reset, driven against the seeded fake store.

#include "auth_fixture.h"

#include <QPointer>
#include <QVariantAnimation>

#include "ui/motion.h"
#include "screens/auth/auth_choice_screen.h"
#include "screens/auth/forgot_password_screen.h"
#include "screens/auth/intro_screen.h"
#include "screens/auth/login_screen.h"

using namespace auth_test;

namespace {

// Fixture for the splash tests that shortens the intro's three timings so routing happens within
// tens of milliseconds. It restores the defaults afterwards because IntroScreen::timing is a
// static member and reduced motion is switched through a free function, so both would otherwise
// carry into later tests.
class SplashTest : public AuthScreensTest {
protected:
    void SetUp() override {
        AuthScreensTest::SetUp();
        // Set after the base SetUp so these short timings, not the defaults, apply to every splash
        // the test creates.
        IntroScreen::timing = IntroTiming{std::chrono::milliseconds(40), std::chrono::milliseconds(10),
                                          std::chrono::milliseconds(20)};
    }
    void TearDown() override {
        // A default-constructed IntroTiming puts back the normal durations for whatever fixture
        // runs next.
        IntroScreen::timing = IntroTiming{};
        motion::setReducedMotion(false);
        AuthScreensTest::TearDown();
    }
};

// Each row presets the static ApiClient session, replaces the whole stack with a fresh splash, and
// checks that the navigator changes page exactly once and ends with only the expected screen on
// it. For example, "token without a store" has a token but no subdomain and still lands on the
// sign-in choice, while staff with one right lands on the shell like an owner.
TEST_F(SplashTest, RoutesTheRestoredSessionOnceAndLeavesNothingBehind) {
    struct Case {
        const char* name;
        std::optional<QString> token, subdomain;
        QString role;
        std::optional<QStringList> rights;
        QString expected;  // object name of the first screen
    };
    const std::vector<Case> cases = {
        {"no session", std::nullopt, std::nullopt, QStringLiteral("owner"), std::nullopt, QStringLiteral("authChoiceScreen")},
        {"token without a store", QStringLiteral("t"), std::nullopt, QStringLiteral("owner"), std::nullopt,
         QStringLiteral("authChoiceScreen")},
        {"cashier", QStringLiteral("t"), QStringLiteral("demo"), QStringLiteral("cashier"), std::nullopt, QStringLiteral("testPos")},
        {"owner", QStringLiteral("t"), QStringLiteral("demo"), QStringLiteral("owner"), std::nullopt, QStringLiteral("testShell")},
        {"staff with rights", QStringLiteral("t"), QStringLiteral("demo"), QStringLiteral("staff"),
         QStringList{QStringLiteral("orders.view")}, QStringLiteral("testShell")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All four session fields are written on every row so no row inherits the previous row's
        // session.
        ApiClient::token = c.token;
        ApiClient::subdomain = c.subdomain;
        ApiClient::role = c.role;
        ApiClient::permissions = c.rights;
        // Counts page changes made after the splash is pushed; connecting after the push keeps the
        // splash's own appearance out of the count.
        int changes = 0;
        (void)root->pushAndRemoveAll(new IntroScreen);
        // This connection has no context object and its lambda captures the loop-local counter by
        // reference, so it must be disconnected before the iteration ends.
        auto conn = QObject::connect(root, &Navigator::currentPageChanged, [&](QWidget*) { ++changes; });
        // top() can still be null or the splash while routing is pending, hence the null check
        // inside the poll.
        waitUntil([&] { return top() && top()->objectName() == c.expected; });
        // The animation's own timer and later taps find the splash gone or moved on.
        harness::drainEvents(120);
        QObject::disconnect(conn);
        // One change means routing fired once, even though the animation end and its timer could
        // each trigger it.
        EXPECT_EQ(changes, 1);
        // Depth 1 shows the first screen replaced the splash rather than being pushed over it.
        EXPECT_EQ(root->depth(), 1);
        EXPECT_EQ(top()->objectName(), c.expected);
    }
}

TEST_F(SplashTest, ATapMovesOnAtOnceAndTheTimerLaterDoesNothing) {
    // Lengthening the animation to 150 ms makes the 100 ms wait below end before the animation
    // would, so passing it proves the tap moved on without waiting.
    IntroScreen::timing.animation = std::chrono::milliseconds(150);
    auto* splash = new IntroScreen;
    show(splash);
    int changes = 0;
    // The window is the context object here, so the connection is dropped when the window is
    // destroyed and needs no explicit disconnect.
    QObject::connect(root, &Navigator::currentPageChanged, window.get(), [&](QWidget*) { ++changes; });
    QTest::mouseClick(splash, Qt::LeftButton);
    waitUntil([&] { return top()->objectName() == QStringLiteral("authChoiceScreen"); }, 100);
    harness::drainEvents(300);  // past the animation and its move-on timer
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(root->depth(), 1);
}

// With reduced motion the splash must either reach its end state (progress at 1.0) or have moved
// on already, and then reach the sign-in choice.
TEST_F(SplashTest, ReducedMotionShowsTheEndStateAndMovesOn) {
    motion::setReducedMotion(true);
    auto* splash = new IntroScreen;
    show(splash);
    waitUntil([&] { return splash->progress() >= 1.0 || splash->movedOn(); }, 2000);
    waitUntil([&] { return top()->objectName() == QStringLiteral("authChoiceScreen"); }, 2000);
}

// The first screen fades in over 380 ms with an ease-out, on the page backdrop, and is then
// drawn directly; with motion reduced it is simply there.
TEST_F(SplashTest, TheFirstScreenFadesInOnTheBackdrop) {
    // Runs once with motion and once reduced; clearing the token and subdomain makes the splash
    // route to the sign-in choice each time.
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        motion::setReducedMotion(reduced);
        ApiClient::token.reset();
        ApiClient::subdomain.reset();
        // Values are captured when the page becomes current because the fade and its effect are
        // removed later; the QPointers turn null once their objects are deleted, which the checks
        // below rely on.
        struct Seen {
            QPointer<QWidget> page;
            QPointer<QVariantAnimation> fade;
            int duration = -1;
            QEasingCurve curve;
            double opacity = -1;
        } seen;
        (void)root->pushAndRemoveAll(new IntroScreen);
        // Ignores every page but the sign-in choice, so the splash's own page change is skipped.
        auto conn = QObject::connect(root, &Navigator::currentPageChanged, [&](QWidget* page) {
            if (!page || page->objectName() != QStringLiteral("authChoiceScreen")) return;
            seen.page = page;
            seen.fade = page->findChild<QVariantAnimation*>(QStringLiteral("fadeIn"));
            if (seen.fade) {
                seen.duration = seen.fade->duration();
                seen.curve = seen.fade->easingCurve();
            }
            // Opacity is sampled at the first moment the page is current, before the fade has
            // advanced.
            if (auto* fx = qobject_cast<motion::PaintEffect*>(page->graphicsEffect())) seen.opacity = fx->opacity();
        });
        waitUntil([&] { return !seen.page.isNull(); });
        QObject::disconnect(conn);
        // Under reduced motion the page must have neither a fade animation nor a paint effect;
        // continue skips the motion-only checks.
        if (reduced) {
            EXPECT_TRUE(seen.fade.isNull());
            EXPECT_EQ(seen.page->graphicsEffect(), nullptr);
            continue;
        }
        // ASSERT rather than EXPECT, because the following checks read the captured animation
        // values and effect.
        ASSERT_FALSE(seen.fade.isNull());
        EXPECT_EQ(seen.duration, 380);
        EXPECT_EQ(seen.curve, motion::easeOut());
        // Below 1.0 at the start shows the page begins partly transparent.
        EXPECT_LT(seen.opacity, 1.0);
        auto* fx = qobject_cast<motion::PaintEffect*>(seen.page->graphicsEffect());
        ASSERT_NE(fx, nullptr);
        EXPECT_EQ(fx->backdrop(), AppTheme::backdrop);
        // The generous bound only guards against a hung fade; the effect's removal marks the
        // switch to direct drawing, after which the animation must also be gone.
        waitUntil([&] { return seen.page->graphicsEffect() == nullptr; }, 8000);
        EXPECT_TRUE(seen.fade.isNull());
        EXPECT_EQ(root->depth(), 1);
    }
}

// ------------------------------------------------------------------ sign-in

class LoginTest : public AuthScreensTest {
protected:
    // Pushes a new sign-in screen over whatever is on the stack and returns it; most callers
    // ignore the return value and reach widgets by object name.
    LoginScreen* open() {
        auto* screen = new LoginScreen;
        show(screen);
        harness::drainEvents(30);  // the remembered sign-in is read
        return screen;
    }
    // Fills both fields by object name and presses the sign-in button, exactly as a user would.
    void signIn(const QString& id, const QString& pw) {
        type(QStringLiteral("identifierField"), id);
        type(QStringLiteral("passwordField"), pw);
        click(QStringLiteral("signInButton"));
    }
    // Counts only calls to the login endpoint recorded by the fake server.
    size_t loginRequests() const { return requestsTo("/auth/login").size(); }
};

TEST_F(LoginTest, AnIdentifierOfSpacesIsRefusedBeforeAnythingIsSent) {
    open();
    signIn(QStringLiteral("   "), QStringLiteral("   "));
    harness::drainEvents(50);
    EXPECT_EQ(textOf(QStringLiteral("identifierError")), QStringLiteral("أدخل البريد الإلكتروني أو رقم الجوال"));
    EXPECT_TRUE(find<QLabel>(QStringLiteral("identifierError"))->isVisible());
    // A password of spaces passes its own check.
    EXPECT_FALSE(find<QLabel>(QStringLiteral("passwordError"))->isVisible());
    // Zero requests: the blank identifier is refused by the screen itself.
    EXPECT_EQ(loginRequests(), 0u);
}

// The sign-in page never traps: its back control leads to the sign-in choice, whether the
// choice is below it or the page is alone (after a lost session).
TEST_F(LoginTest, BackLeadsToTheSignInChoice) {
    for (const bool alone : {false, true}) {
        SCOPED_TRACE(alone ? "alone" : "over the choice");
        (void)root->pushAndRemoveAll(alone ? static_cast<QWidget*>(new LoginScreen) : new AuthChoiceScreen);
        harness::drainEvents(10);
        // Over the choice, this pushes the sign-in page on top, giving depth 2 before back is
        // pressed.
        if (!alone) open();
        ASSERT_EQ(top()->objectName(), QStringLiteral("loginScreen"));
        auto* back = top()->findChild<QPushButton*>(QStringLiteral("appBarBack"));
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->isVisible());
        back->click();
        waitUntil([&] { return top()->objectName() == QStringLiteral("authChoiceScreen"); });
        // Depth 1 in both cases: alone, back replaces the sign-in page with the choice instead of
        // popping to an empty stack.
        EXPECT_EQ(root->depth(), 1);
    }
}

// Each row clears the fake secure store, optionally seeds an old saved pair, opens sign-in over
// the choice, sets the remember box and signs in with a padded identifier, then checks what the
// store holds.
TEST_F(LoginTest, RememberMatrix) {
    const QString idKey = QStringLiteral("saved_login_identifier"), pwKey = QStringLiteral("saved_login_password");
    struct Case {
        const char* name;
        bool storedBefore;
        bool tick;  // the box's state when signing in
        QString password;
        bool succeeds;
        std::optional<std::pair<QString, QString>> storedAfter;
    };
    // The seeded store's valid password, so success rows reach the shell.
    const QString good = QString::fromLatin1(fakestore::SeededStore::kPassword);
    const std::pair<QString, QString> oldPair{QStringLiteral("old@demo.test"), QStringLiteral("old-pass")};
    const std::vector<Case> cases = {
        {"ticked stores the trimmed identifier and the password as typed", false, true, good, true,
         std::make_pair(QStringLiteral("owner@demo.test"), good)},
        {"unticked after a saved pair deletes it", true, false, good, true, std::nullopt},
        {"unticked with nothing saved writes nothing", false, false, good, true, std::nullopt},
        {"a failure changes nothing", true, true, QStringLiteral("wrong-pass"), false, oldPair},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& store = *fakes().secureStore;
        store.entries.clear();
        store.calls.clear();
        if (c.storedBefore) {
            store.entries[idKey] = oldPair.first;
            store.entries[pwKey] = oldPair.second;
        }
        (void)root->pushAndRemoveAll(new AuthChoiceScreen);
        harness::drainEvents(5);
        open();
        // The saved-login card and the ticked box both follow whether a pair was stored before the
        // screen opened.
        EXPECT_EQ(find<QWidget>(QStringLiteral("savedLoginCard"))->isVisible(), c.storedBefore);
        EXPECT_EQ(find<QCheckBox>(QStringLiteral("rememberBox"))->isChecked(), c.storedBefore);
        find<QCheckBox>(QStringLiteral("rememberBox"))->setChecked(c.tick);
        // Cleared again after opening so the store reads made while the screen loads do not count
        // toward the no-write check below.
        store.calls.clear();
        // Emptied so the failure row waits only for a message from this attempt.
        snacks.clear();
        signIn(QStringLiteral("  owner@demo.test "), c.password);
        if (c.succeeds) {
            waitUntil([&] { return top()->objectName() == QStringLiteral("testShell"); });
            // Back cannot return to the sign-in or the choice screen.
            EXPECT_EQ(root->depth(), 1);
        } else {
            waitUntil([&] { return !snacks.isEmpty(); });
            // After a rejected password the button is usable again for another try.
            EXPECT_TRUE(find<QPushButton>(QStringLiteral("signInButton"))->isEnabled());
        }
        if (c.storedAfter) {
            EXPECT_EQ(store.entries.value(idKey), c.storedAfter->first);
            EXPECT_EQ(store.entries.value(pwKey), c.storedAfter->second);
        } else {
            EXPECT_FALSE(store.entries.contains(idKey));
            EXPECT_FALSE(store.entries.contains(pwKey));
        }
        if (!c.storedBefore && !c.tick) {
            // The untouched row must issue no write at all, not merely end with no saved entries.
            EXPECT_TRUE(store.calls.filter(QStringLiteral("write saved_login")).isEmpty());
        }
        // Clears the static session left by a successful sign-in so the next row starts signed
        // out.
        ApiClient::resetForTest();
    }
}

// The shared identifier belongs to more than one store, so the first login is sent without a
// tenant and the screen offers a picker. Choosing an option sends a second login scoped to that
// store and keeps its subdomain for the session.
TEST_F(LoginTest, ASharedIdentifierAsksForTheStoreAndSignsInToTheChosenOne) {
    open();
    signIn(QString::fromLatin1(fakestore::SeededStore::kMultiEmail), QString::fromLatin1(fakestore::SeededStore::kPassword));
    waitUntil([&] { return find<QLabel>(QStringLiteral("storePickerTitle")) != nullptr; });
    EXPECT_EQ(textOf(QStringLiteral("storePickerTitle")), QStringLiteral("اختر المتجر"));
    // The store without an address is not offered.
    EXPECT_NE(find<QPushButton>(QStringLiteral("storeOption_1")), nullptr);
    EXPECT_EQ(find<QPushButton>(QStringLiteral("storeOption_2")), nullptr);
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("signInButton"))->isEnabled());  // busy while choosing
    find<QPushButton>(QStringLiteral("storeOption_1"))->click();
    waitUntil([&] { return top()->objectName() == QStringLiteral("testShell"); });
    const auto logins = requestsTo("/auth/login");
    // Exactly two logins: the untargeted one that produced the list, and the one for the chosen
    // store.
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[0].header("X-Tenant-Subdomain"), "");
    EXPECT_EQ(logins[1].header("X-Tenant-Subdomain"), "beta");
    EXPECT_EQ(ApiClient::subdomain, QStringLiteral("beta"));
    EXPECT_EQ(root->depth(), 1);
}

// Escape closes the store list; the screen must return to idle silently and must not retry the
// login.
TEST_F(LoginTest, ClosingTheStoreListLeavesTheScreenIdleWithoutAMessage) {
    open();
    signIn(QString::fromLatin1(fakestore::SeededStore::kMultiEmail), QString::fromLatin1(fakestore::SeededStore::kPassword));
    waitUntil([&] { return find<QLabel>(QStringLiteral("storePickerTitle")) != nullptr; });
    snacks.clear();
    QTest::keyClick(top(), Qt::Key_Escape);
    waitUntil([&] { return find<QPushButton>(QStringLiteral("signInButton"))->isEnabled(); });
    EXPECT_TRUE(snacks.isEmpty());
    EXPECT_EQ(requestsTo("/auth/login").size(), 1u);
}

// ------------------------------------------------------------------ password reset

class ResetTest : public AuthScreensTest {};

TEST_F(ResetTest, ACooldownRefusalCountsDownTheServersSecondsWithTheClock) {
    // Overrides the reset endpoint for this test with a 429 refusal carrying a 42-second wait.
    server.on("POST", api("/auth/password/forgot"), [](const Request&) {
        return Response::json({{"message", "انتظر قليلًا"}, {"retry_after", 42}}, 429);
    });
    // The identifier is passed in, so the send button works without typing.
    show(new ForgotPasswordScreen(QStringLiteral("0933000001")));
    click(QStringLiteral("sendCodeButton"));
    // Even a refused send advances to the code step, with the resend control in cooldown.
    waitUntil([&] { return find<QWidget>(QStringLiteral("resetCode"))->isVisible(); });
    EXPECT_EQ(textOf(QStringLiteral("resendLink")), QStringLiteral("أعد الإرسال بعد 42 ث"));
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("resendLink"))->isEnabled());
    // The server's own message is shown as a snackbar.
    waitUntil([&] { return snacks.contains(QStringLiteral("انتظر قليلًا")); });
    advanceSeconds(1);
    waitUntil([&] { return textOf(QStringLiteral("resendLink")) == QStringLiteral("أعد الإرسال بعد 41 ث"); });
    advanceSeconds(1);
    waitUntil([&] { return textOf(QStringLiteral("resendLink")) == QStringLiteral("أعد الإرسال بعد 40 ث"); });
    // 42 − 1 − 1 − 40 reaches zero, so the countdown gives way to the enabled resend text.
    advanceSeconds(40);
    waitUntil([&] { return textOf(QStringLiteral("resendLink")) == QStringLiteral("لم يصلني — أعد الإرسال"); });
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("resendLink"))->isEnabled());
}

// Starts from sign-in with a leading space on the email, follows the forgot link, completes the
// reset, and expects an automatic sign-in with the trimmed new password.
TEST_F(ResetTest, AResetSignsInWithTheTrimmedNewPassword) {
    const QString email = QString::fromLatin1(fakestore::SeededStore::kOwnerEmail);
    show(new LoginScreen);
    type(QStringLiteral("identifierField"), QStringLiteral(" ") + email);
    click(QStringLiteral("forgotLink"));
    waitUntil([&] { return find<QLineEdit>(QStringLiteral("resetIdentifier")) != nullptr; });
    // The identifier arrives trimmed on the reset screen.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("resetIdentifier"))->text(), email);
    click(QStringLiteral("sendCodeButton"));
    waitUntil([&] { return find<QWidget>(QStringLiteral("resetCode"))->isVisible(); });
    // A successful send waits a full minute before the next.
    EXPECT_EQ(textOf(QStringLiteral("resendLink")), QStringLiteral("أعد الإرسال بعد 60 ث"));
    // The explanation follows the email identifier rather than a phone number.
    EXPECT_TRUE(textOf(QStringLiteral("stepExplanation")).contains(QStringLiteral("بريدك الإلكتروني")));

    // Letters in a pasted code are dropped; six digits verify without a press.
    const QString code = q(seeded->lastCode(email.toStdString()));
    ASSERT_EQ(code.size(), 6);
    // For a code 123456 this pastes "123ab 456"; dropping the letters and space leaves six digits,
    // which verify on their own.
    find<QLineEdit>(QStringLiteral("resetCode"))->setText(code.left(3) + QStringLiteral("ab ") + code.mid(3));
    waitUntil([&] { return find<QWidget>(QStringLiteral("newPassword"))->isVisible(); });

    // Seven characters inside spaces fail; eight and a space pass.
    type(QStringLiteral("newPassword"), QStringLiteral(" abcdefg "));
    type(QStringLiteral("repeatPassword"), QStringLiteral(" abcdefg "));
    click(QStringLiteral("savePasswordButton"));
    // " abcdefg " trimmed is 7 characters, one short of the minimum.
    EXPECT_EQ(textOf(QStringLiteral("newPasswordError")), QStringLiteral("يجب أن تكون كلمة السر 8 أحرف على الأقل"));
    type(QStringLiteral("newPassword"), QStringLiteral(" abcdefgh "));
    // The repeat differs only by its missing trailing space and is still refused, so the two
    // fields are compared as typed.
    type(QStringLiteral("repeatPassword"), QStringLiteral(" abcdefgh"));
    click(QStringLiteral("savePasswordButton"));
    EXPECT_EQ(textOf(QStringLiteral("repeatError")), QStringLiteral("الكلمتان غير متطابقتين"));
    // No reset request is sent while either local check fails.
    EXPECT_TRUE(requestsTo("/auth/password/reset").empty());
    type(QStringLiteral("repeatPassword"), QStringLiteral(" abcdefgh "));
    click(QStringLiteral("savePasswordButton"));

    waitUntil([&] { return top()->objectName() == QStringLiteral("testShell"); });
    const auto resets = requestsTo("/auth/password/reset");
    ASSERT_EQ(resets.size(), 1u);
    // The service receives the trimmed password.
    EXPECT_EQ(resets[0].json()["password"], "abcdefgh");
    const auto logins = requestsTo("/auth/login");
    ASSERT_EQ(logins.size(), 1u);
    // The automatic sign-in uses the same trimmed password and happens exactly once.
    EXPECT_EQ(logins[0].json()["password"], "abcdefgh");
    waitUntil([&] { return snacks.contains(QStringLiteral("تغيّرت كلمة السر ✓")); });
}

// With an empty identifier the send is refused on the screen with a message, and the reset service
// is never called.
TEST_F(ResetTest, LocalChecksNeverCallTheService) {
    show(new ForgotPasswordScreen(QString()));
    click(QStringLiteral("sendCodeButton"));
    waitUntil([&] { return snacks.contains(QStringLiteral("اكتب بريدك الإلكتروني أو رقم جوالك")); });
    EXPECT_TRUE(requestsTo("/auth/password/forgot").empty());
}

}  // namespace
