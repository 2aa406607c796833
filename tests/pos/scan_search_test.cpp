// Scan-code rules and the local search over the catalogue snapshot.

#include <SQLiteCpp/SQLiteCpp.h>

#include "pos_fixture.h"
#include "models/pos_scan_code.h"
#include "services/pos_service.h"

namespace pos_test {
namespace {

TEST(ScanCodeTest, MatchingRules) {
    struct Case {
        const char* stored;
        const char* scanned;
        bool same;
    };
    const Case cases[] = {
        {"0123456789012", "123456789012", true},   // EAN-13 with a leading 0 and its UPC-A form
        {"123456789012", "0123456789012", true},
        {"123456789012", "123456789012", true},
        {"٦٢٩١٠٤١٥٠٠٢١٣", "6291041500213", true},  // Arabic-Indic digits
        {"6291041500213", "۶۲۹۱۰۴۱۵۰۰۲۱۳", true},  // Extended Arabic-Indic digits
        {" 6291041500213\t", "6291041500213 ", true},
        {"12345678901", "012345678901", false},    // 11 digits have no twin
        {"012345678901", "12345678901", false},
        {"1234567890123", "01234567890123", false},
        {"", "", false},                             // a blank stored code never matches
        {"   ", "   ", false},
        {"ABC-1", "abc-1", false},
        {"ABC-1", "ABC-1", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sameScanCode(text(c.stored), text(c.scanned)), c.same) << c.stored << " / " << c.scanned;
    }
    EXPECT_EQ(normalizeScanCode(text(" ٠١٢x۹ ")), QStringLiteral("012x9"));
    EXPECT_EQ(scanCodeTwins(QStringLiteral("123456789012")),
              (QSet<QString>{QStringLiteral("123456789012"), QStringLiteral("0123456789012")}));
    EXPECT_EQ(scanCodeTwins(QStringLiteral("1234567890123")), QSet<QString>{QStringLiteral("1234567890123")});
}

class SearchLocalTest : public PosTest {
protected:
    static std::vector<QString> ids(const std::vector<PosProduct>& products) {
        std::vector<QString> out;
        for (const auto& p : products) out.push_back(p.variantId);
        return out;
    }
    static std::vector<QString> q(std::initializer_list<const char*> list) {
        std::vector<QString> out;
        for (const char* s : list) out.push_back(QString::fromUtf8(s));
        return out;
    }
};

TEST_F(SearchLocalTest, CodeMatchesFirstThenNamesAndCodes) {
    runTask(OfflineStore::saveCatalog({
        row("a", "Tea 12345678 pack", "", "X1"),
        row("b", "Coffee", "0123456789012", "COF-1"),
        row("c", "Sugar", "99912345678", "S-12345678"),  // digits only inside SKU and barcode
        row("d", "Water", "", "123456789012"),          // the code as SKU
        row("e", "cola", "", "tea-9"),
        row("f", "Blank", "", ""),
    }));
    struct Case {
        const char* query;
        std::vector<QString> expected;
    };
    const Case cases[] = {
        // Code twins first (barcode of b, SKU of d), then names holding the digits; never
        // SKU or barcode substrings for a long run of digits.
        {"123456789012", q({"b", "d"})},
        {"١٢٣٤٥٦٧٨", q({"a"})},
        {"12345678", q({"a"})},
        // Letters: names, and SKU or barcode substrings in any case.
        {"TEA", q({"a", "e"})},
        {"cof", q({"b"})},
        {"1234567", q({"a", "b", "c", "d"})},  // under 8 digits: substrings of codes count
        {"", q({"a", "b", "c", "d", "e", "f"})},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ids(runTask(PosService::searchLocal(text(c.query)))), c.expected) << c.query;
    }
}

TEST_F(SearchLocalTest, AtMostTwentyAndEachProductOnce) {
    std::vector<Json> rows;
    for (int i = 0; i < 30; ++i) {
        const std::string number = std::to_string(i);
        rows.push_back(row("v" + number, "item", i == 25 ? "item" : ""));
    }
    runTask(OfflineStore::saveCatalog(rows));
    const auto found = runTask(PosService::searchLocal(QStringLiteral("item")));
    ASSERT_EQ(found.size(), 20u);
    EXPECT_EQ(found[0].variantId, QStringLiteral("v25"));  // its barcode is the query
    EXPECT_EQ(std::count_if(found.begin(), found.end(), [](const PosProduct& p) { return p.variantId == "v25"; }), 1);
}

TEST_F(SearchLocalTest, FollowsTheStoredTextWhenItChanges) {
    runTask(OfflineStore::saveCatalog({row("a", "Tea", "111111111111")}));
    EXPECT_EQ(runTask(PosService::searchLocal(QStringLiteral("111111111111"))).size(), 1u);
    // Written by someone else straight into the preferences: the decoded copy is renewed.
    put(OfflineStore::kCatalog, QStringLiteral("[{\"variant_id\":\"z\",\"product_name\":\"Tea\",\"barcode\":\"222\"}]"));
    EXPECT_EQ(ids(runTask(PosService::searchLocal(QStringLiteral("222")))), q({"z"}));
    EXPECT_TRUE(runTask(PosService::searchLocal(QStringLiteral("111111111111"))).empty());
    // Another store's snapshot is never searched.
    asStore(QStringLiteral("beta"));
    put(OfflineStore::kOwner, QStringLiteral("demo"));
    EXPECT_TRUE(runTask(PosService::searchLocal(QString())).empty());
}

TEST_F(SearchLocalTest, SeesEveryChangeOfTheCatalogue) {
    runTask(OfflineStore::saveCatalog({row("a", "Tea", "", "T-1"), row("b", "Green tea", "", "T-2")}));
    EXPECT_EQ(ids(runTask(PosService::searchLocal(QStringLiteral("tea")))), q({"a", "b"}));
    // Changed by this program.
    runTask(OfflineStore::addToCatalog(row("c", "Iced tea", "", "T-3")));
    runTask(OfflineStore::addToCatalog(row("a", "Coffee", "", "C-1")));  // same variant: replaced
    EXPECT_EQ(ids(runTask(PosService::searchLocal(QStringLiteral("tea")))), q({"b", "c"}));
    EXPECT_EQ(ids(runTask(PosService::searchLocal(QStringLiteral("c-1")))), q({"a"}));
    // Changed by another connection (another process selling from the same file).
    {
        SQLite::Database other(OfflineStore::databasePath().toStdString(), SQLite::OPEN_READWRITE);
        other.exec("UPDATE catalog_text SET name='black coffee' WHERE pos=(SELECT pos FROM catalog WHERE variant_id='b')");
    }
    EXPECT_EQ(ids(runTask(PosService::searchLocal(QStringLiteral("tea")))), q({"c"}));
    EXPECT_EQ(ids(runTask(PosService::searchLocal(QStringLiteral("coffee")))), q({"b", "a"}));  // a was re-added last
    // A query holding the separators of the codes never matches across SKU and barcode.
    EXPECT_TRUE(runTask(PosService::searchLocal(QStringLiteral("t-2") + QChar(0x1))).empty());
    runTask(OfflineStore::saveCatalog({}));
    EXPECT_TRUE(runTask(PosService::searchLocal(QString())).empty());
}

TEST_F(SearchLocalTest, ScanLocalGivesOnlyTheCodesOwnProducts) {
    runTask(OfflineStore::saveCatalog({
        row("a", "123456789012 tea", "", "X1"),        // the digits in a name only
        row("b", "Coffee", "0123456789012", "COF-1"),
        row("c", "Water", "", "123456789012"),
        row("d", "Sugar", "9123456789012", "S-1"),      // the code inside a longer barcode
    }));
    struct Case {
        const char* code;
        std::vector<QString> expected;
    };
    const Case cases[] = {
        {"123456789012", q({"b", "c"})},
        {"١٢٣٤٥٦٧٨٩٠١٢", q({"b", "c"})},
        {" cof-1 ", {}},  // SKUs keep their case
        {"COF-1", q({"b"})},
        {"tea", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ids(runTask(PosService::scanLocal(text(c.code)))), c.expected) << c.code;
    }
    // Another store's catalogue is never scanned.
    asStore(QStringLiteral("beta"));
    EXPECT_TRUE(runTask(PosService::scanLocal(QStringLiteral("COF-1"))).empty());
}

class ScanSmartTest : public SeededPosTest {};

TEST_F(ScanSmartTest, KeepsExactCodeMatchesOnlineAndLooksUpLocallyOffline) {
    ASSERT_GT(runTask(PosService::refreshCatalog()), 0);
    struct Case {
        const char* code;
        const char* sku;  // of the one match; empty for none
    };
    const Case cases[] = {
        {"0012345678905", "WAT-15"},  // the stored 12-digit barcode's 13-digit twin
        {"٦٢٩١٠٤١٥٠٠٢١٣", "WAT-05"},
        {"TEA-500", "TEA-500"},
        {"WAT", ""},   // a piece of two SKUs is no code
        {"مياه", ""},  // nor is a name
    };
    for (const bool up : {true, false}) {
        network(up);
        for (const Case& c : cases) {
            const PosScanResult r = runTask(PosService::scanSmart(text(c.code)));
            EXPECT_EQ(r.offline, !up) << c.code;
            if (*c.sku) {
                ASSERT_EQ(r.matches.size(), 1u) << c.code << (up ? " online" : " offline");
                EXPECT_EQ(r.matches[0].sku, text(c.sku));
            } else {
                EXPECT_TRUE(r.matches.empty()) << c.code << (up ? " online" : " offline");
            }
        }
    }
}

}  // namespace
}  // namespace pos_test
