// The order edit and invoice screens against the seeded fake store: edits saved with money
// to collect or give back, the unsaved-changes guard, blocked orders, failures, and the
// invoice copied and sent.

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrlQuery>

#include "core/json.h"
#include "models/order.h"
#include "models/order_edit.h"
#include "orders/orders_fixture.h"
#include "screens/orders/order_edit_screen.h"
#include "screens/orders/order_invoice_screen.h"
#include "kit/controls.h"
#include "kit/page.h"
#include "widgets/status_chip.h"

namespace {

using namespace orders_test;

class OrderEditScreenTest : public OrdersTest {
protected:
    // Opens the edit screen of a seeded order and waits for its editor.
    OrderEditScreen* openEdit(const std::string& number, bool editor = true) {
        const std::string id = idOf(number);
        EXPECT_FALSE(id.empty()) << number;
        edit = new OrderEditScreen(QString::fromStdString(id));
        pushed.emplace(root->push(edit));
        harness::drainEvents(10);
        if (editor) {
            EXPECT_TRUE(until([&] { return shown("orderEditEditor"); })) << number;
        }
        return edit;
    }
    QString textOf(const char* name) {
        auto* l = find<QLabel>(name);
        return l ? l->text() : QString();
    }
    void type(QLineEdit* field, const QString& text) {
        ASSERT_NE(field, nullptr);
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
    Json lastSaveBody(const std::string& id) {
        const auto puts = requests("PUT", "/dashboard/orders/" + id);
        return puts.empty() ? Json() : json::parse(puts.back().body);
    }
    // What the page was closed with.
    std::optional<QVariant> closedWith() {
        EXPECT_TRUE(pushed.has_value());
        return harness::runTask(std::move(*pushed));
    }

    OrderEditScreen* edit = nullptr;
    std::optional<QCoro::Task<std::optional<QVariant>>> pushed;
};

TEST_F(OrderEditScreenTest, AddingAProductInPlaceOfTheLineSavesAndSaysWhatToCollect) {
    const std::string id = idOf("ORD-1044");  // confirmed, paid by Sham Cash: one line of 3,000
    openEdit("ORD-1044");
    EXPECT_EQ(edit->title(), u("تعديل الطلب ORD-1044"));
    ASSERT_EQ(visible<QPushButton>("editLineRemove").size(), 1u);
    EXPECT_FALSE(find<QPushButton>("editLineRemove")->isEnabled());
    EXPECT_EQ(find<QPushButton>("editLineRemove")->toolTip(), u("يجب أن يبقى في الطلب صنف واحد — لإلغائه غيّر حالته إلى «ملغي»"));
    EXPECT_TRUE(textOf("sumWas").endsWith(u(" — مدفوع سلفاً، وبعد الحفظ بيطلعلك الفرق")));

    clickShown("addOrderProduct");
    auto* search = qobject_cast<QLineEdit*>(top("addProductSearch"));
    ASSERT_NE(search, nullptr);
    search->insert(u("ق"));
    EXPECT_TRUE(until([&] { return textOf("addProductHint") == u("اكتب حرفين أو أكثر"); }));
    search->insert(u("ميص قطن 6"));
    ASSERT_TRUE(until([&] { return !visible("addProductPick").empty(); }));
    EXPECT_EQ(count("GET", "/edit/products"), 1u);  // one character sent nothing
    harness::drainEvents(50);
    harness::saveScreenshot(window.get(), QStringLiteral("order_edit_add_product"));
    QWidget* wanted = nullptr;
    for (QWidget* row : visible("addProductPick"))
        for (auto* l : row->findChildren<QLabel*>())
            if (l->text() == u("قميص قطن 6")) wanted = row;
    ASSERT_NE(wanted, nullptr);
    click(wanted);
    ASSERT_TRUE(gone("addProductSheet"));
    ASSERT_TRUE(until([&] { return visible("editLine").size() == 2; }));

    // Two lines: the original may go now.
    auto removes = visible<QPushButton>("editLineRemove");
    ASSERT_TRUE(removes[0]->isEnabled());
    click(removes[0]);
    ASSERT_TRUE(until([&] { return visible("editLine").size() == 1; }));
    EXPECT_EQ(textOf("sumTotalValue"), u("6,000 ل.س"));
    EXPECT_EQ(textOf("sumTotalLabel"), u("المجموع الجديد"));
    EXPECT_TRUE(edit->isDirty());

    clickShown("saveOrderEdit");
    ASSERT_TRUE(until([&] { return shown("orderEditResult"); }));
    const Json body = lastSaveBody(id);
    ASSERT_EQ(body["items"].size(), 1u);
    EXPECT_FALSE(body["items"][0].contains("id"));
    EXPECT_TRUE(body["items"][0].contains("variant_id"));
    EXPECT_EQ(body["items"][0]["unit_price"], 6000.0);
    EXPECT_FALSE(body.contains("discount_type"));
    EXPECT_EQ(textOf("resultNoticeTitle"), u("حُفظ التعديل"));
    EXPECT_EQ(textOf("differenceNoticeTitle"), u("الطلب مدفوع — تحصّل من الزبون 3,000 ل.س إضافية"));
    EXPECT_EQ(textOf("resultTotals"), u("3,000 ل.س  ←  6,000 ل.س"));
    EXPECT_FALSE(shown("saveOrderEdit"));
    EXPECT_FALSE(edit->isDirty());
    harness::drainEvents(50);
    harness::saveScreenshot(window.get(), QStringLiteral("order_edit_result_collect"));

    clickShown("sendEditWhatsapp");
    ASSERT_TRUE(until([&] { return !fakes().urlLauncher->opened.empty(); }));
    const QUrl opened = fakes().urlLauncher->opened.back();
    EXPECT_EQ(opened.host(), QStringLiteral("wa.me"));
    EXPECT_TRUE(QUrlQuery(opened).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded).contains(u("يبقى عليك 3000")));

    // The launcher refuses: the merchant is told.
    fakes().urlLauncher->answer = false;
    clickShown("sendEditWhatsapp");
    EXPECT_TRUE(sawSnack(u("تعذّر فتح واتساب.")));

    clickShown("resultBack");
    const std::optional<QVariant> result = closedWith();
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->toBool());
}

TEST_F(OrderEditScreenTest, LowerPriceAndDiscountSayWhatToGiveBack) {
    const std::string id = idOf("ORD-1044");
    openEdit("ORD-1044");
    type(find<QLineEdit>("editLinePrice"), QStringLiteral("2000"));
    type(find<QLineEdit>("editDiscount"), QStringLiteral("500"));
    EXPECT_EQ(textOf("sumDiscountValue"), u("− 500 ل.س"));
    EXPECT_EQ(textOf("sumTotalValue"), u("1,500 ل.س"));

    clickShown("saveOrderEdit");
    ASSERT_TRUE(until([&] { return shown("orderEditResult"); }));
    const Json body = lastSaveBody(id);
    EXPECT_EQ(body["items"][0]["unit_price"], 2000.0);
    EXPECT_TRUE(body["items"][0].contains("id"));
    EXPECT_EQ(body["discount_type"], "amount");
    EXPECT_EQ(body["discount_value"], 500.0);
    EXPECT_EQ(textOf("differenceNoticeTitle"), u("الطلب مدفوع — تعيد للزبون 1,500 ل.س"));
}

// The row of the sheet whose name is exactly `name`.
QWidget* pickNamed(const std::vector<QWidget*>& rows, const QString& name) {
    for (QWidget* row : rows)
        for (auto* l : row->findChildren<QLabel*>())
            if (l->text() == name) return row;
    return nullptr;
}

TEST_F(OrderEditScreenTest, PickingAVariantTwiceRaisesItsLineAndSoldOutRowsAreDisabled) {
    openEdit("ORD-1045");
    for (int round = 0; round < 2; ++round) {
        clickShown("addOrderProduct");
        auto* search = qobject_cast<QLineEdit*>(top("addProductSearch"));
        ASSERT_NE(search, nullptr);
        search->insert(u("قميص قطن 1"));
        ASSERT_TRUE(until([&] { return pickNamed(visible("addProductPick"), u("قميص قطن 1")) != nullptr; }));
        // No stock left: shown, but not to be picked.
        QWidget* soldOut = pickNamed(visible("addProductPick"), u("قميص قطن 1"));
        EXPECT_FALSE(soldOut->isEnabled());
        EXPECT_TRUE(soldOut->findChild<QLabel*>("addProductPickSubtitle")->text().endsWith(u("نفد")));
        QWidget* wanted = pickNamed(visible("addProductPick"), u("قميص قطن 11"));
        ASSERT_NE(wanted, nullptr);
        ASSERT_TRUE(wanted->isEnabled());
        click(wanted);
        ASSERT_TRUE(gone("addProductSheet"));
    }
    const auto qty = visible<QLineEdit>("editLineQty");
    ASSERT_EQ(qty.size(), 3u);
    EXPECT_EQ(qty[2]->text(), QStringLiteral("2"));
    // 2 × 7,500 + 12,000 + 2 × 11,000
    EXPECT_EQ(textOf("sumTotalValue"), u("49,000 ل.س"));
}

TEST_F(OrderEditScreenTest, QuantityKeepsWithinOneAndTheLineLimit) {
    openEdit("ORD-1045");  // two lines: 2 × 7,500 with a limit of 7, and 1 × 12,000
    auto qty = visible<QLineEdit>("editLineQty");
    ASSERT_EQ(qty.size(), 2u);
    type(qty[0], QStringLiteral("0"));
    EXPECT_EQ(qty[0]->text(), QStringLiteral("1"));
    EXPECT_FALSE(visible<QPushButton>("editLineMinus")[0]->isEnabled());
    type(qty[0], QStringLiteral("40"));
    EXPECT_EQ(qty[0]->text(), QStringLiteral("7"));
    EXPECT_FALSE(visible<QPushButton>("editLinePlus")[0]->isEnabled());
    click(visible<QPushButton>("editLineMinus")[0]);
    EXPECT_EQ(qty[0]->text(), QStringLiteral("6"));
    EXPECT_EQ(visible<QLabel>("editLineTotal")[0]->text(), u("45,000 ل.س"));
    EXPECT_EQ(textOf("sumTotalValue"), u("57,000 ل.س"));
}

TEST_F(OrderEditScreenTest, NothingChangedSaysSoAndClosesWithFalse) {
    openEdit("ORD-1045");  // cash on delivery: no money notice
    EXPECT_FALSE(edit->isDirty());
    clickShown("saveOrderEdit");
    ASSERT_TRUE(until([&] { return shown("orderEditResult"); }));
    EXPECT_EQ(textOf("resultNoticeTitle"), u("لم يتغيّر شيء"));
    EXPECT_FALSE(shown("differenceNotice"));
    EXPECT_FALSE(shown("sendEditWhatsapp"));
    clickShown("resultBack");
    const std::optional<QVariant> result = closedWith();
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->toBool());
}

TEST_F(OrderEditScreenTest, GuardAsksOnlyWhenSomethingChanged) {
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"shipping retyped as 0.0", [this] { type(find<QLineEdit>("editShipping"), QStringLiteral("0.0")); }},
        {"discount kind", [this] { clickShown("discountPercentKind"); }},
        {"notes", [this] { QTest::keyClicks(find<QPlainTextEdit>("editNotes"), QStringLiteral("x")); }},
        {"a quantity", [this] { click(visible<QPushButton>("editLinePlus")[0]); }},
        {"a removed line", [this] { click(visible<QPushButton>("editLineRemove")[1]); }},
    };
    // The page the edit goes back to.
    (void)root->push(new kit::Page(u("الطلب")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openEdit("ORD-1045");
        EXPECT_FALSE(edit->isDirty());
        c.change();
        EXPECT_TRUE(edit->isDirty());
        EXPECT_TRUE(edit->goBack());
        ASSERT_NE(top("discardChangesDialog"), nullptr);
        clickShown("leaveWithoutSaving");
        ASSERT_TRUE(until([&] { return root->currentPage() != edit; }));
        (void)closedWith();
        ASSERT_TRUE(gone("discardChangesDialog"));
    }

    // Unchanged: back leaves at once.
    openEdit("ORD-1045");
    EXPECT_TRUE(edit->goBack());
    EXPECT_TRUE(until([&] { return root->currentPage() != edit; }));
    EXPECT_FALSE(shown("discardChangesDialog"));
}

TEST_F(OrderEditScreenTest, ShippedOrderIsBlockedWithTheServersReason) {
    openEdit("ORD-1042", false);
    ASSERT_TRUE(until([&] { return shown("blockedNotice"); }));
    EXPECT_EQ(textOf("blockedNoticeTitle"), u("لا يُعدَّل"));
    EXPECT_FALSE(textOf("blockedNoticeBody").isEmpty());
    EXPECT_FALSE(shown("saveOrderEdit"));
    EXPECT_FALSE(shown("orderEditEditor"));
    clickShown("blockedBack");
    EXPECT_FALSE(closedWith().has_value());
}

TEST_F(OrderEditScreenTest, FailuresEndTheBusyStateAndKeepTheInput) {
    const std::string id = idOf("ORD-1045");
    // A load answer that is not an object is shown like any failure, with a retry.
    server.on("GET", api("/dashboard/orders/" + id + "/edit"), [](const Request&) { return Response::json({{"data", 5}}); });
    openEdit("ORD-1045", false);
    ASSERT_TRUE(until([&] { return shown("orderEditRetry"); }));
    EXPECT_FALSE(shown("orderEditEditor"));

    server.on("GET", api("/dashboard/orders/" + id + "/edit"), [](const Request&) {
        return Response::json({{"message", "الطلب مقفل الآن"}}, 409);
    });
    clickShown("orderEditRetry");
    ASSERT_TRUE(until([&] {
        for (auto* l : window->findChildren<QLabel*>())
            if (l->isVisible() && l->text() == u("الطلب مقفل الآن")) return true;
        return false;
    }));

    // Another order loads; its save fails with the server's message.
    const std::string fresh = idOf("ORD-1044");
    auto* screen = new OrderEditScreen(QString::fromStdString(fresh));
    (void)root->push(screen);
    ASSERT_TRUE(until([&] { return screen->findChild<QWidget*>("orderEditEditor")->isVisible(); }));
    failing("PUT", "/dashboard/orders/" + fresh, 422, "الكمية أكبر من المتوفّر");
    auto* shipping = screen->findChild<QLineEdit*>("editShipping");
    type(shipping, QStringLiteral("1500"));
    auto* save = screen->findChild<QPushButton*>("saveOrderEdit");
    click(save);
    ASSERT_TRUE(until([&] {
        auto* t = screen->findChild<QLabel*>("saveErrorNoticeBody");
        return t && t->text() == u("الكمية أكبر من المتوفّر");
    }));
    EXPECT_TRUE(save->isEnabled());
    EXPECT_EQ(shipping->text(), QStringLiteral("1500"));
    EXPECT_TRUE(screen->isDirty());
}

TEST_F(OrderEditScreenTest, EditorLooksRightToLeft) {
    openEdit("ORD-1045");
    type(find<QLineEdit>("editDiscount"), QStringLiteral("10"));
    clickShown("discountPercentKind");
    harness::drainEvents(50);
    harness::saveScreenshot(window.get(), QStringLiteral("order_edit_editor"));
    harness::saveScreenshot(find("orderEditEditor"), QStringLiteral("order_edit_editor_full"));
    EXPECT_EQ(textOf("sumDiscountValue"), u("− 2,700 ل.س"));
    EXPECT_EQ(edit->layoutDirection(), Qt::RightToLeft);
}

// ---------------------------------------------------------------- invoice

TEST_F(OrderEditScreenTest, InvoiceIsShownCopiedAndSent) {
    const std::string id = idOf("ORD-1045");
    auto* screen = open<InvoiceScreen>(QString::fromStdString(id), QStringLiteral("ORD-1045"));
    EXPECT_EQ(screen->title(), u("فاتورة ORD-1045"));
    ASSERT_TRUE(until([&] { return shown("copyInvoice"); }));
    EXPECT_EQ(textOf("invoiceNumberValue"), QStringLiteral("INV-1045"));
    auto* chip = find<StatusChip>("invoicePaidChip");
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->label(), u("غير مدفوعة"));
    EXPECT_EQ(visible("invoiceLine").size(), 2u);
    EXPECT_TRUE(shown("invoiceNotes"));
    harness::drainEvents(50);
    harness::saveScreenshot(window.get(), QStringLiteral("order_invoice"));
    harness::saveScreenshot(find("invoiceBody"), QStringLiteral("order_invoice_full"));

    const Json answer = runTask(ApiClient::get(QString::fromStdString("/dashboard/orders/" + id + "/invoice")));
    const QString expected = order_edit::invoiceText(Invoice::fromJson(answer["data"]));
    EXPECT_TRUE(expected.startsWith(u("فاتورة رقم INV-1045\n")));

    clickShown("copyInvoice");
    EXPECT_EQ(fakes().clipboard->value, expected);
    EXPECT_TRUE(sawSnack(u("نُسخت الفاتورة")));

    clickShown("sendInvoice");
    ASSERT_TRUE(until([&] { return !fakes().urlLauncher->opened.empty(); }));
    const QUrl opened = fakes().urlLauncher->opened.back();
    EXPECT_EQ(opened.host(), QStringLiteral("wa.me"));
    EXPECT_EQ(opened.path(), QStringLiteral("/"));
    EXPECT_EQ(QUrlQuery(opened).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), expected);
}

TEST_F(OrderEditScreenTest, InvoiceFailureOffersRetryAndNoActions) {
    const std::string id = idOf("ORD-1044");
    failing("GET", "/dashboard/orders/" + id + "/invoice", 500, "رسالة الخادم");
    open<InvoiceScreen>(QString::fromStdString(id), QStringLiteral("ORD-1044"));
    ASSERT_TRUE(until([&] { return shown("invoiceRetry"); }));
    EXPECT_EQ(textOf("invoiceErrorText"), u("تعذّر تحميل الفاتورة"));
    EXPECT_FALSE(shown("copyInvoice"));
    EXPECT_FALSE(shown("sendInvoice"));
}

}  // namespace
