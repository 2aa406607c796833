// The digital hub against the fake store: its tabs per store type, the delivery figures and
// queue, the private link and the cap, secrets shown once, memberships granted through the
// customer picker, and loyalty rules and point adjustments.

#include <QCheckBox>
#include <QFile>
#include <QTabBar>

#include "core/bidi_text.h"
#include "screens/digital/digital_hub_screen.h"
#include "services/digital_service.h"
#include "support/platform_fakes.h"
#include "digital/digital_fixture.h"
#include "ui/alert_dialog.h"
#include "kit/controls.h"
#include "ui/theme.h"
#include "ui/navigator.h"

namespace digital_test {
namespace {

// Adds to the digital fixture the helpers these screen tests share: opening the hub for a chosen
// store type, and reading or switching the tabs of the bar named digitalHubTabs.
class DigitalHubTest : public DigitalTest {
protected:
    DigitalHubScreen* openHub(const char* storeType) {
        // ApiClient::storeType is a static that the screen reads, so it is set before open()
        // builds the hub and its tabs.
        ApiClient::storeType = QString::fromLatin1(storeType);
        return open<DigitalHubScreen>();
    }
    // Gives an empty list when the bar cannot be found, because the pointer is checked in the loop
    // condition before count() is called.
    QStringList tabs() const {
        QStringList out;
        auto* bar = find<QTabBar>("digitalHubTabs");
        for (int i = 0; bar && i < bar->count(); ++i) out << bar->tabText(i);
        return out;
    }
    // Requires the tab bar to exist. Each label goes through u() before the comparison, and a
    // label that matches no tab leaves the current tab as it is.
    void tab(const char* label) {
        auto* bar = find<QTabBar>("digitalHubTabs");
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == u(label)) bar->setCurrentIndex(i);
    }
    // True when the widget's style sheet contains the theme's CSS text for the colour. A null
    // widget gives false, so a missing label fails the expectation instead of stopping the test.
    static bool coloured(QWidget* w, const QColor& c) { return w && w->styleSheet().contains(AppTheme::css(c)); }
};

TEST_F(DigitalHubTest, TabsFollowTheStoreType) {
    auto* retail = openHub("retail");
    EXPECT_EQ(retail->title(), u("نقاط الولاء"));
    EXPECT_EQ(tabs(), QStringList({u("النقاط"), u("تأكيد الدفع")}));
    ASSERT_TRUE(until([&] { return shown("saveLoyalty") != nullptr; }));
    // The confirm-payment tab is in the bar but has never been selected, so its GET has not been
    // sent yet.
    EXPECT_EQ(count("GET", "/dashboard/payments/auto-confirm"), 0u);  // a tab is built when first opened
    // Popping the hub and waiting until it is gone keeps the second openHub from finding widgets
    // of the first screen.
    root->pop();
    ASSERT_TRUE(gone("digitalHubScreen"));

    auto* game = openHub("game_topup");
    EXPECT_EQ(game->title(), u("الرقمي والنقاط"));
    EXPECT_EQ(tabs(), QStringList({u("التسليمات"), u("تأكيد الدفع"), u("العضويات"), u("النقاط"), u("الربط البرمجي")}));
    // The deliveries tab comes first for this type and loads as soon as the hub opens.
    ASSERT_TRUE(until([&] { return shown("awaitingDelivery") != nullptr; }));
    // Tabs are kept: going back to one does not load it again.
    tab("تأكيد الدفع");
    // The rotate button only appears once the confirm tab has finished loading.
    ASSERT_TRUE(until([&] { return shown("rotateHook") != nullptr; }));
    tab("التسليمات");
    tab("تأكيد الدفع");
    // Draining for 100 ms after switching away and back gives any reload time to go out. The
    // single GET counted below shows that the built tab was kept.
    harness::drainEvents(100);
    EXPECT_EQ(count("GET", "/dashboard/payments/auto-confirm"), 1u);
}

// A tab fills the hub's height; its failure still reads as one line with its retry under it.
TEST_F(DigitalHubTest, AFailedTabShowsItsRetryRightUnderTheMessage) {
    // The overview fails with status 503 and a message, and the deliveries tab shows that message
    // as its error text.
    answer("GET", "/dashboard/digital/overview", {{"message", u("الخدمة متوقفة").toStdString()}}, 503);
    openHub("digital");
    ASSERT_TRUE(until([&] { return shown("deliveriesTabError") != nullptr; }));
    // The extra drain lets the layout settle before any geometry is measured.
    harness::drainEvents(50);
    QWidget* error = shown("deliveriesTabError");
    auto* message = error->findChild<QLabel*>(QStringLiteral("errorMessage"));
    auto* retry = error->findChild<QPushButton*>(QStringLiteral("retryButton"));
    ASSERT_TRUE(message && retry);
    EXPECT_EQ(message->text(), u("الخدمة متوقفة"));
    EXPECT_GT(error->height(), 300);  // the room a gap could open in
    // messageEnds is the bottom edge of the label, mapped into the error widget's coordinates.
    const int messageEnds = message->mapTo(error, QPoint(0, message->height())).y();
    // The label can be taller than its wrapped text. Taking the text as vertically centred removes
    // half of the spare height: a 60 px label whose text needs 20 px puts textEnds 20 px above
    // messageEnds.
    const int textEnds = messageEnds - (message->height() - message->heightForWidth(message->width())) / 2;
    // The retry button has to start no more than AppTheme::space::md below the text itself, not
    // below the stretched label.
    EXPECT_LE(retry->mapTo(error, QPoint(0, 0)).y() - textEnds, AppTheme::space::md);

    // With data in the next answer the retry succeeds, and the error widget leaves the tab.
    answer("GET", "/dashboard/digital/overview", {{"data", Json::object()}});
    click(retry);
    ASSERT_TRUE(until([&] { return shown("deliveriesTabError") == nullptr; }));
}

TEST_F(DigitalHubTest, DeliveriesShowFiguresQueueAndStockAndReloadAfterTheOrder) {
    // A real order id from the seeded store goes into the first queue entry so that tapping it can
    // open that order. dump() keeps its JSON form, number or string, and json::parse below turns
    // it back into a value.
    const Json orders = harness::runTask(ApiClient::get(QStringLiteral("/dashboard/orders")));
    const std::string orderId = orders.at("data").at(0).at("id").dump();
    // The figures are chosen to hit each case: awaiting_delivery 0, awaiting_stock 2, and
    // active_members 5. The second queue entry has a customer, checkout values and the
    // awaiting_stock status, while the first has none of these. The stock counts 0, 4 and 5 give
    // three different colours.
    answer("GET", "/dashboard/digital/overview",
           {{"data", {{"awaiting_delivery", 0}, {"awaiting_stock", 2}, {"active_members", 5},
                      {"stats", {{"days", 2}, {"orders", 3}, {"revenue", 1500}, {"codes_sold", 4}, {"auto_confirmed", 1}}},
                      {"queue", Json::array({{{"product_name", "ببجي"}, {"quantity", 1}, {"order_number", "ORD-9"}, {"order_id", json::parse(orderId)}},
                                             {{"product_name", "بطاقة"}, {"quantity", 3}, {"order_number", "ORD-8"}, {"customer_name", "سامر"},
                                              {"checkout_values", {{"ID", 55}}}, {"status", "awaiting_stock"}}})},
                      {"code_stock", Json::array({{{"name", "a"}, {"available", 0}}, {{"name", "b"}, {"available", 4}}, {{"name", "c"}, {"available", 5}}})}}}});
    openHub("digital");
    ASSERT_TRUE(until([&] { return shown("awaitingDeliveryNumber") != nullptr; }));
    // A zero delivery wait is drawn in ink, a non-zero stock wait in danger, and the member count
    // in primary.
    EXPECT_TRUE(coloured(shown("awaitingDeliveryNumber"), AppTheme::ink));
    EXPECT_TRUE(coloured(shown("awaitingStockNumber"), AppTheme::danger));
    EXPECT_TRUE(coloured(shown("activeMembersNumber"), AppTheme::primary));
    QStringList summary;
    // Every label under the summary is collected, so the checks do not depend on the order of the
    // layout.
    for (QLabel* l : shown("salesSummary")->findChildren<QLabel*>()) summary << l->text();
    EXPECT_TRUE(summary.contains(u("آخر يومين"))) << summary.join(QLatin1Char('|')).toStdString();
    // Revenue 1500 appears grouped as 1,500, orders 3 take the plural, codes 4, and a single
    // auto-confirmed order takes the singular form.
    EXPECT_TRUE(summary.contains(u("مبيعات رقمية 1,500 ل.س · 3 منتجات سُلّمت · 4 أكواد · طلب واحد تأكّد تلقائيًا")))
        << summary.join(QLatin1Char('|')).toStdString();
    // Quantity 1 leaves the product name bare; quantity 3 adds the ×3 suffix.
    EXPECT_EQ(texts(visible<QLabel>("queueRowTitle")), QStringList({u("ببجي"), u("بطاقة ×3")}));
    QStringList subtitles;
    // Subtitles are compared in their bidi_text::plain form, which is also how the rules test
    // reads queueSubtitle.
    for (const QString& t : texts(visible<QLabel>("queueRowSubtitle"))) subtitles << bidi_text::plain(t);
    EXPECT_EQ(subtitles, QStringList({u("#ORD-9"), u("#ORD-8 — سامر — ID: 55")}));
    // The first entry has no status and is drawn in the warning colour. The awaiting_stock entry
    // shows the waiting-for-code text.
    const auto ends = visible<QLabel>("queueStatus");
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_TRUE(coloured(ends[0], AppTheme::warning));
    EXPECT_EQ(ends[1]->text(), u("بانتظار كود"));
    // With these figures, a stock of 0 reads as sold out in danger, 4 is drawn in warning, and 5
    // in success.
    const auto stock = visible<QLabel>("codeStockCount");
    ASSERT_EQ(stock.size(), 3u);
    EXPECT_EQ(stock[0]->text(), u("نفدت"));
    EXPECT_TRUE(coloured(stock[0], AppTheme::danger));
    EXPECT_TRUE(coloured(stock[1], AppTheme::warning));
    EXPECT_TRUE(coloured(stock[2], AppTheme::success));

    // Tapping the first entry pushes the order detail screen. While that screen is on top, the
    // overview is not fetched again.
    click(visible("queueEntry").front());
    ASSERT_TRUE(until([&] { return find("orderDetailScreen") && find("orderDetailScreen")->isVisible(); }));
    EXPECT_EQ(count("GET", "/dashboard/digital/overview"), 1u);
    // Returning to the hub sends the overview GET a second time.
    root->pop();
    ASSERT_TRUE(until([&] { return count("GET", "/dashboard/digital/overview") == 2u; }));
}

TEST_F(DigitalHubTest, AutoConfirmLinkIsShownOnceAndTheCapIsRead) {
    openHub("retail");
    tab("تأكيد الدفع");
    // Before any link exists, the state label shows the no-link-yet text.
    ASSERT_TRUE(until([&] { return shown<QLabel>("hookState") != nullptr; }));
    EXPECT_EQ(shown<QLabel>("hookState")->text(), u("لم تُنشئ رابطًا بعد."));
    // The hint has to mention the three pieces in this order.
    EXPECT_TRUE(harness::readsInOrder(shown<QLabel>("autoConfirmHint")->text(),
                                      {u("MacroDroid"), u("HTTP POST"), u("{\"text\": \"[notification]\"}")}));
    EXPECT_EQ(shown<QPushButton>("rotateHook")->text(), u("أنشئ الرابط"));
    click(shown("rotateHook"));  // no link yet: no question
    ASSERT_TRUE(until([&] { return shown<QLabel>("hookUrl") != nullptr; }));
    // The shown link carries the hook segment of the store's path.
    const QString link = shown<QLabel>("hookUrl")->text();
    EXPECT_TRUE(link.contains(QStringLiteral("/hooks/sham-cash/")));
    // Copying puts the exact link on the fake clipboard and announces it with a snack.
    click(shown("copyHookUrl"));
    EXPECT_TRUE(sawSnack(u("نُسخ ✓")));
    EXPECT_EQ(fakes().clipboard->value, link);

    // With a link, a new one is asked for first; "no" sends nothing.
    ASSERT_TRUE(until([&] { return shown<QPushButton>("rotateHook") && shown<QPushButton>("rotateHook")->text() == u("أنشئ رابطًا جديدًا"); }));
    // Answering no closes the question. The rotate count stays at the single request sent by the
    // first press.
    click(shown("rotateHook"));
    press("rotateHookDialog", "rotateNo");
    ASSERT_TRUE(gone("rotateHookDialog"));
    EXPECT_EQ(count("POST", "/auto-confirm/rotate"), 1u);
    // Answering yes sends the second rotate, and the label then shows a link different from the
    // first.
    click(shown("rotateHook"));
    press("rotateHookDialog", "rotateYes");
    ASSERT_TRUE(until([&] { return count("POST", "/auto-confirm/rotate") == 2u; }));
    ASSERT_TRUE(until([&] { return shown<QLabel>("hookUrl") && shown<QLabel>("hookUrl")->text() != link; }));

    // An unreadable cap is refused, never saved as "no cap"; "1,500" is 1500.
    type("autoConfirmCap", u("ألف"));
    // The cap field holds a word, so saving shows the refusal snack and no PUT is sent.
    click(shown("saveAutoConfirm"));
    ASSERT_TRUE(sawSnack(u("اكتب سقف المبلغ رقمًا، أو اتركه فارغًا بلا سقف.")));
    EXPECT_TRUE(requests("PUT", "/dashboard/payments/auto-confirm").empty());
    // The comma-grouped 1,500 and the switch turned on give a body with enabled true and the cap
    // sent as the number 1500.0.
    type("autoConfirmCap", QStringLiteral("1,500"));
    click(shown("autoConfirmSwitch"));
    click(shown("saveAutoConfirm"));
    ASSERT_TRUE(until([&] { return requests("PUT", "/dashboard/payments/auto-confirm").size() == 1; }));
    EXPECT_EQ(lastBody("PUT", "/dashboard/payments/auto-confirm"), Json({{"enabled", true}, {"max_auto_amount", 1500.0}}));
    // After the save, the field is shown again as 1500, without the separator.
    ASSERT_TRUE(until([&] { return shown<QLineEdit>("autoConfirmCap") && shown<QLineEdit>("autoConfirmCap")->text() == QStringLiteral("1500"); }));
    EXPECT_NE(shown<QLabel>("hookUrl"), nullptr);  // the link stays while the hub is open
}

TEST_F(DigitalHubTest, ApiKeyAndWebhookSecretAreShownOnce) {
    openHub("digital");
    tab("الربط البرمجي");
    ASSERT_TRUE(until([&] { return shown("addApiKey") != nullptr; }));

    click(shown("addApiKey"));
    // top() returns the dialog now open above the hub, or null.
    QWidget* dialog = top("addKeyDialog");
    ASSERT_NE(dialog, nullptr);
    typeText(dialog->findChild<QLineEdit*>(QStringLiteral("apiKeyName")), u("نظام المكتبة"));
    // Creating the key opens the show-once dialog, whose secret starts with kvk_.
    press("addKeyDialog", "addKeyCreate");
    QWidget* once = top("showOnceDialog");
    ASSERT_NE(once, nullptr);
    const QString token = once->findChild<QLabel*>(QStringLiteral("showOnceSecret"))->text();
    EXPECT_TRUE(token.startsWith(QStringLiteral("kvk_")));
    click(once->findChild<QWidget*>(QStringLiteral("showOnceCopy")));
    EXPECT_TRUE(sawSnack(u("نُسخ ✓")));
    EXPECT_EQ(fakes().clipboard->value, token);
    // The drain gives a dialog that copying might close the time to close.
    harness::drainEvents(100);
    EXPECT_TRUE(once->isVisible());  // copying keeps the dialog
    press("showOnceDialog", "showOnceOk");
    ASSERT_TRUE(gone("showOnceDialog"));
    // After the dialog closes, the key list reloads with the new key, marked as not yet used.
    ASSERT_TRUE(until([&] { return texts(visible<QLabel>("apiKeyRowTitle")) == QStringList{u("نظام المكتبة")}; }));
    EXPECT_EQ(visible<QLabel>("apiKeyRowSubtitle").front()->text(), u("لم يُستخدم"));

    click(shown("addWebhook"));
    dialog = top("addWebhookDialog");
    ASSERT_NE(dialog, nullptr);
    // Its address field has the keyboard; "أضف" with nothing typed keeps the dialog and says why.
    EXPECT_EQ(dialog->window()->focusWidget(), dialog->findChild<QLineEdit*>(QStringLiteral("webhookUrl")));
    // An empty address is refused inside the dialog: it stays visible and alertMissing states the
    // reason.
    press("addWebhookDialog", "addWebhookCreate");
    harness::drainEvents(50);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("alertMissing"))->text(), u("اكتب رابط الـWebhook"));
    // The address is typed with spaces around it. The body below shows it trimmed, with the events
    // defaulting to the single wildcard.
    typeText(dialog->findChild<QLineEdit*>(QStringLiteral("webhookUrl")), QStringLiteral("  https://erp.test/hook "));
    press("addWebhookDialog", "addWebhookCreate");
    once = top("showOnceDialog");
    ASSERT_NE(once, nullptr);
    // The cast to AlertDialog gives access to the title label, which names the signing scheme.
    EXPECT_EQ(static_cast<AlertDialog*>(once)->titleLabel()->text(), u("سرّ التوقيع (HMAC-SHA256)"));
    EXPECT_TRUE(once->findChild<QLabel*>(QStringLiteral("showOnceSecret"))->text().startsWith(QStringLiteral("whsec_")));
    // lastBody reads the newest POST to webhooks, which is the one this dialog just sent.
    EXPECT_EQ(lastBody("POST", "/dashboard/integrations/webhooks"), Json({{"url", "https://erp.test/hook"}, {"events", {"*"}}}));
    press("showOnceDialog", "showOnceOk");
    ASSERT_TRUE(gone("showOnceDialog"));
    // A webhook subscribed to the wildcard is listed with the all-events subtitle.
    ASSERT_TRUE(until([&] { return texts(visible<QLabel>("webhookRowSubtitle")) == QStringList{u("كل الأحداث")}; }));

    // Deleting a webhook asks nothing.
    click(shown("webhookMenu"));
    // One DELETE whose path contains the webhooks fragment goes out, and the list is empty after
    // it reloads.
    press("webhookActions", "webhookDelete");
    ASSERT_TRUE(until([&] { return count("DELETE", "/integrations/webhooks/") == 1u; }));
    ASSERT_TRUE(until([&] { return visible("webhookRow").empty(); }));
}

TEST_F(DigitalHubTest, MembershipsAreGrantedThroughThePickerExtendedCancelledAndExported) {
    // A membership product: the plan to grant.
    const auto [planId, planName] = product(2);
    Json body{{"digital_kind", "membership"}, {"membership_days", 90}};
    (void)harness::runTask(DigitalSetupService::save(planId, body));

    // The picker's first search answers late; only the newest search's answer is listed.
    auto searches = std::make_shared<int>(0);
    // The handler replaces the customer search. The shared counter lives in the lambda's captured
    // copy, so it stays valid while the server keeps the handler.
    server.on("GET", api("/dashboard/customers"), [searches](const Request& r) {
        ++*searches;
        Response slow = Response::json({{"data", Json::array({{{"id", 1}, {"name", "قديم"}}})}});
        // The search with no text, which is the picker's first load, answers after 600 ms with a
        // customer that must never be listed.
        if (r.param("search").empty()) {
            slow.delayMs = 600;
            return slow;
        }
        // Any non-empty search answers at once with one customer whose id is a string, and that id
        // must reach the grant body unchanged.
        return Response::json({{"data", Json::array({{{"id", "c-sam"}, {"name", "سامر"}, {"phone", "+963933100000"}}})}});
    });
    // The grant answers with a message that the snack below must show.
    answer("POST", "/dashboard/memberships", {{"message", "مُنحت."}});

    openHub("digital");
    tab("العضويات");
    ASSERT_TRUE(until([&] { return shown("grantMembership") != nullptr; }));
    click(shown("grantMembership"));
    QWidget* picker = top("customerPicker");
    ASSERT_NE(picker, nullptr);
    // Typing starts the second search. The wait ends as soon as either row titles or rows are
    // visible.
    typeText(picker->findChild<QLineEdit*>(QStringLiteral("customerPickerSearch")), u("سا"));
    ASSERT_TRUE(until([&] { return texts(visible<QLabel>("customerPickerRowTitle")).size() + visible("customerPickerRow").size() > 0; }));
    harness::drainEvents(900);  // the late first answer arrives and is dropped
    const auto rows = visible("customerPickerRow");
    // Only one row remains after the late answer, and it is the typed search's customer.
    ASSERT_EQ(rows.size(), 1u);
    QStringList rowTexts;
    for (QLabel* l : rows.front()->findChildren<QLabel*>()) rowTexts << l->text();
    EXPECT_TRUE(rowTexts.contains(u("سامر"))) << rowTexts.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(rowTexts.contains(u("قديم")));
    click(rows.front());
    QWidget* grant = top("grantDialog");
    ASSERT_NE(grant, nullptr);
    // The days field is filled in advance from the plan's 90 days.
    EXPECT_EQ(grant->findChild<QLineEdit*>(QStringLiteral("grantDays"))->text(), QStringLiteral("90"));
    auto* days = grant->findChild<QLineEdit*>(QStringLiteral("grantDays"));
    days->clear();
    // The days typed in Arabic-Indic digits are sent as the integer 45.
    typeText(days, u("٤٥"));
    press("grantDialog", "grantYes");
    ASSERT_TRUE(sawSnack(u("مُنحت.")));
    // The body carries the picked customer's string id, the plan id and the typed days.
    EXPECT_EQ(lastBody("POST", "/dashboard/memberships"),
              Json({{"customer_id", "c-sam"}, {"product_id", planId.toStdString()}, {"days", 45}}));

    // Extend the first row by the default 30 days, then cancel it.
    ASSERT_TRUE(until([&] { return !visible("membershipActions").empty(); }));
    // The extend dialog is accepted with its default days. One POST whose path contains /extend is
    // counted.
    click(visible("membershipActions").front());
    press("membershipMenu", "membershipExtend");
    press("extendDialog", "extendYes");
    ASSERT_TRUE(until([&] { return count("POST", "/extend") == 1u; }));
    // The extension does not send a second grant.
    EXPECT_EQ(requests("POST", "/dashboard/memberships").size(), 1u);
    ASSERT_TRUE(gone("extendDialog"));
    // The list is drawn again after the extension: wait for its rows before the next press.
    ASSERT_TRUE(until([&] { return !visible("membershipActions").empty(); }));
    // The cancel goes through the row's menu and its confirm dialog, and is counted by its /cancel
    // path.
    click(visible("membershipActions").front());
    press("membershipMenu", "membershipCancel");
    press("cancelMembershipDialog", "cancelMembershipYes");
    ASSERT_TRUE(until([&] { return count("POST", "/cancel") == 1u; }));

    // The export is a real workbook handed to the share facility under a safe name. The list
    // is read again after the cancellation: its export comes back with its rows.
    ASSERT_TRUE(until([&] { return shown("exportMemberships") != nullptr; }));
    // The export reaches the fake share facility as one file path.
    click(shown("exportMemberships"));
    ASSERT_TRUE(until([&] { return fakes().share->files.size() == 1; }));
    QFile saved(fakes().share->files.front());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // An xlsx workbook is a zip archive, and every zip file begins with the bytes PK.
    EXPECT_TRUE(saved.read(2) == QByteArray("PK"));
    // The file name is built from the signed-in subdomain, demo.
    EXPECT_TRUE(fakes().share->files.front().endsWith(QStringLiteral("demo-memberships.xlsx")));
}

// Memberships of a plan no longer on sale are listed without the "none yet" hint above them.
TEST_F(DigitalHubTest, ListedMembershipsWithoutPlansSayNothingOfNone) {
    // There are no plans, but there is one active membership row.
    answer("GET", "/dashboard/memberships",
           Json::parse(u(R"({"plans": [], "data": [{"id": 4, "customer_name": "سارة", "plan_name": "الذهبية",
                             "ends_at": "2030-01-01T00:00:00Z", "status": "active"}]})").toStdString()));
    openHub("digital");
    tab("العضويات");
    ASSERT_TRUE(until([&] { return shown("membershipFilter") != nullptr; }));
    ASSERT_TRUE(until([&] { return !visible("membershipRow").empty(); }));
    // While rows are listed, the hint stays hidden. The filter starts on active.
    EXPECT_EQ(shown("membershipsHint"), nullptr);
    EXPECT_TRUE(shown<kit::Segmented>("membershipFilter")->current() == QStringLiteral("active"));

    // Switching the filter to all reloads with empty data, and only then does the hint appear.
    answer("GET", "/dashboard/memberships", Json::parse(R"({"plans": [], "data": []})"));
    click(shown("membershipFilter_all"));
    ASSERT_TRUE(until([&] { return shown("membershipsHint") != nullptr; }));
    EXPECT_EQ(shown<kit::Segmented>("membershipFilter")->current(), QStringLiteral("all"));
}

TEST_F(DigitalHubTest, ANewLinkIsMadeOncePerPressAndARefusalGivesBothButtonsBack) {
    // The gate holds the rotate answer until it is opened, so the busy state can be checked in the
    // middle of the request. The answer is then a 422 refusal with a message.
    harness::Gate gate;
    server.on("POST", api("/dashboard/payments/auto-confirm/rotate"), [gate](const Request&) {
        gate.wait();
        return Response::json({{"message", "تعذّر إنشاء الرابط الآن"}}, 422);
    });
    openHub("retail");
    tab("تأكيد الدفع");
    ASSERT_TRUE(until([&] { return shown("rotateHook") != nullptr; }));
    auto* rotate = shown<kit::BusyButton>("rotateHook");
    ASSERT_NE(rotate, nullptr);
    click(rotate);  // no link yet: no question
    ASSERT_TRUE(until([&] { return count("POST", "/auto-confirm/rotate") == 1u; }));
    // While the rotate runs, its button is busy and save is disabled.
    EXPECT_TRUE(rotate->isBusy());
    EXPECT_FALSE(shown("saveAutoConfirm")->isEnabled());
    // Emitting clicked reaches the slots even where a real click would not. The counts below
    // therefore check the handlers' own guards against a second rotate and a save.
    Q_EMIT rotate->clicked();
    Q_EMIT shown<QPushButton>("saveAutoConfirm")->clicked();
    harness::drainEvents(20);
    // The gate is opened only after the extra signals have been handled.
    gate.open();
    ASSERT_TRUE(sawSnack(u("تعذّر إنشاء الرابط الآن")));
    // After the refusal there is still a single rotate and no PUT. Both buttons can be used again,
    // and the no-link state remains.
    EXPECT_EQ(count("POST", "/auto-confirm/rotate"), 1u);
    EXPECT_TRUE(requests("PUT", "/dashboard/payments/auto-confirm").empty());
    EXPECT_FALSE(rotate->isBusy());
    EXPECT_TRUE(rotate->isEnabled());
    EXPECT_TRUE(shown("saveAutoConfirm")->isEnabled());
    EXPECT_NE(shown<QLabel>("hookState"), nullptr);  // still no link
}

TEST_F(DigitalHubTest, LoyaltyRulesSaveAndAPointAdjustmentRunsOncePerPress) {
    openHub("retail");
    // The seeded rules show earn_per as 1000.
    ASSERT_TRUE(until([&] { return shown<QLineEdit>("rule_max_redeem_percent") != nullptr; }));
    EXPECT_EQ(shown<QLineEdit>("rule_earn_per")->text(), QStringLiteral("1000"));
    // 150 percent is above the limit, and 2,000 carries a thousands separator.
    type("rule_max_redeem_percent", QStringLiteral("150"));
    type("rule_earn_per", QStringLiteral("2,000"));
    click(shown("saveLoyalty"));
    ASSERT_TRUE(sawSnack(u("حُفظت إعدادات النقاط.")));
    const Json saved = lastBody("PUT", "/dashboard/loyalty/settings");
    // The percent is clamped to 100, earn_per is read as 2000.0, and the body holds all 11 rule
    // keys.
    EXPECT_EQ(saved.at("max_redeem_percent"), 100);
    EXPECT_EQ(saved.at("earn_per"), 2000.0);
    EXPECT_EQ(saved.size(), 11u);
    // After the save, the field shows the clamped 100.
    ASSERT_TRUE(until([&] { return shown<QLineEdit>("rule_max_redeem_percent") && shown<QLineEdit>("rule_max_redeem_percent")->text() == QStringLiteral("100"); }));

    // The first customer of the seeded store holds 90 points.
    click(shown("pickPointsCustomer"));
    QWidget* picker = top("customerPicker");
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(until([&] { return !visible("customerPickerRow").empty(); }));
    // Choosing a picker row loads that customer's balance into pointsBalance.
    click(visible("customerPickerRow").front());
    ASSERT_TRUE(until([&] { return shown<QLabel>("pointsBalance") != nullptr; }));
    EXPECT_EQ(shown<QLabel>("pointsBalance")->text(), u("90 نقطة"));

    // A slow answer: the second press while it runs sends nothing more.
    server.on("POST", api("/dashboard/customers/[^/]+/loyalty"), [](const Request&) {
        Response r = Response::json({{"message", "عُدّل."}});
        r.delayMs = 300;
        return r;
    });
    typeText(shown("pointsAdjust"), QStringLiteral("+50"));
    click(shown("applyPointsAdjust"));
    click(shown("applyPointsAdjust"));
    ASSERT_TRUE(sawSnack(u("عُدّل.")));
    harness::drainEvents(400);
    // Once the delay has passed, only one POST has been sent.
    size_t posts = count("POST", "/loyalty");
    EXPECT_EQ(posts, 1u);
    // The loop keeps the result for the last loyalty POST, which must carry +50 read as 50 and an
    // empty note.
    bool fifty = false;
    const std::vector<Request> all = server.requests();
    for (const auto& r : all)
        if (r.method == "POST" && r.path.find("/loyalty") != std::string::npos) fifty = r.json() == Json({{"points", 50}, {"note", ""}});
    EXPECT_TRUE(fifty);

    // The rules read again while an adjustment is on its way rebuild the card: its new button
    // is busy and not pressable, and the adjustment still goes once.
    ASSERT_TRUE(until([&] { return shown<QLineEdit>("pointsAdjust") && shown<QLineEdit>("pointsAdjust")->text().isEmpty(); }));
    server.on("POST", api("/dashboard/customers/[^/]+/loyalty"), [](const Request&) {
        Response r = Response::json({{"message", "عُدّل مرة ثانية."}});
        r.delayMs = 1500;
        return r;
    });
    typeText(shown("pointsAdjust"), QStringLiteral("+50"));
    // The QPointer becomes null once the rebuild deletes the button that was pressed.
    QPointer<QWidget> pressed = shown("applyPointsAdjust");
    click(pressed);
    // pageRefresh reads the rules again. The wait ends when a new settings GET has gone out, the
    // pressed button is gone and a new one is shown.
    const size_t reads = count("GET", "/loyalty/settings");
    click(shown("pageRefresh"));
    ASSERT_TRUE(until([&] {
        return count("GET", "/loyalty/settings") > reads && !pressed && shown("applyPointsAdjust") != nullptr;
    }));
    // The rebuilt button takes over the busy state of the adjustment in flight and keeps the typed
    // +50.
    auto* rebuilt = shown<kit::BusyButton>("applyPointsAdjust");
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_TRUE(rebuilt->isBusy());
    EXPECT_FALSE(rebuilt->isEnabled());
    EXPECT_EQ(shown<QLineEdit>("pointsAdjust")->text(), QStringLiteral("+50"));
    rebuilt->setEnabled(true);  // a press that gets through anyway sends nothing either
    click(rebuilt);
    ASSERT_TRUE(sawSnack(u("عُدّل مرة ثانية.")));
    ASSERT_TRUE(until([&] {
        auto* b = shown<kit::BusyButton>("applyPointsAdjust");
        return b && !b->isBusy() && b->isEnabled();
    }));
    // There are two POSTs in all, one for each adjustment started.
    harness::drainEvents(200);
    EXPECT_EQ(count("POST", "/loyalty"), 2u);

    // "0" sends nothing; letters are refused aloud.
    ASSERT_TRUE(until([&] { return shown<QLineEdit>("pointsAdjust") && shown<QLineEdit>("pointsAdjust")->text().isEmpty(); }));
    // Letters are refused with a snack, and the POST count stays at 2.
    typeText(shown("pointsAdjust"), QStringLiteral("abc"));
    click(shown("applyPointsAdjust"));
    ASSERT_TRUE(sawSnack(u("اكتب عدد النقاط رقمًا صحيحًا، مثل +50 أو -20.")));
    EXPECT_EQ(count("POST", "/loyalty"), 2u);
}

}  // namespace
}  // namespace digital_test
