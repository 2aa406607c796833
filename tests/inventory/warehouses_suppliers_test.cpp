// Warehouses, suppliers and the movement log against the seeded store: forms and their
// checks, the default mark moving, stop and reactivate, deletes behind the undo window.

#include <QLineEdit>
#include <QPushButton>

#include "core/formatters.h"
#include "inventory/inventory_fixture.h"
#include "screens/inventory/movements_screen.h"
#include "screens/inventory/suppliers_screen.h"
#include "screens/inventory/warehouses_screen.h"
#include "services/inventory_service.h"
#include "ui/app_sheet.h"
#include "kit/load_view.h"
#include "widgets/app_switch.h"

namespace inventory_test {
namespace {

// Drives the warehouses, suppliers and movements screens against the fixture's seeded store and
// recording server, and checks both what each screen shows and which requests were sent. Widgets
// are found by object name or by exact visible text. The helpers below find a row by one of its
// labels, a visible button by its text, a sheet action through its label's parent, and count sent
// requests by method and path prefix. Each test opens a screen, waits with until for rows loaded
// from the server, acts by clicking, then asserts on the UI and on the request log.
class PlacesTest : public InventoryTest {
protected:
    // The row of the warehouse or supplier with that name.
    QWidget* rowNamed(const char* rowName, const QString& name) {
        // Every widget with the row's object name is a candidate, across all screens still alive
        // under the window.
        for (QWidget* row : window->findChildren<QWidget*>(QString::fromLatin1(rowName))) {
            // Rows not visible within the window are skipped, so a hidden row or one on a screen
            // beneath cannot match.
            if (!row->isVisibleTo(window.get())) continue;
            // The match is on the exact text of any label inside the row, so a name sent with
            // surrounding spaces would not be found.
            for (QLabel* l : row->findChildren<QLabel*>())
                if (l->text() == name) return row;
        }
        // Null means no visible row carries that name yet; callers wait on it with until or
        // compare against nullptr.
        return nullptr;
    }
    // Used for buttons that appear late, such as the undo button; only a visible one with exactly
    // this text counts.
    QPushButton* buttonTexted(const QString& text) {
        for (auto* b : window->findChildren<QPushButton*>())
            if (b->text() == text && b->isVisible()) return b;
        return nullptr;
    }
    // A sheet action's text sits in a label inside the tappable widget, so the label's parent is
    // returned for clicking.
    QWidget* sheetAction(const QString& text) {
        for (QLabel* l : window->findChildren<QLabel*>())
            if (l->text() == text && l->isVisible()) return l->parentWidget();
        return nullptr;
    }
    size_t sent(const std::string& method, const std::string& prefix) const {
        size_t n = 0;
        // rfind at position 0 is a prefix test, and each boolean adds 0 or 1; the prefix
        // "/dashboard/inventory/warehouses" also counts ".../warehouses/7".
        for (const auto& r : server.requests()) n += r.method == method && r.path.rfind(api(prefix), 0) == 0;
        return n;
    }
};

TEST_F(PlacesTest, ASecondWarehouseIsCreatedMadeDefaultStoppedAndReactivated) {
    open<WarehousesScreen>();
    ASSERT_TRUE(until([&] { return rowNamed("warehouseRow", u("المستودع الرئيسي")) != nullptr; }));
    // The seeded main warehouse carries the default chip and, as the default, has no delete bin.
    EXPECT_NE(rowNamed("warehouseRow", u("المستودع الرئيسي"))->findChild<QWidget*>("defaultChip"), nullptr);
    EXPECT_EQ(rowNamed("warehouseRow", u("المستودع الرئيسي"))->findChild<QWidget*>("deleteWarehouse"), nullptr);

    click(find("newWarehouse"));
    ASSERT_NE(top("warehouseForm"), nullptr);
    // A name of only spaces must be refused in the form itself.
    find<QLineEdit>("warehouseName")->setText(u("   "));
    click(find("addWarehouse"));
    ASSERT_TRUE(until([&] { return find<QLabel>("warehouseNameError")->text() == u("أدخل الاسم"); }));
    // No POST at all shows the check ran before any request.
    EXPECT_EQ(sent("POST", "/dashboard/inventory/warehouses"), 0u);
    // Surrounding spaces are trimmed: the row and the sent name are both "فرع حمص".
    find<QLineEdit>("warehouseName")->setText(u(" فرع حمص "));
    click(find("addWarehouse"));
    ASSERT_TRUE(until([&] { return rowNamed("warehouseRow", u("فرع حمص")) != nullptr; }));
    EXPECT_EQ(requests("POST", "/dashboard/inventory/warehouses").back().json()["name"], "فرع حمص");

    // Made default: the mark moves.
    click(rowNamed("warehouseRow", u("فرع حمص")));
    ASSERT_NE(top("warehouseActions"), nullptr);
    click(sheetAction(u("اجعله الافتراضي")));
    // Both rows are looked up again on each poll because the list reloads after the change; the
    // chip must be on the branch and off the old default.
    ASSERT_TRUE(until([&] {
        QWidget* branch = rowNamed("warehouseRow", u("فرع حمص"));
        QWidget* home = rowNamed("warehouseRow", u("المستودع الرئيسي"));
        return branch && home && branch->findChild<QWidget*>("defaultChip") && !home->findChild<QWidget*>("defaultChip");
    }));

    // The old default holds units: it can be stopped only empty, so the server refuses.
    click(rowNamed("warehouseRow", u("المستودع الرئيسي")));
    ASSERT_NE(top("warehouseActions"), nullptr);
    click(sheetAction(u("إيقاف المستودع")));
    // The refusal comes from the server and is shown as a snack, not checked in the form.
    EXPECT_TRUE(sawSnack(u("في المستودع بضاعة — انقلها أولاً.")));

    // The stopped Aleppo warehouse comes back, then stops again.
    click(rowNamed("warehouseRow", u("مستودع حلب")));
    ASSERT_NE(top("warehouseActions"), nullptr);
    click(sheetAction(u("تفعيل المستودع")));
    ASSERT_TRUE(until([&] {
        QWidget* row = rowNamed("warehouseRow", u("مستودع حلب"));
        // A stopped warehouse's summary ends with " · موقوف"; reactivating drops that suffix.
        return row && !row->findChild<QLabel*>("warehouseSummary")->text().endsWith(u(" · موقوف"));
    }));
    click(rowNamed("warehouseRow", u("مستودع حلب")));
    ASSERT_NE(top("warehouseActions"), nullptr);
    click(sheetAction(u("إيقاف المستودع")));
    ASSERT_TRUE(until([&] {
        QWidget* row = rowNamed("warehouseRow", u("مستودع حلب"));
        return row && row->findChild<QLabel*>("warehouseSummary")->text().endsWith(u(" · موقوف"));
    }));
    harness::saveScreenshot(window.get(), QStringLiteral("inventory_warehouses"));
}

// The new warehouse's default switch shows what it was set to, both ways, and that is sent.
TEST_F(PlacesTest, TheNewWarehousesDefaultSwitchShowsAndSendsItsValue) {
    open<WarehousesScreen>();
    ASSERT_TRUE(until([&] { return rowNamed("warehouseRow", u("المستودع الرئيسي")) != nullptr; }));
    click(find("newWarehouse"));
    ASSERT_NE(top("warehouseForm"), nullptr);
    // The form's default switch starts off and is interactive.
    auto* tile = find<AppSwitchListTile>("warehouseDefault");
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(tile->appSwitch()->isInteractive());
    EXPECT_FALSE(tile->appSwitch()->value());
    click(tile);
    EXPECT_TRUE(tile->appSwitch()->value());
    click(tile);
    EXPECT_FALSE(tile->appSwitch()->value());
    // Three clicks leave it on: off → on → off → on, so is_default is sent as true.
    click(tile);
    find<QLineEdit>("warehouseName")->setText(u("فرع إدلب"));
    click(find("addWarehouse"));
    ASSERT_TRUE(until([&] { return rowNamed("warehouseRow", u("فرع إدلب")) != nullptr; }));
    EXPECT_EQ(requests("POST", "/dashboard/inventory/warehouses").back().json()["is_default"], true);
}

TEST_F(PlacesTest, AWarehouseDeleteUndoneSendsNothingAndOneDoneRemovesTheRow) {
    open<WarehousesScreen>();
    ASSERT_TRUE(until([&] { return rowNamed("warehouseRow", u("مستودع حلب")) != nullptr; }));
    click(rowNamed("warehouseRow", u("مستودع حلب"))->findChild<QWidget*>("deleteWarehouse"));
    QPushButton* undo = nullptr;
    ASSERT_TRUE(until([&] { return (undo = buttonTexted(u("تراجع"))) != nullptr; }));
    click(undo);
    // Time enough for a delete that was wrongly still queued to be sent.
    harness::drainEvents(200);
    EXPECT_EQ(sent("DELETE", "/dashboard/inventory/warehouses"), 0u);
    EXPECT_NE(rowNamed("warehouseRow", u("مستودع حلب")), nullptr);

    click(rowNamed("warehouseRow", u("مستودع حلب"))->findChild<QWidget*>("deleteWarehouse"));
    // Without undo the delete goes through: one success snack and exactly one DELETE.
    ASSERT_TRUE(sawSnack(u("تم حذف «مستودع حلب»")));
    EXPECT_EQ(sent("DELETE", "/dashboard/inventory/warehouses"), 1u);
    ASSERT_TRUE(until([&] { return rowNamed("warehouseRow", u("مستودع حلب")) == nullptr; }));
}

TEST_F(PlacesTest, ASupplierIsAddedAndDeletedAndANameOfSpacesIsRefused) {
    open<SuppliersScreen>();
    ASSERT_TRUE(until([&] { return rowNamed("supplierRow", u("مورد الأقمشة")) != nullptr; }));
    click(find("newSupplier"));
    ASSERT_NE(top("supplierForm"), nullptr);
    find<QLineEdit>("supplierName")->setText(u("  "));
    click(find("addSupplier"));
    ASSERT_TRUE(until([&] { return find<QLabel>("supplierNameError")->text() == u("أدخل الاسم"); }));
    EXPECT_EQ(sent("POST", "/dashboard/inventory/suppliers"), 0u);
    find<QLineEdit>("supplierName")->setText(u("مورد الزيت"));
    find<QLineEdit>("supplierContact")->setText(u("أبو علي"));
    click(find("addSupplier"));
    ASSERT_TRUE(until([&] { return rowNamed("supplierRow", u("مورد الزيت")) != nullptr; }));
    const Json body = requests("POST", "/dashboard/inventory/suppliers").back().json();
    // The exact body shows only name and contact_person are sent, in that order, when the other
    // fields are left empty.
    EXPECT_EQ(body.dump(), R"({"name":"مورد الزيت","contact_person":"أبو علي"})");
    EXPECT_EQ(rowNamed("supplierRow", u("مورد الزيت"))->findChild<QLabel*>("supplierDetails")->text(), u("أبو علي"));

    click(rowNamed("supplierRow", u("مورد الزيت"))->findChild<QWidget*>("deleteSupplier"));
    ASSERT_TRUE(sawSnack(u("تم حذف «مورد الزيت»")));
    ASSERT_TRUE(until([&] { return rowNamed("supplierRow", u("مورد الزيت")) == nullptr; }));
    // After the delete the store holds exactly one supplier.
    EXPECT_EQ(runTask(InventoryAdminService::suppliers()).size(), 1u);
}

// Long texts stay whole and inside what holds them: the warehouse sheet's title, summary and
// notes keep off the sheet's edges (a note starts where its action's words start), and a
// supplier's long name wraps whole in its row with the name as its tooltip.
TEST_F(PlacesTest, LongTextsStayWholeAndOffTheEdges) {
    const QString longName = u("مستودع المنطقة الصناعية الجديدة في ريف دمشق الغربي قرب طريق بيروت القديم");
    (void)runTask(InventoryAdminService::createWarehouse(QString(), false, QString(), longName, QString()));
    open<WarehousesScreen>();
    ASSERT_TRUE(until([&] { return rowNamed("warehouseRow", longName) != nullptr; }));
    click(rowNamed("warehouseRow", longName));
    QWidget* sheet = top("warehouseActions");
    ASSERT_NE(sheet, nullptr);
    // Measured only after the entrance animation, when the sheet's geometry has settled.
    harness::drainEvents(400);  // the sheet's entrance has ended
    // Positions are taken in the sheet's own coordinates so edges compare with its width.
    auto rectIn = [sheet](const QWidget* w) { return QRect(w->mapTo(sheet, QPoint(0, 0)), w->size()); };
    QWidget* defaultLabel = nullptr;
    for (QLabel* l : sheet->findChildren<QLabel*>())
        if (l->text() == u("اجعله الافتراضي")) defaultLabel = l;
    ASSERT_NE(defaultLabel, nullptr);
    for (const char* name : {"warehouseActionsTitle", "warehouseActionsSummary", "warehouseDefaultNote", "warehouseStopNote"}) {
        SCOPED_TRACE(name);
        auto* text = sheet->findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(text, nullptr);
        ASSERT_TRUE(text->isVisible());
        const QRect r = rectIn(text);
        EXPECT_GE(r.left(), AppTheme::space::lg);
        EXPECT_LE(r.right(), sheet->width() - AppTheme::space::lg);
        // heightForWidth at the label's width is the height its wrapped lines need; anything less
        // cuts a line.
        EXPECT_GE(r.height(), text->heightForWidth(r.width())) << "every line shown";
        if (QString::fromLatin1(name).endsWith(u("Note"))) {
            // A note's leading edge is its right side in right-to-left layout, its left side
            // otherwise, and must match the action label's within one pixel.
            EXPECT_NEAR(sheet->isRightToLeft() ? r.right() : r.left(),
                        sheet->isRightToLeft() ? rectIn(defaultLabel).right() : rectIn(defaultLabel).left(), 1)
                << "starts under its action's words";
        }
    }
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("warehouseActionsTitle"))->text(), longName);
    app_sheet::close(sheet);
    ASSERT_TRUE(gone("warehouseActions"));
    // Leaves the warehouses screen so the suppliers screen opens on top of the shell.
    root->pop();

    // Each repeat is 23 characters, so six give 138 and trimming the last space leaves 137.
    const QString supplier = QString(u("مؤسسة التوريدات العامة ")).repeated(6).trimmed();
    ASSERT_GE(supplier.size(), 130);
    (void)runTask(InventoryAdminService::createSupplier(QString(), QString(), supplier, QString()));
    open<SuppliersScreen>();
    ASSERT_TRUE(until([&] { return rowNamed("supplierRow", supplier) != nullptr; }));
    QWidget* row = rowNamed("supplierRow", supplier);
    auto* name = row->findChild<QLabel*>(QStringLiteral("supplierName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->toolTip(), supplier);
    const QRect r(name->mapTo(row, QPoint(0, 0)), name->size());
    EXPECT_TRUE(row->rect().contains(r)) << "inside its row";
    EXPECT_GE(r.height(), name->heightForWidth(r.width())) << "every line shown";
    // Taller than one line of the font means the name wrapped rather than being elided.
    EXPECT_GT(r.height(), name->fontMetrics().height()) << "wrapped, not cut";
}

// A second press of a bin while its undo window or its delete runs adds nothing: one DELETE,
// one success, no red snack after it.
TEST_F(PlacesTest, ADeleteBinPressedTwiceDeletesOnce) {
    struct Case {
        const char* screen;
        const char* row;
        const char* bin;
        const char* name;
        const char* prefix;
    };
    // The prefixes end with a slash, so only per-item DELETE paths are counted.
    const std::vector<Case> cases{
        {"warehouses", "warehouseRow", "deleteWarehouse", "مستودع حلب", "/dashboard/inventory/warehouses/"},
        {"suppliers", "supplierRow", "deleteSupplier", "مورد الأقمشة", "/dashboard/inventory/suppliers/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        if (std::string(c.screen) == "warehouses") open<WarehousesScreen>();
        else open<SuppliersScreen>();
        ASSERT_TRUE(until([&] { return rowNamed(c.row, u(c.name)) != nullptr; }));
        QWidget* bin = rowNamed(c.row, u(c.name))->findChild<QWidget*>(QString::fromLatin1(c.bin));
        ASSERT_NE(bin, nullptr);
        // Cleared so the snack count below covers this case alone.
        snacks.clear();
        click(bin);
        harness::drainEvents(50);
        EXPECT_FALSE(bin->isEnabled()) << "busy through the undo window";
        // The second press lands while the bin is disabled and must add nothing.
        click(bin);
        // Waits up to ten seconds, enough for the undo window to run out and the delete to finish.
        ASSERT_TRUE(sawSnack(u("تم حذف «") + u(c.name) + u("»"), 10000));
        harness::drainEvents(300);
        EXPECT_EQ(sent("DELETE", c.prefix), 1u);
        // One snack for the undo window and one for success; a third would be an error.
        EXPECT_EQ(snacks.size(), 2u) << "the undo window and the success, nothing red";
        // Returns to the shell so the next case opens its screen fresh.
        root->pop();
        harness::drainEvents(100);
    }
}

TEST_F(PlacesTest, TheLogShowsEachMovementWithItsSignAndBalance) {
    // No filters, so the first level row gives a variant with a known total.
    const StockPage page = runTask(InventoryService::levels(QString(), QString(), std::nullopt));
    ASSERT_FALSE(page.items.empty());
    const StockLevel row = page.items[0];
    (void)runTask(InventoryService::adjust(u("damage"), QString(), 2, row.variantId));
    (void)runTask(InventoryService::adjust(u("increase"), QString(), 0, row.variantId));
    open<MovementsScreen>();
    // Exactly these two movements are listed, newest first: the increase, then the damage.
    ASSERT_TRUE(until([&] { return visible<QLabel>("movementChange").size() == 2; }));
    const auto changes = visible<QLabel>("movementChange");
    const auto balances = visible<QLabel>("movementBalance");
    EXPECT_EQ(changes[0]->text(), u("+0"));
    // Compared against the formatter's output, since its minus sign may not be an ASCII hyphen.
    EXPECT_EQ(changes[1]->text(), Fmt::number(-2));  // the minus as the formatter writes it
    // The balance after the damage is the total less two, e.g. 10 becomes 8.
    EXPECT_EQ(balances[1]->text(), u("الرصيد: ") + QString::number(row.totalQuantity - 2));
    EXPECT_TRUE(visible<QLabel>("movementDetails")[1]->text().startsWith(u("تالف · ")));
}

}  // namespace
}  // namespace inventory_test
