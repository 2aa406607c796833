/*
 * A GoogleTest fixture that shows the counter's sheets on a real top-level window. SetUp builds a
 * screen window and pushes an empty page onto its navigator for sheets to open over. It also
 * records every snack shown and seeds three demo products into the fake store. Tests find sheets
 * with top() or in(), drive them with type() and click(), and check the results through sawSnack()
 * and the JSON bodies the fake server received. TearDown drops the snack connection and the app
 * navigator and messenger before it destroys the window, then drains events before the base
 * fixture tears the store down.
 */
#pragma once

// The counter's sheets over a window like the app's, against the seeded fake store.

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "pos/pos_fixture.h"
#include "ui/navigator.h"
#include "ui/notifications.h"
#include "ui/overlay_route.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "widgets/ui_fixture.h"

namespace counter_test {

using pos_test::runTask;

class CounterTest : public pos_test::SeededPosTest {
protected:
    // The base SetUp must run first, because the store and server used below come from it. The
    // currency is set before any sheet is built, so formatted amounts and symbols use SYP.
    void SetUp() override {
        pos_test::SeededPosTest::SetUp();
        ApiClient::currency = QStringLiteral("SYP");
        auto screen = harness::makeScreenWindow({1100, 860});
        window = std::move(screen.window);
        root = screen.root;
        // Every sheet opens over this page. The push's result is ignored because nothing waits on
        // the page.
        page = new QWidget;
        (void)root->push(page);
        // The connection is made before the window is shown, so no snack raised while it appears
        // is missed.
        connect();
        window->show();
        fakestore::pos::seedProducts(store->state(), "demo", 3);  // v1 1000, v2 1250, v3 1500
    }
    // Teardown runs in this order: pointers into the window are cleared, then the window goes,
    // then events are drained so deferred deletions run before the base fixture's teardown.
    void TearDown() override {
        QObject::disconnect(snackConn);
        notifications::setAppNavigator(nullptr);
        notifications::setAppMessenger(nullptr);
        window.reset();
        harness::drainEvents(30);
        // The messenger is a process-wide singleton, so normal snack timing is restored in case a
        // test scaled it.
        SnackMessenger::instance().setTimeScale(1.0);
        pos_test::SeededPosTest::TearDown();
    }

    void connect() {
        snackConn = QObject::connect(&SnackMessenger::instance(), &SnackMessenger::snackShown,
                                     [this](const QString& t) { snacks.push_back(t); });
    }

    // The content of the top sheet or dialog once it is there.
    QWidget* top(const char* objectName) {
        // Each poll repeats the lookup, so on timeout this returns null or a widget that exists
        // but never became visible.
        QWidget* found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                found = window->findChild<QWidget*>(QString::fromLatin1(objectName));
                return found != nullptr && found->isVisible();
            },
            3000);
        return found;
    }

    template <typename T = QWidget>
    static T* in(QWidget* root, const char* name) {
        // The search is recursive under root, by object name and type. A null root gives null
        // instead of a crash here.
        return root ? root->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }

    static void type(QLineEdit* e, const QString& text) {
        // An ASSERT in a helper returns only from the helper, so the calling test carries on after
        // a null field.
        ASSERT_NE(e, nullptr);
        e->setFocus();
        // Select-all plus Delete empties the field first, so typing an empty string leaves it
        // empty.
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        // Typed key by key like a cashier, Arabic digits and letters included.
        for (const QChar c : text) {
            // Key_unknown with the character as text makes the line edit insert the text itself,
            // whatever the script.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(e, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(e, &release);
        }
    }

    static void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton);
    }

    // The search covers every snack recorded since SetUp or the last clear, not only the newest. A
    // short ms lets a test assert that a message did not appear.
    bool sawSnack(const QString& text, int ms = 3000) {
        return QTest::qWaitFor([&] { return std::find(snacks.begin(), snacks.end(), text) != snacks.end(); }, ms);
    }

    // The store's requests to a path with a method, their JSON bodies in order.
    std::vector<Json> bodies(const std::string& method, const std::string& path) const {
        std::vector<Json> out;
        for (const auto& r : server.requests()) {
            // The path must equal the full API path. An empty body parses as JSON null, so every
            // matching request still gets one entry.
            if (r.method == method && r.path == pos_test::api(path)) out.push_back(Json::parse(r.body.empty() ? "null" : r.body));
        }
        return out;
    }

    PosProduct product(const std::string& id, double price, double taxRate = 0) {
        PosProduct p;
        p.variantId = QString::fromStdString(id);
        p.productName = QStringLiteral("منتج");
        p.variantName = QStringLiteral("Default");
        p.price = price;
        p.taxRate = taxRate;
        // A stock of 1000 lets a test sell several units of the product.
        p.stockQuantity = 1000;
        return p;
    }

    std::unique_ptr<QWidget> window;
    Navigator* root = nullptr;
    QWidget* page = nullptr;
    std::vector<QString> snacks;
    QMetaObject::Connection snackConn;
};

}  // namespace counter_test
