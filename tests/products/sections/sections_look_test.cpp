/*
 * Renders the edit form for one product that fills every optional section. It checks that each
 * section is shown with a real height and saves a screenshot of each for inspection by eye. The
 * zone is fixed so the sale dates render the same everywhere. The thumbnail origin points at the
 * fake server, so the video section shows its fallback rather than a network picture.
 */
#include "products/sections/sections_fixture.h"
#include "screens/products/section_video.h"

#include <QScrollArea>
#include <gtest/gtest.h>

namespace product_sections_test {
namespace {

class SectionsLookTest : public SectionsTest {};

// A product with a brand, a running sale, a video and a checkout question, as the edit form
// shows it; the pictures are looked at by hand.
TEST_F(SectionsLookTest, TheEditFormWithEverySection) {
    FixedZone zone;
    product_video::thumbnailOrigin = QString::fromStdString(server.origin());
    const QString id = seedProduct();
    changeProduct(id, [](Json& p) {
        p["brand"] = "زارا";
        p["supplier"] = "مستودع الأمل";
        p["sale_price"] = 1200.0;
        // At UTC+3 these instants are local midnight at the sale's start and 23:59 at its end.
        p["sale_starts_at"] = "2026-05-01T21:00:00.000Z";
        p["sale_ends_at"] = "2026-05-09T20:59:00.000Z";
        p["sale_live"] = true;
        p["video_url"] = "https://youtu.be/dQw4w9WgXcQ";
        p["checkout_fields"] = Json::parse(R"([{"key":"acc","label":"اسم للنقش","type":"text","required":false}])");
    });
    openEdit(id);
    // The sections sit behind the advanced toggle. Waiting for the video fallback ensures the
    // failed still has been replaced before any screenshot is taken.
    click(find("advancedToggle"));
    ASSERT_TRUE(until([&] { return find("videoPreviewFallback") != nullptr; }));
    harness::drainEvents(30);
    for (const char* name : {"section_tags", "section_brand_supplier", "section_sale_schedule", "section_video",
                             "section_checkout_fields"}) {
        QWidget* w = find(name);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_TRUE(w->isVisibleTo(window.get())) << name;
        // A height above 40 shows the section has laid out real content rather than an empty
        // frame.
        EXPECT_GT(w->height(), 40) << name;
        harness::saveScreenshot(w, QStringLiteral("product_sections_") + QString::fromLatin1(name));
    }
    // Puts the shared origin back for later tests.
    product_video::thumbnailOrigin = QStringLiteral("https://i.ytimg.com");
}

}  // namespace
}  // namespace product_sections_test
