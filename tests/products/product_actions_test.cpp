/*
 * Drives the products screen through its per-row and bulk actions against a fake store server,
 * checking the request bodies, the snacks shown and how the list reloads. The fixture opens the
 * screen, waits for the first page of 20 rows, and wraps the steps the tests repeat: opening a
 * row's options sheet, right-clicking cards to select them, opening the bulk menu and finding the
 * snack's undo button. Many steps wait for the previous sheet or dialog to disappear first.
 * Otherwise a later lookup could find a widget with the same name that is still fading out.
 */
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollBar>

#include "products/products_fixture.h"
#include "screens/products/product_list_view.h"
#include "screens/products/products_screen.h"
#include "screens/products/section_brand_sale.h"
#include "ui/alert_dialog.h"
#include "ui/app_sheet.h"
#include "widgets/choice_chip.h"
#include "kit/controls.h"

namespace products_test {
namespace {

// Every test starts on an open products screen whose model already holds the first 20 rows.
class ProductActionsTest : public ProductsTest {
protected:
    void SetUp() override {
        ProductsTest::SetUp();
        // An empty string opens the screen with no category.
        screen = open<ProductsScreen>(QString());
        list = find<ProductListView>("productList");
        // Waiting here keeps every test's row indexes valid from the first line.
        ASSERT_TRUE(until([&] { return rows() == 20; }));
    }
    // Reads from the view's live model, so the values change after each reload or optimistic
    // removal.
    int rows() const { return list->productModel()->rowCount(); }
    const Product& at(int row) const { return *list->productModel()->at(row); }
    std::string idAt(int row) const { return at(row).id.toStdString(); }

    // Opens the row's options and picks one entry.
    void rowAction(int row, const char* key) {
        // The last sheet fades out before the next one opens.
        ASSERT_TRUE(until([&] { return visible<QWidget>("productActions").empty(); }));
        // The options sheet opens from a left click on the row's menu button, not on the card
        // itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->menuButtonRect(row).center());
        QWidget* menu = top("productActions");
        ASSERT_NE(menu, nullptr);
        // The key becomes the object name of the entry, so "toggle" picks "action_toggle".
        const QString name = QStringLiteral("action_") + QString::fromLatin1(key);
        click(menu->findChild<QWidget*>(name));
    }
    void choose(std::initializer_list<int> rowsToPick) {
        // A right click on a card toggles it into the selection, and the screen enters selection
        // mode on the first one.
        for (int r : rowsToPick) QTest::mouseClick(list->viewport(), Qt::RightButton, {}, list->cardRect(r).center());
    }
    QWidget* openBulk() {
        (void)until([&] { return visible<QWidget>("bulkMenu").empty(); });
        click(find("bulkActions"));
        return top("bulkMenu");
    }
    Json lastBody(const std::string& method, const std::string& path) const {
        const auto r = requests(method, path);
        // Returns an empty Json when no matching request was made, so a missing call shows up as a
        // failed comparison, not a crash.
        return r.empty() ? Json() : r.back().json();
    }
    QPushButton* undoButton() {
        QPushButton* found = nullptr;
        (void)until([&] {
            // Keeps the last visible undo button found, so a hidden one left behind by an earlier
            // snack is skipped.
            for (auto* b : window->findChildren<QPushButton*>(QStringLiteral("appSnackAction")))
                if (b->isVisible()) found = b;
            return found != nullptr;
        }, 2000);
        return found;
    }

    ProductsScreen* screen = nullptr;
    ProductListView* list = nullptr;
};

// The toggle switches an active product to draft. "soon" flips coming-soon on and back off. Moving
// the first row up is refused with no reload, and moving it down reloads so the product lands at
// row 1.
TEST_F(ProductActionsTest, ShowHideComingSoonAndMove) {
    const std::string id = idAt(0);
    const QString name = at(0).name;
    ASSERT_TRUE(at(0).isActive());

    size_t loads = listRequests();
    rowAction(0, "toggle");
    ASSERT_TRUE(sawSnack(u("تم إيقاف «") + name + u("»")));
    EXPECT_EQ(lastBody("PATCH", "/dashboard/products/" + id + "/status"), Json({{"status", "draft"}}));
    // The list reloads exactly once after the status change, and the reloaded row is no longer
    // active.
    ASSERT_TRUE(until([&] { return listRequests() == loads + 1 && !at(0).isActive(); }));

    rowAction(0, "soon");
    ASSERT_TRUE(sawSnack(u("«") + name + u("» أصبح «قريبًا» — يظهر لكن لا يمكن طلبه")));
    EXPECT_EQ(lastBody("PATCH", "/dashboard/products/" + id + "/coming-soon"), Json({{"is_coming_soon", true}}));
    ASSERT_TRUE(until([&] { return at(0).isComingSoon; }));
    rowAction(0, "soon");
    ASSERT_TRUE(sawSnack(u("«") + name + u("» عاد متاحًا للطلب")));
    ASSERT_TRUE(until([&] { return !at(0).isComingSoon; }));
    // Lets the last snack and sheet settle, so the move below starts from a quiet screen.
    harness::drainEvents(50);

    loads = listRequests();
    rowAction(0, "up");
    ASSERT_TRUE(sawSnack(u("هذا أول منتج")));
    EXPECT_EQ(lastBody("POST", "/dashboard/products/" + id + "/move"), Json({{"direction", "up"}}));
    harness::drainEvents(100);
    // The server refused the move, so the count of list loads must not change.
    EXPECT_EQ(listRequests(), loads) << "nothing moved: no reload";

    rowAction(0, "down");
    ASSERT_TRUE(until([&] { return listRequests() == loads + 1 && at(1).id.toStdString() == id; }));
    EXPECT_EQ(lastBody("POST", "/dashboard/products/" + id + "/move"), Json({{"direction", "down"}}));
}

// When the duplicate answer carries a product, the copy opens in the edit form. After going back,
// the reloaded list shows the copy first with a copy suffix. When the answer's data is not a
// product, nothing is shown and no page opens.
TEST_F(ProductActionsTest, CopyOpensTheCopyUnlessTheAnswerNamesNone) {
    const QString name = at(2).name;
    const int depth = root->depth();
    rowAction(2, "copy");
    ASSERT_TRUE(sawSnack(u("انعملت نسخة من «") + name + u("» — عدّلها وفعّلها")));
    ASSERT_TRUE(until([&] { return root->depth() == depth + 1; })) << "the copy opens in the edit form";
    root->pop();
    ASSERT_TRUE(until([&] { return root->depth() == depth && rows() == 20 && at(0).name == name + u(" (نسخة)"); }));

    // This handler answers every duplicate call with a plain string, so the client gets no product
    // to open.
    server.on("POST", api("/dashboard/products/[^/]+/duplicate"),
              [](const fakestore::Request&) { return fakestore::Response::json({{"data", "ok"}}); });
    snacks.clear();
    rowAction(3, "copy");
    ASSERT_TRUE(until([&] { return server.requestCount("POST", api("/dashboard/products/" + idAt(3) + "/duplicate")) == 1; }));
    harness::drainEvents(150);
    // No snack at all, not even the copy message, is expected when the answer names no product.
    EXPECT_TRUE(snacks.empty());
    EXPECT_EQ(root->depth(), depth);
}

// The name field starts with the product's name and holds at most 60 characters. Spaces around the
// typed name are stripped before it is sent and shown, and saving a template does not reload the
// list.
TEST_F(ProductActionsTest, SaveAsTemplateSendsTheTrimmedName) {
    const std::string id = idAt(1);
    const size_t loads = listRequests();
    rowAction(1, "template");
    QWidget* dialog = top("templateNameDialog");
    ASSERT_NE(dialog, nullptr);
    auto* field = in<QLineEdit>(dialog, "templateName");
    EXPECT_EQ(field->text(), at(1).name);
    EXPECT_EQ(field->maxLength(), 60);
    field->setText(u("  قالب صيفي "));
    click(in(dialog, "templateSave"));
    ASSERT_TRUE(sawSnack(u("انحفظ القالب «قالب صيفي» — بتلاقيه بـ«منتج جديد» ← «من قالب»")));
    EXPECT_EQ(lastBody("POST", "/dashboard/product-templates"), Json({{"product_id", id}, {"name", "قالب صيفي"}}));
    EXPECT_EQ(listRequests(), loads);
}

TEST_F(ProductActionsTest, DeleteWithUndo) {
    // Undone: the row comes back where it was and nothing is sent.
    SnackMessenger::instance().setTimeScale(1.0);
    const Product second = at(1);
    rowAction(1, "delete");
    // The row leaves the model at once, before any request, so the next product moves up to row 1.
    ASSERT_TRUE(until([&] { return rows() == 19; }));
    EXPECT_NE(at(1).id, second.id);
    QPushButton* undo = undoButton();
    ASSERT_NE(undo, nullptr);
    click(undo);
    // Undo puts the same product back at its old index 1, not at the end.
    ASSERT_TRUE(until([&] { return rows() == 20 && at(1).id == second.id; }));
    harness::drainEvents(50);
    EXPECT_EQ(requests("DELETE", "/dashboard/products/" + second.id.toStdString()).size(), 0u);

    // Run out: one DELETE, the row stays gone and the list does not reload.
    SnackMessenger::instance().setTimeScale(0.01);
    const size_t loads = listRequests();
    rowAction(1, "delete");
    ASSERT_TRUE(sawSnack(u("انحذف «") + second.name + u("»")));
    ASSERT_TRUE(until([&] { return requests("DELETE", "/dashboard/products/" + second.id.toStdString()).size() == 1; }));
    harness::drainEvents(100);
    EXPECT_EQ(rows(), 19);
    // The delete is already reflected locally, so no reload follows it.
    EXPECT_EQ(listRequests(), loads);
}

// A 422 answer with a message makes the client show that message and put the removed product back
// at row 0.
TEST_F(ProductActionsTest, RefusedDeletePutsTheRowBackWithTheServersMessage) {
    const Product first = at(0);
    server.on("DELETE", api("/dashboard/products/" + first.id.toStdString()), [](const fakestore::Request&) {
        return fakestore::Response::json({{"message", "لا يمكن حذف منتج عليه طلبات مفتوحة."}}, 422);
    });
    rowAction(0, "delete");
    ASSERT_TRUE(sawSnack(u("لا يمكن حذف منتج عليه طلبات مفتوحة.")));
    ASSERT_TRUE(until([&] { return rows() == 20 && at(0).id == first.id; }));
}

// The pending delete must still be sent after the screen is removed from the navigation root, once
// its undo window closes.
TEST_F(ProductActionsTest, DeleteGoesOutAfterTheScreenWasLeft) {
    SnackMessenger::instance().setTimeScale(1.0);
    const std::string id = idAt(0);
    rowAction(0, "delete");
    ASSERT_TRUE(until([&] { return rows() == 19; }));
    // After removal the screen pointer is cleared, so the test never touches the deleted page
    // again.
    root->removeRoute(screen);
    screen = nullptr;
    harness::drainEvents(50);
    common::hideCurrentSnack();  // the undo window closes without undo
    ASSERT_TRUE(until([&] { return requests("DELETE", "/dashboard/products/" + id).size() == 1; }));
}

// Each case selects rows 0 and 1, runs one bulk action through its follow-up step, and checks the
// snack, the POST body and that the selection was emptied.
TEST_F(ProductActionsTest, BulkActionsSendTheirBodiesAndCountTheSelection) {
    struct Case {
        const char* action;
        const char* message;
        Json expected;  // without product_ids
    };
    // An action containing "-" uses the part before it as the menu key, so "source-supplier" opens
    // the same source sheet as "source" but fills the field instead of switching kind.
    const Case cases[] = {
        {"show", "ظهروا 2 منتج بالمتجر", {{"action", "set_status"}, {"status", "active"}}},
        {"hide", "انخفوا 2 منتج", {{"action", "set_status"}, {"status", "draft"}}},
        {"move", "انتقلوا 2 منتج", {{"action", "move_category"}, {"category_id", nullptr}}},
        {"source", "انشال الماركة عن 2 منتج", {{"action", "set_brand"}, {"value", ""}}},
        {"source-supplier", "صار المورد «مستودع حلب» لـ2 منتج", {{"action", "set_supplier"}, {"value", "مستودع حلب"}}},
        {"delete", "انحذفوا 2 منتج", {{"action", "delete"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // Deleting in an earlier case shrinks the list, so the test waits until at least two rows
        // exist before reading their ids.
        ASSERT_TRUE(until([&] { return rows() >= 2; }));
        // The ids are read before selecting, so they match the order in which the rows are chosen.
        const Json ids = Json::array({idAt(0), idAt(1)});
        choose({0, 1});
        QWidget* menu = openBulk();
        ASSERT_NE(menu, nullptr);
        const std::string action = c.action;
        // For "source-supplier", find returns the index of "-" and substr keeps "source". For an
        // action without "-", npos keeps the whole string.
        const std::string key = action.substr(0, action.find('-'));
        click(in(menu, ("action_" + key).c_str()));
        if (key == "move") {
            QWidget* chooser = top("moveChooser");
            // Choosing no category sends category_id as null.
            click(in(chooser, "moveNone"));
        } else if (key == "source") {
            QWidget* sheet = top("bulkSourceSheet");
            auto* field = in<QLineEdit>(sheet, "sourceField");
            auto* apply = in<kit::BusyButton>(sheet, "sourceApply");
            if (action == "source") {
                // Switching to the brand kind with an empty field turns the button into a removal,
                // which sends an empty value.
                click(in(sheet, "sourceBrand"));
                EXPECT_EQ(apply->label(), u("شيله عن المحدّد"));
            } else {
                // The surrounding spaces are trimmed before sending, so the body carries the bare
                // supplier name.
                field->setText(u(" مستودع حلب "));
                EXPECT_EQ(apply->label(), u("حطّه لـ2 منتج"));
            }
            click(apply);
        } else if (key == "delete") {
            QWidget* dialog = top("bulkDeleteDialog");
            auto* alert = qobject_cast<AlertDialog*>(dialog);
            ASSERT_NE(alert, nullptr);
            EXPECT_EQ(alert->titleLabel()->text(), u("حذف 2 منتج؟"));
            EXPECT_EQ(alert->messageLabel()->text(), u("بينشالوا من متجرك. الطلبات القديمة بتضلّ متل ما هي."));
            click(in(dialog, "bulkDeleteDialogOk"));
        }
        ASSERT_TRUE(sawSnack(u(c.message)));
        Json expected = c.expected;
        Json body = lastBody("POST", "/dashboard/products/bulk");
        // product_ids are checked on their own, then removed so the rest of the body can be
        // compared with the case's expected Json.
        EXPECT_EQ(body["product_ids"], ids);
        body.erase("product_ids");
        EXPECT_EQ(body, expected);
        // While anything is selected the title shows the count, so the plain screen title proves
        // the selection was emptied.
        EXPECT_EQ(screen->title(), u("المنتجات")) << "the selection is emptied";
        snacks.clear();
        // The next step must not meet this one's sheet fading out with the same names (on a
        // loaded machine its field and button were filled and pressed instead).
        ASSERT_TRUE(gone("bulkSourceSheet"));
        ASSERT_TRUE(gone("moveChooser"));
        ASSERT_TRUE(gone("bulkDeleteDialog"));
        harness::drainEvents(50);
    }
}

// The suggestion answer holds 14 brands and 2 suppliers. The sheet starts on the supplier kind,
// shows at most 12 brands in the order received, keeps them when the field changes, and fills the
// field when a chip is tapped.
TEST_F(ProductActionsTest, SourceSheetOffersTheFirstTwelveOfTheChosenKind) {
    brand_suggestions::resetForTests();
    Json brands = Json::array();
    for (int i = 1; i <= 14; ++i) brands.push_back("ماركة " + std::to_string(i));
    // An ampersand in the third brand checks escaping: Qt button text treats a single & as a
    // shortcut marker, so the chip text holds it doubled.
    brands[2] = "H&M";
    server.on("GET", api("/dashboard/products/brand-suggestions"), [brands](const fakestore::Request&) {
        return fakestore::Response::json({{"brands", brands}, {"suppliers", {"مستودع حلب", "الأمل"}}});
    });
    auto chips = [&](QWidget* sheet) {
        QStringList out;
        for (auto* chip : sheet->findChildren<QPushButton*>(QStringLiteral("sourceSuggestion")))
            if (chip->isVisibleTo(sheet)) out << chip->text();
        return out;
    };
    choose({0, 1});
    click(in(openBulk(), "action_source"));
    QWidget* sheet = top("bulkSourceSheet");
    ASSERT_NE(sheet, nullptr);
    // The supplier chips arrive only after the suggestion request is answered, hence the wait.
    ASSERT_TRUE(until([&] { return chips(sheet).size() == 2; }));
    EXPECT_EQ(chips(sheet), QStringList({u("مستودع حلب"), u("الأمل")})) << "the supplier kind is chosen first";

    click(in(sheet, "sourceBrand"));
    QStringList expected;
    for (int i = 1; i <= 12; ++i) expected << u("ماركة ") + QString::number(i);
    expected[2] = QStringLiteral("H&&M");
    ASSERT_TRUE(until([&] { return chips(sheet).size() == 12; }));
    EXPECT_EQ(chips(sheet), expected) << "in the order received, not filtered by the field";
    auto* field = in<QLineEdit>(sheet, "sourceField");
    field->setText(QStringLiteral("zzz"));
    harness::drainEvents(20);
    // Typing text that matches nothing still leaves all 12 chips, so the field does not filter
    // them.
    EXPECT_EQ(chips(sheet).size(), 12);

    QPushButton* third = nullptr;
    for (auto* chip : sheet->findChildren<QPushButton*>(QStringLiteral("sourceSuggestion")))
        if (chip->text() == QStringLiteral("H&&M")) third = chip;
    ASSERT_NE(third, nullptr);
    // The chip's visibility is awaited before measuring geometry, so the layout has been done.
    ASSERT_TRUE(until([&] { return third->isVisible(); }));
    for (auto* chip : sheet->findChildren<QPushButton*>(QStringLiteral("sourceSuggestion")))
        EXPECT_TRUE(sheet->rect().contains(QRect(chip->mapTo(sheet, QPoint()), chip->size())))
            << "the chips wrap inside the sheet: " << chip->text().toStdString();
    harness::saveScreenshot(sheet, QStringLiteral("bulk_source_brands"));
    click(third);
    // Tapping the chip copies the brand with a single ampersand, not the escaped button text.
    EXPECT_EQ(field->text(), QStringLiteral("H&M"));
    click(in(sheet, "sourceApply"));
    ASSERT_TRUE(sawSnack(u("صار الماركة «H&M» لـ2 منتج")));
    Json body = lastBody("POST", "/dashboard/products/bulk");
    EXPECT_EQ(body["action"], "set_brand");
    EXPECT_EQ(body["value"], "H&M");
}

// For each step (the bulk menu itself, then the follow-up of move, source and delete), closing
// without choosing leaves one row selected, turns the bulk button back on and sends no bulk
// request.
TEST_F(ProductActionsTest, DismissingAnyStepLeavesTheSelectionAndSendsNothing) {
    choose({0});
    // The empty key stands for closing the bulk menu directly, before any action is picked.
    for (const char* key : {"", "move", "source", "delete"}) {
        SCOPED_TRACE(key);
        QWidget* menu = openBulk();
        ASSERT_NE(menu, nullptr);
        if (std::string(key).empty()) {
            app_sheet::close(menu);
        } else {
            click(in(menu, (std::string("action_") + key).c_str()));
            const char* next = std::string(key) == "move" ? "moveChooser"
                               : std::string(key) == "source" ? "bulkSourceSheet" : "bulkDeleteDialog";
            app_sheet::close(top(next));
        }
        // The bulk button is disabled while a step is open, so its return to enabled shows the
        // flow ended.
        ASSERT_TRUE(until([&] { return find<QAbstractButton>("bulkActions")->isEnabled(); }));
        EXPECT_EQ(screen->title(), u("1 محدّد"));
        // Waiting for the menu to go keeps the next iteration from finding this one's menu.
        ASSERT_TRUE(until([&] { return visible<QWidget>("bulkMenu").empty(); }));
    }
    EXPECT_EQ(requests("POST", "/dashboard/products/bulk").size(), 0u);
}

// Five rows are selected and the third one's duplicate fails. Copies go out one at a time in
// selection order and stop at that failure. The list reloads once at the end, and two quick
// presses of the bulk button open a single menu.
TEST_F(ProductActionsTest, BulkCopyStopsAtTheFirstFailureAndADoublePressOpensOneMenu) {
    const std::string failing = idAt(2);
    server.on("POST", api("/dashboard/products/" + failing + "/duplicate"), [](const fakestore::Request&) {
        return fakestore::Response::json({{"message", "وصلت لحد المنتجات بباقتك."}}, 422);
    });
    choose({0, 1, 2, 3, 4});
    auto* bulk = find<QAbstractButton>("bulkActions");
    click(bulk);
    click(bulk);
    ASSERT_NE(top("bulkMenu"), nullptr);
    harness::drainEvents(50);
    // The second press must not stack another bulk menu on top of the first.
    EXPECT_EQ(visible<QWidget>("bulkMenu").size(), 1u);
    const size_t listed = requests("GET", "/dashboard/products").size();
    click(in(top("bulkMenu"), "action_copy"));
    ASSERT_TRUE(sawSnack(u("انعملت 2 نسخة، ووقفنا: وصلت لحد المنتجات بباقتك.")));
    harness::drainEvents(200);
    EXPECT_EQ(requests("GET", "/dashboard/products").size(), listed + 1) << "the list loads once, after the copies";
    size_t copies = 0;
    for (const auto& r : server.requests())
        if (r.method == "POST" && r.path.ends_with("/duplicate")) ++copies;
    // Three posts: the two that succeeded and the one that failed. Rows 3 and 4 are never tried.
    EXPECT_EQ(copies, 3u) << "one at a time, in selection order, none after the failure";
    EXPECT_EQ(screen->title(), u("المنتجات"));
}

// Export carries only the status filter, not the search, and shares the file that comes back. A
// server-given filename with encoded slashes, backslashes, dot segments and a control byte is
// reduced to a plain name. A 503 answer shows its message.
TEST_F(ProductActionsTest, ExportSharesASafelyNamedWorkbookOfTheStatusFilter) {
    click(find("statusChip_draft"));
    find<QLineEdit>("productSearch")->setText(u("قميص"));
    QTest::keyClick(find<QLineEdit>("productSearch"), Qt::Key_Return);
    harness::drainEvents(100);
    click(find("productsTools"));
    click(in(top("productToolsMenu"), "sheetMenuRow_export"));
    ASSERT_TRUE(sawSnack(u("نجهّز الملف…")));
    ASSERT_TRUE(until([&] { return fakes().share->files.size() == 1; }));
    const auto asked = requests("GET", "/dashboard/products/export").back();
    EXPECT_EQ(asked.param("format"), "xlsx");
    EXPECT_EQ(asked.param("status"), "draft");
    // The search was submitted above, yet the export request sends it empty.
    EXPECT_EQ(asked.param("search"), "");
    EXPECT_TRUE(QFileInfo(fakes().share->files.back()).fileName().startsWith(u("products-")));

    server.on("GET", api("/dashboard/products/export"), [](const fakestore::Request&) {
        // The body only needs to be some bytes, since the test checks just the saved name.
        fakestore::Response r = fakestore::Response::text("PK", 200, "application/octet-stream");
        r.headers.push_back({"Content-Disposition", "attachment; filename=\"..%2F..%5Cevil%01name.xlsx\""});
        return r;
    });
    // The tools menu from the previous export must be gone before it is opened again.
    ASSERT_TRUE(until([&] { return visible<QWidget>("productToolsMenu").empty(); }));
    click(find("productsTools"));
    click(in(top("productToolsMenu"), "sheetMenuRow_export"));
    ASSERT_TRUE(until([&] { return fakes().share->files.size() == 2; }));
    const QFileInfo saved(fakes().share->files.back());
    // Path separators, dots and the control byte are all dropped from the saved name, leaving just
    // the name and extension.
    EXPECT_EQ(saved.fileName(), u("evilname.xlsx"));
    EXPECT_FALSE(saved.absoluteFilePath().contains(u("..")));

    server.on("GET", api("/dashboard/products/export"), [](const fakestore::Request&) {
        return fakestore::Response::json({{"message", "التصدير متوقف مؤقتًا."}}, 503);
    });
    ASSERT_TRUE(until([&] { return visible<QWidget>("productToolsMenu").empty(); }));
    click(find("productsTools"));
    click(in(top("productToolsMenu"), "sheetMenuRow_export"));
    ASSERT_TRUE(sawSnack(u("التصدير متوقف مؤقتًا.")));
}

// For each link the server returns, the preview shows the failure snack and hands nothing to the
// URL launcher.
TEST_F(ProductActionsTest, StorePreviewLinksThatAreNotWebLinksAreNeverOpened) {
    const char* const links[] = {"javascript:alert(1)", "file:///etc/passwd", "smb://files.example/share", "http:///x",
                                 "https:///x", "http://demo.kavrel.test/products/p-1"};
    for (const char* link : links) {
        SCOPED_TRACE(link);
        // Capturing link by value keeps the handler correct after the loop moves to the next
        // element.
        server.on("GET", api("/dashboard/products/[^/]+/preview-link"),
                  [link](const fakestore::Request&) { return fakestore::Response::json({{"url", link}}); });
        // Both records are cleared each round, so one link's result cannot satisfy the next link's
        // checks.
        fakes().urlLauncher->opened.clear();
        snacks.clear();
        rowAction(0, "preview");
        EXPECT_TRUE(sawSnack(u("تعذّر فتح المعاينة — تأكّد من الاتصال وجرّب مرّة تانية.")));
        EXPECT_TRUE(fakes().urlLauncher->opened.empty());
    }
}

}  // namespace
}  // namespace products_test
