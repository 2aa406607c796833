/*
 * Tests the coupon rules as plain functions, then the coupons screen against the fake server with
 * the clock pinned. The create form is checked field by field before anything is posted. A refused
 * create keeps what was typed, and the active switch follows what the store reports, also while a
 * flip is still in flight. Delete is held back during an undo window before the DELETE is sent.
 */
#include <QCalendarWidget>
#include <QLineEdit>
#include <QPushButton>

#include "core/clock.h"
#include "orders/orders_fixture.h"
#include "screens/coupons/coupons_screen.h"
#include "services/customers_service.h"
#include "support/harness.h"
#include "widgets/app_switch.h"
#include "widgets/status_chip.h"

namespace orders_test {
namespace {

TEST(CouponRules, FieldMessagesInOrder) {
    struct Case {
        const char* value;
        bool percentage;
        std::optional<QString> message;
    };
    // 100 is the highest percentage allowed. Zero, negative, non-numeric and empty values all get
    // the same generic message, and a fixed amount has no upper bound. Arabic-Indic digits ("١٥")
    // parse like ASCII digits.
    const Case cases[] = {
        {"100", true, std::nullopt},          {"100.5", true, u("النسبة ≤ 100")}, {"0", true, u("أدخل قيمة صحيحة")},
        {"-5", false, u("أدخل قيمة صحيحة")}, {"abc", true, u("أدخل قيمة صحيحة")}, {"", false, u("أدخل قيمة صحيحة")},
        {"500", false, std::nullopt},         {"١٥", true, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(coupon_rules::valueError(u(c.value), c.percentage), c.message) << c.value;
    EXPECT_EQ(coupon_rules::codeError(QStringLiteral("  ")), u("أدخل الكود"));
    EXPECT_EQ(coupon_rules::codeError(QStringLiteral("x")), std::nullopt);
    // wholeNumber trims the text and rejects fractions and empty input; this is why a uses count
    // of 10.5 is later left out of the create body.
    EXPECT_EQ(coupon_rules::wholeNumber(QStringLiteral(" 10 ")), 10);
    EXPECT_EQ(coupon_rules::wholeNumber(QStringLiteral("10.5")), std::nullopt);
    EXPECT_EQ(coupon_rules::wholeNumber(QString()), std::nullopt);
}

class CouponsTest : public OrdersTest {
protected:
    void SetUp() override {
        OrdersTest::SetUp();
        // Pinning now makes the expiry calendar's default, lowest and highest dates fixed.
        // TearDown clears the hook, so later tests get the real clock back.
        app_clock::setNowForTest([] { return QDateTime(QDate(2026, 12, 15), QTime(10, 0)); });
    }
    void TearDown() override {
        app_clock::setNowForTest({});
        OrdersTest::TearDown();
    }
    void openList() {
        open<CouponsScreen>();
        ASSERT_TRUE(until([&] { return !codes().isEmpty(); }));
    }
    QStringList codes() const {
        QStringList out;
        // Codes are read from the visible tiles in display order, so list comparisons also check
        // ordering.
        for (QWidget* t : visible("couponTile")) out << t->findChild<QLabel*>(QStringLiteral("couponCode"))->text();
        return out;
    }
    QWidget* tile(const QString& code) const {
        for (QWidget* t : visible("couponTile"))
            if (t->findChild<QLabel*>(QStringLiteral("couponCode"))->text() == code) return t;
        return nullptr;
    }
    QString line(const QString& code) const { return tile(code)->findChild<QLabel*>(QStringLiteral("couponLine"))->text(); }
    QString state(const QString& code) const { return tile(code)->findChild<StatusChip*>(QStringLiteral("couponState"))->label(); }
    QString errorOf(const char* name) const {
        auto* l = find<QLabel>(name);
        // A hidden error label reads as an empty string, so "no message" compares equal to
        // QString().
        return l && l->isVisibleTo(window.get()) ? l->text() : QString();
    }
};

TEST_F(CouponsTest, CreateChecksTheFieldsThenSendsWhatWasTyped) {
    openList();
    // A percentage coupon's line shows its value and how many times it has been used.
    EXPECT_EQ(line(QStringLiteral("WELCOME")), u("خصم 10% · 3 استخدام"));
    click(find("newCoupon"));
    ASSERT_NE(top("couponForm"), nullptr);
    // Pressing create on an empty form shows both errors at once, and nothing is posted until they
    // are fixed.
    clickShown("createCoupon");
    ASSERT_TRUE(until([&] { return errorOf("couponCodeError") == u("أدخل الكود"); }));
    EXPECT_EQ(errorOf("couponValueError"), u("أدخل قيمة صحيحة"));
    find<QLineEdit>("couponValueField")->setText(QStringLiteral("100.5"));
    clickShown("createCoupon");
    ASSERT_TRUE(until([&] { return errorOf("couponValueError") == u("النسبة ≤ 100"); }));
    EXPECT_EQ(errorOf("couponCodeError"), u("أدخل الكود"));
    EXPECT_TRUE(requests("POST", "/dashboard/coupons").empty());

    // The code is typed padded and lowercase; the body below shows it trimmed and uppercased to
    // SALE20.
    find<QLineEdit>("couponCodeField")->setText(QStringLiteral("  sale20 "));
    EXPECT_EQ(errorOf("couponCodeError"), QString()) << "typing clears the message";
    find<QLineEdit>("couponValueField")->setText(QStringLiteral("15"));
    // A minimum of 0 and a fractional uses count are both left out of the posted body.
    find<QLineEdit>("couponMinimumField")->setText(QStringLiteral("0"));
    find<QLineEdit>("couponUsesField")->setText(QStringLiteral("10.5"));
    EXPECT_EQ(find<QPushButton>("couponExpiry")->text(), u("بدون انتهاء"));
    click(find("couponExpiry"));
    auto* calendar = qobject_cast<QCalendarWidget*>(top("couponDatePicker"));
    ASSERT_NE(calendar, nullptr);
    // The calendar opens 30 days after the pinned now. It cannot go before today, and it reaches
    // at most 1095 days ahead.
    EXPECT_EQ(calendar->selectedDate(), QDate(2027, 1, 14));
    EXPECT_EQ(calendar->minimumDate(), QDate(2026, 12, 15));
    EXPECT_EQ(calendar->maximumDate(), QDate(2026, 12, 15).addDays(1095));
    // Emitting clicked stands for a tap on that day; the picker closes and the button shows the
    // chosen day.
    Q_EMIT calendar->clicked(QDate(2027, 1, 20));
    ASSERT_TRUE(gone("couponDatePicker"));
    EXPECT_EQ(find<QPushButton>("couponExpiry")->text(), u("20 يناير"));
    harness::saveScreenshot(window.get(), QStringLiteral("coupon_form"));

    clickShown("createCoupon");
    ASSERT_TRUE(until([&] { return codes().contains(QStringLiteral("SALE20")); }));
    const auto posts = requests("POST", "/dashboard/coupons");
    ASSERT_EQ(posts.size(), 1u);
    // The comparison is on the whole JSON object, so any extra field sent would fail it.
    EXPECT_EQ(posts[0].json(), (Json{{"code", "SALE20"}, {"type", "percentage"}, {"value", 15.0},
                                     {"expires_at", "2027-01-20"}, {"is_active", 1}}));
    EXPECT_TRUE(gone("couponForm"));
    harness::saveScreenshot(window.get(), QStringLiteral("coupons_list"));
}

TEST_F(CouponsTest, FixedCouponRefusedByTheServerKeepsTheForm) {
    openList();
    click(find("newCoupon"));
    ASSERT_NE(top("couponForm"), nullptr);
    click(find("couponTypeFixed"));
    find<QLineEdit>("couponCodeField")->setText(QStringLiteral("welcome"));
    find<QLineEdit>("couponValueField")->setText(QStringLiteral("500"));
    find<QLineEdit>("couponUsesField")->setText(QStringLiteral("100"));
    clickShown("createCoupon");
    // "welcome" is uppercased to WELCOME, which the seeded list already holds, so the server
    // refuses it.
    ASSERT_TRUE(sawSnack(u("هذا الرمز مستخدم من قبل.")));
    ASSERT_TRUE(until([&] { return find<QPushButton>("createCoupon")->isEnabled(); }));
    EXPECT_TRUE(shown("couponForm"));
    // After the refusal the form stays open with its input kept, and the create button is enabled
    // again for another try.
    EXPECT_EQ(find<QLineEdit>("couponValueField")->text(), QStringLiteral("500"));
    const Json sent = requests("POST", "/dashboard/coupons").at(0).json();
    EXPECT_EQ(sent["type"], "fixed");
    EXPECT_EQ(sent["max_uses"], 100);

    find<QLineEdit>("couponCodeField")->setText(QStringLiteral("FIVE"));
    clickShown("createCoupon");
    ASSERT_TRUE(until([&] { return codes().contains(QStringLiteral("FIVE")); }));
    // A fixed coupon's line shows the amount in the store's currency and its uses as used/limit.
    EXPECT_EQ(line(QStringLiteral("FIVE")), u("خصم 500 ل.س · 0/100"));
}

TEST_F(CouponsTest, SwitchShowsTheServersNewState) {
    openList();
    auto* toggle = tile(QStringLiteral("WELCOME"))->findChild<AppSwitch*>(QStringLiteral("couponSwitch"));
    ASSERT_TRUE(toggle->value());
    click(toggle);
    // The chip takes the state the server returned, and one PATCH is sent to the coupon's toggle
    // path.
    ASSERT_TRUE(until([&] { return tile(QStringLiteral("WELCOME")) && state(QStringLiteral("WELCOME")) == u("موقوف"); }));
    EXPECT_EQ(requests("PATCH", "/dashboard/coupons/" + tile(QStringLiteral("WELCOME"))->property("couponId").toString().toStdString() + "/toggle").size(), 1u);
    EXPECT_FALSE(tile(QStringLiteral("WELCOME"))->findChild<AppSwitch*>(QStringLiteral("couponSwitch"))->value());

    // The path is a pattern, so the failure applies to any coupon's toggle.
    failing("PATCH", "/dashboard/coupons/[^/]+/toggle", 500, "تعذّر تغيير الكوبون.");
    click(tile(QStringLiteral("WELCOME"))->findChild<AppSwitch*>(QStringLiteral("couponSwitch")));
    ASSERT_TRUE(sawSnack(u("تعذّر تغيير الكوبون.")));
    // After the refused flip, the switch goes back to the stored state and does not keep the wish.
    ASSERT_TRUE(until([&] { return tile(QStringLiteral("WELCOME")) && !tile(QStringLiteral("WELCOME"))->findChild<AppSwitch*>(QStringLiteral("couponSwitch"))->value(); }));
}

// The store flips the coupon whatever the switch wished: a second press before the answer
// would flip it back. The switch takes none, and ends showing what the store holds.
TEST_F(CouponsTest, ASecondPressWhileTheFlipIsSentSendsNothing) {
    openList();
    harness::Gate gate;
    // The fake answer is held until the gate opens, which keeps the first flip in flight while the
    // second press happens.
    server.after("PATCH", api("/dashboard/coupons/[^/]+/toggle"), [gate](const Request&, Response answered) {
        gate.wait();
        return answered;
    });
    auto* toggle = tile(QStringLiteral("WELCOME"))->findChild<AppSwitch*>(QStringLiteral("couponSwitch"));
    ASSERT_TRUE(toggle->value());
    click(toggle);
    ASSERT_TRUE(until([&] { return count("PATCH", "/toggle") == 1; }));
    EXPECT_FALSE(toggle->value()) << "the wish shows while it is sent";
    harness::drainEvents(500);  // the thumb has run
    harness::saveScreenshot(window.get(), QStringLiteral("coupon_switch_sending"));
    // The second attempt is made twice over: once by a click, and once by toggle() called directly
    // on the widget.
    click(toggle);
    toggle->toggle();
    gate.open();
    ASSERT_TRUE(until([&] { return tile(QStringLiteral("WELCOME")) && state(QStringLiteral("WELCOME")) == u("موقوف"); }));
    harness::drainEvents(100);
    // Only the first flip ever reaches the server, and the switch ends enabled, showing the
    // store's state.
    EXPECT_EQ(count("PATCH", "/toggle"), 1u);
    auto* shownNow = tile(QStringLiteral("WELCOME"))->findChild<AppSwitch*>(QStringLiteral("couponSwitch"));
    EXPECT_FALSE(shownNow->value());
    EXPECT_TRUE(shownNow->isEnabled());
}

TEST_F(CouponsTest, DeleteWaitsForTheUndoWindow) {
    openList();
    // Two coupons, so positions matter.
    const QString code = QStringLiteral("SECOND");
    const QString type = QStringLiteral("fixed");
    // A second coupon is created through the service, not the form, so the list holds two tiles
    // whose order can be checked.
    auto creating = CouponsService::create(code, type, 1000);
    (void)runTask(std::move(creating));
    static_cast<CouponsScreen*>(root->currentPage())->reload();
    ASSERT_TRUE(until([&] { return codes() == (QStringList{QStringLiteral("WELCOME"), QStringLiteral("SECOND")}); }));
    const std::string firstId = tile(QStringLiteral("WELCOME"))->property("couponId").toString().toStdString();

    // Undone: back at its place, nothing sent.
    SnackMessenger::instance().setTimeScale(1.0);
    click(tile(QStringLiteral("WELCOME"))->findChild<QPushButton*>(QStringLiteral("deleteCoupon")));
    ASSERT_TRUE(until([&] { return codes() == QStringList{QStringLiteral("SECOND")}; }));
    ASSERT_TRUE(sawSnack(u("انحذف الكوبون «WELCOME»")));
    clickShown("appSnackAction");
    ASSERT_TRUE(until([&] { return codes() == (QStringList{QStringLiteral("WELCOME"), QStringLiteral("SECOND")}); }));
    EXPECT_TRUE(requests("DELETE", "/dashboard/coupons/" + firstId).empty());
    // A reload during the window brings it back; undoing then leaves it there once.
    click(tile(QStringLiteral("WELCOME"))->findChild<QPushButton*>(QStringLiteral("deleteCoupon")));
    ASSERT_TRUE(until([&] { return codes() == QStringList{QStringLiteral("SECOND")}; }));
    // During the window nothing has been sent yet, so a reload gets the coupon back from the
    // server. Undoing after that must not add a second copy.
    static_cast<CouponsScreen*>(root->currentPage())->reload();
    ASSERT_TRUE(until([&] { return codes() == (QStringList{QStringLiteral("WELCOME"), QStringLiteral("SECOND")}); }));
    clickShown("appSnackAction");
    ASSERT_TRUE(gone("appSnackAction"));
    harness::drainEvents(50);
    EXPECT_EQ(codes(), (QStringList{QStringLiteral("WELCOME"), QStringLiteral("SECOND")}));
    EXPECT_TRUE(requests("DELETE", "/dashboard/coupons/" + firstId).empty());

    // Refused by the server: put back once, with the message.
    failing("DELETE", "/dashboard/coupons/" + firstId, 500, "تعذّر حذف الكوبون.");
    SnackMessenger::instance().setTimeScale(0.01);
    click(tile(QStringLiteral("WELCOME"))->findChild<QPushButton*>(QStringLiteral("deleteCoupon")));
    ASSERT_TRUE(sawSnack(u("تعذّر حذف الكوبون.")));
    ASSERT_TRUE(until([&] { return codes() == (QStringList{QStringLiteral("WELCOME"), QStringLiteral("SECOND")}); }));
    EXPECT_EQ(requests("DELETE", "/dashboard/coupons/" + firstId).size(), 1u);

    // Gone for good once the window closes.
    server.on("DELETE", api("/dashboard/coupons/" + firstId), [](const Request&) { return Response::json({{"message", "ok"}}); });
    click(tile(QStringLiteral("WELCOME"))->findChild<QPushButton*>(QStringLiteral("deleteCoupon")));
    ASSERT_TRUE(until([&] { return requests("DELETE", "/dashboard/coupons/" + firstId).size() == 2; }));
    harness::drainEvents(50);
    EXPECT_EQ(codes(), QStringList{QStringLiteral("SECOND")});
}

}  // namespace
}  // namespace orders_test
