// What replies ask the merchant to do: proposed changes confirmed one by one or all at once,
// settings applied, a shipping zone added and a product published, all after confirming.

#include <QImage>
#include <QTemporaryDir>

#include "assistant_fixture.h"
#include "core/api_client.h"
#include "core/bidi_text.h"
#include "core/formatters.h"
#include "screens/inventory/inventory_hub_screen.h"
#include "screens/inventory/inventory_routes.h"
#include "screens/screen_registry.h"
#include "screens/settings/settings_routes.h"
#include "screens/settings/settings_screen.h"
#include "ui/alert_dialog.h"

namespace assistant_test {
namespace {

// Drives the assistant screen through scripted replies and checks what each reply's buttons send
// to the fake store server and what they draw. The Actions fixture wraps the shared AssistantTest
// helpers: turn queues one reply and sends a message, question reads the open confirmation's text,
// and confirmDialog accepts it. Where a test sets the server's answer for a route, it does so
// before the click that calls that route. It then polls with until, or drains events, before
// reading the recorded requests, bubbles, snacks and labels. Turns in one test share a single
// conversation, because the screen is opened only once.
class Actions : public AssistantTest {
protected:
    // Opens the screen and runs one turn answered with `answer`.
    void turn(Json answer) {
        // The reply is queued before anything is sent so this turn is answered with it; later
        // turns in the same test add to the conversation already open.
        reply(std::move(answer));
        if (!screen) openAssistant();
        sendTyped(u("نفّذ"));
        // An ASSERT inside a helper returns only from the helper, so the calling test goes on even
        // when the turn never settled.
        ASSERT_TRUE(settled());
    }
    // The confirmation's question as the merchant reads it.
    QString question() {
        auto* dialog = qobject_cast<AlertDialog*>(top("assistantConfirm"));
        // A missing or non-AlertDialog top widget yields an empty string, so a comparison against
        // it fails instead of dereferencing null.
        return dialog ? bidi_text::plain(dialog->messageLabel()->text()) : QString();
    }
    // Requires the dialog to close before returning, so callers look for the triggered request
    // only after the confirmation was accepted.
    void confirmDialog() {
        press("assistantConfirm", "assistantConfirmOk");
        ASSERT_TRUE(gone("assistantConfirm"));
    }
};

// Three pending writes with ids 11 to 13 and an empty reply; only write 11 carries values, a
// primary colour, which is why one colorPreview appears and why swatches can be picked in the
// colour test.
Json threeWrites() {
    return {{"reply", ""},
            {"pending_writes",
             {{{"id", 11}, {"summary", "لون أخضر"}, {"values", {{"primary_color", "166534"}}}},
              {{"id", 12}, {"summary", "شريط إعلان"}},
              {{"id", 13}, {"summary", "قسم جديد"}}}}};
}

TEST_F(Actions, WritesAreConfirmedOneByOneAndTheRestAllAtOnceWithPartialResults) {
    turn(threeWrites());
    // An empty reply still draws its bubble above the cards.
    EXPECT_TRUE(bubbles().contains(QString()));
    ASSERT_EQ(visible("writeCard").size(), 3u);
    // The apply-all label counts the writes still open: 3 here, 2 once write 11 is confirmed.
    ASSERT_NE(button("applyAll", u("طبّق الكل (3)")), nullptr);
    EXPECT_EQ(visible("colorPreview").size(), 1u);
    // A decision draws its own entry again and adds the answer; the rest stays as it was.
    const QPointer<QWidget> question = visible("userBubble").front();

    // The server's answer for write 11 is set before the click that posts to it.
    answer("POST", "/dashboard/assistant/writes/11/confirm", {{"message", "صار لونك أخضر"}});
    click(visible<QPushButton>("writeConfirm").front());
    ASSERT_TRUE(sawBubble(u("صار لونك أخضر")));
    QPushButton* all = waitButton("applyAll", u("طبّق الكل (2)"));
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(texts(visible<QLabel>("writeDecided")), QStringList{u("✅ تم التنفيذ")});
    // A confirmation with no colour picked sends an empty JSON object as its body.
    EXPECT_EQ(requests("POST", "/dashboard/assistant/writes/11/confirm").front().json(), Json::object());
    // A QPointer becomes null if its widget is destroyed, so this proves the merchant's question
    // bubble was kept rather than rebuilt.
    EXPECT_TRUE(question && question->isVisible());

    // Result ids come back as the string "12" and the number 13; write 12 still ends up decided,
    // and write 13 keeps its buttons.
    answer("POST", "/dashboard/assistant/writes/confirm-all",
           {{"results", {{{"id", "12"}, {"ok", true}, {"message", "أُضيف الشريط"}}, {{"id", 13}, {"ok", false}, {"message", "القسم موجود"}}}}});
    click(all);
    // Both results join into one bubble, one line per result in the order given, marked by whether
    // each was ok.
    ASSERT_TRUE(sawBubble(u("✅ أُضيف الشريط\n⚠️ القسم موجود")));
    // Apply-all sends only the ids still open, as strings, so write 11, already confirmed, is left
    // out.
    EXPECT_EQ(requests("POST", "/dashboard/assistant/writes/confirm-all").front().json(), Json({{"ids", {"12", "13"}}}));
    // The refused one keeps its buttons; with one left there is no apply-all.
    EXPECT_EQ(visible("writeDecided").size(), 2u);
    EXPECT_EQ(visible("writeConfirm").size(), 1u);
    EXPECT_EQ(button("applyAll"), nullptr);

    // Ignoring it marks it without an answer line.
    answer("POST", "/dashboard/assistant/writes/13/reject", Json::object());
    // Write 13 is the only open write, so its reject button is the only one button can find.
    click(button("writeReject"));
    ASSERT_TRUE(until([&] { return texts(visible<QLabel>("writeDecided")).contains(u("تجاهلته")); }));
}

TEST_F(Actions, AColourPickedOnTheCardTravelsAsAnOverride) {
    turn(threeWrites());
    answer("POST", "/dashboard/assistant/writes/11/confirm", {{"message", "تم"}});
    // Scans every visible swatch and keeps the last one whose hex property matches the wanted
    // colour.
    QWidget* swatch = nullptr;
    for (QWidget* w : visible("previewSwatch"))
        if (w->property("hex").toString() == u("#9D174D")) swatch = w;
    ASSERT_NE(swatch, nullptr);
    click(swatch);
    // Picking a colour redraws the card, so the test waits until the matching swatch is a
    // different widget before it presses confirm on the new card.
    ASSERT_TRUE(until([&] {
        for (QWidget* w : visible("previewSwatch"))
            if (w->property("hex").toString() == u("#9D174D")) return w != swatch;  // drawn anew
        return false;
    }));
    click(visible<QPushButton>("writeConfirm").front());
    ASSERT_TRUE(until([&] { return !requests("POST", "/dashboard/assistant/writes/11/confirm").empty(); }));
    // The picked colour travels under overrides, keyed by the same name as the proposed value, and
    // the proposed value is not sent.
    EXPECT_EQ(requests("POST", "/dashboard/assistant/writes/11/confirm").front().json(),
              Json({{"overrides", {{"primary_color", "#9D174D"}}}}));
}

TEST_F(Actions, AFailedDecisionIsAnsweredInTheConversationAndLeavesTheWriteOpen) {
    turn(threeWrites());
    // A 422 answer carries its message, which is shown in the conversation as a bubble.
    answer("POST", "/dashboard/assistant/writes/12/confirm", {{"message", "انتهت صلاحية هذا الاقتراح"}}, 422);
    // Cards keep the order of threeWrites, so index 1 is the confirm button of write 12.
    click(visible<QPushButton>("writeConfirm")[1]);
    ASSERT_TRUE(sawBubble(u("انتهت صلاحية هذا الاقتراح")));
    // After the failure all three confirm buttons remain, and no write is marked as decided.
    EXPECT_EQ(visible("writeConfirm").size(), 3u);
    EXPECT_TRUE(visible("writeDecided").empty());
}

TEST_F(Actions, SettingsAreAppliedOnlyAfterTheConfirmation) {
    turn({{"reply", "بفعّل واتساب"},
          {"action", {{"type", "apply"}, {"summary", "تفعيل زر واتساب"}, {"settings", {{"whatsapp_contact", true}}}}}});
    // The apply button only opens the confirmation; nothing is sent until it is accepted.
    click(waitButton("actionApply"));
    ASSERT_NE(top("assistantConfirm"), nullptr);
    // Every key the change sends is named, not only the assistant's summary of it.
    EXPECT_EQ(question(), u("تفعيل زر واتساب\n\nسيتغيّر في إعدادات المتجر:\n• whatsapp_contact"));
    press("assistantConfirm", "assistantConfirmCancel");
    ASSERT_TRUE(gone("assistantConfirm"));
    // Draining events gives a cancelled action time to send anything it might have sent before the
    // test checks that the request list is empty.
    harness::drainEvents(50);
    EXPECT_TRUE(requests("PUT", "/dashboard/settings").empty());

    click(waitButton("actionApply"));
    confirmDialog();
    ASSERT_TRUE(sawSnack(u("تم تطبيق الإعداد ✅")));
    // The PUT body is exactly the action's settings object.
    EXPECT_EQ(requests("PUT", "/dashboard/settings").front().json(), Json({{"whatsapp_contact", true}}));
    ASSERT_TRUE(until([&] { return texts(visible<QLabel>("actionDone")) == QStringList{u("تم التطبيق ✅")}; }));
    EXPECT_EQ(button("actionApply"), nullptr);

    // A refusal is a plain snack and leaves the button.
    turn({{"reply", "كمان"}, {"action", {{"type", "apply"}, {"settings", {{"x", 1}}}}}});
    answer("PUT", "/dashboard/settings", {{"message", "مرفوض"}}, 422);
    click(waitButton("actionApply"));
    confirmDialog();
    // The server's own message is not shown; the snack text stays the same whatever the refusal
    // says.
    ASSERT_TRUE(sawSnack(u("تعذّر التطبيق، حاول من الإعدادات")));
}

TEST_F(Actions, AZoneIsAddedToTheWholeStoredList) {
    turn({{"reply", "منطقة جديدة"}, {"action", {{"type", "add_shipping_zone"}, {"zone", {{"name", "حلب"}, {"fee", 12000}}}}}});
    click(waitButton("actionAddZone"));
    ASSERT_NE(top("assistantConfirm"), nullptr);
    // The fee is written with Fmt::money in ApiClient::currency, so the raw 12000 never appears in
    // the question.
    EXPECT_EQ(question(), u("إضافة «حلب» بتكلفة شحن ") + bidi_text::plain(Fmt::money(12000.0, ApiClient::currency)) + u("؟"));
    EXPECT_FALSE(question().contains(u("12000")));
    confirmDialog();
    ASSERT_TRUE(sawSnack(u("تمت إضافة منطقة الشحن ✅")));
    const Json body = requests("PUT", "/dashboard/settings").front().json();
    ASSERT_TRUE(body.contains("shipping_zones"));
    // The PUT carries shipping_zones and nothing else.
    EXPECT_EQ(body.size(), 1u);
    const Json zones = body["shipping_zones"];
    // At least two zones means the stored list plus the new one; the new zone is appended last,
    // with per_kg filled in as 0.
    ASSERT_GE(zones.size(), 2u);
    EXPECT_EQ(zones.back(), Json({{"name", "حلب"}, {"fee", 12000}, {"per_kg", 0}}));
    EXPECT_EQ(zones.front()["name"], "دمشق");  // what was stored stays
    ASSERT_TRUE(until([&] { return texts(visible<QLabel>("actionDone")) == QStringList{u("تمت إضافة المنطقة ✅")}; }));
}

TEST_F(Actions, AProductIsPublishedWithThePickedPhoto) {
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("shirt.png"));
    // An 8 by 8 PNG is written into the temporary directory, which is removed when dir goes out of
    // scope at the end of the test.
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(0x336699);
    ASSERT_TRUE(img.save(photo));
    turn({{"reply", "جاهز"},
          {"action", {{"type", "create_product"}, {"product", {{"name", "قميص قطني"}, {"price", 45000}, {"stock", 12}}}}}});
    EXPECT_TRUE(until([&] { return !visible("productCard").empty(); }));

    // An empty nextImage stands for a cancelled pick.
    fakes().filePicker->nextImage.reset();  // a cancelled pick publishes nothing
    click(waitButton("actionPublish"));
    harness::drainEvents(50);
    EXPECT_EQ(count("POST", "/dashboard/products"), 0u);

    fakes().filePicker->nextImage = photo;
    click(waitButton("actionPublish"));
    ASSERT_TRUE(sawSnack(u("تم نشر المنتج بنجاح 🎉")));
    // The photo is requested from the picker at quality 85.
    EXPECT_EQ(fakes().filePicker->lastImageQuality, 85);
    const auto posts = requests("POST", "/dashboard/products");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_NE(posts.front().header("content-type").find("multipart/form-data"), std::string::npos);
    EXPECT_NE(posts.front().body.find("قميص قطني"), std::string::npos);
    ASSERT_TRUE(until([&] { return texts(visible<QLabel>("actionDone")) == QStringList{u("تم نشر المنتج ✅")}; }));

    // A price that is not a number fails before anything is sent.
    turn({{"reply", "كمان"}, {"action", {{"type", "create_product"}, {"product", {{"name", "x"}, {"price", "غالي"}}}}}});
    click(waitButton("actionPublish"));
    ASSERT_TRUE(until([&] {
        return std::any_of(snacks.begin(), snacks.end(), [](const QString& s) { return s.startsWith(u("تعذّر نشر المنتج: ")); });
    }));
    // The count stays at the one POST from the earlier publish.
    EXPECT_EQ(requests("POST", "/dashboard/products").size(), 1u);
}

// The publish button pressed again while its product is on its way sends nothing more, and
// comes back after a refusal; a decision on proposed changes locks the others until answered.
TEST_F(Actions, ASecondPressWhileAnActionRunsSendsNothingAndTheButtonsComeBack) {
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("cup.png"));
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(0x336699);
    ASSERT_TRUE(img.save(photo));
    // The photo is set before the turn, so every publish press gets a picked image.
    fakes().filePicker->nextImage = photo;
    turn({{"reply", "جاهز"}, {"action", {{"type", "create_product"}, {"product", {{"name", "كوب"}, {"price", 5000}, {"stock", 3}}}}}});
    // The POST is made slow and refused, so the action stays in flight long enough for the extra
    // presses and then ends in failure.
    server.on("POST", api("/dashboard/products"), [](const fakestore::Request&) {
        fakestore::Response r = fakestore::Response::json({{"message", "الاسم مستخدم"}}, 422);
        r.delayMs = 300;
        return r;
    });
    QPushButton* publish = waitButton("actionPublish");
    ASSERT_NE(publish, nullptr);
    click(publish);
    click(publish);  // at once, before anything is drawn again
    // While the product is being sent, the button shows a busy label.
    ASSERT_TRUE(until([&] { return button("actionPublish", u("جارٍ النشر…")) != nullptr; }));
    // Each busy button must be disabled, and clicking it must send nothing more.
    for (QPushButton* b : visible<QPushButton>("actionPublish")) {
        EXPECT_FALSE(b->isEnabled());
        click(b);
    }
    ASSERT_TRUE(until([&] {
        return std::any_of(snacks.begin(), snacks.end(), [](const QString& s) { return s.startsWith(u("تعذّر نشر المنتج: ")); });
    }));
    EXPECT_EQ(count("POST", "/dashboard/products"), 1u);
    // After the refusal, the button returns enabled with its original label, so the merchant can
    // try again.
    ASSERT_TRUE(until([&] {
        QPushButton* back = button("actionPublish", u("أضف صورة وانشر المنتج"));
        return back && back->isEnabled();
    }));

    turn(threeWrites());
    // The slow answer keeps write 11 in flight while the other buttons are pressed.
    server.on("POST", api("/dashboard/assistant/writes/11/confirm"), [](const fakestore::Request&) {
        fakestore::Response r = fakestore::Response::json({{"message", "تم"}});
        r.delayMs = 300;
        return r;
    });
    click(visible<QPushButton>("writeConfirm").front());
    // Another confirmation, a refusal and all at once wait for the answer.
    click(visible<QPushButton>("writeConfirm").back());
    click(visible<QPushButton>("writeReject").back());
    click(button("applyAll"));
    ASSERT_TRUE(sawBubble(u("تم")));
    harness::drainEvents(50);
    EXPECT_EQ(requests("POST", "/dashboard/assistant/writes/11/confirm").size(), 1u);
    EXPECT_TRUE(requests("POST", "/dashboard/assistant/writes/13/confirm").empty());
    EXPECT_TRUE(requests("POST", "/dashboard/assistant/writes/13/reject").empty());
    EXPECT_TRUE(requests("POST", "/dashboard/assistant/writes/confirm-all").empty());
    // Once write 11 is answered, the confirm buttons of writes 12 and 13 come back enabled.
    ASSERT_TRUE(until([&] {
        const auto open = visible<QPushButton>("writeConfirm");
        return open.size() == 2 && std::all_of(open.begin(), open.end(), [](QPushButton* b) { return b->isEnabled(); });
    }));
}

// The add-on setup button opens the screen the add-ons area names for the add-on; an add-on
// without one shows no button.
TEST_F(Actions, AnAddonsSetupButtonOpensTheScreenTheAddonsAreaNames) {
    // Empty factories make opening either route show a placeholder that records the route; the
    // destructor puts the real screens back at scope end, even when an ASSERT leaves the test
    // early.
    struct Aside {  // the screens stand aside: their placeholders show what was opened
        Aside() {
            screens::detail::registerFactory(routes::InventoryHub::kName, {});
            screens::detail::registerFactory(routes::Settings::kName, {});
        }
        ~Aside() {
            screens::registerRoute<routes::InventoryHub>([](const routes::InventoryHub&) { return new InventoryHubScreen; });
            screens::registerRoute<routes::Settings>([](const routes::Settings& r) { return new SettingsScreen(r.tab, r.focus); });
        }
    } aside;
    turn({{"reply", "فعّلت المخزون"}, {"addon_setup", {{"setup", "inventory"}, {"title", "المخزون"}}}});
    // The button label is built from the add-on's title.
    click(waitButton("addonSetup", u("جهّز المخزون")));
    ASSERT_TRUE(until([&] {
        const routes::Route* r = screens::placeholderRoute(root->currentPage());
        return r && r->is<routes::InventoryHub>();
    }));
    // Popping the placeholder returns to the assistant screen, which must be visible again before
    // the next turn.
    root->pop();
    ASSERT_TRUE(until([&] { return screen && screen->isVisible(); }));

    turn({{"reply", "فعّلت المحفظة"}, {"addon_setup", {{"setup", "wallet"}}}});
    // With no title, the button falls back to a generic label; the wallet add-on opens Settings on
    // its orders tab.
    click(waitButton("addonSetup", u("جهّز الإضافة")));
    const routes::Settings* settings = nullptr;
    ASSERT_TRUE(until([&] {
        const routes::Route* r = screens::placeholderRoute(root->currentPage());
        return r && (settings = r->as<routes::Settings>()) != nullptr;
    }));
    EXPECT_EQ(settings->tab, u("orders"));
    root->pop();
    ASSERT_TRUE(until([&] { return screen && screen->isVisible(); }));

    // Buttons already drawn are counted first, so the check shows that the unknown add-on added
    // none.
    const size_t buttons = visible("addonSetup").size();
    turn({{"reply", "ما في إعداد"}, {"addon_setup", {{"setup", "moon"}, {"title", "القمر"}}}});
    EXPECT_EQ(visible("addonSetup").size(), buttons);
    EXPECT_EQ(button("addonSetup", u("جهّز القمر")), nullptr);
}

TEST_F(Actions, NavigationButtonsOpenTheirScreensByRoute) {
    turn({{"reply", "افتح"}, {"action", {{"type", "navigate"}, {"target", "coupons"}}}});
    QPushButton* open = waitButton("actionNavigate", u("افتح الكوبونات"));
    ASSERT_NE(open, nullptr);
    click(open);
    // The assistant screen is hidden once another page is pushed over it.
    ASSERT_TRUE(until([&] { return screen && !screen->isVisible(); }));
    root->pop();
    ASSERT_TRUE(until([&] { return screen && screen->isVisible(); }));

    turn({{"reply", "غير معروف"}, {"action", {{"type", "navigate"}, {"target", "moon"}}}});
    QPushButton* nowhere = waitButton("actionNavigate", u("افتح الصفحة"));
    ASSERT_NE(nowhere, nullptr);
    click(nowhere);
    // An unknown target opens nothing, so the assistant screen is still visible after the wait.
    harness::drainEvents(100);
    EXPECT_TRUE(screen->isVisible());
}

}  // namespace
}  // namespace assistant_test
