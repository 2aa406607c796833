/*
 * Drives the abandoned-carts screen, the newsletter screen and the VarnuCard widget against the
 * fake store server, then checks the visible widgets, the launched links, the clipboard, the snack
 * bars and the recorded requests. Each fixture test changes the fake data through edit() or
 * replaces a route with server.on() before it opens a screen, because the screen loads on open.
 * Waits go through until(), which polls a condition, so assertions only run after the asynchronous
 * loads and actions have landed. The two plain tests call the screens' static formatting helpers
 * directly, with no window.
 */
#include <QAbstractButton>

#include "customers/customers_fixture.h"
#include "screens/customers/abandoned_carts_screen.h"
#include "screens/customers/newsletter_screen.h"
#include "screens/settings/varnu_card.h"
#include "widgets/app_switch.h"

namespace customers_test {
namespace {

TEST(AbandonedCartIdle, WordsTheIdleTime) {
    // The hour cases sit on day boundaries, and the expected texts match whole days counted down:
    // 47 h is 1 day, 48 h and 71 h are 2 days, 72 h is 3. The 240 and 264 cases check that 10 and
    // 11 days use different word forms.
    const std::vector<std::pair<int64_t, const char*>> cases = {
        {47, "منذ أمس"}, {48, "منذ يومين"}, {71, "منذ يومين"}, {72, "منذ 3 أيام"}, {240, "منذ 10 أيام"}, {264, "منذ 11 يومًا"}};
    // Streaming the hour count into the assertion names the failing case.
    for (const auto& [hours, text] : cases) EXPECT_EQ(AbandonedCartsScreen::idle(hours), u(text)) << hours;
}

TEST(NewsletterDay, WritesTheLocalDateOrNothing) {
    // The date is built as local noon and passed as a UTC ISO string. The expected local date only
    // comes back if day() converts the value to local time instead of slicing the UTC text.
    EXPECT_EQ(NewsletterScreen::day(QDateTime(QDate(2025, 3, 7), QTime(12, 0)).toUTC().toString(Qt::ISODate)), u("2025-03-07"));
    // Text that does not parse yields an empty string rather than a guessed date.
    EXPECT_EQ(NewsletterScreen::day(u("not a date")), QString());
}

class AbandonedCartsTest : public CustomersTest {};

TEST_F(AbandonedCartsTest, CardsShowTheCartAndOpenTheReminderOnce) {
    open<AbandonedCartsScreen>();
    // The fixture holds three carts, and each card gets its own remind button once its reminder
    // lookup has answered.
    ASSERT_TRUE(until([&] { return visible("cartCard").size() == 3 && visible("remindButton").size() == 3; }));
    auto cards = visible("cartCard");
    // The first cart: six lines of which four are shown.
    EXPECT_EQ(cards[0]->findChildren<QWidget*>(QStringLiteral("cartItem")).size(), 4);
    // The overflow label counts the lines left out: 6 lines minus the 4 shown leaves 2.
    EXPECT_EQ(cards[0]->findChild<QLabel*>(QStringLiteral("cartMore"))->text(), u("و2 غيرها…"));
    EXPECT_EQ(cards[0]->findChild<QLabel*>(QStringLiteral("cartIdle"))->text(), u("منذ أمس"));
    // A cart whose lines all fit gets no overflow label at all, not an empty one.
    EXPECT_EQ(cards[1]->findChild<QLabel*>(QStringLiteral("cartMore")), nullptr);
    // A cart reminded before starts on the second look.
    auto* reminded = cards[2]->findChild<QAbstractButton*>(QStringLiteral("remindButton"));
    EXPECT_EQ(reminded->text(), u("ذكّرته — افتح المحادثة مرة أخرى"));

    auto* button = cards[0]->findChild<QAbstractButton*>(QStringLiteral("remindButton"));
    EXPECT_EQ(button->text(), u("ذكّر الزبون على واتساب"));
    // A single click must open exactly one link, relabel the button in place and record one
    // reminder POST. A second open or a second POST would break the counts below.
    click(button);
    ASSERT_TRUE(until([&] { return fakes().urlLauncher->opened.size() == 1; }));
    // Only the prefix is checked, since the chat link may carry a query after the phone number.
    EXPECT_TRUE(fakes().urlLauncher->opened[0].toString().startsWith(u("https://wa.me/963933100000")));
    EXPECT_EQ(button->text(), u("ذكّرته — افتح المحادثة مرة أخرى"));
    ASSERT_TRUE(until([&] {
        int n = 0;
        for (const auto& r : server.requests()) n += r.method == "POST" && r.path.find("/remind") != std::string::npos;
        return n == 1;
    }));
}

TEST_F(AbandonedCartsTest, AReminderLinkThatIsNotAWebLinkIsRefused) {
    // Covers links that are not web links plus one http link with an empty host. The screen must
    // refuse each of them before it reaches the URL launcher.
    const char* const links[] = {"file:///etc/passwd", "javascript:alert(1)", "smb://files.example/share", "http:///wa.me"};
    for (const char* link : links) {
        SCOPED_TRACE(link);
        const std::string hostile = link;
        // Each pass installs a handler that captures its link by value, so the lambda keeps
        // working after the loop variable changes.
        server.on("GET", api("/dashboard/abandoned-carts/[^/]+/reminder"), [hostile](const fakestore::Request&) {
            return fakestore::Response::json({{"data", {{"can", true}, {"hint", ""}, {"wa_link", hostile}}}});
        });
        // Snacks and launched links are cleared, and the screen is reopened, so each pass only
        // sees the effects of its own link.
        snacks.clear();
        fakes().urlLauncher->opened.clear();
        open<AbandonedCartsScreen>();
        ASSERT_TRUE(until([&] { return visible("remindButton").size() == 3; }));
        click(visible("remindButton")[0]);
        EXPECT_TRUE(sawSnack(u("تعذّر فتح واتساب.")));
        EXPECT_TRUE(fakes().urlLauncher->opened.empty());
    }
}

TEST_F(AbandonedCartsTest, AFailedReminderOrListSaysSo) {
    server.on("GET", api("/dashboard/abandoned-carts/[^/]+/reminder"),
              [](const fakestore::Request&) { return fakestore::Response::json({{"message", "x"}}, 500); });
    open<AbandonedCartsScreen>();
    // When the per-cart reminder lookup fails, each of the three cards shows a note in place of
    // the button.
    ASSERT_TRUE(until([&] { return visible("reminderNote").size() == 3; }));
    EXPECT_TRUE(visible("remindButton").empty());

    // The list route only fails after the first load, so the refresh button is what triggers the
    // error label and the empty state.
    server.on("GET", api("/dashboard/abandoned-carts"),
              [](const fakestore::Request&) { return fakestore::Response::json({{"message", "x"}}, 500); });
    click(find("refreshCarts"));
    ASSERT_TRUE(until([&] { return !visible<QLabel>("cartsError").empty(); }));
    EXPECT_EQ(find<QLabel>("cartsError")->text(), u("تعذّر تحميل السلات"));
    EXPECT_TRUE(until([&] { return !visible("cartsEmpty").empty(); }));
}

class NewsletterTest : public CustomersTest {};

TEST_F(NewsletterTest, CopiesOneOrEveryAddressShown) {
    edit([](fakestore::customers::Area& a) {
        a.subscribers.clear();
        // 120 subscribers is more than the 50 rows the screen shows, so the total, the
        // partial-list note and the copy-all limit can be checked together.
        for (int i = 0; i < 120; ++i) {
            const std::string number = std::to_string(i);
            // Every subscriber has the same creation time, so the order shown is the order the
            // server sends.
            a.subscribers.push_back({{"email", "r" + number + "@example.test"}, {"created_at", "2026-10-01T08:00:00Z"}});
        }
    });
    open<NewsletterScreen>();
    ASSERT_TRUE(until([&] { return visible("subscriberRow").size() == 50; }));
    EXPECT_EQ(find<QLabel>("subscriberTotal")->text(), u("120 مشترك"));
    EXPECT_EQ(find<QLabel>("partialNote")->text(),
              u("يُعرَض أحدث 50 من 120. للقائمة الكاملة والتصدير استخدم لوحة التحكم على الويب."));
    // Row index 1 holds r1, which shows that the copy button copies its own row's address.
    click(visible("subscriberRow")[1]->findChild<QWidget*>(QStringLiteral("copyEmail")));
    EXPECT_EQ(fakes().clipboard->value, u("r1@example.test"));
    ASSERT_TRUE(sawSnack(u("تم نسخ البريد.")));
    click(find("copyAllEmails"));
    // Copy-all joins the shown addresses with newlines, so splitting on newlines gives the count
    // back: 50, from r0 to r49, not all 120.
    const QStringList all = fakes().clipboard->value.split(QLatin1Char('\n'));
    ASSERT_EQ(all.size(), 50);
    EXPECT_EQ(all.first(), u("r0@example.test"));
    EXPECT_EQ(all.last(), u("r49@example.test"));
    ASSERT_TRUE(sawSnack(u("نُسخ 50 بريد. الصقها في أي برنامج إرسال.")));
}

TEST_F(NewsletterTest, NoSubscribersOffersNothingToCopy) {
    edit([](fakestore::customers::Area& a) { a.subscribers.clear(); });
    open<NewsletterScreen>();
    ASSERT_TRUE(until([&] { return !visible("newsletterEmpty").empty(); }));
    EXPECT_EQ(find<QLabel>("subscriberTotal")->text(), u("0 مشترك"));
    // With nothing listed, the copy-all button is hidden and the partial note is absent.
    EXPECT_FALSE(find("copyAllEmails")->isVisibleTo(window.get()));
    EXPECT_TRUE(visible("partialNote").empty());
}

class VarnuCardTest : public CustomersTest {
protected:
    // Parents a new card to a host widget pushed onto the root, so the card is shown and loads,
    // then gives it a fixed size for its layout.
    VarnuCard* place() {
        auto* host = new QWidget;
        auto* card = new VarnuCard(host);
        (void)root->push(host);
        card->resize(600, 200);
        return card;
    }
    AppSwitch* toggle(VarnuCard* card) { return card->findChild<AppSwitch*>(); }
    // Collects the texts of the labels with the given object name that are visible within the
    // card, so lines the card has hidden do not count.
    QStringList lines(VarnuCard* card, const char* name) {
        QStringList out;
        for (auto* l : card->findChildren<QLabel*>(QString::fromLatin1(name)))
            if (l->isVisibleTo(card)) out << l->text();
        return out;
    }
};

TEST_F(VarnuCardTest, AFailedSaveRollsTheSwitchBackWithTheRedSnack) {
    edit([](fakestore::customers::Area& a) {
        // live_count 2.7 is shown as 2, and an absent enabled key counts as on.
        a.varnu = {{"live_count", 2.7}, {"blockers", Json::array()}};  // no "enabled": on
        a.varnuFails = true;
    });
    VarnuCard* card = place();
    ASSERT_TRUE(until([&] { return card->isVisibleTo(window.get()) && !lines(card, "varnuLive").isEmpty(); }));
    EXPECT_TRUE(toggle(card)->value());
    EXPECT_EQ(lines(card, "varnuLive"), QStringList{u("منشور حالياً: 2 عرض")});
    // The switch flips at once and is locked until the save answers, so a second change cannot
    // race the first one.
    toggle(card)->toggle();
    EXPECT_FALSE(toggle(card)->value());          // the new position at once
    EXPECT_FALSE(toggle(card)->isInteractive());  // and no second change while it saves
    ASSERT_TRUE(sawSnack(u("تعذّر حفظ الإعداد الآن.")));
    // After the failed save the switch goes back to on and is unlocked.
    ASSERT_TRUE(until([&] { return toggle(card)->value() && toggle(card)->isInteractive(); }));
    // The live count shown before the change comes back with the switch.
    EXPECT_TRUE(until([&] { return lines(card, "varnuLive") == QStringList{u("منشور حالياً: 2 عرض")}; }));

    // Once saving works again, the same change goes through and stays off.
    edit([](fakestore::customers::Area& a) { a.varnuFails = false; });
    toggle(card)->toggle();
    ASSERT_TRUE(sawSnack(u("وقّفنا نشر عروضك — انحذفت من البوت")));
    ASSERT_TRUE(until([&] { return !toggle(card)->value() && toggle(card)->isInteractive(); }));
    int patches = 0;
    // Both attempts send the same body, enabled false. The failed PATCH and the successful one
    // make the expected count of 2.
    for (const auto& r : requests("PATCH", "/dashboard/varnu")) patches += Json::parse(r.body) == Json{{"enabled", false}};
    EXPECT_EQ(patches, 2);
}

TEST_F(VarnuCardTest, ABlockedStoreShowsOnlyTheBlockedLineAndAStuckSwitch) {
    edit([](fakestore::customers::Area& a) {
        // blocked wins over enabled true: the switch shows off and is locked, and both the live
        // line and the blocker lines stay hidden.
        a.varnu = {{"enabled", true}, {"blocked", true}, {"live_count", 3}, {"blockers", Json::array({{{"message", "x"}}})}};
    });
    VarnuCard* card = place();
    ASSERT_TRUE(until([&] { return !lines(card, "varnuBlocked").isEmpty(); }));
    EXPECT_FALSE(toggle(card)->value());
    EXPECT_FALSE(toggle(card)->isInteractive());
    EXPECT_TRUE(lines(card, "varnuLive").isEmpty());
    EXPECT_TRUE(lines(card, "varnuBlocker").isEmpty());
}

TEST_F(VarnuCardTest, NoLiveOffersListsTheBlockersAndALoadFailureHidesTheCard) {
    edit([](fakestore::customers::Area& a) {
        a.varnu = {{"enabled", true}, {"live_count", 0},
                   {"blockers", Json::array({{{"message", "أضف رقمك."}}, "junk", {{"message", "لا خصومات."}}})}};
    });
    VarnuCard* card = place();
    ASSERT_TRUE(until([&] { return lines(card, "varnuBlocker").size() == 2; }));
    EXPECT_EQ(lines(card, "varnuBlocker"), (QStringList{u("• أضف رقمك."), u("• لا خصومات.")}));

    // A second card placed after this route fails must hide itself.
    server.on("GET", api("/dashboard/varnu"), [](const fakestore::Request&) { return fakestore::Response::json({}, 500); });
    VarnuCard* hidden = place();
    // Waits until the second card's GET has been recorded, then drains events so its failure can
    // be handled before the visibility check.
    ASSERT_TRUE(until([&] { return !requests("GET", "/dashboard/varnu").empty() && requests("GET", "/dashboard/varnu").size() == 2; }));
    harness::drainEvents(100);
    EXPECT_FALSE(hidden->isVisibleTo(window.get()));
}

}  // namespace
}  // namespace customers_test
