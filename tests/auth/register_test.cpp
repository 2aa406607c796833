// Registration: the kind chooser, one-time codes with their countdown, the submit checks
// and the request the service receives, against the seeded fake store.

#include "auth_fixture.h"
#include "screens/auth/auth_choice_screen.h"
#include "screens/auth/register_screen.h"
#include "widgets/country_phone_field.h"
#include "widgets/help_tip.h"

#include <QListWidget>
#include <QScrollArea>
#include <algorithm>

using namespace auth_test;

namespace {

// Each helper leaves the registration screen on a known step, so tests chain them in the order the
// form needs: kind, owner details, code, store details.
class RegisterTest : public AuthScreensTest {
protected:
    // The chooser replaces the whole stack and registration goes on top; an empty kind leaves the
    // kind chooser showing, any other taps the card named kind_ plus that kind by emitting its
    // signal.
    RegisterScreen* open(const QString& kind = QStringLiteral("store")) {
        (void)root->pushAndRemoveAll(new AuthChoiceScreen);
        auto* screen = new RegisterScreen;
        show(screen);
        if (!kind.isEmpty()) {
            auto* card = find<TapCard>(QStringLiteral("kind_") + kind);
            Q_EMIT card->tapped();
            harness::drainEvents(5);
        }
        return screen;
    }
    // pass1234 is eight characters, the minimum the owner step accepts; the e-mail is typed only
    // when given, so by default the code goes by WhatsApp.
    void fillOwner(const QString& phone, const QString& email = {}) {
        type(QStringLiteral("ownerNameField"), QStringLiteral("سارة"));
        if (!email.isEmpty()) type(QStringLiteral("emailField"), email);
        type(QStringLiteral("phoneNumber"), phone);
        type(QStringLiteral("ownerPasswordField"), QStringLiteral("pass1234"));
    }
    // "التالي", then the code that reached the phone.
    void verifyByWhatsapp(const QString& phone, const QString& full) {
        fillOwner(phone);
        click(QStringLiteral("nextButton"));
        // The send is asynchronous, so the code box is awaited; the code is then read from what
        // the seeded store recorded for the full international number, not the national one typed.
        waitUntil([&] { return find<QWidget>(QStringLiteral("otpBox"))->isVisible(); });
        type(QStringLiteral("otpCode"), q(seeded->lastCode(full.toStdString())));
        click(QStringLiteral("otpVerify"));
        waitUntil([&] { return find<QWidget>(QStringLiteral("storeStep"))->isVisible(); });
    }
    // An empty `heard` presses no source button and `terms` false leaves the box unchecked, which
    // is how the submit-order test provokes each refusal.
    void fillStore(const QString& heard = QStringLiteral("instagram"), bool terms = true) {
        type(QStringLiteral("storeNameField"), QStringLiteral("متجر سارة"));
        if (!heard.isEmpty()) click(QStringLiteral("heard_") + heard);
        if (terms) find<QCheckBox>(QStringLiteral("termsBox"))->setChecked(true);
    }
    // Body of the latest register request, or a null Json when none was sent.
    Json registration() const {
        const auto r = requestsTo("/auth/register");
        return r.empty() ? Json() : r.back().json();
    }
    // Holds the next request to `path` and refuses it once let go; presses `button` a second
    // time while it is held (also past its disabled state, as a press that slipped through a
    // redraw would). One request goes; the button is busy with `busyText` and `locked` wait
    // meanwhile; after the refusal every control is back.
    void pressTwiceWhileHeld(const std::string& path, const QString& button, const QString& busyText,
                             const QStringList& locked) {
        // The handler blocks in wait until the gate opens below, so the request stays in flight
        // while the busy state is checked.
        harness::Gate gate;
        server.on("POST", api(path), [gate](const Request&) {
            gate.wait();
            return Response::json({{"message", "رفض الخادم"}}, 422);
        });
        click(button);
        // One logged request means the press reached the server, which is then held at the gate.
        waitUntil([&] { return requestsTo(path).size() == 1; });
        auto* pressed = find<kit::BusyButton>(button);
        ASSERT_NE(pressed, nullptr);
        EXPECT_TRUE(pressed->isBusy());
        EXPECT_FALSE(pressed->isEnabled());
        EXPECT_EQ(pressed->text(), busyText);
        for (const QString& name : locked) EXPECT_FALSE(find<QWidget>(name)->isEnabled()) << name.toStdString();
        // Emitting clicked goes past the disabled state that the fixture's click() would refuse;
        // the screen itself has to ignore this press.
        Q_EMIT pressed->clicked();
        harness::drainEvents(20);
        // Opened only after the extra press, so a second request from it would show up in the
        // count checked below.
        gate.open();
        waitUntil([&] { return snacks.contains(QStringLiteral("رفض الخادم")); });
        // The refusal snack marks the end of the request; only one request was sent, and the
        // button and every locked control are usable again.
        EXPECT_EQ(requestsTo(path).size(), 1u);
        EXPECT_FALSE(pressed->isBusy());
        EXPECT_TRUE(pressed->isEnabled());
        for (const QString& name : locked) EXPECT_TRUE(find<QWidget>(name)->isEnabled()) << name.toStdString();
    }
};

TEST_F(RegisterTest, TheChooserComesFirstAndTheKindSetsTheWording) {
    // With no kind chosen, the chooser shows and the owner step stays hidden.
    open(QString());
    EXPECT_EQ(top()->findChild<QLabel*>(QStringLiteral("appBarTitle"))->text(), QStringLiteral("حساب جديد"));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("kindChooser"))->isVisible());
    EXPECT_FALSE(find<QWidget>(QStringLiteral("ownerStep"))->isVisible());
    // The title follows the chosen kind at once, with no events drained in between.
    Q_EMIT find<TapCard>(QStringLiteral("kind_both"))->tapped();
    EXPECT_EQ(top()->findChild<QLabel*>(QStringLiteral("appBarTitle"))->text(), QStringLiteral("إنشاء متجر جديد"));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("ownerStep"))->isVisible());
    EXPECT_EQ(textOf(QStringLiteral("kindSummaryLine")), QStringLiteral("تبيع عبر الإنترنت وفي المحل"));
    // Clicked directly, without the fixture's visibility check; choosing pos after it retitles the
    // screen and rewrites the summary line.
    find<QPushButton>(QStringLiteral("changeKind"))->click();  // on the store step
    EXPECT_TRUE(find<QWidget>(QStringLiteral("kindChooser"))->isVisible());
    Q_EMIT find<TapCard>(QStringLiteral("kind_pos"))->tapped();
    EXPECT_EQ(top()->findChild<QLabel*>(QStringLiteral("appBarTitle"))->text(), QStringLiteral("حساب نقطة بيع جديد"));
    EXPECT_EQ(textOf(QStringLiteral("kindSummaryLine")), QStringLiteral("تبيع في محلّك — حساب نقطة بيع"));
}

TEST_F(RegisterTest, TheOwnerStepChecksThePhoneAfterTheFields) {
    open();
    // An empty form gets inline errors under the name and password and no snack; the phone is
    // checked only once these pass.
    click(QStringLiteral("nextButton"));
    EXPECT_EQ(textOf(QStringLiteral("ownerNameError")), QStringLiteral("أدخل اسمك"));
    EXPECT_EQ(textOf(QStringLiteral("ownerPasswordError")), QStringLiteral("8 أحرف على الأقل"));
    EXPECT_TRUE(snacks.isEmpty());
    // Seven letters and a space make eight characters as typed.
    type(QStringLiteral("ownerNameField"), QStringLiteral("سارة"));
    type(QStringLiteral("ownerPasswordField"), QStringLiteral("abcdefg "));
    click(QStringLiteral("nextButton"));
    EXPECT_FALSE(find<QLabel>(QStringLiteral("ownerPasswordError"))->isVisible());
    // The missing phone is reported as a snack, not inline, and only after the name and password
    // passed.
    waitUntil([&] { return snacks.contains(QStringLiteral("رقم الجوال مطلوب — نتواصل معك عليه.")); });
    type(QStringLiteral("phoneNumber"), QStringLiteral("09123"));
    click(QStringLiteral("nextButton"));
    // The short national number brings a second snack; waiting on the count, then reading last(),
    // shows it came after the missing-phone one.
    waitUntil([&] { return snacks.size() >= 2; });
    EXPECT_TRUE(snacks.last().startsWith(QStringLiteral("رقم الموبايل السوري")));
    // Neither refusal reached the service: no code was sent.
    EXPECT_TRUE(requestsTo("/auth/otp/send").empty());
}

// The owner's phone is checked by the form when it moves on: the field itself shows no
// digit warning, and its picker lists the countries in English under "Search country". The
// password's help counts in Arabic digits.
TEST_F(RegisterTest, TheOwnersPhoneFieldLeavesTheChecksToTheForm) {
    open();
    auto* phone = find<CountryPhoneField>(QStringLiteral("countryPhoneField"));
    ASSERT_NE(phone, nullptr);
    // 09123 is too short, yet the field keeps it as typed and reports no error of its own.
    type(QStringLiteral("phoneNumber"), QStringLiteral("09123"));
    harness::drainEvents(10);
    EXPECT_EQ(phone->national(), QStringLiteral("09123"));
    EXPECT_EQ(phone->error(), std::nullopt);
    EXPECT_FALSE(phone->findChild<QLabel*>(QStringLiteral("phoneError"))->isVisible());

    QStringList helps;
    // Gathers every help tip on the owner step; the password tip counts in Arabic-Indic digits
    // while the inline error counts in Western ones.
    for (auto* tip : find<QWidget>(QStringLiteral("ownerStep"))->findChildren<HelpTip*>()) helps << tip->explanation();
    EXPECT_TRUE(helps.contains(QStringLiteral("٨ أحرف على الأقل. ستستخدمها لدخول التطبيق ولوحة التحكم على الويب.")))
        << helps.join(QStringLiteral(" | ")).toStdString();

    phone->countryButton()->click();
    QListWidget* list = nullptr;
    waitUntil([&] { return (list = find<QListWidget>(QStringLiteral("countryList"))) != nullptr && list->isVisible(); });
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("countrySearch"))->placeholderText(), QStringLiteral("Search country"));
    QStringList names;
    // Only the text before the first double space is kept as the row's country name, so the sort
    // check compares names alone.
    for (int i = 0; i < list->count(); ++i) names << list->item(i)->text().section(QStringLiteral("  "), 0, 0);
    QStringList sorted = names;
    // A stable sort of a copy equals the original only if the list was already ascending.
    std::stable_sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);
    EXPECT_TRUE(names.contains(QStringLiteral("Syria")));
    EXPECT_FALSE(names.contains(QStringLiteral("سوريا")));
    // Typing filters the rows; "syr" leaves one row, whose user data holds the code SY.
    type(QStringLiteral("countrySearch"), QStringLiteral("syr"));
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->data(Qt::UserRole).toString(), QStringLiteral("SY"));
}

TEST_F(RegisterTest, TheCodeGoesToTheFullNumberAndACooldownCountsDown) {
    auto* screen = open();
    fillOwner(QStringLiteral("0912345678"));
    // The national 0912345678 loses its leading 0 and gains +963 under the default country.
    EXPECT_EQ(screen->fullPhone(), QStringLiteral("+963912345678"));
    click(QStringLiteral("nextButton"));
    waitUntil([&] { return find<QWidget>(QStringLiteral("otpBox"))->isVisible(); });
    auto sends = requestsTo("/auth/otp/send");
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].json()["destination"], "+963912345678");
    EXPECT_EQ(sends[0].json()["channel"], "whatsapp");
    // A successful send: sixty seconds before a resend.
    EXPECT_EQ(textOf(QStringLiteral("otpResend")), QStringLiteral("إعادة (60)"));
    EXPECT_TRUE(textOf(QStringLiteral("otpMessage")).contains(QStringLiteral("+963912345678")));

    // Back to the number; the next request is refused with the server's wait.
    click(QStringLiteral("otpEdit"));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("nextButton"))->isVisible());
    // A handler added later replaces the default one for this path from here on.
    server.on("POST", api("/auth/otp/send"), [](const Request&) {
        return Response::json({{"message", "انتظر قبل طلب رمز جديد"}, {"retry_after", 42}}, 429);
    });
    click(QStringLiteral("nextButton"));
    waitUntil([&] { return find<QWidget>(QStringLiteral("otpBox"))->isVisible(); });
    // The countdown starts from the server's retry_after of 42 instead of 60, and resend stays
    // disabled meanwhile.
    EXPECT_EQ(textOf(QStringLiteral("otpResend")), QStringLiteral("إعادة (42)"));
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("otpResend"))->isEnabled());
    waitUntil([&] { return snacks.contains(QStringLiteral("انتظر قبل طلب رمز جديد")); });
    // Moving the fixed clock by one second is what turns 42 into 41; the fast ticks only re-read
    // it.
    advanceSeconds(1);
    waitUntil([&] { return textOf(QStringLiteral("otpResend")) == QStringLiteral("إعادة (41)"); });
    // 41 more seconds reach zero, and the button returns to its plain resend label.
    advanceSeconds(41);
    waitUntil([&] { return textOf(QStringLiteral("otpResend")) == QStringLiteral("إعادة الإرسال"); });

    // Without "retry_after" the wait is a minute.
    server.on("POST", api("/auth/otp/send"), [](const Request&) { return Response::json({{"message", ""}}, 429); });
    // The 429 here has an empty message, so the snack shows the screen's own wording instead.
    click(QStringLiteral("otpResend"));
    waitUntil([&] { return textOf(QStringLiteral("otpResend")) == QStringLiteral("إعادة (60)"); });
    waitUntil([&] { return snacks.contains(QStringLiteral("انتظر قليلًا قبل طلب رمز جديد.")); });
}

TEST_F(RegisterTest, SubmitChecksRunInTheirOrder) {
    open();
    verifyByWhatsapp(QStringLiteral("0944111222"), QStringLiteral("+963944111222"));
    // Each case fills the store step one way and names the only snack that may appear.
    struct Case {
        const char* name;
        QString heard;
        bool terms;
        QString message;
    };
    const std::vector<Case> cases = {
        {"heard-from before terms", QString(), false, QStringLiteral("أخبرنا من أين سمعت عنّا — ضغطة واحدة تفيدنا كثيرًا.")},
        {"terms last", QStringLiteral("google"), false,
         QStringLiteral("يجب أن توافق على شروط الاستخدام وسياسة الخصوصية لإنشاء المتجر.")},
    };
    // The store name is checked first, inline, before any case fills it.
    click(QStringLiteral("submitButton"));
    EXPECT_EQ(textOf(QStringLiteral("storeNameError")), QStringLiteral("أدخل اسم المتجر"));
    // Cases run in order: the first lacks both the source and the terms, proving the source is
    // reported first; the second lacks only the terms.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        snacks.clear();
        fillStore(c.heard, c.terms);
        click(QStringLiteral("submitButton"));
        waitUntil([&] { return snacks.contains(c.message); });
        harness::drainEvents(50);
        // Another case's message showing here means a check ran out of order or more than one
        // refusal appeared.
        for (const Case& other : cases) {
            if (other.message != c.message) {
                EXPECT_FALSE(snacks.contains(other.message));
            }
        }
    }
    // No case passed every check, so registration was never sent.
    EXPECT_TRUE(requestsTo("/auth/register").empty());
}

TEST_F(RegisterTest, AShopAccountRegistersAsRetailPosAndSkipsTheAssistant) {
    open(QStringLiteral("pos"));
    verifyByWhatsapp(QStringLiteral("0944111333"), QStringLiteral("+963944111333"));
    // The address editor stays hidden for the pos kind.
    EXPECT_FALSE(find<QWidget>(QStringLiteral("addressEditor"))->isVisible());
    fillStore();
    click(QStringLiteral("submitButton"));
    // Success goes straight to the shell, not to the assistant.
    waitUntil([&] { return top()->objectName() == QStringLiteral("testShell"); });
    const Json body = registration();
    // The pos kind is sent as store_type retail together with account_kind pos.
    EXPECT_EQ(body["store_type"], "retail");
    EXPECT_EQ(body["account_kind"], "pos");
    EXPECT_EQ(body["owner_phone"], "+963944111333");
    EXPECT_FALSE(body.contains("subdomain"));  // no address word: the service derives one
    // With no address chosen, the tenant header goes out empty.
    EXPECT_EQ(requestsTo("/auth/register").back().header("X-Tenant-Subdomain"), "");
    EXPECT_EQ(body["heard_from"], "instagram");
    EXPECT_FALSE(body.contains("heard_from_note"));
    harness::drainEvents(50);
    // Depth 1: the shell replaced the whole stack, chooser and registration included.
    EXPECT_EQ(root->depth(), 1);
    // The setup assistant was not opened for this kind of account.
    EXPECT_FALSE(setup_assistant::openedThisRun());
    EXPECT_EQ(ApiClient::accountKind, QStringLiteral("pos"));
}

TEST_F(RegisterTest, ADigitalStoreSendsItsAddressAndOpensTheAssistantOverTheShell) {
    open();
    verifyByWhatsapp(QStringLiteral("0944111444"), QStringLiteral("+963944111444"));
    // The address editor opens only on request; capitals typed come out lowercase in the preview.
    click(QStringLiteral("chooseAddress"));
    type(QStringLiteral("addressField"), QStringLiteral("Sara-Shop"));
    // The preview is wrapped in the Unicode left-to-right embedding and pop marks so the address
    // reads left to right inside right-to-left text.
    EXPECT_EQ(textOf(QStringLiteral("addressPreview")), QStringLiteral("\u202Asara-shop.kavrel.app\u202C"));
    Q_EMIT find<TapCard>(QStringLiteral("storeType_digital"))->tapped();
    fillStore(QStringLiteral("friend"));
    // Spaces around the note are trimmed before sending, as heard_from_note shows below.
    type(QStringLiteral("heardNoteField"), QStringLiteral("  أخي "));
    click(QStringLiteral("submitButton"));
    waitUntil([&] { return top()->objectName() == QStringLiteral("testAssistant"); });
    EXPECT_TRUE(top()->property("setupMode").toBool());
    const Json body = registration();
    EXPECT_EQ(body["subdomain"], "sara-shop");
    EXPECT_EQ(body["store_type"], "digital");
    EXPECT_FALSE(body.contains("account_kind"));
    EXPECT_EQ(body["heard_from_note"], "أخي");
    // The chosen address goes both in the body and in the tenant header.
    EXPECT_EQ(requestsTo("/auth/register").back().header("X-Tenant-Subdomain"), "sara-shop");
    // The assistant sits over the shell, two pages deep.
    ASSERT_EQ(root->depth(), 2);
    EXPECT_EQ(root->pages().first()->objectName(), QStringLiteral("testShell"));
    // Popping the assistant must raise the closed counter by exactly one.
    const int closedBefore = setup_assistant::setupAssistantClosed().value();
    root->pop();
    waitUntil([&] { return setup_assistant::setupAssistantClosed().value() == closedBefore + 1; });
}

TEST_F(RegisterTest, ATakenAddressIsRefusedAndEveryValueStays) {
    open();
    verifyByWhatsapp(QStringLiteral("0944111555"), QStringLiteral("+963944111555"));
    click(QStringLiteral("chooseAddress"));
    // "ab" is two characters, under the minimum of three, so submit stops locally with an inline
    // address error and sends nothing.
    type(QStringLiteral("addressField"), QStringLiteral("ab"));
    fillStore();
    click(QStringLiteral("submitButton"));
    EXPECT_EQ(textOf(QStringLiteral("addressError")), QStringLiteral("حروف إنجليزية صغيرة وأرقام وشرطات فقط (3 أحرف فأكثر)"));
    type(QStringLiteral("addressField"), QStringLiteral("demo"));
    click(QStringLiteral("submitButton"));
    // "demo" passes the local check but the seeded store refuses it as taken.
    waitUntil([&] { return snacks.contains(QStringLiteral("هذا العنوان محجوز — اختر عنوانًا آخر.")); });
    // After the refusal the button is usable again and the store name and step stay as they were.
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("submitButton"))->isEnabled());
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("storeNameField"))->text(), QStringLiteral("متجر سارة"));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("storeStep"))->isVisible());
}

TEST_F(RegisterTest, AnEmailTokenIsDroppedWhenTheAddressChangesButNotWhenThePhoneDoes) {
    // WhatsApp fails, so the code goes by e-mail.
    server.on("POST", api("/auth/otp/send"), [](const Request& r) {
        if (r.json()["channel"] == "whatsapp") return Response::json({{"message", "تعذّر الإرسال على واتساب."}}, 422);
        return Response::json({{"expires_in", 600}});
    });
    int verified = 0;
    // Each verify returns a numbered token, ev-1 then ev-2, so the register body shows which
    // verification was kept.
    server.on("POST", api("/auth/otp/verify"), [&verified](const Request&) {
        return Response::json({{"token", "ev-" + std::to_string(++verified)}});
    });
    open();
    fillOwner(QStringLiteral("0944111666"));
    click(QStringLiteral("nextButton"));
    // The WhatsApp refusal shows a hint and keeps the owner step; the button keeps its plain label
    // while no e-mail is entered.
    waitUntil([&] { return find<QWidget>(QStringLiteral("whatsappFailedHint"))->isVisible(); });
    EXPECT_EQ(textOf(QStringLiteral("nextButton")), QStringLiteral("التالي"));
    type(QStringLiteral("emailField"), QStringLiteral("sara@example.test"));
    // Entering an e-mail after the refusal relabels the button to send the code by e-mail.
    EXPECT_EQ(textOf(QStringLiteral("nextButton")), QStringLiteral("أرسل لي الرمز على البريد"));
    click(QStringLiteral("nextButton"));
    waitUntil([&] { return find<QWidget>(QStringLiteral("otpBox"))->isVisible(); });
    EXPECT_EQ(textOf(QStringLiteral("otpEdit")), QStringLiteral("تعديل البريد الإلكتروني"));
    // Any code passes, since the verify handler above ignores the body.
    type(QStringLiteral("otpCode"), QStringLiteral("123456"));
    click(QStringLiteral("otpVerify"));
    waitUntil([&] { return find<QWidget>(QStringLiteral("storeStep"))->isVisible(); });

    // A new phone number keeps the e-mail verification.
    click(QStringLiteral("backToOwner"));
    type(QStringLiteral("phoneNumber"), QStringLiteral("0944111777"));
    const size_t sendsBefore = requestsTo("/auth/otp/send").size();
    // No new send: the e-mail verification covers the new phone, so the store step comes back at
    // once.
    click(QStringLiteral("nextButton"));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("storeStep"))->isVisible());
    EXPECT_EQ(requestsTo("/auth/otp/send").size(), sendsBefore);

    // Another address needs its own code. The new phone number is tried on WhatsApp
    // first, which fails here, and then the code goes to the new address.
    click(QStringLiteral("backToOwner"));
    type(QStringLiteral("emailField"), QStringLiteral("other@example.test"));
    click(QStringLiteral("nextButton"));
    // The new phone's WhatsApp try is the one extra send; after its refusal the button offers
    // e-mail again and the store step stays closed.
    waitUntil([&] { return textOf(QStringLiteral("nextButton")) == QStringLiteral("أرسل لي الرمز على البريد"); });
    EXPECT_EQ(requestsTo("/auth/otp/send").size(), sendsBefore + 1);
    EXPECT_FALSE(find<QWidget>(QStringLiteral("storeStep"))->isVisible());
    click(QStringLiteral("nextButton"));
    waitUntil([&] { return find<QWidget>(QStringLiteral("otpBox"))->isVisible(); });
    EXPECT_EQ(requestsTo("/auth/otp/send").back().json()["destination"], "other@example.test");
    type(QStringLiteral("otpCode"), QStringLiteral("654321"));
    click(QStringLiteral("otpVerify"));
    waitUntil([&] { return find<QWidget>(QStringLiteral("storeStep"))->isVisible(); });
    fillStore();
    // Registration is refused so the test only inspects the body it received.
    server.on("POST", api("/auth/register"), [](const Request&) { return Response::json({{"message", "مرفوض"}}, 422); });
    click(QStringLiteral("submitButton"));
    waitUntil([&] { return !requestsTo("/auth/register").empty(); });
    // ev-2: the first token was dropped when the e-mail changed, and the body carries the new
    // e-mail.
    EXPECT_EQ(registration()["email_verification_token"], "ev-2");
    EXPECT_EQ(registration()["owner_email"], "other@example.test");
}

TEST_F(RegisterTest, ACodeCheckRunsOncePerPressAndGivesTheCodeBoxBack) {
    open();
    fillOwner(QStringLiteral("0944111999"));
    click(QStringLiteral("nextButton"));
    waitUntil([&] { return find<QWidget>(QStringLiteral("otpBox"))->isVisible(); });
    type(QStringLiteral("otpCode"), QStringLiteral("123456"));
    // While verifying, the button shows the waiting label and the edit link is locked; after the
    // refusal the code box stays for another try.
    pressTwiceWhileHeld("/auth/otp/verify", QStringLiteral("otpVerify"), QStringLiteral("لحظة…"),
                        {QStringLiteral("otpEdit")});
    EXPECT_EQ(textOf(QStringLiteral("otpVerify")), QStringLiteral("تأكيد"));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("otpBox"))->isVisible());
}

TEST_F(RegisterTest, ACreationRunsOncePerPressAndLocksTheStoreStepWhileItRuns) {
    open();
    verifyByWhatsapp(QStringLiteral("0944111444"), QStringLiteral("+963944111444"));
    fillStore();
    // While creating, the button keeps its own label and every way off the store step, and each
    // choice on it, is locked.
    pressTwiceWhileHeld("/auth/register", QStringLiteral("submitButton"), QStringLiteral("إنشاء المتجر"),
                        {QStringLiteral("backToOwner"), QStringLiteral("changeKind"), QStringLiteral("heard_google"),
                         QStringLiteral("termsBox"), QStringLiteral("formLoginLink")});
    EXPECT_TRUE(find<QWidget>(QStringLiteral("storeStep"))->isVisible());
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("storeNameField"))->text(), QStringLiteral("متجر سارة"));
}

TEST_F(RegisterTest, ACountryChangeAloneClearsAPhoneVerification) {
    open();
    verifyByWhatsapp(QStringLiteral("0944111888"), QStringLiteral("+963944111888"));
    click(QStringLiteral("backToOwner"));
    // Only the country changes, to LB; the earlier phone verification is dropped, so next sends a
    // new code.
    find<CountryPhoneField>(QStringLiteral("countryPhoneField"))->selectCountry(QStringLiteral("LB"));
    type(QStringLiteral("phoneNumber"), QStringLiteral("71123456"));
    auto* screen = qobject_cast<RegisterScreen*>(top());
    ASSERT_NE(screen, nullptr);
    // LB's +961 joins the eight digits as typed, with no leading zero to remove.
    EXPECT_EQ(screen->fullPhone(), QStringLiteral("+96171123456"));
    const size_t before = requestsTo("/auth/otp/send").size();
    click(QStringLiteral("nextButton"));
    waitUntil([&] { return requestsTo("/auth/otp/send").size() == before + 1; });
    EXPECT_EQ(requestsTo("/auth/otp/send").back().json()["destination"], "+96171123456");
}

// At 1366×800 the owner step with its code box is taller than the window: once a code went out
// (or the server asked to wait) the page brings the field, its buttons and the links under
// them into view, and the snack telling about it lies over none of them nor over any field.
TEST_F(RegisterTest, TheCodeBoxComesIntoViewClearOfTheSnackAt1366x800) {
    struct Case {
        const char* name;
        bool cooldown;
        QString snack;
    };
    // Two ways of reaching the code box: a plain send, and a 429 with retry_after, which also
    // opens it.
    const Case cases[] = {
        {"sent", false, QStringLiteral("أرسلنا لك رمز التحقق على واتساب.")},
        {"asked to wait", true, QStringLiteral("انتظر قبل طلب رمز جديد")},
    };
    window->resize(1366, 800);
    root->setGeometry(window->rect());
    SnackMessenger::instance().setTimeScale(1.0);  // the snack stays while the page is measured
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        snacks.clear();
        if (c.cooldown)  // after the plain send: a handler added later takes over
            server.on("POST", api("/auth/otp/send"), [](const Request&) {
                return Response::json({{"message", "انتظر قبل طلب رمز جديد"}, {"retry_after", 42}}, 429);
            });
        // open() replaces the stack each round, so the second case starts on a fresh screen.
        open();
        fillOwner(QStringLiteral("0912345678"), QStringLiteral("sara@example.com"));
        auto* scroll = find<QScrollArea>(QStringLiteral("pageScroll"));
        ASSERT_NE(scroll, nullptr);
        click(QStringLiteral("nextButton"));
        waitUntil([&] { return snacks.contains(c.snack); });
        harness::drainEvents(20);

        // The last visible snack widget is taken, in case an earlier one is still there but
        // hidden.
        QWidget* snack = nullptr;
        for (QWidget* w : window->findChildren<QWidget*>(QStringLiteral("appSnack")))
            if (w->isVisible()) snack = w;
        ASSERT_NE(snack, nullptr);
        auto inWindow = [&](const QWidget* w) { return QRect(w->mapTo(window.get(), QPoint()), w->size()); };
        const QRect snackRect = inWindow(snack);
        const QRect viewRect = inWindow(scroll->viewport());
        for (const char* name : {"otpMessage", "otpCode", "otpVerify", "otpResend", "otpEdit", "otpByEmail", "formLoginLink"}) {
            auto* w = find<QWidget>(QString::fromLatin1(name));
            ASSERT_TRUE(w && w->isVisible()) << name;
            // Up and down: the page's scroll bar stands over the column's edge, so only the
            // vertical extent says whether the page shows it.
            const QRect r = inWindow(w);
            EXPECT_TRUE(r.top() >= viewRect.top() && r.bottom() <= viewRect.bottom())
                << name << " lies outside the visible page";
            // No code-box control may lie under the snack.
            EXPECT_FALSE(snackRect.intersects(inWindow(w))) << name << " lies under the snack";
        }
        for (QLineEdit* field : scroll->findChildren<QLineEdit*>()) {
            if (!field->isVisible()) continue;
            // A field partly scrolled out counts only by its visible part.
            const QRect shown = inWindow(field).intersected(viewRect);
            EXPECT_FALSE(snackRect.intersects(shown)) << field->objectName().toStdString() << " lies under the snack";
        }
        // Focus moves to the code field only after a real send.
        if (!c.cooldown) {
            EXPECT_EQ(QApplication::focusWidget(), find<QWidget>(QStringLiteral("otpCode")));
            harness::saveScreenshot(window.get(), QStringLiteral("register_code_step_1366x800"));
        }
        // Hides the snack so it cannot cover anything in the next case's measurements.
        common::hideCurrentSnack();
        harness::drainEvents(10);
    }
}

}  // namespace
