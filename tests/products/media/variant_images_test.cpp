/*
 * These tests cover how variants are grouped into picture rows, and the variant-pictures card on
 * the edit form. The grouping test calls variant_images::group and title directly on hand-built
 * VariantImageRef lists. The form tests seed products through MediaTest, tap a row to open its
 * sheet, and choose a stored picture, none, or an upload. They then check the per-variant POSTs,
 * which go out one variant at a time in row order, stop at the first failure, and are kept out of
 * the product's own save.
 */
#include "products/media/media_fixture.h"
#include "screens/products/section_variant_images.h"
#include "services/catalog_extras_service.h"
#include "widgets/fade_image.h"

#include <gtest/gtest.h>

namespace product_media_test {
namespace {

// The name doubles as the id, which is enough for the grouping function.
VariantImageRef ref(const char* name, std::vector<std::pair<const char*, const char*>> options, bool active = true) {
    VariantImageRef r;
    r.id = QString::fromUtf8(name);
    r.name = QString::fromUtf8(name);
    for (const auto& [k, v] : options) r.options.emplace_back(QString::fromUtf8(k), QString::fromUtf8(v));
    r.isActive = active;
    return r;
}

// Each case gives the active count, the chosen axis and the rows. A row is written as its label
// and member names after a colon, and rows are joined by a bar. The case also gives the card title
// built from the axis.
TEST(VariantImageGrouping, RowsFollowTheColourAxis) {
    struct Case {
        const char* what;
        std::vector<VariantImageRef> variants;
        int active;
        const char* axis;  // "" for none
        const char* rows;  // labels, then their members' names after ":", rows split by "|"
        const char* title;
    };
    const std::vector<Case> cases = {
        {"colour by size: a row per colour",
         {ref("أحمر / S", {{"اللون", "أحمر"}, {"المقاس", "S"}}), ref("أحمر / M", {{"اللون", "أحمر"}, {"المقاس", "M"}}),
          ref("أزرق / S", {{"اللون", "أزرق"}, {"المقاس", "S"}}), ref("أزرق / M", {{"اللون", "أزرق"}, {"المقاس", "M"}})},
         4, "اللون", "أحمر:أحمر / S,أحمر / M|أزرق:أزرق / S,أزرق / M", "صورة لكل لون"},
        {"only the size varies: a row per size",
         {ref("أحمر / S", {{"اللون", "أحمر"}, {"المقاس", "S"}}), ref("أحمر / M", {{"اللون", "أحمر"}, {"المقاس", "M"}})},
         2, "المقاس", "S:أحمر / S|M:أحمر / M", "صورة لكل مقاس"},
        {"no options: a row per variant by its name",
         {ref("صغير", {}), ref("كبير", {})}, 2, "", "صغير:صغير|كبير:كبير", "صورة لكل متغيّر"},
        {"an English colour name in any case",
         {ref("r-1", {{"Size", "1"}, {"COLOUR", "red"}}), ref("r-2", {{"Size", "2"}, {"COLOUR", "red"}}),
          ref("b-1", {{"Size", "1"}, {"COLOUR", "blue"}})},
         3, "COLOUR", "red:r-1,r-2|blue:b-1", "صورة لكل COLOUR"},
        {"two colour options vary: the later one",
         {ref("a", {{"لون الإطار", "أسود"}, {"color", "white"}}), ref("b", {{"لون الإطار", "ذهبي"}, {"color", "black"}})},
         2, "color", "white:a|black:b", "صورة لكل color"},
        {"a colour that does not vary does not count",
         {ref("a", {{"اللون", "أحمر"}, {"الخامة", "قطن"}}), ref("b", {{"اللون", "أحمر"}, {"الخامة", "كتان"}})},
         2, "الخامة", "قطن:a|كتان:b", "صورة لكل خامة"},
        {"a variant without the axis option is its own row",
         {ref("a", {{"اللون", "أحمر"}}), ref("b", {{"اللون", "أزرق"}}), ref("c", {})},
         3, "اللون", "أحمر:a|أزرق:b|c:c", "صورة لكل لون"},
        {"switched-off variants are left out, empty values are not values",
         {ref("a", {{"اللون", "أحمر"}}), ref("b", {{"اللون", "أزرق"}}, false), ref("c", {{"اللون", ""}})},
         2, "", "a:a|c:c", "صورة لكل متغيّر"},
        {"one active variant", {ref("a", {}), ref("b", {}, false)}, 1, "", "a:a", "صورة لكل متغيّر"},
    };
    // The members are indexes into the full input list, inactive variants included. In the
    // switched-off case, c is index 2.
    for (const Case& c : cases) {
        const variant_images::Grouping g = variant_images::group(c.variants);
        EXPECT_EQ(g.active, c.active) << c.what;
        // value_or turns an absent axis into an empty string, to match the cases written as "".
        EXPECT_EQ(g.axis.value_or(QString()), QString::fromUtf8(c.axis)) << c.what;
        QStringList rows;
        for (const auto& group : g.groups) {
            QStringList names;
            for (int m : group.members) names << c.variants[m].name;
            rows << group.label + u(":") + names.join(u(","));
        }
        EXPECT_EQ(rows.join(u("|")), QString::fromUtf8(c.rows)) << c.what;
        // title is derived from the axis alone, with one fixed wording when there is no axis.
        EXPECT_EQ(variant_images::title(g.axis), QString::fromUtf8(c.title)) << c.what;
    }
}

class VariantImagesTest : public MediaTest {};

// There are two colours. The red variants have no picture, and the blue ones point at 82. Choosing
// for a row writes to each variant in it, one request per variant.
TEST_F(VariantImagesTest, ColourRowsWriteEachVariantAtOnceAndTheSaveSendsNone) {
    std::vector<std::string> ids;
    const QString id = seedVariants({{"أحمر / S", {{"اللون", "أحمر"}, {"المقاس", "S"}}},
                                     {"أحمر / M", {{"اللون", "أحمر"}, {"المقاس", "M"}}},
                                     {"أزرق / S", {{"اللون", "أزرق"}, {"المقاس", "S"}}, true, 82},
                                     {"أزرق / M", {{"اللون", "أزرق"}, {"المقاس", "M"}}, true, 82}},
                                    &ids);
    openEdit(id);
    QWidget* card = find("variantImagesCard");
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisibleTo(window.get()));
    EXPECT_EQ(find<QLabel>("variantImagesTitle")->text(), u("صورة لكل لون"));
    EXPECT_EQ(rowTexts("variantImageLabel"), QStringList({u("أحمر"), u("أزرق")}));
    EXPECT_EQ(rowTexts("variantImageState"), QStringList({u("بصورة المنتج"), u("له صورة")}));
    EXPECT_EQ(rowTexts("variantImageAction"), QStringList({u("اختر"), u("غيّر")}));

    QWidget* sheet = openSheet(u("أحمر"));
    ASSERT_NE(sheet, nullptr);
    // The option to go back to the product's picture is only offered when a variant in the row
    // points at a picture.
    EXPECT_EQ(find("variantImageNone"), nullptr);  // the red variants have no picture yet
    click(choice(u("81")));
    ASSERT_TRUE(until([&] { return rowTexts("variantImageState").value(0) == u("له صورة"); }));
    const auto sent = variantImageRequests();
    // Two red variants means two POSTs, in the order of the seeded variants.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].path, api("/dashboard/products/" + id.toStdString() + "/variants/" + ids[0] + "/image"));
    EXPECT_EQ(sent[1].path, api("/dashboard/products/" + id.toStdString() + "/variants/" + ids[1] + "/image"));
    EXPECT_EQ(sent[0].json(), Json({{"image_id", "81"}}));
    EXPECT_EQ(variantImage(id, ids[0]), "81");
    EXPECT_EQ(variantImage(id, ids[1]), "81");
    // The blue variants were not touched.
    EXPECT_EQ(variantImage(id, ids[2]), "82");
    EXPECT_EQ(rowTexts("variantImageAction"), QStringList({u("غيّر"), u("غيّر")}));

    // Back to the product's picture: the blue sheet offers it and sends null.
    openSheet(u("أزرق"));
    // Choosing none sends a null image_id for each blue variant.
    click(find("variantImageNone"));
    ASSERT_TRUE(until([&] { return rowTexts("variantImageState").value(1) == u("بصورة المنتج"); }));
    EXPECT_EQ(variantImageRequests().back().json(), Json({{"image_id", nullptr}}));
    EXPECT_EQ(variantImage(id, ids[3]), "null");

    // The form's own save carries nothing of variant pictures.
    type(field("productName"), u("حذاء جري خفيف"));
    // The field is changed so the save has something to send.
    const Json body = saveEdit(id);
    // No variant picture data reaches the product save, at any depth of the body.
    EXPECT_EQ(body.dump().find("image_id"), std::string::npos) << body.dump();
}

// The store refuses the second variant of the black row. The first keeps its new picture, and the
// third is never sent.
TEST_F(VariantImagesTest, AFailureHalfwayKeepsWhatWasWrittenAndTellsTheServersMessage) {
    std::vector<std::string> ids;
    const QString id = seedVariants({{"أسود / 40", {{"اللون", "أسود"}, {"المقاس", "40"}}},
                                     {"أسود / 41", {{"اللون", "أسود"}, {"المقاس", "41"}}},
                                     {"أسود / 42", {{"اللون", "أسود"}, {"المقاس", "42"}}},
                                     {"أبيض / 40", {{"اللون", "أبيض"}, {"المقاس", "40"}}}},
                                    &ids);
    // Only that one variant's image path is overridden, so the others go to the fake store's
    // normal handler.
    server.on("POST", api("/dashboard/products/" + id.toStdString() + "/variants/" + ids[1] + "/image"),
              [](const fakestore::Request&) {
                  return fakestore::Response::json({{"message", "تعذّر ربط الصورة بالمتغيّر."}}, 422);
              });
    openEdit(id);
    openSheet(u("أسود"));
    click(choice(u("82")));
    ASSERT_TRUE(sawSnack(u("تعذّر ربط الصورة بالمتغيّر.")));
    // Once the busy indicator is gone and the rows are back, the card has come out of its working
    // state.
    EXPECT_TRUE(until([&] { return find("variantImageBusy") == nullptr && !rows().empty(); }));
    EXPECT_EQ(variantImageRequests().size(), 2u);  // the third was never sent
    EXPECT_EQ(variantImage(id, ids[0]), "82");
    EXPECT_EQ(variantImage(id, ids[2]), "null");
    // The row follows its first variant, which did change; rows can be tapped again.
    EXPECT_EQ(rowTexts("variantImageState").value(0), u("له صورة"));
    EXPECT_NE(openSheet(u("أسود")), nullptr);
}

// An upload goes to the first variant of the row as a multipart request that stores a new picture.
// Every other variant in the row then gets that picture's id through a plain JSON post.
TEST_F(VariantImagesTest, AnUploadedPictureGoesToTheWholeGroupAndShowsOnceReread) {
    std::vector<std::string> ids;
    const QString id = seedVariants({{"أخضر / S", {{"اللون", "أخضر"}, {"المقاس", "S"}}},
                                     {"أخضر / M", {{"اللون", "أخضر"}, {"المقاس", "M"}}},
                                     {"أصفر / S", {{"اللون", "أصفر"}, {"المقاس", "S"}}}},
                                    &ids);
    openEdit(id);
    // Before the upload, only the two seeded pictures are stored.
    EXPECT_EQ(visible<QWidget>("storedImage").size(), 2u);
    fakes().filePicker->nextImage = makePictures(1).first();
    openSheet(u("أخضر"));
    click(find("variantImageUpload"));
    ASSERT_TRUE(until([&] { return rowTexts("variantImageState").value(0) == u("له صورة"); }));
    const auto sent = variantImageRequests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[0].header("Content-Type").find("multipart/"), std::string::npos);
    const product_forms_test::Form form = product_forms_test::parseMultipart(sent[0]);
    ASSERT_EQ(form.files.size(), 1u);
    // rfind(..., 0) checks that the file part's description starts with "image:".
    EXPECT_EQ(form.files[0].rfind("image:", 0), 0u);
    const std::string newId = variantImage(id, ids[0]);
    EXPECT_NE(newId, "null");
    EXPECT_EQ(sent[1].json(), Json({{"image_id", newId}}));
    EXPECT_EQ(variantImage(id, ids[1]), newId);
    // The yellow row stays as it was.
    EXPECT_EQ(variantImage(id, ids[2]), "null");
    // The form read the product again: the new picture is among the stored ones.
    EXPECT_TRUE(until([&] { return visible<QWidget>("storedImage").size() == 3u; }));
    // Only the green row shows a picture, because yellow has none.
    EXPECT_EQ(visible<QWidget>("variantImagePicture").size(), 1u);
}

TEST_F(VariantImagesTest, NoCardWithoutTwoActiveVariants) {
    // One of the two variants is inactive, so only one counts. That is too few for the card.
    const QString one = seedVariants({{"أحمر", {{"اللون", "أحمر"}}}, {"أزرق", {{"اللون", "أزرق"}}, false}});
    openEdit(one);
    EXPECT_FALSE(find("section_variant_images")->isVisibleTo(window.get()));
    EXPECT_TRUE(rows().empty());
}

// Picture 99 is not among the product's stored pictures, so the row shows the product's own
// picture.
TEST_F(VariantImagesTest, APictureNoLongerStoredReadsAsTheProductsOwn) {
    std::vector<std::string> ids;
    const QString id = seedVariants({{"صغير", {}, true, 99}, {"كبير", {}}}, &ids);
    openEdit(id);
    // Neither variant has options, so there is no axis. The title is the fixed wording for that
    // case, and the rows are named after the variants.
    EXPECT_EQ(find<QLabel>("variantImagesTitle")->text(), u("صورة لكل متغيّر"));
    EXPECT_EQ(rowTexts("variantImageState"), QStringList({u("بصورة المنتج"), u("بصورة المنتج")}));
    EXPECT_EQ(rowTexts("variantImageAction"), QStringList({u("اختر"), u("اختر")}));
    openSheet(u("صغير"));
    // Still offered, since the variant does point somewhere on the server.
    EXPECT_NE(find("variantImageNone"), nullptr);
}

TEST_F(VariantImagesTest, LooksRightWithColourPictures) {
    const QString id = seedVariants({{"أحمر / S", {{"اللون", "أحمر"}, {"المقاس", "S"}}, true, 81},
                                     {"أحمر / M", {{"اللون", "أحمر"}, {"المقاس", "M"}}, true, 81},
                                     {"أزرق / S", {{"اللون", "أزرق"}, {"المقاس", "S"}}, true, 82},
                                     {"أسود / S", {{"اللون", "أسود"}, {"المقاس", "S"}}}});
    openEdit(id);
    QWidget* card = find("variantImagesCard");
    ASSERT_NE(card, nullptr);
    // Every picture in the card has to finish loading before the screenshot is taken.
    EXPECT_TRUE(until([&] {
        for (FadeImage* f : card->findChildren<FadeImage*>())
            if (!f->isLoaded()) return false;
        return true;
    }));
    harness::drainEvents(40);
    const QString shot = harness::saveScreenshot(card, QStringLiteral("variant_images_card"));
    EXPECT_FALSE(shot.isEmpty());
    QWidget* sheet = openSheet(u("أحمر"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(until([&] {
        const auto pictures = sheet->findChildren<FadeImage*>();
        // The red sheet offers the product's two stored pictures, and the check waits until both
        // have loaded.
        return pictures.size() == 2 && std::all_of(pictures.begin(), pictures.end(), [](FadeImage* f) { return f->isLoaded(); });
    }));
    QTest::qWait(400);  // the sheet's own entrance, so the picture shows it in place
    EXPECT_FALSE(harness::saveScreenshot(window.get(), QStringLiteral("variant_images_sheet")).isEmpty());
}

}  // namespace
}  // namespace product_media_test
