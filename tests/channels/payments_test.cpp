// The offline payment methods and the online gateways against the seeded store: what a save
// sends, the failed first load that offers no save, and each gateway action with its
// failures.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QInputMethodEvent>
#include <QTest>

#include "channels/channels_fixture.h"
#include "screens/channels/payment_gateways_screen.h"
#include "screens/channels/payment_methods_screen.h"
#include "widgets/app_switch.h"

namespace channels_test {
namespace {

// field finds a shown line edit by object name. lastPut returns the body of the latest settings
// PUT, or an empty Json when none was sent.
class PaymentMethodsTest : public ChannelsTest {
protected:
    QLineEdit* field(const char* name) const { return shown<QLineEdit>(name); }
    Json lastPut() const {
        const auto puts = requests("PUT", "/dashboard/settings");
        return puts.empty() ? Json() : puts.back().json();
    }
};

TEST_F(PaymentMethodsTest, StoredValuesLoadAndTheSaveSendsOnlyItsKeys) {
    open<PaymentMethodsScreen>();
    ASSERT_TRUE(until([&] { return shown("savePaymentMethods") != nullptr; }));
    // The seeded account shows verbatim in its field.
    EXPECT_EQ(field("shamCashField")->text(), QStringLiteral("a1b2c3d4e5f6a7b8c9d0e1f2a3b4c5d6"));
    // The stored company array is shown joined with the Arabic comma.
    EXPECT_EQ(field("transferCompanies")->text(), u("الهرم، الفؤاد"));
    EXPECT_TRUE(shown<AppSwitchListTile>("shamCashEnabled")->appSwitch()->value());
    EXPECT_EQ(shown("codDeposit") != nullptr, true);  // cash on delivery is on
    // The deposit type selector stays hidden while the deposit switch is off.
    EXPECT_EQ(shown("depositType"), nullptr);

    // The deposit's row shows once it is asked for; its value goes as a decimal.
    shown<AppSwitchListTile>("codDeposit")->appSwitch()->toggle();
    ASSERT_TRUE(until([&] { return shown("depositType") != nullptr; }));
    field("depositValue")->setText(QStringLiteral("2.5"));
    // Inputs keep only what the field allows, pasted text too.
    field("syriatelCashField")->setFocus();
    // Typing "09 12-34x" loses the space, hyphen and letter, leaving "091234".
    QTest::keyClicks(field("syriatelCashField"), QStringLiteral("09 12-34x"));
    EXPECT_EQ(field("syriatelCashField")->text(), QStringLiteral("091234"));
    typeText(field("shamCashField"), u("سا!"));
    // The field keeps the seeded 32 characters, so none of the typed characters were added.
    EXPECT_EQ(field("shamCashField")->text().size(), 32);
    field("transferCompanies")->setText(u("الهرم، الفؤاد,  ,\nX"));
    click(shown("savePaymentMethods"));
    ASSERT_TRUE(sawSnack(u("تم حفظ طرق الدفع")));
    const Json body = lastPut();
    // Fourteen keys, matching the pure body: only payment-method keys are sent.
    EXPECT_EQ(body.size(), 14u);
    EXPECT_EQ(body["cod_enabled"], true);
    EXPECT_EQ(body["cod_deposit_enabled"], true);
    // "2.5" reaches the server as a float.
    EXPECT_EQ(body["cod_deposit_value"], 2.5);
    EXPECT_EQ(body["syriatel_cash_number"], "091234");
    EXPECT_TRUE(body["mtn_cash_number"].is_null());
    EXPECT_EQ(body["money_transfer_companies"], Json::parse(u(R"(["الهرم", "الفؤاد", "X"])").toStdString()));
    // A settings key outside the payment methods, store_name, is not part of the save.
    EXPECT_FALSE(body.contains("store_name"));
}

TEST_F(PaymentMethodsTest, ADigitalStoreHasNoCashOnDeliveryCard) {
    // Set before the page opens, so the page builds with the digital rules: no cash-on-delivery
    // card, and a save that follows body(true).
    ApiClient::storeType = QStringLiteral("digital");
    open<PaymentMethodsScreen>();
    ASSERT_TRUE(until([&] { return shown("savePaymentMethods") != nullptr; }));
    EXPECT_EQ(shown("codCard"), nullptr);
    click(shown("savePaymentMethods"));
    ASSERT_TRUE(sawSnack(u("تم حفظ طرق الدفع")));
    const Json body = lastPut();
    EXPECT_EQ(body["cod_enabled"], false);
    for (const char* key : {"cod_deposit_enabled", "cod_deposit_type", "cod_deposit_value"}) EXPECT_FALSE(body.contains(key));
}

TEST_F(PaymentMethodsTest, AFailedLoadOffersARetryAndNoSave) {
    // The settings GET fails with a 500, so the page never gets values to fill.
    answer("GET", "/dashboard/settings", {{"message", "boom"}}, 500);
    open<PaymentMethodsScreen>();
    ASSERT_TRUE(until([&] { return shown("paymentMethodsError") != nullptr; }));
    EXPECT_TRUE(sawSnack(u("تعذّر تحميل الإعدادات")));
    // Neither the save button nor the fields exist until a load succeeds, so a form that never
    // loaded cannot be saved.
    EXPECT_EQ(shown("savePaymentMethods"), nullptr);
    EXPECT_EQ(shown("shamCashField"), nullptr);
    harness::drainEvents(30);
    // An extra picture of the error state; its result is not checked.
    harness::saveScreenshot(window.get(), QStringLiteral("payment_methods_failed"));
    auto* retry = shown("paymentMethodsError")->findChild<QPushButton*>();
    ASSERT_NE(retry, nullptr);

    // F5 asks again.
    const size_t asked = requests("GET", "/dashboard/settings").size();
    window->activateWindow();
    // Key events reach a widget only in an active window, so the test waits for activation before
    // sending F5.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 3000));
    retry->setFocus();
    QTest::keyClick(retry, Qt::Key_F5);
    ASSERT_TRUE(until([&] { return requests("GET", "/dashboard/settings").size() == asked + 1; }));
    // The fake still answers 500, so the error state returns after the retry.
    ASSERT_TRUE(until([&] { return shown("paymentMethodsError") != nullptr; }));

    // The stored values come with the retry, and only then the save.
    answer("GET", "/dashboard/settings", {{"data", {{"sham_cash_enabled", true}, {"sham_cash_account", "abc"}}}});
    click(shown("paymentMethodsError")->findChild<QPushButton*>());
    ASSERT_TRUE(until([&] { return shown("savePaymentMethods") != nullptr; }));
    EXPECT_EQ(field("shamCashField")->text(), QStringLiteral("abc"));
    // Reaching the loaded form sent no PUT: loading never saves by itself.
    EXPECT_TRUE(requests("PUT", "/dashboard/settings").empty());
    // However many tries it took, the page's help stands once in the app bar.
    EXPECT_EQ(visible("pageHelpButton").size(), 1u);
}

// A number field keeps digits and a plus that leads the number, typed or pasted: a plus
// anywhere after the first character is dropped, and Arabic-Indic digits become Latin.
TEST_F(PaymentMethodsTest, NumberFieldsKeepOnlyALeadingPlus) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    // A trailing plus is dropped. Spaces, hyphens and every later plus are removed. A doubled
    // leading plus keeps one. Arabic-Indic digits become Latin and lose the plus that follows
    // them.
    const Case cases[] = {
        {"0912345678+", "0912345678"},
        {"+963 933-123+456+", "+963933123456"},
        {"++963", "+963"},
        {"٠٩٤٤+", "0944"},
    };
    open<PaymentMethodsScreen>();
    ASSERT_TRUE(until([&] { return shown("savePaymentMethods") != nullptr; }));
    // All three number fields follow the same rule, each checked against every case.
    for (const char* name : {"syriatelCashField", "mtnCashField", "transferPhone"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + " " + c.typed);
            QLineEdit* f = field(name);
            // Key clicks carry Latin text only; Arabic digits come as an input method's.
            if (u(c.typed).toLatin1() == QByteArray(c.typed)) {
                // The field is reused across cases, so it is cleared before each entry.
                f->clear();
                f->setFocus();
                QTest::keyClicks(f, u(c.typed));
                EXPECT_EQ(f->text(), QString::fromLatin1(c.kept)) << "typed";
            }
            f->clear();
            typeText(f, u(c.typed));
            EXPECT_EQ(f->text(), QString::fromLatin1(c.kept)) << "pasted";
        }
    }
    field("syriatelCashField")->clear();
    // The last entry ends in a plus, which the field drops, so the PUT carries "0912".
    QTest::keyClicks(field("syriatelCashField"), u("0912+"));
    click(shown("savePaymentMethods"));
    ASSERT_TRUE(sawSnack(u("تم حفظ طرق الدفع")));
    EXPECT_EQ(lastPut()["syriatel_cash_number"], "0912");
}

TEST_F(PaymentMethodsTest, AFailedSaveKeepsTheForm) {
    open<PaymentMethodsScreen>();
    ASSERT_TRUE(until([&] { return shown("savePaymentMethods") != nullptr; }));
    // The failing PUT answer is set only after the page has loaded, so the GET still succeeds.
    answer("PUT", "/dashboard/settings", {{"message", "x"}}, 500);
    field("mtnCashField")->setText(QStringLiteral("0944567890"));
    click(shown("savePaymentMethods"));
    ASSERT_TRUE(sawSnack(u("تعذّر الحفظ — حاول مجدداً")));
    // The typed number survives the failure, so the user can save again without retyping.
    EXPECT_EQ(field("mtnCashField")->text(), QStringLiteral("0944567890"));
    // The save button comes back enabled once the failed request has finished.
    ASSERT_TRUE(until([&] { return shown("savePaymentMethods")->isEnabled(); }));
}

class GatewaysTest : public ChannelsTest {
protected:
    // tile finds a gateway's tile by the name "gateway_<key>".
    QWidget* tile(const char* key) const { return find(("gateway_" + std::string(key)).c_str()); }
    QString status(const char* key) const {
        auto* pill = in<QLabel>(key, "gatewayStatus");
        return pill ? pill->text() : QString();
    }
    template <typename T = QWidget>
    T* in(const char* key, const char* name) const {
        QWidget* t = tile(key);
        if (!t) return nullptr;
        for (T* w : t->findChildren<T*>(QString::fromLatin1(name)))
            if (w->isVisibleTo(window.get())) return w;
        return nullptr;
    }
    QString message(const char* key) const {
        auto* l = in<QLabel>(key, "gatewayMessageText");
        return l ? l->text() : QString();
    }
    // The save button appearing is the sign that the tile's form has been built.
    void expand(const char* key) {
        ASSERT_TRUE(until([&] { return tile(key) != nullptr; }));
        click(tile(key)->findChild<QWidget*>(QStringLiteral("gatewayHeader")));
        ASSERT_TRUE(until([&] { return in(key, "gatewaySave") != nullptr; }));
    }
    // Returns the latest body sent with that method to the gateway's address, or an empty Json
    // when there was none.
    Json lastBody(const char* method, const char* key) const {
        const auto rs = requests(method, std::string("/dashboard/payment-gateways/") + key);
        return rs.empty() ? Json() : rs.back().json();
    }
};

TEST_F(GatewaysTest, LinkingSendsTypedAndUntouchedFieldsAndEmptiesSecrets) {
    open<PaymentGatewaysScreen>();
    // In the seeded list paypal is unlinked and stripe is linked with test keys.
    ASSERT_TRUE(until([&] { return status("paypal") == u("غير مربوط") && status("stripe") == u("يعمل · تجربة"); }));
    EXPECT_NE(find("gatewaysInfo"), nullptr);

    expand("paypal");
    EXPECT_EQ(in("paypal", "gatewayToggle"), nullptr);  // not linked: save only
    EXPECT_EQ(in("paypal", "gatewayUnlink"), nullptr);
    in<QLineEdit>("paypal", "gatewayField_client_id")->setText(QStringLiteral(" AYx1 "));
    auto* secret = in<QLineEdit>("paypal", "gatewayField_client_secret");
    // Secret fields echo as passwords.
    EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
    secret->setText(QStringLiteral("live-secret-99"));
    click(in("paypal", "gatewaySave"));
    ASSERT_TRUE(until([&] { return message("paypal") == u("تم الربط ✓"); }));
    EXPECT_EQ(lastBody("PUT", "paypal").dump(),
              Json::parse(R"({"credentials": {"client_id": "AYx1", "client_secret": "live-secret-99", "mode": "live"}})").dump());
    EXPECT_EQ(status("paypal"), u("شغّال"));
    // After linking, the secret field is emptied and its placeholder changes to the stored-value
    // hint.
    EXPECT_TRUE(in<QLineEdit>("paypal", "gatewayField_client_secret")->text().isEmpty());
    EXPECT_TRUE(in<QLineEdit>("paypal", "gatewayField_client_secret")->placeholderText().startsWith(u("محفوظ ")));

    // The stored secret is never filled in; left empty it is sent as "" and kept.
    expand("stripe");
    auto* stripeSecret = in<QLineEdit>("stripe", "gatewayField_secret_key");
    EXPECT_TRUE(stripeSecret->text().isEmpty());
    EXPECT_EQ(stripeSecret->placeholderText(), u("محفوظ sk_••••p7dc — اتركه فارغًا لإبقائه"));
    EXPECT_EQ(in<QLineEdit>("stripe", "gatewayField_publishable_key")->text(), QStringLiteral("pk_test_51Demo"));
    click(in("stripe", "gatewaySave"));
    ASSERT_TRUE(until([&] { return !message("stripe").isEmpty(); }));
    // The untouched secret goes as "", which the server keeps as the stored key.
    EXPECT_EQ(lastBody("PUT", "stripe")["credentials"]["secret_key"], "");
    // With test keys the success message warns that no real money is taken, instead of the plain
    // linked message.
    EXPECT_EQ(message("stripe"), u("تم الربط بمفاتيح تجريبية — لن تُقبض مبالغ حقيقية."));

    // A refresh keeps what a tile holds.
    in<QLineEdit>("paypal", "gatewayField_client_id")->setText(QStringLiteral("typed"));
    // reload asks for the gateway list again.
    static_cast<PaymentGatewaysScreen*>(find("paymentGatewaysScreen"))->reload();
    ASSERT_TRUE(until([&] { return requests("GET", "/dashboard/payment-gateways").size() >= 2; }));
    // The list answers, the tiles render again: the typed text is still there once they have.
    EXPECT_TRUE(until([&] {
        auto* field = in<QLineEdit>("paypal", "gatewayField_client_id");
        return field && field->text() == QStringLiteral("typed");
    }));
}

// Pausing a gateway far down the page redraws its tile (and the button pressed): the page
// stays where it was instead of jumping to its top.
class ShortGatewaysTest : public GatewaysTest {
protected:
    // A 900×520 window makes the page taller than the view, so the scroll position can move.
    QSize windowSize() const override { return {900, 520}; }
};

TEST_F(ShortGatewaysTest, PausingALowerGatewayKeepsThePageInPlace) {
    open<PaymentGatewaysScreen>();
    ASSERT_TRUE(until([&] { return status("stripe") == u("يعمل · تجربة"); }));
    QStringList keys;
    // Collects each gateway tile's key from its gatewayKey property.
    for (QWidget* t : find("paymentGatewaysScreen")->findChildren<QWidget*>())
        if (t->objectName().startsWith(QStringLiteral("gateway_"))) keys << t->property("gatewayKey").toString();
    ASSERT_GE(keys.size(), 3);
    // Opening every tile makes the page as long as it gets.
    for (const QString& k : keys) expand(k.toLatin1().constData());
    QPushButton* toggle = nullptr;
    std::string key;
    for (const QString& k : keys)
        if (auto* t = in<QPushButton>(k.toLatin1().constData(), "gatewayToggle")) toggle = t, key = k.toStdString();
    ASSERT_NE(toggle, nullptr);
    auto* scroll = find("paymentGatewaysScreen")->findChild<QScrollArea*>(QStringLiteral("pageScroll"));
    ASSERT_NE(scroll, nullptr);
    harness::drainEvents(20);  // the opened tiles laid out, so the page knows its length
    // Scrolls the toggle into view with an 80-pixel margin. The check that the value is above 60
    // proves the page really moved down first.
    scroll->ensureWidgetVisible(toggle, 0, 80);
    harness::drainEvents(20);
    const int before = scroll->verticalScrollBar()->value();
    ASSERT_GT(before, 60);
    const QString was = status(key.c_str());
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(until([&] { return status(key.c_str()) != was; }));
    harness::drainEvents(30);
    // A drift of up to 2 pixels is allowed after the redraw.
    EXPECT_LE(std::abs(scroll->verticalScrollBar()->value() - before), 2);
    // The keyboard stays with the redrawn button.
    ASSERT_TRUE(until([&] { return QApplication::focusWidget() == in<QPushButton>(key.c_str(), "gatewayToggle"); }, 2000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
}

// The one open tile is most of the page: while it redraws, its old controls are gone before
// the new ones show, and a page that shrank for that moment would lose its place at the end.
TEST_F(ShortGatewaysTest, PauseAndSaveAtTheEndOfTheOnlyOpenTileKeepThePageInPlace) {
    open<PaymentGatewaysScreen>();
    expand("stripe");
    auto* scroll = find("paymentGatewaysScreen")->findChild<QScrollArea*>(QStringLiteral("pageScroll"));
    ASSERT_NE(scroll, nullptr);
    struct Press {
        const char* button;
        std::function<bool()> done;
    };
    const QString was = status("stripe");
    // The pause and the save run in turn. Each has its own sign of completion: the status changes,
    // or a message appears.
    const Press presses[] = {
        {"gatewayToggle", [&] { return status("stripe") != was; }},
        {"gatewaySave", [&] { return !message("stripe").isEmpty(); }},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.button);
        // The tile's buttons at the bottom of the view, the page scrolled as far as it goes.
        harness::drainEvents(20);
        // Scrolling to the maximum puts the tile's closing buttons at the bottom of the view.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        harness::drainEvents(20);
        const int before = scroll->verticalScrollBar()->value();
        ASSERT_GT(before, 60);
        auto* button = in<QPushButton>("stripe", p.button);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(until(p.done));
        // Waits until the redrawn button is back and enabled, meaning the request ended and the
        // tile was rebuilt.
        ASSERT_TRUE(until([&] {
            auto* again = in<QPushButton>("stripe", p.button);
            return again && again->isEnabled();
        }));
        harness::drainEvents(30);
        EXPECT_LE(std::abs(scroll->verticalScrollBar()->value() - before), 2);
    }
}

TEST_F(GatewaysTest, SwitchOffUnlinkAndAFailingUnlink) {
    open<PaymentGatewaysScreen>();
    expand("stripe");
    click(in("stripe", "gatewayToggle"));
    ASSERT_TRUE(until([&] { return status("stripe") == u("مربوط · متوقف"); }));
    // The pause is a PATCH carrying only enabled false.
    EXPECT_EQ(lastBody("PATCH", "stripe"), Json::parse(R"({"enabled": false})"));
    // The toggle now offers to turn the gateway on.
    EXPECT_EQ(in<QPushButton>("stripe", "gatewayToggle")->text(), u("فعّلها"));

    // "لا" sends nothing.
    click(in("stripe", "gatewayUnlink"));
    press("gatewayUnlinkDialog", "gatewayUnlinkNo");
    ASSERT_TRUE(gone("gatewayUnlinkDialog"));
    // Answering no sent no DELETE.
    EXPECT_TRUE(requests("DELETE", "/dashboard/payment-gateways/stripe").empty());

    // A failing unlink says why in the tile.
    answer("DELETE", "/dashboard/payment-gateways/stripe", {{"message", u("تعذّر الإلغاء الآن").toStdString()}}, 500);
    click(in("stripe", "gatewayUnlink"));
    press("gatewayUnlinkDialog", "gatewayUnlinkYes");
    // The tile shows the server's own error message, and the status stays paused.
    ASSERT_TRUE(until([&] { return message("stripe") == u("تعذّر الإلغاء الآن"); }));
    EXPECT_EQ(status("stripe"), u("مربوط · متوقف"));
    // The unlink button is enabled again after the failure.
    ASSERT_TRUE(until([&] { return in<QPushButton>("stripe", "gatewayUnlink")->isEnabled(); }));
}

TEST_F(GatewaysTest, UnlinkingLeavesTheSaveAlone) {
    open<PaymentGatewaysScreen>();
    expand("stripe");
    click(in("stripe", "gatewayUnlink"));
    press("gatewayUnlinkDialog", "gatewayUnlinkYes");
    // After a successful unlink, the toggle and unlink buttons disappear and save remains, so the
    // gateway can be linked again.
    ASSERT_TRUE(until([&] { return status("stripe") == u("غير مربوط"); }));
    EXPECT_EQ(in("stripe", "gatewayToggle"), nullptr);
    EXPECT_EQ(in("stripe", "gatewayUnlink"), nullptr);
    EXPECT_NE(in("stripe", "gatewaySave"), nullptr);
}

TEST_F(GatewaysTest, RefusedKeysShowTheServersViewAndALinkWithoutAnAccountReloads) {
    open<PaymentGatewaysScreen>();
    expand("moyasar");
    in<QLineEdit>("moyasar", "gatewayField_publishable_key")->setText(QStringLiteral("pk_1"));
    in<QLineEdit>("moyasar", "gatewayField_secret_key")->setText(QStringLiteral("sk_bad_1"));
    click(in("moyasar", "gatewaySave"));
    // The fake server rejects these keys, and the tile shows the rejected status and message.
    ASSERT_TRUE(until([&] { return status("moyasar") == u("المفاتيح مرفوضة"); }));
    EXPECT_EQ(message("moyasar"), u("رفضت البوابة المفاتيح — تأكّد من نسخها كاملة."));
    EXPECT_EQ(in("moyasar", "gatewayToggle"), nullptr);  // rejected: save again or unlink only
    EXPECT_NE(in("moyasar", "gatewayUnlink"), nullptr);

    // An answer without an account record: the list is asked again, not "not linked".
    answer("PUT", "/dashboard/payment-gateways/payzone", {{"data", nullptr}});
    expand("payzone");
    const size_t lists = requests("GET", "/dashboard/payment-gateways").size();
    click(in("payzone", "gatewaySave"));
    ASSERT_TRUE(until([&] { return requests("GET", "/dashboard/payment-gateways").size() > lists; }));
    // After the extra list load the tile still reports success.
    ASSERT_TRUE(until([&] { return message("payzone") == u("تم الربط ✓"); }));
}

TEST_F(GatewaysTest, TheSignUpPageOpensOnlyThroughTheSafeLauncher) {
    // Two gateways: one whose sign-up address uses a javascript: scheme and one with an https
    // address.
    answer("GET", "/dashboard/payment-gateways",
           {{"data", Json::array({{{"key", "evil"}, {"name", "Evil"}, {"signup", "javascript:alert(1)"}},
                                  {{"key", "tap"}, {"name", "Tap"}, {"signup", "https://tap.company/signup"}}})}});
    open<PaymentGatewaysScreen>();
    expand("evil");
    EXPECT_EQ(status("evil"), u("غير مربوط"));
    click(in("evil", "gatewaySignup"));
    harness::drainEvents(100);
    // The javascript: address reaches nothing through the fake launcher.
    EXPECT_TRUE(fakes().urlLauncher->opened.empty());
    expand("tap");
    click(in("tap", "gatewaySignup"));
    ASSERT_TRUE(until([&] { return !fakes().urlLauncher->opened.empty(); }));
    // The https address is opened exactly as given.
    EXPECT_EQ(fakes().urlLauncher->opened.front().toString(), QStringLiteral("https://tap.company/signup"));
}

TEST_F(GatewaysTest, AFailedListShowsItsMessageAndItsRetryLoadsAgain) {
    answer("GET", "/dashboard/payment-gateways", {{"message", u("الخدمة متوقفة مؤقتًا").toStdString()}}, 503);
    open<PaymentGatewaysScreen>();
    ASSERT_TRUE(until([&] { return shown("gatewaysError") != nullptr; }));
    // The error box shows the server's message as sent.
    auto* message = shown("gatewaysError")->findChild<QLabel*>(QStringLiteral("errorMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), u("الخدمة متوقفة مؤقتًا"));
    // No tiles are built while the list has failed.
    EXPECT_EQ(tile("tap"), nullptr);

    // The server is back: the retry brings the gateways.
    answer("GET", "/dashboard/payment-gateways", {{"data", Json::array({{{"key", "tap"}, {"name", "Tap"}}})}});
    click(shown("gatewaysError")->findChild<QPushButton*>(QStringLiteral("retryButton")));
    ASSERT_TRUE(until([&] { return status("tap") == u("غير مربوط"); }));
    // The error box is removed once the list loads.
    EXPECT_EQ(shown("gatewaysError"), nullptr);
}

}  // namespace
}  // namespace channels_test
