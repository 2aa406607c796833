/*
 * Drives ManualOrderScreen end to end on the orders fixture. Fields are filled with setText,
 * pickers are searched and tapped through pickRow, and each save is checked twice: on screen
 * (snacks, dialogs, totals) and in the POST /dashboard/orders requests the fake server recorded.
 * The tests cover the full path with a courier area, a save that is sent once even when pressed
 * twice or left unanswered, and refusals that keep the form. They also cover the line layout, the
 * paid switch, and options that fail first and load on retry.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "core/bidi_text.h"
#include "orders/orders_fixture.h"
#include "screens/orders/manual_order_screen.h"
#include "screens/orders/order_detail_screen.h"
#include "screens/orders/orders_screen.h"
#include "support/harness.h"
#include "kit/controls.h"
#include "widgets/app_switch.h"

namespace orders_test {
namespace {

class ManualOrderTest : public OrdersTest {
protected:
    // The total label is the sign that the options have arrived and the form has been built.
    ManualOrderScreen* openForm() {
        auto* s = open<ManualOrderScreen>();
        EXPECT_TRUE(until([&] { return shown("manualOrderTotal"); }));
        return s;
    }
    // Puts the whole text in at once. The test fails at once if the field was not found.
    static void type(QLineEdit* field, const QString& text) {
        ASSERT_NE(field, nullptr);
        field->setText(text);
    }
    // Returns an empty string when no such label exists, so a missing label fails the comparison
    // instead of crashing the test.
    QString text(const char* name) const {
        auto* l = find<QLabel>(name);
        return l ? l->text() : QString();
    }
    // Searches the open picker and taps the row whose title is exactly `title`.
    void pickRow(const char* sheet, const char* row, const QString& query, const QString& title) {
        // A picker's search field is named after its sheet plus "Search", and each of its rows has
        // a child label named after the row plus "Title".
        const QByteArray searchName = QByteArray(sheet) + "Search";
        auto* search = qobject_cast<QLineEdit*>(top(searchName.constData()));
        ASSERT_NE(search, nullptr) << sheet;
        // A picker opens ready to type into (the window's keyboard goes to its field).
        EXPECT_TRUE(until([&] { return window->focusWidget() == search; })) << sheet;
        search->setText(query);
        QWidget* found = nullptr;
        const QByteArray titleName = QByteArray(row) + "Title";
        // Keeps the last visible row whose title matches exactly. This lets a short query, such as
        // a first name, select a row with a longer full title.
        ASSERT_TRUE(until([&] {
            for (QWidget* r : window->findChildren<QWidget*>(QString::fromLatin1(row))) {
                auto* t = r->findChild<QLabel*>(QString::fromLatin1(titleName));
                if (r->isVisible() && t && t->text() == title) found = r;
            }
            return found != nullptr;
        })) << title.toStdString();
        click(found);
        // Tapping a row closes the picker, and the steps that follow rely on the sheet being gone.
        ASSERT_TRUE(gone(sheet));
    }
    // The product's full name serves as both the search query and the exact title to tap.
    void addProduct(const QString& name) {
        click(find("addProduct"));
        pickRow("productPicker", "productRow", name, name);
    }
    std::vector<QWidget*> lines() const { return visible("orderLine"); }
    // Rows drawn anew show once the event loop has run.
    bool linesAre(size_t n) { return until([&] { return lines().size() == n; }); }
};

TEST_F(ManualOrderTest, NewCustomerTwoProductsPriceDiscountAndCourierAreaThenOpened) {
    // The depth before the form opens, used later to check that the detail took the form's place
    // instead of stacking on top of it.
    const int depth = root->depth();
    openForm();
    type(find<QLineEdit>("customerName"), u("سامي الحلبي"));
    type(find<QLineEdit>("customerPhone"), QStringLiteral("0944 555 123"));

    // The jeans have one piece in stock, the shoes two.
    addProduct(u("بنطال جينز 2"));
    addProduct(u("حذاء رياضي 3"));
    ASSERT_TRUE(linesAre(2));
    // lineMore is the plus button. It is disabled once its line reaches the product's stock.
    auto plusOf = [&](size_t i) { return lines()[i]->findChild<QToolButton*>(QStringLiteral("lineMore")); };
    EXPECT_FALSE(plusOf(0)->isEnabled()) << "at its stock limit";
    click(plusOf(1));
    // The lines are rebuilt after the tap, so each poll reads both the line count and the quantity
    // label again.
    ASSERT_TRUE(until([&] {
        return linesAre(2) && lines()[1]->findChild<QLabel*>(QStringLiteral("lineQuantity"))->text() == QStringLiteral("2");
    }));
    EXPECT_FALSE(plusOf(1)->isEnabled());

    // The picker counts what the order holds: the jeans are gone.
    click(find("addProduct"));
    auto* search = qobject_cast<QLineEdit*>(top("productPickerSearch"));
    ASSERT_NE(search, nullptr);
    search->setText(u("بنطال جينز 2"));
    QWidget* jeans = nullptr;
    ASSERT_TRUE(until([&] {
        for (QWidget* r : visible("productRow"))
            if (r->findChild<QLabel*>(QStringLiteral("productRowTitle"))->text() == u("بنطال جينز 2")) jeans = r;
        return jeans != nullptr;
    }));
    // The jeans' only unit is already in the order, so their row is disabled and its info line
    // carries the ending used for a product with nothing left to add.
    const QString line = jeans->findChild<QLabel*>(QStringLiteral("productRowLine"))->text();
    EXPECT_TRUE(line.endsWith(u(" · نفد")));
    // The code leads the line as one island, so the line still reads right to left.
    EXPECT_TRUE(line.startsWith(QChar(0x2066))) << line.toStdString();
    EXPECT_TRUE(bidi_text::plain(line).startsWith(u("SKU: "))) << line.toStdString();
    EXPECT_FALSE(jeans->isEnabled());
    harness::saveScreenshot(window.get(), QStringLiteral("manual_order_product_picker"));
    // Closing the picker through the back stack instead of a row leaves the order unchanged.
    root->pop();
    ASSERT_TRUE(gone("productPicker"));

    // The shoes at 2,500 each instead of 3,000.
    click(lines()[1]->findChild<QPushButton*>(QStringLiteral("linePrice")));
    // The price dialog opens with the current unit price, 3000, and accepts Arabic-Indic digits.
    // The line then shows 2,500 with thousands grouping.
    auto* price = qobject_cast<QLineEdit*>(top("linePriceField"));
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->text(), QStringLiteral("3000"));
    price->setText(QStringLiteral("٢٥٠٠"));
    clickShown("linePriceOk");
    ASSERT_TRUE(until([&] { return lines().size() == 2 && lines()[1]->findChild<QPushButton*>(QStringLiteral("linePrice"))->text().startsWith(QStringLiteral("2,500")); }));

    // 10 % off 7,000; courier shipping is priced by the server.
    click(find("discountPercentSegment"));
    type(find<QLineEdit>("orderDiscount"), QStringLiteral("10"));
    EXPECT_EQ(text("discountLine"), u("الخصم: 700 ل.س"));
    EXPECT_EQ(text("manualOrderTotal"), u("6,300 ل.س"));
    EXPECT_TRUE(shown("shippingLater"));

    // Courier shipping with neither an area nor a typed fee is refused before any request is sent.
    click(find("saveManualOrder"));
    ASSERT_TRUE(sawSnack(u("يشحن المتجر مع شركة — اختر منطقة الزبون (أو اكتب أجور الشحن).")));
    EXPECT_TRUE(requests("POST", "/dashboard/orders").empty());

    // The area list is requested with the chip tapped here, babel, as its carrier parameter.
    click(find("carrier_babel"));
    click(find("pickArea"));
    ASSERT_NE(top("areaRow"), nullptr);
    EXPECT_EQ(requests("GET", "/dashboard/shipping/areas").back().param("carrier"), "babel");
    harness::saveScreenshot(window.get(), QStringLiteral("manual_order_area_picker"));
    pickRow("areaPicker", "areaRow", u("الحمراء"), u("الحمراء"));
    // The chosen area shows as city — village and also fills the delivery city field.
    EXPECT_EQ(find<QPushButton>("pickArea")->text(), u("حمص — الحمراء"));
    EXPECT_EQ(find<QLineEdit>("deliveryCity")->text(), u("حمص"));
    harness::saveScreenshot(window.get(), QStringLiteral("manual_order_form"));
    harness::saveScreenshot(find("unsavedGuard"), QStringLiteral("manual_order_form_whole"));

    click(find("saveManualOrder"));
    // The server's 9,000 shipping is added to the 6,300, giving 15,300.
    ASSERT_NE(top("manualOrderSaved"), nullptr) << (snacks.empty() ? std::string() : snacks.back().toStdString());
    EXPECT_EQ(text("manualOrderSavedText"),
              u("المجموع 15,300 ل.س (منها شحن 9,000 ل.س)\nنقص المخزون، ويظهر الطلب في قائمة الطلبات مثل أي طلب."));
    // Lets pending events run before the screenshot is taken.
    harness::drainEvents(400);
    harness::saveScreenshot(window.get(), QStringLiteral("manual_order_saved"));
    const auto posts = requests("POST", "/dashboard/orders");
    ASSERT_EQ(posts.size(), 1u);
    const Json body = posts[0].json();
    EXPECT_EQ(body["customer"], (Json{{"name", "سامي الحلبي"}, {"phone", "0944 555 123"}}));
    ASSERT_EQ(body["items"].size(), 2u);
    EXPECT_EQ(body["items"][0]["quantity"], 1);
    // The jeans kept their price, so their unit_price is null; the shoes carry the edited 2500.
    EXPECT_TRUE(body["items"][0]["unit_price"].is_null());
    EXPECT_EQ(body["items"][1]["quantity"], 2);
    EXPECT_EQ(body["items"][1]["unit_price"], 2500.0);
    EXPECT_EQ(body["fulfillment"], "delivery");
    EXPECT_EQ(body["village_id"], 601);
    EXPECT_EQ(body["carrier"], "babel");
    EXPECT_EQ(body["city"], "حمص");
    EXPECT_EQ(body["payment_method"], "cod");
    EXPECT_EQ(body["status"], "confirmed");
    EXPECT_EQ(body["discount_type"], "percent");
    // discount_value is the typed 10, not the 700 it came to.
    EXPECT_EQ(body["discount_value"], 10.0);

    // Opening the created order puts the detail one level above the starting depth, so the form no
    // longer sits on the stack.
    clickShown("openCreatedOrder");
    ASSERT_TRUE(until([&] { return qobject_cast<OrderDetailScreen*>(root->currentPage()) && shown("orderHeader"); }));
    EXPECT_EQ(root->depth(), depth + 1) << "the detail took the form's place";
    EXPECT_FALSE(idOf("ORD-1046").empty());
}

// Checks two protections against sending an order twice: a second press while the first request is
// in flight, and a request that never gets an answer. In the second case the screen has to assume
// the order may have been created.
TEST_F(ManualOrderTest, SaveIsSentOnceAndWithoutAnAnswerOffersTheOrderListInsteadOfASecondSave) {
    openForm();
    type(find<QLineEdit>("customerName"), u("ريم"));
    type(find<QLineEdit>("customerPhone"), QStringLiteral("0933123456"));
    addProduct(u("حذاء رياضي 3"));
    type(find<QLineEdit>("shippingFee"), QStringLiteral("4000"));
    EXPECT_EQ(text("manualOrderTotal"), u("7,000 ل.س"));

    // A slow answer: the second press is ignored.
    server.on("POST", api("/dashboard/orders"), [](const Request&) {
        Response r = Response::json({{"message", "تعذّر الحفظ الآن."}}, 503);
        r.delayMs = 200;
        return r;
    });
    auto* save = find<QPushButton>("saveManualOrder");
    click(save);
    click(save);
    ASSERT_TRUE(sawSnack(u("تعذّر الحفظ الآن.")));
    EXPECT_EQ(requests("POST", "/dashboard/orders").size(), 1u);

    // No answer at all: the order may exist, so no plain save is offered again.
    server.on("POST", api("/dashboard/orders"), [](const Request&) {
        Response r;
        r.drop = true;
        return r;
    });
    // The first failed save has to finish before the button accepts another press.
    ASSERT_TRUE(until([&] { return save->isEnabled(); }));
    click(save);
    ASSERT_TRUE(until([&] { return shown("orderMayExist"); }));
    EXPECT_FALSE(save->isVisibleTo(window.get()));
    harness::saveScreenshot(window.get(), QStringLiteral("manual_order_no_answer"));
    const size_t sent = requests("POST", "/dashboard/orders").size();
    // Return in a text field is another way to save, and it must send nothing here either.
    QTest::keyClick(find<QLineEdit>("customerName"), Qt::Key_Return);
    harness::drainEvents(50);
    EXPECT_EQ(requests("POST", "/dashboard/orders").size(), sent);

    // Leaving for the orders list asks no discard question and sends no further request.
    clickShown("openOrdersToCheck");
    ASSERT_TRUE(until([&] { return qobject_cast<OrdersScreen*>(root->currentPage()) != nullptr; }));
    EXPECT_FALSE(shown("discardChangesDialog"));
    EXPECT_EQ(requests("POST", "/dashboard/orders").size(), sent);
}

// The store recorded the order and its answer was lost: "open the orders list" goes back to
// the list the form was opened from (not a second list over it), which has read its rows
// again and shows the order to check.
TEST_F(ManualOrderTest, WithoutAnAnswerTheListItWasOpenedFromShowsTheOrder) {
    // Opens the list first so the form stacks on it; depth and the visible order numbers are
    // measured before the form exists.
    auto* list = open<OrdersScreen>();
    auto numbers = [&] { return texts(visible<QLabel>("orderNumber")).join(QLatin1Char('|')); };
    ASSERT_TRUE(until([&] { return !visible("orderCard").empty(); }));
    const int depth = root->depth();
    EXPECT_FALSE(numbers().contains(QStringLiteral("ORD-1046")));
    click(find("newOrder"));
    ASSERT_TRUE(until([&] { return shown("manualOrderTotal"); }));
    type(find<QLineEdit>("customerName"), u("ريم"));
    type(find<QLineEdit>("customerPhone"), QStringLiteral("0933123456"));
    addProduct(u("حذاء رياضي 3"));
    type(find<QLineEdit>("shippingFee"), QStringLiteral("4000"));
    // server.after receives the answer the store would have given and replaces it with a dropped
    // one. The order is therefore stored as ORD-1046 while the client hears nothing.
    server.after("POST", api("/dashboard/orders"), [](const Request&, Response) {
        Response lost;
        lost.drop = true;
        return lost;
    });
    click(find("saveManualOrder"));
    ASSERT_TRUE(until([&] { return shown("orderMayExist"); }));
    clickShown("openOrdersToCheck");
    // The list under the form becomes current again at its own depth, and its reloaded rows
    // include the new order.
    ASSERT_TRUE(until([&] { return root->currentPage() == list; }));
    EXPECT_EQ(root->depth(), depth);
    EXPECT_FALSE(shown("discardChangesDialog"));
    ASSERT_TRUE(until([&] { return numbers().contains(QStringLiteral("ORD-1046")); })) << numbers().toStdString();
    EXPECT_EQ(requests("POST", "/dashboard/orders").size(), 1u);
}

// A line reads as the product (picture, name, its code under the name, the price) with the
// quantity control apart at the line's end; the code never drifts over to the buttons.
TEST_F(ManualOrderTest, ALinesCodeSitsUnderItsNameAndTheQuantityControlAtTheLinesEnd) {
    openForm();
    addProduct(u("بنطال جينز 2"));
    ASSERT_TRUE(linesAre(1));
    harness::drainEvents(20);
    QWidget* line = lines()[0];
    // Maps each child's rectangle into the line's coordinates, so positions can be compared across
    // nested layouts. A missing or hidden child fails and yields an empty rectangle.
    auto rectOf = [&](const char* name) {
        auto* w = line->findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        EXPECT_TRUE(w && w->isVisible()) << name;
        return w ? QRect(w->mapTo(line, QPoint(0, 0)), w->size()) : QRect();
    };
    const QRect name = rectOf("lineName");
    const QRect sku = rectOf("lineSku");
    const QRect less = rectOf("lineLess");
    const QRect quantity = rectOf("lineQuantity");
    const QRect more = rectOf("lineMore");
    // The line is right to left, so "under the name, on its side" means that the right edges agree
    // within a pixel.
    ASSERT_TRUE(line->isRightToLeft());
    // Under the name, starting on the name's side (the right).
    EXPECT_GE(sku.top(), name.bottom());
    EXPECT_NEAR(sku.right(), name.right(), 1) << sku.x() << "+" << sku.width() << " under " << name.x() << "+" << name.width();
    // The quantity control keeps to the far end, clear of the texts.
    const QRect control = less.united(quantity).united(more);
    EXPECT_LT(control.right(), name.left());
    EXPECT_LT(control.right(), sku.left());
    EXPECT_LE(control.left(), line->width() / 4);
    harness::saveScreenshot(line, QStringLiteral("manual_order_line"));
}

// The switch draws what the order will send: it leaves its value to its owner.
TEST_F(ManualOrderTest, ThePaidSwitchShowsWhatWasToggled) {
    openForm();
    // The tile starts off, and each tap on the tile flips the switch's value.
    auto* paid = find<AppSwitchListTile>("customerPaid");
    ASSERT_NE(paid, nullptr);
    EXPECT_FALSE(paid->appSwitch()->value());
    click(paid);
    EXPECT_TRUE(paid->appSwitch()->value());
    click(paid);
    EXPECT_FALSE(paid->appSwitch()->value());
}

TEST_F(ManualOrderTest, RefusalKeepsTheFormForAnotherTry) {
    // Refusals come one at a time in a fixed order, the customer first and then a product, and
    // each one leaves the form as it was.
    openForm();
    click(find("saveManualOrder"));
    ASSERT_TRUE(sawSnack(u("اختر زبونًا أو اكتب اسمًا ورقمًا.")));
    type(find<QLineEdit>("customerName"), u("ريم"));
    type(find<QLineEdit>("customerPhone"), QStringLiteral("0933123456"));
    click(find("saveManualOrder"));
    ASSERT_TRUE(sawSnack(u("أضف منتجًا واحدًا على الأقل.")));
    addProduct(u("حذاء رياضي 3"));
    ASSERT_TRUE(linesAre(1));
    click(find("pickupSegment"));
    // Pickup shows the shop's address from the options and needs no shipping.
    EXPECT_EQ(text("pickupText"), u("بلا شحن. الاستلام من: محل الحمرا، دمشق"));
    // A 422 is a clear refusal. The save is offered again, orderMayExist stays hidden, and the
    // typed name and the line are kept.
    failing("POST", "/dashboard/orders", 422, "الكمية المطلوبة أكبر من المتوفّر.");
    click(find("saveManualOrder"));
    ASSERT_TRUE(sawSnack(u("الكمية المطلوبة أكبر من المتوفّر.")));
    ASSERT_TRUE(until([&] { return find<QPushButton>("saveManualOrder")->isEnabled(); }));
    EXPECT_FALSE(shown("orderMayExist"));
    EXPECT_EQ(find<QLineEdit>("customerName")->text(), u("ريم"));
    EXPECT_EQ(lines().size(), 1u);
}

TEST_F(ManualOrderTest, FailedOptionsShowRetryAndPickedCustomerJoinsTheOrder) {
    // The options request fails first, so the form shows an error and no save button until a retry
    // succeeds.
    failing("GET", "/dashboard/orders/manual/options", 500, "تعذّر تحميل الخيارات.");
    const int depth = root->depth();
    open<ManualOrderScreen>();
    ASSERT_NE(top("manualOrderError"), nullptr);
    EXPECT_FALSE(shown("saveManualOrder")) << "no save before the options came";
    server.on("GET", api("/dashboard/orders/manual/options"), [](const Request&) {
        // Zones mode with a single zone at 5000 and pickup switched off. The pickup segment is
        // disabled with a hint beside it, and no area picker is shown.
        return Response::json({{"shipping_mode", "zones"},
                               {"shipping_zones", Json::array({{{"name", "دمشق"}, {"fee", 5000}}})},
                               {"pickup_enabled", false},
                               {"payment_methods", Json::array({{{"label", "شام كاش"}, {"value", "sham_cash"}}})},
                               {"statuses", Json::array({{{"label", "مؤكد"}, {"value", "confirmed"}}})}});
    });
    clickShown("retryButton");
    ASSERT_TRUE(until([&] { return shown("manualOrderTotal"); }));
    EXPECT_FALSE(find("pickupSegment")->isEnabled());
    EXPECT_TRUE(shown("pickupHint"));
    EXPECT_FALSE(shown("pickArea"));

    click(find("pickCustomer"));
    // A partial query finds the customer whose full title is the last argument.
    pickRow("customerPicker", "customerRow", u("سارة"), u("سارة الشامي"));
    EXPECT_EQ(text("pickedCustomerName"), u("سارة الشامي"));
    addProduct(u("حذاء رياضي 3"));
    // The shoes at 3,000 plus the only zone's 5,000 give 8,000, because that zone became the
    // region.
    EXPECT_EQ(text("manualOrderTotal"), u("8,000 ل.س"));
    click(find("saveManualOrder"));
    // createdOrderOk closes the form and returns to the depth before it was opened.
    clickShown("createdOrderOk");
    ASSERT_TRUE(until([&] { return root->depth() == depth; }));
    const Json body = requests("POST", "/dashboard/orders").at(0).json();
    // A picked customer is sent as customer_id alone, with no customer object beside it.
    EXPECT_TRUE(body.contains("customer_id"));
    EXPECT_FALSE(body.contains("customer"));
    EXPECT_EQ(body["shipping_region"], "دمشق");
    EXPECT_EQ(body["payment_method"], "sham_cash");
}

}  // namespace
}  // namespace orders_test
