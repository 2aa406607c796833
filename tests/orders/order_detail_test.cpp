/*
 * Exercises OrderDetailScreen against the fixture's fake store. Each test opens an order by its
 * number, waits for the header, acts on the page, and checks the widgets together with the
 * requests recorded since that open. The tests cover the status moves each status offers and the
 * reload after a move, the customer's share, map and phone actions, and pickup orders. They also
 * cover receipts fetched with and without the store token, sections that fail quietly, shipment
 * dispatch and cancel, and links outside the web that must never open. The last ones deal with
 * notes and their undo window, digital entitlements, delivery uploads and receipt zoom.
 */
#include <QAbstractScrollArea>
#include <QBuffer>
#include <QDir>
#include <QWheelEvent>
#include <QImage>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

#include "orders/orders_fixture.h"
#include "screens/orders/order_detail_screen.h"
#include "widgets/fade_image.h"
#include "widgets/status_chip.h"

namespace orders_test {
namespace {

class OrderDetailTest : public OrdersTest {
protected:
    // Resolves the number to the store's id and clears the recorded requests so every count starts
    // at this open. It then waits for the header.
    OrderDetailScreen* openOrder(const std::string& number) {
        id = idOf(number);
        EXPECT_FALSE(id.empty()) << number;
        server.clearRequests();
        screen = open<OrderDetailScreen>(QString::fromStdString(id));
        EXPECT_TRUE(until([&] { return shown("orderHeader"); })) << number;
        return screen;
    }
    // Pops the open order and waits until its page is gone, so the next order's widgets are
    // the only ones of their names (a slow machine still animates the old page out).
    void closeOrder() {
        // The QPointer turns null once the page is deleted, which is what the wait polls for.
        QPointer<OrderDetailScreen> page(screen);
        root->pop();
        EXPECT_TRUE(until([&] { return page.isNull(); }));
    }
    // Counts only reads of this order's detail path, the reloads a change should trigger.
    size_t detailLoads() const { return requests("GET", "/dashboard/orders/" + id).size(); }
    // Lists each visible status button as its text and its kind property joined by "|", in the
    // order findChildren returns them.
    QStringList statusButtons() const {
        QStringList out;
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->objectName().startsWith(QLatin1String("moveTo_")) && b->isVisibleTo(window.get()))
                out << b->text() + QLatin1Char('|') + b->property("kind").toString();
        return out;
    }
    QString chip() const { return find<StatusChip>("orderStatusChip")->label(); }

    std::string id;
    OrderDetailScreen* screen = nullptr;
};

TEST_F(OrderDetailTest, EachStatusOffersItsOwnMoves) {
    struct Case {
        const char* number;
        QStringList buttons;
        bool edit, courier, review;
    };
    // One case per fixture order. statusCard shows only when there is at least one move. The last
    // two orders offer no move and no edit, courier or review action.
    const Case cases[] = {
        // A pickup: nothing to hand to a courier.
        {"ORD-1045", {u("مؤكد|filled"), u("ملغي|dangerOutline")}, true, false, false},
        {"ORD-1044", {u("قيد التجهيز|filled"), u("ملغي|dangerOutline")}, true, true, false},
        {"ORD-1043", {u("تم الشحن|filled"), u("ملغي|dangerOutline")}, true, true, false},
        {"ORD-1042", {u("تم التسليم|filled")}, false, true, false},
        {"ORD-1041", {u("مسترجع|dangerOutline")}, false, false, true},
        {"ORD-1040", {}, false, false, false},
        {"ORD-1039", {}, false, false, false},
    };
    for (const Case& c : cases) {
        // Each order is closed before the next one opens, so only one page's widgets carry these
        // names at a time.
        openOrder(c.number);
        EXPECT_EQ(statusButtons(), c.buttons) << c.number;
        EXPECT_EQ(shown("statusCard"), !c.buttons.isEmpty()) << c.number;
        EXPECT_EQ(shown("editOrder"), c.edit) << c.number;
        EXPECT_EQ(shown("shareToCourier"), c.courier) << c.number;
        EXPECT_EQ(shown("reviewRequest"), c.review) << c.number;
        closeOrder();
    }
}

TEST_F(OrderDetailTest, ConfirmedStatusChangeSendsOneRequestAndReloads) {
    openOrder("ORD-1045");
    EXPECT_EQ(chip(), u("قيد الانتظار"));
    // The load count before any change, so the reload after the move can be seen as growth.
    const size_t loads = detailLoads();
    click(find("moveTo_cancelled"));
    ASSERT_NE(top("statusDialog"), nullptr);
    // A dismissed dialog sends no PATCH. Only the confirmed move sends one, with just the target
    // status in its body.
    clickShown("statusDialogCancel");
    harness::drainEvents(50);
    EXPECT_TRUE(requests("PATCH", "/dashboard/orders/" + id + "/status").empty());

    click(find("moveTo_confirmed"));
    clickShown("statusDialogOk");
    ASSERT_TRUE(sawSnack(u("تم تغيير حالة الطلب إلى «مؤكد»")));
    ASSERT_TRUE(until([&] { return shown("orderStatusChip") && chip() == u("مؤكد"); }));
    const auto patches = requests("PATCH", "/dashboard/orders/" + id + "/status");
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches[0].body, R"({"status":"confirmed"})");
    EXPECT_GT(detailLoads(), loads);
    // After the move the buttons offer the next status together with the cancel move.
    EXPECT_EQ(statusButtons(), (QStringList{u("قيد التجهيز|filled"), u("ملغي|dangerOutline")}));

    // A refused move keeps the order and gives the buttons back.
    failing("PATCH", "/dashboard/orders/" + id + "/status", 422, "لا يمكن نقل الطلب إلى هذه الحالة.");
    click(find("moveTo_processing"));
    clickShown("statusDialogOk");
    ASSERT_TRUE(sawSnack(u("لا يمكن نقل الطلب إلى هذه الحالة.")));
    // The refused move's button is enabled again, and the chip still shows the previous status.
    ASSERT_TRUE(until([&] { return find<QPushButton>("moveTo_processing")->isEnabled(); }));
    EXPECT_EQ(chip(), u("مؤكد"));
}

TEST_F(OrderDetailTest, CustomerCardReachesTheCustomer) {
    openOrder("ORD-1043");
    // The courier gets the order as plain text.
    click(find("shareToCourier"));
    // The share fake records each text handed to it; the first one has to be the order as plain
    // text with its note.
    ASSERT_TRUE(until([&] { return !fakes().share->texts.isEmpty(); }));
    EXPECT_TRUE(fakes().share->texts.first().startsWith(u("📦 طلب ORD-1043")));
    EXPECT_TRUE(fakes().share->texts.first().contains(u("📝 الرجاء الاتصال قبل التوصيل")));
    // The map link carries the coordinates as received, and opens only through the safe launcher.
    EXPECT_EQ(find("openMap")->property("link").toString(),
              u("https://www.google.com/maps/search/?api=1&query=33.5011,36.2465"));
    click(find("openMap"));
    ASSERT_TRUE(until([&] { return !fakes().urlLauncher->opened.empty(); }));
    EXPECT_EQ(fakes().urlLauncher->opened.back().host(), u("www.google.com"));
    closeOrder();

    openOrder("ORD-1045");
    // The phone sheet: WhatsApp by the project's number rules, copying the dialable form.
    clickSettled(find("customerPhone"));
    clickShown("phoneWhatsapp");
    // This is the second open in this test, after the map; the launcher fake keeps its list
    // between orders. The chat link uses 963 without a plus, while the copied number keeps the
    // plus.
    ASSERT_TRUE(until([&] { return fakes().urlLauncher->opened.size() == 2; }));
    EXPECT_EQ(fakes().urlLauncher->opened.back().toString(), u("https://wa.me/963933100000"));
    // The first sheet fades out still holding its buttons: press the new sheet's one.
    ASSERT_TRUE(gone("phoneCopy"));
    clickSettled(find("customerPhone"));
    clickShown("phoneCopy");
    ASSERT_TRUE(sawSnack(u("تم النسخ ✓")));
    EXPECT_EQ(fakes().clipboard->value, u("+963933100000"));
}

TEST_F(OrderDetailTest, APickupOrderOffersNoShipping) {
    // Collected at the shop, though the customer's address has a map pin.
    openOrder("ORD-1045");
    ASSERT_TRUE(until([&] { return shown("pickupTitle"); }));
    // Extra time lets any later section arrive, so an absence is not just a slow start.
    harness::drainEvents(100);
    EXPECT_FALSE(shown("shareToCourier"));
    EXPECT_FALSE(shown("openMap"));
    EXPECT_EQ(find("shipmentSection"), nullptr);
    // No shipment lookup is made for a pickup.
    EXPECT_EQ(count("GET", "/shipment"), 0u);
    // Everything else an open order offers stays.
    EXPECT_TRUE(shown("statusCard"));
    EXPECT_TRUE(shown("editOrder"));
    EXPECT_TRUE(shown("customerPhone"));
    EXPECT_TRUE(shown("customerAddress"));
    EXPECT_TRUE(shown("openInvoice"));
}

TEST_F(OrderDetailTest, AStatusChangeKeepsThePlaceAndEscStillGoesBack) {
    // The keyboard acts as in use: the window is the active one.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // A plain page under the order gives Esc somewhere to return to.
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("pageUnder"));
    (void)root->push(list);
    openOrder("ORD-1043");
    ASSERT_TRUE(until([&] { return shown("dispatchOrder") && shown("teamNotesCard"); }));
    harness::drainEvents(100);
    // The window's keyboard (its focus widget, whether or not the window is active now).
    const auto onThePage = [&] {
        QWidget* focus = window->focusWidget();
        return focus && (focus == screen || screen->isAncestorOf(focus));
    };
    EXPECT_TRUE(onThePage());
    auto* scroll = screen->findChild<QAbstractScrollArea*>(QStringLiteral("pageScroll"));
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    // The page must be long enough to scroll. 120 is a position that the reload after the status
    // change has to keep.
    ASSERT_GT(bar->maximum(), 200);
    bar->setValue(120);

    click(find("moveTo_shipped"));
    clickShown("statusDialogOk");
    ASSERT_TRUE(until([&] { return shown("orderStatusChip") && chip() == u("تم الشحن"); }));
    // The sections under the cards load again.
    ASSERT_TRUE(until([&] { return shown("shipmentSection") && shown("teamNotesCard"); }));
    // Gives the reloaded sections time to lay out before the scroll position is read back.
    harness::drainEvents(300);
    EXPECT_EQ(bar->value(), 120);

    // The keyboard stayed on the page: Esc where it is goes back.
    ASSERT_TRUE(onThePage());
    QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(until([&] { return root->currentPage() == list; }));
}

TEST_F(OrderDetailTest, PaymentChecksAndTheReceiptToken) {
    openOrder("ORD-1044");
    // The presentment line gives the customer's currency with its rate to the store's currency.
    EXPECT_EQ(find<QLabel>("paymentPresentmentText")->text(), u("يدفع الزبون: دولار أمريكي (1 $ = 10000 ل.س)"));
    EXPECT_EQ(find<QLabel>("shamCashReference")->text(), u("SC-99812"));
    EXPECT_EQ(find<QLabel>("depositAmount")->text(), u("5,000 ل.س"));
    // The receipt lives on the store API: it is fetched with the store's token.
    ASSERT_TRUE(until([&] { return !requests("GET", "/media/receipts/" + id + ".png").empty(); }));
    EXPECT_FALSE(requests("GET", "/media/receipts/" + id + ".png")[0].header("Authorization").empty());
}

TEST_F(OrderDetailTest, ReceiptElsewhereIsFetchedWithoutTheToken) {
    // A second fake server stands for a host other than the store.
    fakestore::Server other;
    ASSERT_TRUE(other.start());
    const std::string orderId = idOf("ORD-1044");
    // The order's detail is read once through ApiClient, changed, and served from then on in place
    // of the fixture's.
    Json order = runTask(ApiClient::get(QStringLiteral("/dashboard/orders/") + QString::fromStdString(orderId)))["data"];
    order["receipt_url"] = other.origin() + "/r.png";
    order["presentment"] = {{"label", "دولار"}, {"symbol", "$"}, {"rate", 0}};
    server.on("GET", api("/dashboard/orders/" + orderId), [order](const Request&) { return Response::json({{"data", order}}); });
    openOrder("ORD-1044");
    // Exactly one request for the picture reaches the other host, and it carries no Authorization
    // header.
    ASSERT_TRUE(until([&] { return other.requestCount("GET", "/r.png") == 1; }));
    EXPECT_TRUE(other.requests()[0].header("Authorization").empty());
    EXPECT_FALSE(shown("paymentPresentment"));  // a rate of 0 has no line at all
    ASSERT_TRUE(until([&] { return shown("receiptFailed"); }));
}

TEST_F(OrderDetailTest, SectionsHideWhenTheirFirstLoadFails) {
    const std::string orderId = idOf("ORD-1041");
    const Json order = runTask(ApiClient::get(QStringLiteral("/dashboard/orders/") + QString::fromStdString(orderId)))["data"];
    // The detail itself answers once; the extras read the same address and fail.
    auto served = std::make_shared<int>(0);
    server.on("GET", api("/dashboard/orders/" + orderId), [order, served](const Request&) {
        // The first read gets the order. Every later read of the same address, such as the extras'
        // read, gets a 500.
        if ((*served)++ == 0) return Response::json({{"data", order}});
        return Response::json({{"message", "تعطّل"}}, 500);
    });
    failing("GET", "/dashboard/orders/" + orderId + "/shipment");
    failing("GET", "/dashboard/orders/" + orderId + "/digital");
    failing("GET", "/dashboard/orders/" + orderId + "/review-request");
    openOrder("ORD-1041");
    // The second detail read and the digital read have both happened, so every section has had its
    // first load.
    ASSERT_TRUE(until([&] { return *served >= 2 && !requests("GET", "/dashboard/orders/" + orderId + "/digital").empty(); }));
    harness::drainEvents(200);
    EXPECT_FALSE(shown("shipmentSection"));
    EXPECT_FALSE(shown("orderExtrasSection"));
    EXPECT_FALSE(shown("orderDigitalSection"));
    EXPECT_FALSE(shown("reviewRequest"));
    EXPECT_TRUE(shown("customerCard"));
    // The failures stay silent: no snack is shown, and the customer card still shows.
    EXPECT_TRUE(snacks.empty());
}

TEST_F(OrderDetailTest, DispatchAndCancelReloadTheOrder) {
    openOrder("ORD-1043");
    ASSERT_TRUE(until([&] { return shown("dispatchOrder"); }));
    // The load count is taken again before each action, so each reload is checked on its own.
    size_t loads = detailLoads();
    click(find("dispatchOrder"));
    ASSERT_NE(top("dispatchDialog"), nullptr);
    clickShown("dispatchDialogOk");
    ASSERT_TRUE(until([&] {
        // The snack carries the new waybill number, so only its prefix is matched.
        return std::any_of(snacks.begin(), snacks.end(), [](const QString& s) { return s.startsWith(u("سُجّلت الشحنة — بوليصة MRS-")); });
    }));
    ASSERT_TRUE(until([&] { return shown("waybillNumber"); }));
    EXPECT_GT(detailLoads(), loads);
    EXPECT_TRUE(shown("shipmentTest"));

    // The waybill opens through the safe launcher.
    click(find("openWaybill"));
    ASSERT_TRUE(until([&] { return !fakes().urlLauncher->opened.empty(); }));
    EXPECT_TRUE(fakes().urlLauncher->opened.back().toString().endsWith(u(".pdf")));

    // Cancelling the shipment sends one DELETE, reloads the order and brings the dispatch button
    // back.
    loads = detailLoads();
    click(find("cancelShipment"));
    clickShown("cancelShipmentDialogOk");
    ASSERT_TRUE(sawSnack(u("أُلغيت الشحنة")));
    ASSERT_TRUE(until([&] { return shown("dispatchOrder"); }));
    EXPECT_GT(detailLoads(), loads);
    EXPECT_EQ(count("DELETE", "/dashboard/shipments/"), 1u);
}

TEST_F(OrderDetailTest, TwoPressesOnDispatchAskOnceAndSendOneShipment) {
    openOrder("ORD-1043");
    ASSERT_TRUE(until([&] { return shown("dispatchOrder"); }));
    // A second press while the dialog opens must not open another dialog, and after the confirm
    // only one shipment may be posted.
    click(find("dispatchOrder"));
    click(find("dispatchOrder"));
    ASSERT_NE(top("dispatchDialog"), nullptr);
    EXPECT_EQ(visible<QWidget>("dispatchDialog").size(), 1u);
    clickShown("dispatchDialogOk");
    ASSERT_TRUE(until([&] { return shown("waybillNumber"); }));
    harness::drainEvents(100);
    EXPECT_EQ(count("POST", "/shipment"), 1u);
}

TEST_F(OrderDetailTest, AWaybillWithoutALinkSaysSo) {
    openOrder("ORD-1042");
    ASSERT_TRUE(until([&] { return shown("openWaybill"); }));
    // The waybill endpoint answers with an empty urls list.
    server.on("POST", api("/dashboard/shipments/waybills"), [](const Request&) { return Response::json({{"urls", Json::array()}}); });
    click(find("openWaybill"));
    ASSERT_TRUE(sawSnack(u("لم يُرجَع رابط للبوليصة.")));
    EXPECT_TRUE(fakes().urlLauncher->opened.empty());
    // The failed open leaves the shipment's other actions usable.
    EXPECT_TRUE(find<QPushButton>("cancelShipment")->isEnabled());
    // The tracking shows an event without a label by its status, marked as unknown.
    bool rawStatus = false;
    for (auto* l : visible<QLabel>("shipmentEventTitle")) rawStatus = rawStatus || l->text() == u("x_hold");
    EXPECT_TRUE(rawStatus);
    EXPECT_TRUE(shown("shipmentEventUnknown"));
    // The fee is shown as $5.0.
    EXPECT_EQ(find<QLabel>("shipFeeValue")->text(), u("$5.0"));
}

TEST_F(OrderDetailTest, ServerLinksThatAreNotWebLinksAreNeverOpened) {
    // Schemes other than http and https, plus http and https links with an empty host.
    const char* const links[] = {"file:///etc/passwd", "javascript:alert(1)", "smb://files.example/share", "http:///x",
                                 "https:///x"};
    const std::string mapped = idOf("ORD-1043");
    const Json order = runTask(ApiClient::get(QStringLiteral("/dashboard/orders/") + QString::fromStdString(mapped)))["data"];
    // Each link is tried in turn on the waybill, the review request and the map pin. SCOPED_TRACE
    // tags every failure with the link that caused it.
    for (const char* raw : links) {
        SCOPED_TRACE(raw);
        const std::string link = raw;
        // The waybill: refused as no link at all.
        server.on("POST", api("/dashboard/shipments/waybills"),
                  [link](const Request&) { return Response::json({{"urls", Json::array({link})}}); });
        // The launcher fake and the snacks are cleared, so each link's checks start empty.
        fakes().urlLauncher->opened.clear();
        snacks.clear();
        openOrder("ORD-1042");
        ASSERT_TRUE(until([&] { return shown("openWaybill"); }));
        click(find("openWaybill"));
        EXPECT_TRUE(sawSnack(u("لم يُرجَع رابط للبوليصة.")));
        EXPECT_TRUE(fakes().urlLauncher->opened.empty());
        closeOrder();

        // The review request: its button stays quiet.
        server.on("GET", api("/dashboard/orders/[^/]+/review-request"), [link](const Request&) {
            return Response::json({{"data", {{"can", true}, {"hint", ""}, {"message", "x"}, {"wa_link", link}}}});
        });
        openOrder("ORD-1041");
        ASSERT_TRUE(until([&] { return shown("askReview"); }));
        click(find("askReview"));
        harness::drainEvents(50);
        EXPECT_TRUE(fakes().urlLauncher->opened.empty());
        closeOrder();

        // The map: a hostile coordinate stays inside the query of the map search.
        Json pinned = order;
        // The latitude is replaced by the link text. What opens must still have the map search's
        // scheme, host and path.
        pinned["shipping_address"]["lat"] = link;
        server.on("GET", api("/dashboard/orders/" + mapped), [pinned](const Request&) { return Response::json({{"data", pinned}}); });
        openOrder("ORD-1043");
        ASSERT_TRUE(until([&] { return shown("openMap"); }));
        click(find("openMap"));
        ASSERT_TRUE(until([&] { return fakes().urlLauncher->opened.size() == 1; }));
        EXPECT_EQ(fakes().urlLauncher->opened[0].scheme(), u("https"));
        EXPECT_EQ(fakes().urlLauncher->opened[0].host(), u("www.google.com"));
        EXPECT_EQ(fakes().urlLauncher->opened[0].path(), u("/maps/search/"));
        closeOrder();
    }
}

TEST_F(OrderDetailTest, NoteDeletionWaitsForTheUndoWindow) {
    openOrder("ORD-1045");
    ASSERT_TRUE(until([&] { return visible<QWidget>("teamNote").size() == 1; }));
    // ORD-1045 is a manual pickup order with a single team note.
    EXPECT_EQ(find<QLabel>("manualLine")->text(), u("طلب يدوي — كتبه رامي"));
    EXPECT_TRUE(shown("pickupTitle"));

    // Undo: the note stays and nothing is sent (the undo window at its real length).
    SnackMessenger::instance().setTimeScale(1.0);
    click(find("deleteNote"));
    QPushButton* undo = nullptr;
    ASSERT_TRUE(until([&] {
        undo = find<QPushButton>("appSnackAction");
        return undo && undo->isVisible();
    }));
    click(undo);
    // The undone deletion ends when its snack has left (at its real pace): the notes' buttons
    // are free again then.
    ASSERT_TRUE(until([&] { return find("addNote")->isEnabled() && find("deleteNote")->isEnabled(); }));
    EXPECT_EQ(visible<QWidget>("teamNote").size(), 1u);
    EXPECT_EQ(count("DELETE", "/notes/"), 0u);
    SnackMessenger::instance().setTimeScale(0.01);

    // Adding: a blank note is not sent; a real one joins the list.
    auto* field = find<QPlainTextEdit>("noteField");
    field->setPlainText(QStringLiteral("   "));
    click(find("addNote"));
    harness::drainEvents(50);
    // A blank note sends nothing and keeps the field's text. A real note is posted and clears the
    // field.
    EXPECT_TRUE(requests("POST", "/dashboard/orders/" + id + "/notes").empty());
    EXPECT_EQ(field->toPlainText(), QStringLiteral("   "));
    field->setPlainText(u("سيأتي مساءً"));
    click(find("addNote"));
    ASSERT_TRUE(until([&] { return visible<QWidget>("teamNote").size() == 2; }));
    EXPECT_TRUE(field->toPlainText().isEmpty());

    // Letting the window pass deletes it on the server, once for a bin pressed twice.
    click(find("deleteNote"));
    click(find("deleteNote"));
    ASSERT_TRUE(until([&] { return visible<QWidget>("teamNote").size() == 1; }, 8000));
    ASSERT_TRUE(until([&] { return count("DELETE", "/notes/") == 1; }));
    ASSERT_TRUE(until([&] { return find("deleteNote")->isEnabled(); }));
    harness::drainEvents(100);
    EXPECT_EQ(count("DELETE", "/notes/"), 1u);
    // A refused deletion puts the note back.
    server.on("DELETE", api("/dashboard/orders/" + id + "/notes/.+"), [](const Request&) {
        return Response::json({{"message", "ممنوع"}}, 403);
    });
    click(find("deleteNote"));
    ASSERT_TRUE(sawSnack(u("ممنوع"), 8000));
    EXPECT_TRUE(until([&] { return visible<QWidget>("teamNote").size() == 1; }));
}

TEST_F(OrderDetailTest, NoteDeletedBeforeClosingThePageIsStillSent) {
    openOrder("ORD-1045");
    ASSERT_TRUE(until([&] { return visible<QWidget>("teamNote").size() == 1; }));
    SnackMessenger::instance().setTimeScale(1.0);
    click(find("deleteNote"));
    ASSERT_TRUE(until([&] {
        auto* undo = find<QPushButton>("appSnackAction");
        return undo && undo->isVisible();
    }));
    // The page closes while the undo snack still shows; then the window runs out.
    QPointer<OrderDetailScreen> page(screen);
    // The page is deleted before the undo window ends.
    root->pop();
    ASSERT_TRUE(until([&] { return page.isNull(); }));
    // Ending the snack now closes the undo window. The deletion is still sent although its page no
    // longer exists.
    common::hideCurrentSnack();
    EXPECT_TRUE(until([&] { return count("DELETE", "/dashboard/orders/" + id + "/notes/") == 1; }));
}

TEST_F(OrderDetailTest, DigitalSectionRunsOneActionAtATime) {
    openOrder("ORD-1041");
    // Two entitlements are listed, and the resend action shows before any action is taken.
    ASSERT_TRUE(until([&] { return visible<QWidget>("entitlement").size() == 2; }));
    EXPECT_TRUE(shown("digitalResend"));
    // A slow revoke holds every other button of the section.
    server.on("POST", api("/dashboard/orders/" + id + "/digital/.+/revoke"), [](const Request&) {
        Response r = Response::json({{"message", "بطيء"}}, 500);
        r.delayMs = 400;
        return r;
    });
    click(visible<QWidget>("digitalRevoke").front());
    clickShown("confirmDeleteConfirm");
    harness::drainEvents(50);
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->objectName().startsWith(QLatin1String("digital")) && b->isVisibleTo(window.get())) {
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        }
    ASSERT_TRUE(sawSnack(u("بطيء")));
    // Once the failure snack has shown, the section's buttons are enabled again.
    ASSERT_TRUE(until([&] { return find<QPushButton>("digitalResend")->isEnabled(); }));
}

TEST_F(OrderDetailTest, DeliverSheetUploadsTextAndPicture) {
    // An 8 by 8 black PNG in the support directory. The file picker fake returns it on the next
    // attach.
    const QString picture = QDir(supportDir()).filePath(QStringLiteral("proof.png"));
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(0);
    ASSERT_TRUE(img.save(picture));
    fakes().filePicker->nextImage = picture;
    openOrder("ORD-1041");
    ASSERT_TRUE(until([&] { return shown("digitalDeliver"); }));
    click(find("digitalDeliver"));
    ASSERT_NE(top("deliverSheet"), nullptr);
    EXPECT_EQ(visible<QLabel>("deliverCheckoutValue").size(), 2u);
    // Nothing typed, no picture and nothing delivered before: nothing is sent.
    clickShown("deliverSend");
    harness::drainEvents(100);
    EXPECT_EQ(count("POST", "/digital/"), 0u);

    click(find("digitalDeliver"));
    ASSERT_NE(top("deliverSheet"), nullptr);
    // The text has spaces at both ends and is sent trimmed.
    find<QPlainTextEdit>("deliverText")->setPlainText(u("  الكود: 123-456  "));
    clickShown("deliverAttach");
    ASSERT_TRUE(until([&] { return find<QPushButton>("deliverAttach")->text() == u("تم إرفاق صورة ✓"); }));
    clickShown("deliverSend");
    ASSERT_TRUE(sawSnack(u("سُلّم، ووصل الإشعار إلى الزبون.")));
    std::vector<Request> posts;
    for (const Request& r : server.requests())
        if (r.method == "POST" && r.path.find("/deliver") != std::string::npos) posts.push_back(r);
    ASSERT_EQ(posts.size(), 1u);
    // rfind with position 0 checks that the content type starts with multipart/form-data.
    EXPECT_EQ(posts[0].header("Content-Type").rfind("multipart/form-data", 0), 0u);
    EXPECT_NE(posts[0].body.find("name=\"text\""), std::string::npos);
    EXPECT_NE(posts[0].body.find("الكود: 123-456\r\n"), std::string::npos);
    EXPECT_EQ(posts[0].body.find("  الكود"), std::string::npos);  // sent trimmed
    EXPECT_NE(posts[0].body.find("name=\"file\""), std::string::npos);
    // The delivered entitlement then shows the trimmed text.
    ASSERT_TRUE(until([&] { return shown("entitlementDelivered"); }));
    EXPECT_EQ(find<QLabel>("entitlementDelivered")->text(), u("الكود: 123-456"));
}

TEST_F(OrderDetailTest, ScreenshotWithAShipment) {
    openOrder("ORD-1042");
    ASSERT_TRUE(until([&] { return shown("waybillNumber") && shown("teamNotesCard"); }));
    // Lets the sections settle before the top of the window is captured.
    harness::drainEvents(500);
    harness::saveScreenshot(window.get(), QStringLiteral("order_detail_shipped_top"));
    // The whole scrolling column, top to bottom.
    harness::saveScreenshot(find("orderDetailView"), QStringLiteral("order_detail_shipped"));
}

TEST_F(OrderDetailTest, ScreenshotPendingWithPayment) {
    openOrder("ORD-1044");
    ASSERT_TRUE(until([&] { return shown("shamCashBox"); }));
    harness::drainEvents(400);
    // draftOpen and then draftCompose bring up a drafted message before the whole column is
    // captured.
    click(find("draftOpen"));
    click(find("draftCompose"));
    ASSERT_TRUE(until([&] { return shown("draftMessage"); }));
    harness::drainEvents(300);
    harness::saveScreenshot(find("orderDetailView"), QStringLiteral("order_detail_confirmed"));
}

}  // namespace
}  // namespace orders_test

namespace orders_test {
namespace {

TEST_F(OrderDetailTest, ReceiptOpensFullSizeAndZoomsUpToFourTimes) {
    // A 200 by 100 PNG is served for every receipt path, so the viewer has a real picture of known
    // size.
    QImage receipt(200, 100, QImage::Format_RGB32);
    receipt.fill(0xFF336699);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    receipt.save(&buffer, "PNG");
    const std::string bytes = png.toStdString();
    server.on("GET", api("/media/receipts/.+"), [bytes](const Request&) { return Response::text(bytes, 200, "image/png"); });
    openOrder("ORD-1044");
    // Loaded, and laid out: the picture's answer can land before the layout grew the tap.
    ASSERT_TRUE(until([&] {
        auto* img = find<FadeImage>("receiptImage");
        return img && img->isLoaded() && find("receiptTap")->height() > 0;
    }));
    click(find("receiptTap"));
    QWidget* zoom = top("receiptZoom");
    ASSERT_NE(zoom, nullptr);
    FadeImage* full = nullptr;
    ASSERT_TRUE(until([&] {
        full = find<FadeImage>("receiptFull");
        return full && full->isLoaded();
    }));
    harness::drainEvents(50);
    // The width when the picture is fitted to the viewer. Zoom is measured against it.
    const int fitted = full->width();
    // Sends one vertical wheel event of delta at the viewport's centre; 120 is one standard wheel
    // notch. The static_cast requires receiptZoom to be a QAbstractScrollArea.
    auto wheel = [&](int delta) {
        auto* area = static_cast<QAbstractScrollArea*>(zoom);
        const QPointF at(area->viewport()->width() / 2.0, area->viewport()->height() / 2.0);
        QWheelEvent e(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(area->viewport(), &e);
    };
    // Ten notches in would pass the limit, so the width stops at four times the fitted width,
    // within 2 pixels. Ten notches out return it to the fitted width.
    for (int i = 0; i < 10; ++i) wheel(120);
    EXPECT_NEAR(full->width(), fitted * 4, 2);  // never beyond four times
    for (int i = 0; i < 10; ++i) wheel(-120);
    EXPECT_NEAR(full->width(), fitted, 2);
    clickShown("closeReceipt");
    EXPECT_TRUE(gone("receiptViewer"));
}

}  // namespace
}  // namespace orders_test
