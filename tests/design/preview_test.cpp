// The storefront preview: the link and its parameters, the page, the product preview that
// asks the store for its link, and the editor's preview of the product page.

#include <QUrlQuery>

#include "core/async.h"
#include "design_fixture.h"
#include "models/store_design.h"
#include "screens/design/product_preview.h"
#include "screens/design/store_preview_screen.h"
#include "services/products_service.h"
#include "kit/controls.h"

namespace design_test {
namespace {

// Builds the values the editor sends for a preview. The listing title holds "&" and spaces so the
// link's encoding of the pages JSON is tested.
StorePreviewFields editorFields() {
    StorePreviewFields f;
    f.previewTheme = u("lumina");
    f.previewHeader = u("classic");
    f.previewFooter = u("rich");
    f.previewPromo = QString();  // empty still sends the parameter
    f.previewPrimary = u("#6B4A2B");
    f.previewAccent = u("#C9A227");
    f.path = u("/products");
    f.pages = Json{{"product", {{"template", "gallery"}}}, {"listing", {{"title", "كل القطع & المزيد"}}}};
    return f;
}

TEST(PreviewLink, CarriesTheSevenParametersInOrderEachEncodedAsOneValue) {
    // The storefront given has its own path, query and fragment. The link takes its scheme, host
    // and port but uses the fields' path.
    const auto link = store_preview::link(editorFields(), u("https://demo.kavrel.test:8443/shop?ref=old#top"));
    ASSERT_TRUE(link);
    // Strict parsing rejects badly escaped links, so a valid url here shows the link is properly
    // encoded.
    const QUrl url(*link, QUrl::StrictMode);
    EXPECT_EQ(url.scheme(), u("https"));
    EXPECT_EQ(url.host(), u("demo.kavrel.test"));
    EXPECT_EQ(url.port(), 8443);
    EXPECT_EQ(url.path(), u("/products"));
    const QUrlQuery query(url);
    QStringList keys;
    for (const auto& [k, v] : query.queryItems()) keys << k;
    EXPECT_EQ(keys, (QStringList{u("preview_theme"), u("preview_header"), u("preview_footer"), u("preview_promo"),
                                 u("preview_primary"), u("preview_accent"), u("preview_pages")}));
    // The empty promo is present as a key with an empty value.
    EXPECT_EQ(query.queryItemValue(u("preview_promo")), QString());
    EXPECT_EQ(query.queryItemValue(u("preview_primary"), QUrl::FullyDecoded), u("#6B4A2B"));
    // The colour's "#" and the pages' JSON stay inside their values.
    const QString raw = url.query(QUrl::FullyEncoded);
    // The "#" goes out as %23, so it cannot start a fragment.
    EXPECT_TRUE(raw.contains(u("preview_primary=%236B4A2B"))) << raw.toStdString();
    // Takes everything after "preview_pages=", which is the last parameter. None of JSON's
    // punctuation, nor "&", a space or "#", may appear unescaped there.
    const QString pages = raw.section(u("preview_pages="), 1);
    for (const char* c : {"{", "}", "\"", ":", ",", "&", " ", "#"}) EXPECT_FALSE(pages.contains(u(c))) << c;
    // Decoding the pages value and parsing it gives back the exact JSON that was sent.
    EXPECT_EQ(json::tryParse(query.queryItemValue(u("preview_pages"), QUrl::FullyDecoded).toStdString()),
              editorFields().pages);
    EXPECT_FALSE(raw.contains(u("ref=old")));

    // Without a path the storefront's own path stays; without fields no parameter at all.
    StorePreviewFields noPath = editorFields();
    noPath.path.reset();
    EXPECT_EQ(QUrl(*store_preview::link(noPath, u("https://demo.kavrel.test/shop"))).path(), u("/shop"));
    // With empty fields, the link is the storefront's address with its query dropped.
    EXPECT_EQ(*store_preview::link(StorePreviewFields{}, u("https://demo.kavrel.test/shop?ref=old")),
              u("https://demo.kavrel.test/shop"));
}

TEST(PreviewLink, AGivenLinkIsUsedAloneAndNoStorefrontMeansNoLink) {
    StorePreviewFields f = editorFields();
    // A set url wins: it comes back unchanged, whatever storefront or fields are given.
    f.url = u("https://demo.kavrel.test/products/p-7");
    EXPECT_EQ(store_preview::link(f, u("https://other.test")), u("https://demo.kavrel.test/products/p-7"));
    EXPECT_FALSE(store_preview::link(f, std::nullopt)->contains(u("preview_")));
    // With no storefront and no url there is no link, and a blank storefront counts as none.
    EXPECT_EQ(store_preview::link(editorFields(), std::nullopt), std::nullopt);
    EXPECT_EQ(store_preview::link(editorFields(), u("  ")), std::nullopt);
}

TEST_F(DesignTest, PageWithoutAStorefrontSaysSoAndOpensNothing) {
    // No storefront is known, so the page can build no link.
    ApiClient::storefrontUrl.reset();
    auto* page = new StorePreviewScreen(editorFields());
    (void)root->push(page);
    harness::drainEvents(20);
    EXPECT_EQ(page->url(), std::nullopt);
    auto* error = find<QLabel>("previewErrorText");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), u("تعذّر تحديد رابط متجرك."));
    EXPECT_EQ(find<QLabel>("previewBandText")->text(), u("هذه معاينة بتعديلاتك الحالية — لم تُحفظ ولا يراها زبائنك بعد."));
    EXPECT_EQ(page->title(), u("معاينة متجرك"));
    // The open-in-browser button opens nothing when there is no link.
    click(find("previewOpenBrowser"));
    harness::drainEvents(20);
    EXPECT_TRUE(fakes().urlLauncher->opened.empty());
}

TEST_F(DesignTest, ProductPreviewAsksTheStoreForTheLinkAndOpensItThroughTheLauncher) {
    // Fetches the fake store's first product page to use a real product's slug and id.
    const auto firstPage = runTask(ProductsService::list());
    ASSERT_FALSE(firstPage.items.empty());
    const Product product = firstPage.items.front();
    // The store names the address (an https one: the launcher opens no other).
    const QString expected = u("https://demo.kavrel.test/products/") + product.slug.value_or(QString());
    // The pattern matches any single path segment as the product id.
    server.on("GET", api("/dashboard/products/[^/]+/preview-link"), [expected](const fakestore::Request&) {
        return fakestore::Response::json({{"url", expected.toStdString()}});
    });
    // Runs the preview task on top of the base page, where it asks for the link, pushes the
    // preview page and opens the link.
    async::spawn(store_preview_screen::openProductPreview(base, product.id));
    ASSERT_TRUE(until([&] { return fakes().urlLauncher->opened.size() == 1; }));
    EXPECT_EQ(fakes().urlLauncher->opened.front().toString(), expected);
    auto* page = qobject_cast<StorePreviewScreen*>(root->currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), u("المنتج بالمتجر"));
    EXPECT_EQ(find<QLabel>("previewBandText")->text(), u("متل ما بيشوفه زبونك — التعديلات بتبيّن هون بعد الحفظ."));
    // The store's own link is used as given, without the editor's preview parameters.
    EXPECT_FALSE(page->url()->contains(u("preview_")));
    // The page's button opens the same link again.
    click(find("previewOpenBrowser"));
    ASSERT_TRUE(until([&] { return fakes().urlLauncher->opened.size() == 2; }));
    EXPECT_EQ(fakes().urlLauncher->opened.back().toString(), expected);
}

TEST_F(DesignTest, ProductPreviewWithoutAUsableLinkShowsTheSnackAndOpensNothing) {
    // The id travels as one path segment; such a product is simply not found.
    async::spawn(store_preview_screen::openProductPreview(base, u("../orders")));
    EXPECT_TRUE(sawSnack(u("تعذّر فتح المعاينة — تأكّد من الاتصال وجرّب مرّة تانية.")));
    // Exactly one link request was made for the odd id.
    const auto asked = requests("GET", "/preview-link");
    ASSERT_EQ(asked.size(), 1u);
    // The server logs the path decoded: "../orders" still standing inside the products path
    // shows it went out as one encoded segment (a bare "../" would have been resolved away).
    EXPECT_EQ(asked.front().path, "/api/v1/dashboard/products/../orders/preview-link");

    // Three unusable answers are tried: an empty link, a javascript: link and plain http on a
    // non-local host. Each must end in the same snack.
    for (const char* link : {"", "javascript:alert(1)", "http://demo.kavrel.test/products/p-1"}) {
        SCOPED_TRACE(link);
        server.on("GET", api("/dashboard/products/[^/]+/preview-link"),
                  [link](const fakestore::Request&) { return fakestore::Response::json({{"url", link}}); });
        snacks.clear();
        async::spawn(store_preview_screen::openProductPreview(base, u("1")));
        EXPECT_TRUE(sawSnack(u("تعذّر فتح المعاينة — تأكّد من الاتصال وجرّب مرّة تانية.")));
    }
    EXPECT_TRUE(fakes().urlLauncher->opened.empty());
    // Nothing was opened, and no preview page was pushed over the base.
    EXPECT_EQ(root->currentPage(), base);
}

// The product page's address holds the slug encoded once: letters of any script and spaces
// are escaped by the link, never escaped again.
TEST_F(DesignTest, EditorPreviewOfTheProductPageEncodesTheSlugOnce) {
    ApiClient::storefrontUrl = u("https://demo.kavrel.test");
    struct Case {
        const char* slug;
        const char* encodedPath;
    } cases[] = {
        {"summer-dress-2", "/products/summer-dress-2"},
        {"عباية-سوداء", "/products/%D8%B9%D8%A8%D8%A7%D9%8A%D8%A9-%D8%B3%D9%88%D8%AF%D8%A7%D8%A1"},
        {"summer dress", "/products/summer%20dress"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slug);
        const std::string slug = c.slug;
        // The product list answers one product carrying the case's slug.
        server.on("GET", api("/dashboard/products"), [slug](const fakestore::Request&) {
            return fakestore::Response::json(
                {{"data", Json::array({{{"id", 7}, {"name", "فستان"}, {"slug", slug}, {"price", 100}}})},
                 {"meta", {{"last_page", 1}}}});
        });
        fakes().urlLauncher->opened.clear();
        // A product-area preview looks up a product and opens its page on the storefront.
        DesignPreview values;
        values.area = u("product");
        values.theme = u("nova");
        async::spawn(store_preview_screen::previewDesign(base, values));
        ASSERT_TRUE(until([&] { return fakes().urlLauncher->opened.size() == 1; }));
        const QUrl opened = fakes().urlLauncher->opened.front();
        // The encoded path must match the escaped-once form. Decoding it must give the raw slug,
        // which fails if "%" had been escaped again as "%25".
        EXPECT_EQ(opened.path(QUrl::FullyEncoded).toStdString(), c.encodedPath);
        EXPECT_EQ(opened.path(), u("/products/") + u(c.slug));
    }
}

// The local store of a development build serves its storefront over plain http on the
// loopback: the preview opens it there, and nowhere in production.
TEST_F(DesignTest, TheLocalStorefrontOverPlainHttpOpensOnlyWithADevelopmentOrigin) {
    // The storefront sits at the fake server's own origin, so it is plain http on the loopback.
    ApiClient::storefrontUrl = QString::fromStdString(server.origin()) + u("/storefront/demo");
    auto* local = new StorePreviewScreen(editorFields());
    (void)root->push(local);
    ASSERT_TRUE(until([&] { return fakes().urlLauncher->opened.size() == 1; }));
    const QUrl opened = fakes().urlLauncher->opened.front();
    EXPECT_EQ(opened.scheme(), u("http"));
    EXPECT_EQ(opened.path(), u("/products"));
    // The page's url is the opened link in fully encoded form.
    EXPECT_EQ(local->url(), opened.toString(QUrl::FullyEncoded));
    EXPECT_NE(find("previewLink"), nullptr);

    // In production the same plain-http storefront yields no url, and the launcher count stays at
    // 1.
    useProduction();
    auto* production = new StorePreviewScreen(editorFields());
    (void)root->push(production);
    harness::drainEvents(20);
    EXPECT_EQ(production->url(), std::nullopt);
    EXPECT_EQ(fakes().urlLauncher->opened.size(), 1u);
    // Restores the development origin for the tests that follow.
    useOrigin(server.origin());
}

TEST_F(DesignTest, EditorPreviewOfTheProductPageNeedsAProduct) {
    ApiClient::storefrontUrl = u("https://demo.kavrel.test");
    // The product list is empty, so a product-page preview has nothing to show.
    server.on("GET", api("/dashboard/products"), [](const fakestore::Request&) {
        return fakestore::Response::json({{"data", Json::array()}, {"meta", {{"last_page", 1}}}});
    });
    DesignPreview values{.area = u("product"), .theme = u("nova"), .header = u("minimal"), .footer = u("bold"),
                         .promoText = u("  عرض  "), .primary = u("#C2410C"), .accent = u("#050505")};
    async::spawn(store_preview_screen::previewDesign(base, values));
    // The product area needs a product: a snack appears, nothing opens and the base stays current.
    EXPECT_TRUE(sawSnack(u("أضف منتجًا واحدًا على الأقل لترى معاينة صفحة المنتج.")));
    harness::drainEvents(30);
    EXPECT_TRUE(fakes().urlLauncher->opened.empty());
    EXPECT_EQ(root->currentPage(), base);

    // The listing page needs none: its preview opens with the unsaved values.
    values.area = u("listing");
    // Opens /products with the unsaved values as query parameters. The padded promo is sent
    // trimmed.
    async::spawn(store_preview_screen::previewDesign(base, values));
    ASSERT_TRUE(until([&] { return fakes().urlLauncher->opened.size() == 1; }));
    const QUrl opened = fakes().urlLauncher->opened.front();
    EXPECT_EQ(opened.path(), u("/products"));
    const QUrlQuery query(opened);
    EXPECT_EQ(query.queryItemValue(u("preview_theme")), u("nova"));
    EXPECT_EQ(query.queryItemValue(u("preview_promo"), QUrl::FullyDecoded), u("عرض"));
    EXPECT_EQ(query.queryItemValue(u("preview_accent"), QUrl::FullyDecoded), u("#050505"));
    EXPECT_EQ(qobject_cast<kit::Page*>(root->currentPage())->title(), u("معاينة صفحة المنتجات"));
}

}  // namespace
}  // namespace design_test
