// The team and the custom domain against the seeded store: adding, disabling, new
// passwords and deleting members; claiming, checking, copying and unlinking a domain.

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "core/bidi_text.h"
#include "channels/channels_fixture.h"
#include "screens/channels/domain_screen.h"
#include "screens/channels/team_screen.h"
#include "kit/controls.h"
#include "ui/alert_dialog.h"
#include "widgets/app_switch.h"
#include "widgets/status_chip.h"

namespace channels_test {
namespace {

// Rows are rebuilt after the store answers (a switch found earlier is not the one found after), so
// member() searches again on each call.
class TeamTest : public ChannelsTest {
protected:
    // Matches the memberName label exactly and gives nullptr when no visible row carries that
    // name.
    QWidget* member(const QString& name) const {
        for (QWidget* row : visible<QWidget>("member")) {
            auto* l = row->findChild<QLabel*>(QStringLiteral("memberName"));
            if (l && l->text() == name) return row;
        }
        return nullptr;
    }
    QStringList names() const { return texts(visible<QLabel>("memberName")); }
};

// The owner row carries its role chip but no active switch and no delete button, while another
// member does get a delete button.
TEST_F(TeamTest, TheOwnerHasNoActionsAndAMemberIsCreated) {
    open<TeamScreen>();
    ASSERT_TRUE(until([&] { return names().size() == 3; }));
    QWidget* owner = member(u("سامر المالك"));
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->findChild<StatusChip*>(QStringLiteral("memberRole"))->label(), u("المالك"));
    EXPECT_EQ(owner->findChild<AppSwitch*>(), nullptr);
    EXPECT_EQ(owner->findChild<QWidget*>(QStringLiteral("memberDelete")), nullptr);
    EXPECT_NE(member(u("رنا الكاشير"))->findChild<QWidget*>(QStringLiteral("memberDelete")), nullptr);

    click(shown("newMember"));
    QWidget* form = top("memberForm");
    ASSERT_NE(form, nullptr);
    // Submitting the empty form fills all three field errors and sends nothing; the short drain
    // lets the error labels update first.
    click(form->findChild<QWidget*>(QStringLiteral("createMember")));
    harness::drainEvents(50);
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("memberNameFieldError"))->text(), u("أدخل الاسم"));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("memberEmailFieldError"))->text(), u("بريد غير صالح"));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("memberPasswordFieldError"))->text(), u("٦ أحرف على الأقل"));
    EXPECT_TRUE(requests("POST", "/dashboard/users").empty());

    // The eye names the team's word for the secret, and says what it does next.
    auto* secret = form->findChild<QLineEdit*>(QStringLiteral("memberPasswordField"));
    // The eye is a QAction named togglePassword on the password field: triggering it shows the
    // text as typed and swaps its tooltip, and the second trigger hides the text again.
    auto* eye = secret->findChild<QAction*>(QStringLiteral("togglePassword"));
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(eye->toolTip(), u("إظهار كلمة المرور"));
    eye->trigger();
    EXPECT_EQ(secret->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(eye->toolTip(), u("إخفاء كلمة المرور"));
    eye->trigger();

    // Six blanks pass the form and are sent as typed.
    form->findChild<QLineEdit*>(QStringLiteral("memberNameField"))->setText(u("  ليلى  "));
    form->findChild<QLineEdit*>(QStringLiteral("memberEmailField"))->setText(QStringLiteral(" laila@demo.test "));
    form->findChild<QLineEdit*>(QStringLiteral("memberPasswordField"))->setText(QStringLiteral("      "));
    auto* role = form->findChild<QComboBox*>(QStringLiteral("memberRoleField"));
    // The role combo starts on data "cashier"; index 1 is sent as "staff" and shown with the staff
    // chip.
    EXPECT_EQ(role->currentData().toString(), QStringLiteral("cashier"));
    role->setCurrentIndex(1);
    click(form->findChild<QWidget*>(QStringLiteral("createMember")));
    ASSERT_TRUE(until([&] { return names().contains(u("ليلى")); }));
    const auto posts = requests("POST", "/dashboard/users");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].json().dump(), Json::parse(u(R"({"name": "ليلى", "email": "laila@demo.test", "password": "      ",
                                                      "role": "staff"})").toStdString()).dump());
    EXPECT_EQ(member(u("ليلى"))->findChild<StatusChip*>(QStringLiteral("memberRole"))->label(), u("موظف"));
}

TEST_F(TeamTest, DisablingAsksFirstAndPasswordsAreChecked) {
    open<TeamScreen>();
    ASSERT_TRUE(until([&] { return member(u("رنا الكاشير")) != nullptr; }));
    // The switch is looked up again on each call, because the row is rebuilt when the store
    // answers.
    auto active = [&] { return member(u("رنا الكاشير"))->findChild<AppSwitch*>(QStringLiteral("memberActive")); };
    EXPECT_TRUE(active()->value());
    // Turning the switch off asks first; answering no closes the dialog and sends no PATCH.
    active()->toggle();
    QWidget* dialog = top("disableMemberDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(qobject_cast<AlertDialog*>(dialog)->titleLabel()->text(), u("تعطيل «رنا الكاشير»؟"));
    press("disableMemberDialog", "disableMemberNo");
    ASSERT_TRUE(gone("disableMemberDialog"));
    size_t patches = 0;
    for (const auto& r : server.requests()) patches += r.method == "PATCH" ? 1 : 0;
    EXPECT_EQ(patches, 0u);

    active()->toggle();
    press("disableMemberDialog", "disableMemberYes");
    // The switch shows the wish at once; the store's answer gives it back.
    ASSERT_TRUE(until([&] { return member(u("رنا الكاشير")) && !active()->value() && active()->isEnabled(); }));
    // A disabled member is enabled without a question.
    active()->toggle();
    ASSERT_TRUE(until([&] { return member(u("رنا الكاشير")) && active()->value(); }));

    // Six blanks are trimmed to nothing in the password dialog and refused there.
    click(member(u("رنا الكاشير"))->findChild<QWidget*>(QStringLiteral("memberPassword")));
    QWidget* pw = top("memberPasswordDialog");
    ASSERT_NE(pw, nullptr);
    pw->findChild<QLineEdit*>(QStringLiteral("newPasswordField"))->setText(QStringLiteral("      "));
    press("memberPasswordDialog", "newPasswordYes");
    ASSERT_TRUE(sawSnack(u("كلمة المرور لازم تكون ٦ أحرف أو أكتر")));
    for (const auto& r : server.requests()) EXPECT_FALSE(QString::fromStdString(r.path).endsWith(QStringLiteral("/password")));
    ASSERT_TRUE(gone("memberPasswordDialog"));

    click(member(u("رنا الكاشير"))->findChild<QWidget*>(QStringLiteral("memberPassword")));
    pw = top("memberPasswordDialog");
    // The surrounding spaces are trimmed; the loop keeps the body of the last /password request
    // and expects it without them.
    pw->findChild<QLineEdit*>(QStringLiteral("newPasswordField"))->setText(QStringLiteral(" newpass1 "));
    press("memberPasswordDialog", "newPasswordYes");
    ASSERT_TRUE(sawSnack(u("تغيّرت — «رنا الكاشير» بيدخل هلّق بإيميله وبالكلمة الجديدة")));
    bool sent = false;
    for (const auto& r : server.requests())
        if (QString::fromStdString(r.path).endsWith(QStringLiteral("/password"))) sent = r.json() == Json{{"password", "newpass1"}};
    EXPECT_TRUE(sent);
}

// The store flips the member whatever the switch wished: a second press before the answer
// would flip the account back. The switch takes none, and ends showing what the store holds.
TEST_F(TeamTest, ASecondPressWhileTheSwitchIsSentSendsNothing) {
    // The status PATCH answer is held at the gate until gate.open(), so the switch stays in flight
    // while the test presses it again.
    harness::Gate gate;
    server.after("PATCH", api("/dashboard/users/[^/]+/status"), [gate](const fakestore::Request&,
                                                                      fakestore::Response answered) {
        gate.wait();
        return answered;
    });
    open<TeamScreen>();
    ASSERT_TRUE(until([&] { return member(u("رنا الكاشير")) != nullptr; }));
    auto active = [&] { return member(u("رنا الكاشير"))->findChild<AppSwitch*>(QStringLiteral("memberActive")); };
    // pressed keeps the switch drawn before the answer; after the answer the row is rebuilt, so
    // active() returns a different object.
    AppSwitch* pressed = active();
    pressed->toggle();
    press("disableMemberDialog", "disableMemberYes");
    ASSERT_TRUE(until([&] { return count("PATCH", "/status") == 1; }));
    ASSERT_TRUE(gone("disableMemberDialog"));
    EXPECT_FALSE(pressed->value()) << "the wish shows while it is sent";
    EXPECT_FALSE(pressed->isEnabled());
    // Both a toggle and a click on the locked switch are expected to raise no second dialog and
    // send no second PATCH.
    pressed->toggle();
    click(pressed);
    harness::drainEvents(100);
    EXPECT_TRUE(visible("disableMemberDialog").empty()) << "no second question, no second flip";
    gate.open();
    ASSERT_TRUE(until([&] { return member(u("رنا الكاشير")) && active() != pressed && active()->isEnabled(); }));
    // The rebuilt switch shows what the store holds: the member stays disabled.
    EXPECT_FALSE(active()->value());
    harness::drainEvents(100);
    EXPECT_EQ(count("PATCH", "/status"), 1u);
}

// Enter confirms the team's forms as it does every dialog: from the last field of the new
// member's form, and from the new password's field.
TEST_F(TeamTest, EnterConfirmsTheNewMemberAndTheNewPassword) {
    open<TeamScreen>();
    ASSERT_TRUE(until([&] { return member(u("رنا الكاشير")) != nullptr; }));
    // Key presses only reach a focused field in an active window, so the test waits for activation
    // before pressing Return.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 3000));

    click(shown("newMember"));
    QWidget* form = top("memberForm");
    ASSERT_NE(form, nullptr);
    form->findChild<QLineEdit*>(QStringLiteral("memberNameField"))->setText(u("ليلى"));
    form->findChild<QLineEdit*>(QStringLiteral("memberEmailField"))->setText(QStringLiteral("laila@demo.test"));
    auto* secret = form->findChild<QLineEdit*>(QStringLiteral("memberPasswordField"));
    secret->setText(QStringLiteral("secret1"));
    secret->setFocus();
    // Return from the last field submits the form: one POST, the new row, and the form closed.
    QTest::keyClick(secret, Qt::Key_Return);
    ASSERT_TRUE(until([&] { return names().contains(u("ليلى")); }));
    EXPECT_EQ(requests("POST", "/dashboard/users").size(), 1u);
    ASSERT_TRUE(gone("memberForm"));

    click(member(u("رنا الكاشير"))->findChild<QWidget*>(QStringLiteral("memberPassword")));
    QWidget* pw = top("memberPasswordDialog");
    ASSERT_NE(pw, nullptr);
    auto* field = pw->findChild<QLineEdit*>(QStringLiteral("newPasswordField"));
    field->setText(QStringLiteral("newpass1"));
    field->setFocus();
    // The keypad Enter, with its modifier, confirms the password dialog as Return does.
    QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(sawSnack(u("تغيّرت — «رنا الكاشير» بيدخل هلّق بإيميله وبالكلمة الجديدة")));
}

TEST_F(TeamTest, DeletingRemovesTheRowWithoutAReload) {
    open<TeamScreen>();
    ASSERT_TRUE(until([&] { return member(u("خالد الموظف")) != nullptr; }));
    // The GET count taken before the delete must stay unchanged, showing the row was removed
    // without reloading the list.
    const size_t loads = requests("GET", "/dashboard/users").size();
    click(member(u("خالد الموظف"))->findChild<QWidget*>(QStringLiteral("memberDelete")));
    press("deleteMemberDialog", "deleteMemberYes");
    ASSERT_TRUE(sawSnack(u("تم حذف «خالد الموظف»")));
    ASSERT_TRUE(until([&] { return member(u("خالد الموظف")) == nullptr; }));
    EXPECT_EQ(requests("GET", "/dashboard/users").size(), loads);
    EXPECT_EQ(names().size(), 2);
}

TEST_F(TeamTest, AStaffAccountIsRefused) {
    // Signing in as the seeded staff account makes the team load fail, so the screen shows its
    // load error and lists no members.
    ApiClient::token = QString::fromStdString(store->signIn(fakestore::SeededStore::kStaffEmail, "demo"));
    open<TeamScreen>();
    ASSERT_TRUE(until([&] { return shown("loadError") != nullptr; }));
    EXPECT_TRUE(names().isEmpty());
}

class DomainTest : public ChannelsTest {
protected:
    // Gives an empty string when the label is not shown, so a missing label fails the comparison
    // instead of crashing.
    QString text(const char* name) const {
        auto* l = shown<QLabel>(name);
        return l ? l->text() : QString();
    }
};

TEST_F(DomainTest, ClaimVerifyCopyAndUnlink) {
    open<DomainScreen>();
    ASSERT_TRUE(until([&] { return shown("domainBuyCard") != nullptr; }));
    // With no domain linked, the buy card, subdomain line and claim title show, with no steps card
    // and no verify button.
    EXPECT_EQ(text("domainName"), u("لا يوجد نطاق مربوط"));
    // The address is one left-to-right island in the Arabic line, its path after its host.
    const QString address = QString::fromStdString(server.origin().substr(7)) + u("/storefront/demo");
    // plain() strips the direction marks for the text check; endsWith(ltr(address)) checks the
    // address is wrapped whole as one left-to-right run at the end of the line.
    EXPECT_EQ(bidi_text::plain(text("domainSubdomain")), u("متجرك يعمل الآن على ") + address);
    EXPECT_TRUE(text("domainSubdomain").endsWith(bidi_text::ltr(address)));
    EXPECT_EQ(text("domainClaimTitle"), u("اربط نطاقك"));
    EXPECT_EQ(shown("domainStepsCard"), nullptr);
    EXPECT_EQ(shown("domainVerify"), nullptr);

    // A claim of only spaces keeps save disabled; a padded one is trimmed but keeps its case, so
    // the POST carries "Shop.example".
    auto* claim = shown<QLineEdit>("domainClaim");
    claim->setText(QStringLiteral("   "));
    EXPECT_FALSE(shown("domainSave")->isEnabled());
    claim->setText(QStringLiteral("  Shop.example  "));
    ASSERT_TRUE(shown("domainSave")->isEnabled());
    click(shown("domainSave"));
    ASSERT_TRUE(until([&] { return shown("domainStepsCard") != nullptr; }));
    EXPECT_EQ(requests("POST", "/dashboard/settings/domain").back().json(), (Json{{"domain", "Shop.example"}}));
    EXPECT_TRUE(sawSnack(u("حُفظ النطاق — أضف السجلّات ثم اضغط «تحقّق الآن».")));
    // After saving, the page shows the waiting status, the changed claim title and two DNS records
    // to add.
    EXPECT_EQ(text("domainStatus"), u("بانتظار سجلّات النطاق"));
    EXPECT_EQ(text("domainClaimTitle"), u("تغيير النطاق"));
    EXPECT_EQ(visible<QWidget>("dnsRecord").size(), 2u);
    // The record notes read in their order in the Arabic lines.
    bool sawTtl = false;
    // Only the TTL note is checked: readsInOrder confirms its parts appear in that order within
    // the mixed-direction line.
    for (QLabel* l : shown("domainStepsCard")->findChildren<QLabel*>()) {
        if (!bidi_text::plain(l->text()).startsWith(u("• TTL"))) continue;
        sawTtl = true;
        EXPECT_TRUE(harness::readsInOrder(l->text(), {u("TTL"), u("أصغر قيمة متاحة"), u("300"), u("Automatic")}));
    }
    EXPECT_TRUE(sawTtl);

    // The first record's copy button puts its value on the fake clipboard and confirms it with a
    // snack.
    click(visible<QWidget>("dnsRecordCopy").front());
    EXPECT_EQ(fakes().clipboard->value, QStringLiteral("203.0.113.10"));
    EXPECT_TRUE(sawSnack(u("تم نسخ 203.0.113.10 ✓")));

    // GoDaddy has no warning; the others do.
    EXPECT_EQ(visible<QWidget>("domainWarning").size(), 2u);
    // Choosing that provider switches the path text and leaves one warning showing.
    click(shown("provider_godaddy"));
    ASSERT_TRUE(until([&] { return text("providerPathText").startsWith(QStringLiteral("My Products")); }));
    EXPECT_EQ(visible<QWidget>("domainWarning").size(), 1u);

    // The first check finds correct records and waits for the certificate; the button is
    // re-enabled before the second check, which goes live and removes both the steps card and the
    // verify button.
    click(shown("domainVerify"));
    ASSERT_TRUE(sawSnack(u("سجلّاتك صحيحة — نُصدر شهادة الأمان خلال دقائق.")));
    ASSERT_TRUE(until([&] { return text("domainStatus") == u("السجلّات صحيحة — بانتظار الشهادة"); }));
    ASSERT_TRUE(until([&] { return shown("domainVerify") && shown("domainVerify")->isEnabled(); }));
    click(shown("domainVerify"));
    ASSERT_TRUE(until([&] { return shown("domainLiveCard") != nullptr; }));
    EXPECT_EQ(shown("domainVerify"), nullptr);
    EXPECT_EQ(shown("domainStepsCard"), nullptr);
    click(shown("domainOpenLive"));
    ASSERT_TRUE(until([&] { return !fakes().urlLauncher->opened.empty(); }));
    // The live link opens over https with the host lowered from the claimed "Shop.example".
    EXPECT_EQ(fakes().urlLauncher->opened.back().toString(), QStringLiteral("https://shop.example"));

    // Unlinking asks first; after yes the page is back to the buy card with an empty claim field,
    // and one DELETE was sent.
    click(shown("domainRemove"));
    press("domainRemoveDialog", "domainRemoveYes");
    ASSERT_TRUE(until([&] { return shown("domainBuyCard") != nullptr; }));
    EXPECT_TRUE(shown<QLineEdit>("domainClaim")->text().isEmpty());
    EXPECT_EQ(requests("DELETE", "/dashboard/settings/domain").size(), 1u);
}

TEST_F(DomainTest, ChecksThatStillWaitAndFailures) {
    open<DomainScreen>();
    ASSERT_TRUE(until([&] { return shown<QLineEdit>("domainClaim") != nullptr; }));
    // A value with a scheme and a path is refused with a snack, and no steps card appears.
    shown<QLineEdit>("domainClaim")->setText(QStringLiteral("https://x/y"));
    click(shown("domainSave"));
    ASSERT_TRUE(sawSnack(u("اكتب النطاق بلا https:// وبلا مسارات، مثل mystore.com.")));
    EXPECT_EQ(shown("domainStepsCard"), nullptr);

    ASSERT_TRUE(until([&] { return shown<QLineEdit>("domainClaim") != nullptr; }));
    // The seeded store answers a check for this domain by saying its records were not found; that
    // message also fills the seen-text line.
    shown<QLineEdit>("domainClaim")->setText(QStringLiteral("wait.shop.test"));
    click(shown("domainSave"));
    ASSERT_TRUE(until([&] { return shown("domainVerify") != nullptr; }));
    click(shown("domainVerify"));
    ASSERT_TRUE(sawSnack(u("لم نجد سجلّ A يشير إلى 203.0.113.10 بعد.")));
    ASSERT_TRUE(until([&] { return text("domainSeenText") == u("ما رأيناه: لم نجد سجلّ A يشير إلى 203.0.113.10 بعد."); }));

    // A 504 from the check is shown as a snack carrying the store's message, and the status stays
    // on waiting.
    answer("POST", "/dashboard/settings/domain/verify", {{"message", u("انتهت المهلة").toStdString()}}, 504);
    ASSERT_TRUE(until([&] { return shown("domainVerify") && shown("domainVerify")->isEnabled(); }));
    click(shown("domainVerify"));
    ASSERT_TRUE(sawSnack(u("تعذّر التحقق: انتهت المهلة")));
    EXPECT_EQ(text("domainStatus"), u("بانتظار سجلّات النطاق"));
}

// Saving, checking and unlinking share one lock: while the check runs, no other action of
// the page starts, and every button comes back when the page is drawn again.
TEST_F(DomainTest, OneDomainActionAtATime) {
    open<DomainScreen>();
    ASSERT_TRUE(until([&] { return shown<QLineEdit>("domainClaim") != nullptr; }));
    shown<QLineEdit>("domainClaim")->setText(QStringLiteral("wait.shop.test"));
    click(shown("domainSave"));
    ASSERT_TRUE(until([&] { return shown("domainVerify") != nullptr; }));
    // This handler replaces the check's answer with a 504 delayed 300 ms, long enough to see the
    // busy state.
    server.on("POST", api("/dashboard/settings/domain/verify"), [](const fakestore::Request&) {
        fakestore::Response r = fakestore::Response::json({{"message", u("انتهت المهلة").toStdString()}}, 504);
        r.delayMs = 300;
        return r;
    });
    auto* verify = shown<kit::BusyButton>("domainVerify");
    ASSERT_NE(verify, nullptr);
    click(verify);
    ASSERT_TRUE(until([&] { return requests("POST", "/dashboard/settings/domain/verify").size() == 1; }));
    EXPECT_TRUE(verify->isBusy());
    EXPECT_EQ(verify->label(), u("جارٍ التحقق…"));
    // Both other buttons are disabled; emitting clicked directly skips the disabled state, so this
    // checks that their handlers also refuse while the check runs.
    for (const char* other : {"domainSave", "domainRemove"}) {
        SCOPED_TRACE(other);
        auto* b = shown<QPushButton>(other);
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(b->isEnabled());
        Q_EMIT b->clicked();
    }
    // A second emitted click on the busy check must not send another request.
    Q_EMIT verify->clicked();
    ASSERT_TRUE(sawSnack(u("تعذّر التحقق: انتهت المهلة")));
    ASSERT_TRUE(until([&] { return shown("domainVerify") && shown("domainVerify")->isEnabled(); }));
    EXPECT_EQ(shown<kit::BusyButton>("domainVerify")->label(), u("تحقّق الآن"));
    EXPECT_TRUE(shown("domainSave")->isEnabled());
    EXPECT_TRUE(shown("domainRemove")->isEnabled());
    // One check and one save (the earlier one) in all, and no unlink dialog was opened.
    EXPECT_EQ(requests("POST", "/dashboard/settings/domain/verify").size(), 1u);
    EXPECT_EQ(requests("POST", "/dashboard/settings/domain").size(), 1u);
    EXPECT_EQ(shown("domainRemoveDialog"), nullptr);
}

TEST_F(DomainTest, SupportOpensWhatsAppWithTheDomainsState) {
    // The user and store names are set, and the storefront URL is cleared, before the support
    // button builds its https link.
    ApiClient::userName = u("سامر");
    ApiClient::storeName = u("متجر التجربة");
    ApiClient::storefrontUrl.reset();
    open<DomainScreen>();
    ASSERT_TRUE(until([&] { return shown("domainBuySupport") != nullptr; }));
    click(shown("domainBuySupport"));
    ASSERT_TRUE(until([&] { return !fakes().urlLauncher->opened.empty(); }));
    const QUrl link = fakes().urlLauncher->opened.front();
    EXPECT_EQ(link.scheme(), QStringLiteral("https"));
    EXPECT_TRUE(link.toString().contains(QStringLiteral("963930000000")));
    EXPECT_TRUE(link.toString(QUrl::FullyDecoded).contains(u("ما عندي نطاق خاص")));
}

TEST_F(DomainTest, AFailedLoadShowsARetry) {
    // A failed load shows the error panel and draws no claim card.
    answer("GET", "/dashboard/settings/domain", {{"message", u("تعذّر الاتصال").toStdString()}}, 500);
    open<DomainScreen>();
    ASSERT_TRUE(until([&] { return shown("domainError") != nullptr; }));
    EXPECT_EQ(shown("domainClaimCard"), nullptr);
}

}  // namespace
}  // namespace channels_test
