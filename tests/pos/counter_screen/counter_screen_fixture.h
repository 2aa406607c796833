/*
 * Drives the real counter screen inside the app-like window of CounterTest. SetUp shortens the
 * search delay and stretches the sync interval; TearDown puts both statics back. openCounter must
 * run before the other helpers, because `part` and `visible` search under `counter`. The helpers
 * act on the screen as a cashier does, by key events, clicks and wedge-style scans, and read the
 * results back through widget object names. One example is the cart as ordered "variant:qty"
 * strings.
 */
#pragma once

// The real counter screen in a window like the app's, against the seeded fake store.

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "pos/counter_sheets/counter_fixture.h"
#include "screens/pos/cart_panel.h"
#include "screens/pos/pos_screen.h"
#include "screens/pos/product_grid.h"
#include "screens/screen_registry.h"
#include "services/pos_service.h"
#include "screens/pos/pos_routes.h"

namespace counter_screen_test {

using counter_test::runTask;

class CounterScreenTest : public counter_test::CounterTest {
protected:
    void SetUp() override {
        CounterTest::SetUp();
        // A 1 ms delay lets typed searches run almost at once. The hour-long interval keeps the
        // periodic replay quiet unless a test lowers it.
        PosScreen::searchDelay = std::chrono::milliseconds(1);
        PosScreen::syncInterval = std::chrono::hours(1);
    }
    void TearDown() override {
        // These are statics, so they are set back to 400 ms and 45 s to keep the next test from
        // inheriting this test's values.
        PosScreen::searchDelay = std::chrono::milliseconds(400);
        PosScreen::syncInterval = std::chrono::milliseconds(45000);
        CounterTest::TearDown();
    }

    // Opens the counter by its route and waits until the shift is known.
    QWidget* openCounter() {
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window.get(), 2000);  // the keyboard focus needs an active window
        counter = screens::open(routes::Pos{});
        (void)root->push(counter);
        // Either view means the shift check finished: "terminal" when a shift is open,
        // "noShiftView" when none is.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                auto* t = in(counter, "terminal");
                auto* n = in(counter, "noShiftView");
                return (t && t->isVisible()) || (n && n->isVisible());
            },
            5000));
        return counter;
    }

    template <typename T = QWidget>
    T* part(const char* name) {
        // Returns null when no child of `counter` has that name, or when openCounter has not run
        // yet.
        return in<T>(counter, name);
    }

    bool visible(const char* name) {
        QWidget* w = part(name);
        return w && w->isVisible();
    }

    void startShift() {
        // Only works from the no-shift view, where "quickStart" exists.
        click(part<QPushButton>("quickStart"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible("terminal"); }, 5000));
    }

    // Sends text and Enter to `target` key by key, as a keyboard-wedge reader does.
    static void keys(QWidget* target, const QString& text, bool enter = true) {
        ASSERT_NE(target, nullptr);
        for (const QChar c : text) {
            // Key_unknown with text carries just the character, the way a barcode reader's
            // keystrokes arrive.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &release);
        }
        if (enter) key(target, Qt::Key_Return);
    }

    static void key(QWidget* target, Qt::Key k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }

    void scan(const QString& code) { keys(part<QLineEdit>("posSearch"), code); }

    // The cart's lines as "variant:qty", in order.
    std::vector<std::string> cartLines() {
        std::vector<std::string> out;
        auto* panel = part<CartPanel>("cartPanel");
        if (!panel) return out;
        QList<QWidget*> cards = panel->findChildren<QWidget*>(QStringLiteral("cartLine"));
        // Cards are found and sorted, then found again after the event queue drains. The second
        // pass sees cards that pending events create or delete, and sorting by y gives the
        // top-to-bottom order.
        std::sort(cards.begin(), cards.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        harness::drainEvents();
        cards = panel->findChildren<QWidget*>(QStringLiteral("cartLine"));
        std::sort(cards.begin(), cards.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        for (QWidget* c : cards) {
            // Hidden cards are skipped, so only the lines the cashier sees are counted.
            if (!c->isVisibleTo(panel)) continue;
            auto* qty = c->findChild<QLabel*>(QStringLiteral("lineQty"));
            out.push_back(c->property("variantId").toString().toStdString() + ":" + qty->text().toStdString());
        }
        return out;
    }

    bool waitCart(const std::vector<std::string>& want, int ms = 5000) {
        // The whole vector is compared, so order matters, and `{}` waits for an empty cart.
        return QTest::qWaitFor([&] { return cartLines() == want; }, ms);
    }

    QWidget* cartLine(const QString& variantId) {
        // Returns the first card for the variant, visible or not. It dereferences the panel
        // without checking it.
        for (QWidget* c : part<CartPanel>("cartPanel")->findChildren<QWidget*>(QStringLiteral("cartLine")))
            if (c->property("variantId").toString() == variantId) return c;
        return nullptr;
    }

    // Clicks the grid's tile of a variant once the grid shows it.
    void clickTile(const QString& variantId) {
        auto* grid = part<ProductGrid>("productGrid");
        ASSERT_NE(grid, nullptr);
        int found = -1;
        const bool shown = QTest::qWaitFor(
            [&] {
                // Reset on every poll, so a row found earlier but since gone is not clicked.
                found = -1;
                if (!grid->isVisible()) return false;
                for (int row = 0; row < grid->productModel()->count() && found < 0; ++row)
                    if (grid->productModel()->at(row)->variantId == variantId) found = row;
                return found >= 0;
            },
            5000);
        ASSERT_TRUE(shown) << "no tile for " << variantId.toStdString();
        // The tile's centre, in viewport coordinates, is clicked with the left button.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->tileRect(found).center());
    }

    // Pays the open checkout sheet in cash with the amount it proposes.
    void payCash() {
        QWidget* sheet = top("checkoutSheet");
        ASSERT_NE(sheet, nullptr);
        click(in<QPushButton>(sheet, "confirmSale"));
    }

    // Waits for the receipt dialog and closes it with "بيع جديد".
    void closeReceipt() {
        QWidget* dialog = top("receiptDialog");
        ASSERT_NE(dialog, nullptr);
        click(in<QPushButton>(dialog, "newSale"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->findChild<QWidget*>(QStringLiteral("receiptDialog")); }, 3000));
    }

    // The store's barcode of a seeded variant ("v3" -> "6200000000003").
    static QString barcodeOf(int n) { return QStringLiteral("62%1").arg(n, 11, 10, QLatin1Char('0')); }

    // Null until openCounter sets it.
    QWidget* counter = nullptr;
};

}  // namespace counter_screen_test
