/*
 * Tests how network pictures are sized when decoded, which headers go out with them, and how they
 * are cached. The pure checks call CappedNetworkImage's static size maths and
 * image_auth::headersFor directly. The ImageTest fixture starts two local fakestore servers. It
 * puts one server's origin in KAVREL_API_ORIGIN and sets ApiClient's token and subdomain, while
 * the other server stands for an unrelated host. It then shows FadeImage views in the test window.
 * The servers serve PNGs made in memory, and each test reads their request logs to see which
 * headers went out and how many fetches the cache let through.
 */
#include <QBuffer>
#include <limits>

#include "core/api_client.h"
#include "fakestore/server.h"
#include "screens/orders/item_thumb.h"
#include "ui_fixture.h"
#include "widgets/capped_network_image.h"
#include "widgets/fade_image.h"

namespace {

// Encodes a solid w×h RGB32 image as PNG into an in-memory buffer and returns the bytes as a
// std::string, so the fake servers can serve a real, decodable picture of a known size without any
// files.
std::string pngBytes(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Wraps those bytes in a 200 response typed image/png, the form the FadeImage views fetch.
fakestore::Response picture(int w, int h) {
    return fakestore::Response::text(pngBytes(w, h), 200, "image/png");
}

QString originOf(const fakestore::Server& s) { return QString::fromStdString(s.origin()); }

// Two servers: the store API, and somewhere else.
class ImageTest : public UiTest {
protected:
    // Clearing the shared image cache before and after each test stops one test's decoded entries
    // from answering another's fetch. The servers must start before their origins are read, and
    // ASSERT ends the test if either start fails.
    void SetUp() override {
        UiTest::SetUp();
        image_cache::clear();
        ASSERT_TRUE(api_.start());
        ASSERT_TRUE(other_.start());
        // Only the api server's origin goes into KAVREL_API_ORIGIN. That is what tells the two
        // hosts apart in the tests below.
        qputenv("KAVREL_API_ORIGIN", api_.origin().c_str());
        ApiClient::token = QStringLiteral("secret-token");
        ApiClient::subdomain = QStringLiteral("shop");
    }
    // Undoes SetUp in reverse: the cache, the variable, the token and the subdomain are all
    // cleared, so the next test starts signed out.
    void TearDown() override {
        image_cache::clear();
        qunsetenv("KAVREL_API_ORIGIN");
        ApiClient::token.reset();
        ApiClient::subdomain.reset();
        api_.stop();
        other_.stop();
        UiTest::TearDown();
    }

    // Creates a network FadeImage as a child of the fixture window and shows it there.
    FadeImage* show(const QString& url, FadeImageOptions o) {
        auto* view = FadeImage::network(url, std::move(o), window_.get());
        view->show();
        return view;
    }

    fakestore::Server api_;
    fakestore::Server other_;
};

TEST(CappedNetworkImageTest, CapAndDecodeSize) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Cap {
        std::optional<double> w, h;
        double ratio, side;
        int expected;
    };
    // The rows with both sides set match the larger side times the ratio: 44 × 1.5 = 66, and
    // max(40, 60) × 1 = 60. A missing, infinite or zero side falls back to the screen side alone:
    // 900 gives 1080 and 1440 gives 1440, whatever the ratio.
    const Cap caps[] = {
        {44, 44, 1.5, 2000, 66},
        {40, 60, 1.0, 2000, 60},
        {std::nullopt, std::nullopt, 1.0, 900, 1080},
        {std::nullopt, std::nullopt, 2.0, 1440, 1440},
        {44, std::nullopt, 1.0, 1440, 1440},  // one side only: the screen rule
        {inf, 44, 1.0, 900, 1080},
        {0, 44, 1.0, 900, 1080},
    };
    for (const Cap& c : caps)
        EXPECT_EQ(CappedNetworkImage::capFor(c.w, c.h, c.ratio, c.side), c.expected) << c.expected;

    // targetSize scales the picture so its shorter side equals the cap. For 3000×2000 with cap 66
    // that is 66 high and 3000 × 66 / 2000 = 99 wide, and turning the picture round swaps the two.
    EXPECT_EQ(CappedNetworkImage::targetSize(3000, 2000, 66), QSize(99, 66));
    EXPECT_EQ(CappedNetworkImage::targetSize(2000, 3000, 66), QSize(66, 99));
    // A picture whose shorter side is already at or under the cap (60 here, or exactly 66 below)
    // gets no target and decodes at its own size.
    EXPECT_EQ(CappedNetworkImage::targetSize(60, 80, 66), std::nullopt)
        << "not larger than the cap";
    EXPECT_EQ(CappedNetworkImage::targetSize(66, 500, 66), std::nullopt);
    EXPECT_EQ(CappedNetworkImage::targetSize(3, 2, 1), QSize(2, 1)) << "1.5 rounds away from zero";
}

// headersFor takes a predicate that says which URLs may carry the token. The authorization header
// is kept for shop.example and dropped for cdn.example, other headers always pass, and an empty
// predicate drops it everywhere.
TEST(ImageAuthTest, TheTokenGoesOnlyWhereTheCheckAllows) {
    QMap<QString, QString> headers;
    headers.insert(QStringLiteral("authorization"), QStringLiteral("Bearer t"));
    headers.insert(QStringLiteral("Accept"), QStringLiteral("image/*"));
    const auto api = [](const QUrl& u) { return u.host() == QStringLiteral("shop.example"); };
    const auto kept =
        image_auth::headersFor(QUrl(QStringLiteral("https://shop.example/r.png")), headers, api);
    EXPECT_EQ(kept.value(QStringLiteral("authorization")), QStringLiteral("Bearer t"));
    const auto dropped =
        image_auth::headersFor(QUrl(QStringLiteral("https://cdn.example/r.png")), headers, api);
    EXPECT_FALSE(dropped.contains(QStringLiteral("authorization")));
    EXPECT_EQ(dropped.value(QStringLiteral("Accept")), QStringLiteral("image/*"))
        << "other headers stay";
    EXPECT_TRUE(
        image_auth::headersFor(QUrl(QStringLiteral("https://shop.example/r.png")), headers, {})
            .value(QStringLiteral("authorization"))
            .isEmpty());
}

// Both views use the same 44×44 options and headers built for the API URL. The photo's copy also
// adds Authorization by hand, and the API server must still be the only one that receives it.
TEST_F(ImageTest, ABearerReachesTheStoreApiOnlyAndPicturesDecodeAtTheirCap) {
    api_.on("GET", "/receipt.png", [](const fakestore::Request&) { return picture(3000, 2000); });
    other_.on("GET", "/photo.png", [](const fakestore::Request&) { return picture(300, 200); });

    const QString apiUrl = originOf(api_) + QStringLiteral("/receipt.png");
    const QString otherUrl = originOf(other_) + QStringLiteral("/photo.png");
    FadeImageOptions o;
    o.width = 44;
    o.height = 44;
    o.headers = image_auth::storeHeaders(QUrl(apiUrl));
    FadeImage* receipt = show(apiUrl, o);
    // A caller that sends the store's header to another host anyway: it is dropped.
    FadeImageOptions leaky = o;
    leaky.headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer secret-token"));
    FadeImage* photo = show(otherUrl, leaky);
    // Waits for both loads so the request counts and decoded sizes are final before they are
    // checked.
    waitUntil([&] { return receipt->isLoaded() && photo->isLoaded(); });

    ASSERT_EQ(api_.requests().size(), 1u);
    EXPECT_EQ(api_.requests()[0].header("Authorization"), "Bearer secret-token");
    ASSERT_EQ(other_.requests().size(), 1u);
    EXPECT_EQ(other_.requests()[0].header("Authorization"), "");

    // The cap is read from the view rather than hard-coded. The receipt's shorter side, 2000, is
    // brought down to it, and the 300×200 photo must end up cap high and 1.5 × cap wide.
    const int cap = receipt->cap();
    EXPECT_EQ(std::min(receipt->image().width(), receipt->image().height()), cap);
    EXPECT_EQ(photo->image().size(),
              QSize(300, 200).scaled(QSize(cap * 3, cap), Qt::KeepAspectRatio))
        << "the shorter side becomes the cap";
}

TEST_F(ImageTest, OneEntryPerUrlAndCapSharedByViewsAndDroppedWhenTheSessionEnds) {
    api_.on("GET", "/logo.png", [](const fakestore::Request&) {
        fakestore::Response r = picture(400, 400);
        // The 100 ms delay keeps the first fetch in flight while the second view asks, so a shared
        // load shows up as a single request.
        r.delayMs = 100;
        return r;
    });
    const QString url = originOf(api_) + QStringLiteral("/logo.png");
    FadeImageOptions o;
    o.width = 40;
    o.height = 40;
    o.headers = image_auth::storeHeaders(QUrl(url));
    FadeImage* a = show(url, o);
    FadeImage* b = show(url, o);
    waitUntil([&] { return a->isLoaded() && b->isLoaded(); });
    EXPECT_EQ(api_.requests().size(), 1u) << "two views at once share one load";
    // These views loaded over the network, so they fade in. The test waits for the reveal to
    // finish and then expects no blur left.
    EXPECT_FALSE(a->wasSynchronous());
    waitUntil([&] { return a->revealProgress() >= 1.0; });
    EXPECT_DOUBLE_EQ(a->blurSigma(), 0.0);

    // The same url without headers is the same entry, shown at once without a fade.
    FadeImageOptions bare = o;
    bare.headers.clear();
    // A view of the same URL with no headers is served straight from the cache: synchronously,
    // fully revealed and with no new request.
    FadeImage* cached = show(url, bare);
    EXPECT_TRUE(cached->wasSynchronous());
    EXPECT_DOUBLE_EQ(cached->revealProgress(), 1.0);
    EXPECT_EQ(api_.requests().size(), 1u);

    // After sign-out a picture fetched with the token is never served again.
    ApiClient::token.reset();
    FadeImage* after = show(url, bare);
    EXPECT_FALSE(after->wasSynchronous());
    waitUntil([&] { return after->isLoaded() || after->hasFailed(); });
    EXPECT_EQ(api_.requests().size(), 2u);
    EXPECT_EQ(api_.requests()[1].header("Authorization"), "");
}

TEST_F(ImageTest, AFailedThumbnailKeepsItsPlaceholder) {
    api_.on("GET", "/missing.png",
            [](const fakestore::Request&) { return fakestore::Response::text("no", 404); });
    // The thumb's URL answers 404, so its image must end up failed rather than loaded.
    auto* thumb = new ItemThumb(originOf(api_) + QStringLiteral("/missing.png"), window_.get());
    thumb->show();
    waitUntil([&] { return thumb->image()->hasFailed(); });
    EXPECT_FALSE(thumb->image()->isLoaded());
    // With no URL a thumb has no image view at all, yet it keeps its 44×44 size.
    ItemThumb none(std::nullopt);
    EXPECT_EQ(none.image(), nullptr);
    EXPECT_EQ(none.size(), QSize(44, 44));
}

}  // namespace
