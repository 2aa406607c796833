// The counter tells the rest of the program when the store has counted a sale: the dashboard's
// figures and the stock list follow it. A sale kept on the device is not the store's yet.

#include "pos_fixture.h"
#include "services/change_notices.h"
#include "services/pos_service.h"
#include "services/sync_service.h"

namespace pos_test {
namespace {

struct Moved {
    int sales = 0;
    int stock = 0;
    int products = 0;
    int customers = 0;
    bool operator==(const Moved&) const = default;
};

class Watch {
public:
    Watch() : sales_(value(services::changes::sales())), stock_(value(services::changes::stock())),
              products_(value(services::changes::products())), customers_(value(services::changes::customers())) {}
    Moved moved() const {
        return {value(services::changes::sales()) - sales_, value(services::changes::stock()) - stock_,
                value(services::changes::products()) - products_, value(services::changes::customers()) - customers_};
    }

private:
    static int value(const services::ChangeCounter& c) { return c.value(); }
    int sales_, stock_, products_, customers_;
};

void PrintTo(const Moved& m, std::ostream* os) {
    *os << "sales " << m.sales << ", stock " << m.stock << ", products " << m.products << ", customers "
        << m.customers;
}

class CounterNoticesTest : public SeededPosTest {
protected:
    PosSaleResult sellOne(const QString& sessionId, PosSaleOptions options = {}) {
        const PosProduct p = runTask(OfflineStore::catalog())[0];
        std::vector<PosSaleLine> lines{{p, 1}};
        const double paid = options.onAccount ? 0 : p.price;
        PosSale sale{lines, QStringLiteral("cash"), sessionId, 0, paid, p.price, 0, p.price, std::move(options)};
        return runTask(PosService::sellSmart(std::move(sale)));
    }
};

TEST_F(CounterNoticesTest, OnlyWhatTheStoreCountedMovesTheFigures) {
    runTask(PosService::refreshCatalog());

    // Online: the store has the sale.
    const auto shift = runTask(PosService::openSessionSmart(0, std::nullopt, std::nullopt));
    ASSERT_TRUE(shift.session);
    {
        Watch w;
        const auto sold = sellOne(shift.session->id);
        ASSERT_FALSE(sold.offline);
        EXPECT_EQ(w.moved(), (Moved{1, 1, 0}));
    }
    // On account: the buyer's debt grows, so the customer lists and the debt book follow too.
    {
        Watch w;
        const auto sold =
            sellOne(shift.session->id, {.onAccount = PosDebtor{std::nullopt, QStringLiteral("ليلى"), std::nullopt}});
        ASSERT_FALSE(sold.offline);
        EXPECT_EQ(w.moved(), (Moved{1, 1, 0, 1}));
    }
    // Offline: kept on the device, nothing the store's lists could show yet.
    network(false);
    {
        Watch w;
        const auto kept = sellOne(shift.session->id);
        ASSERT_TRUE(kept.offline);
        EXPECT_EQ(w.moved(), (Moved{}));
    }
    // The replay hands it to the store: now the lists follow.
    network(true);
    {
        Watch w;
        EXPECT_EQ(runTask(SyncService::syncPending()).synced, 1);
        EXPECT_EQ(w.moved(), (Moved{1, 1, 0}));
    }
    // Nothing left to replay: nothing moves.
    {
        Watch w;
        EXPECT_EQ(runTask(SyncService::syncPending()).synced, 0);
        EXPECT_EQ(w.moved(), (Moved{}));
    }
}

TEST_F(CounterNoticesTest, AQuickProductIsANewProductWithStock) {
    Watch w;
    (void)runTask(PosService::quickProduct(QStringLiteral("كعك"), 1500, std::nullopt, std::nullopt, 3));
    EXPECT_EQ(w.moved(), (Moved{0, 1, 1}));
}

}  // namespace
}  // namespace pos_test
