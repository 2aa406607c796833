/*
 * Shared set-up for the point-of-sale tests. PosTest clears the offline store's caches around each
 * test, signs in with token "tok-1" as store "demo", and loads the preferences. Its helpers read
 * and write preference strings and switch the signed-in store. SeededPosTest adds a seeded fake
 * store on the server, signs in as its owner, lets a test take the network down, and reads back
 * the sales and shifts recorded for "demo". row builds a catalogue row in the shape the offline
 * store keeps.
 */
#pragma once

// Shared set-up of the point-of-sale tests: a signed-in store, the preferences and the
// offline store's keys, and a seeded fake store when the server's rules matter.

#include <QString>
#include <gtest/gtest.h>

#include "api/api_fixture.h"
#include "services/offline_store.h"
#include "core/prefs.h"
#include "fakestore/seeded_pos.h"
#include "fakestore/seeded_state.h"

namespace pos_test {

using api_test::api;
using harness::runTask;

// Defaults give a stock of 10 and a price of 100; stock is a Json so a test can pass a fraction or
// a text.
inline Json row(const std::string& id, const std::string& name, const std::string& barcode = "",
                const std::string& sku = "", Json stock = 10) {
    return Json{{"variant_id", id}, {"product_name", name}, {"variant_name", "Default"}, {"sku", sku},
                {"barcode", barcode}, {"price", 100}, {"stock_quantity", std::move(stock)},
                {"allow_backorder", false}, {"tax_rate", 0}, {"image_url", nullptr}};
}

inline QString text(const char* s) { return QString::fromUtf8(s); }

class PosTest : public api_test::ApiTest {
protected:
    void SetUp() override {
        api_test::ApiTest::SetUp();
        OfflineStore::dropCachesForTest();
        signedIn(QStringLiteral("tok-1"), QStringLiteral("demo"));
        runTask(prefs().load());
    }
    void TearDown() override {
        OfflineStore::dropCachesForTest();
        api_test::ApiTest::TearDown();
    }

    static Prefs& prefs() { return Prefs::instance(); }
    static void put(const QString& key, const QString& value) { ASSERT_TRUE(runTask(prefs().setString(key, value))); }
    static std::optional<QString> get(const QString& key) { return prefs().getString(key); }
    // An absent key gives a null Json; text that is not JSON makes Json::parse throw.
    static Json stored(const QString& key) {
        const auto raw = get(key);
        return raw ? Json::parse(raw->toStdString()) : Json();
    }
    static void asStore(const QString& subdomain) { ApiClient::subdomain = subdomain; }
};

// With the seeded store on the server and its owner signed in to "demo".
class SeededPosTest : public PosTest {
protected:
    void SetUp() override {
        PosTest::SetUp();
        store = std::make_unique<fakestore::SeededStore>(server);
        const std::string token = store->signIn(fakestore::SeededStore::kOwnerEmail, "demo");
        ASSERT_FALSE(token.empty());
        // Replaces the token set by PosTest::SetUp, so later requests are made as the seeded
        // owner.
        ApiClient::token = QString::fromStdString(token);
    }
    void network(bool up) {
        fakestore::pos::NetworkFaults f;
        f.down = !up;
        fakestore::pos::setNetwork(store->state(), f);
    }
    std::vector<fakestore::pos::SaleRecord> sales() const { return fakestore::pos::sales(store->state(), "demo"); }
    std::vector<fakestore::pos::ShiftRecord> shifts() const { return fakestore::pos::shifts(store->state(), "demo"); }

    std::unique_ptr<fakestore::SeededStore> store;
};

}  // namespace pos_test
