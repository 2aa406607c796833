/*
 * Drives one product through the add and edit screens as a user would, then checks it in the
 * product list from ProductsService and in the rows of the fake store. The fixture's `open` pushes
 * each screen and sets `resultCame` when the screen closes, and `until` waits for widgets that are
 * built asynchronously. The steps must run in order. Categories load before one is picked, the
 * variants section exists only after its switch is on, and the quantity is applied after all four
 * combination cards are shown. `shoot` scrolls the page to a named widget before saving each
 * screenshot.
 */
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>

#include "products/forms/product_forms_fixture.h"
#include "screens/products/add_product_screen.h"
#include "screens/products/edit_product_screen.h"
#include "screens/products/product_form.h"
#include "services/products_service.h"
#include "kit/load_view.h"
#include "widgets/app_switch.h"

namespace product_forms_test {
namespace {

// The road of one product: added with two pictures and colour/size variants, found in the
// product list, its price edited and saved. Screenshots of each step go to
// KAVREL_SCREENSHOT_DIR for a person to look at.
class MerchantJourneyTest : public FormsTest {
protected:
    // The top page's scroll brought to `widget`, then the window saved.
    void shoot(const char* name, const char* widget) {
        // The last visible `pageScroll` wins. Once the edit screen is pushed above the add screen,
        // the hidden one's scroll area is skipped.
        QScrollArea* scroll = nullptr;
        for (auto* s : window->findChildren<QScrollArea*>(QStringLiteral("pageScroll")))
            if (s->isVisibleTo(window.get())) scroll = s;
        QWidget* target = find(widget);
        if (scroll && target) {
            // `mapTo` gives the target's y inside the scrolled contents, and 16 pixels are left
            // above it. For example, a target at y=500 sets the bar to 484.
            scroll->verticalScrollBar()->setValue(target->mapTo(scroll->widget(), QPoint(0, 0)).y() - 16);
        }
        // Lets the scroll repaint before the window is grabbed.
        harness::drainEvents(50);
        harness::saveScreenshot(window.get(), QString::fromLatin1(name));
    }
};

TEST_F(MerchantJourneyTest, AddsAProductWithPicturesAndVariantsThenEditsItsPrice) {
    auto* add = open(new AddProductScreen);
    ASSERT_TRUE(until([&] { return find<QComboBox>("categoryPicker")->count() >= 3; }));
    fakes().filePicker->nextFiles = makePictures(2);
    click(find("addImage"));
    ASSERT_TRUE(until([&] { return find<ImagesStrip>("imagesStrip")->files().size() == 2; }));
    type(find<QLineEdit>("productName"), u("فستان صيفي"));
    type(find<QLineEdit>("salePrice"), QStringLiteral("35000"));
    type(find<QLineEdit>("compareAtPrice"), QStringLiteral("40000"));
    find<QComboBox>("categoryPicker")->setCurrentIndex(1);
    find<QPlainTextEdit>("description")->setPlainText(u("قماش قطني خفيف، مناسب للصيف."));
    find<AppSwitchListTile>("variantsSwitch")->appSwitch()->toggle();
    ASSERT_TRUE(until([&] { return find("variantsSection") != nullptr; }));
    // Each pass adds one option group with two comma-separated values, giving 2 × 2 combinations.
    for (const auto& [name, values] : {std::pair{u("اللون"), u("أحمر، أزرق")}, std::pair{u("المقاس"), u("S، M")}}) {
        click(find("addOptionGroup"));
        harness::drainEvents(20);
        // `.back()` takes the newest group's fields. `keys` is used because the text is not ASCII.
        keys(window->findChildren<QLineEdit*>(QStringLiteral("optionGroupName")).back(), name);
        auto* input = window->findChildren<QLineEdit*>(QStringLiteral("optionValueInput")).back();
        keys(input, values);
        // Return commits the typed values into the group.
        QTest::keyClick(input, Qt::Key_Return);
        harness::drainEvents(50);
    }
    ASSERT_TRUE(until([&] { return visible<QWidget>("comboCard").size() == 4; }));
    keys(find<QLineEdit>("commonQty"), QStringLiteral("5"));
    click(find("applyCommonQty"));
    harness::drainEvents(50);
    shoot("product_add_top", "imagesStrip");
    shoot("product_add_variants", "variantsSection");
    shoot("product_add_combinations", "commonQty");

    click(find("addProduct"));
    // Adding first offers a photo dialog. Declining it lets the screen close with a result.
    ASSERT_NE(top("photoOfferDialog"), nullptr);
    harness::saveScreenshot(window.get(), QStringLiteral("product_add_photo_offer"));
    click(find("photoOfferNo"));
    ASSERT_TRUE(until([&] { return resultCame; }));
    (void)add;

    // The product list's first page shows it first, with its pictures and variants.
    const auto page = runTask(ProductsService::list());
    ASSERT_FALSE(page.items.empty());
    // The newest product comes first on the list's first page.
    const Product& first = page.items.front();
    EXPECT_EQ(first.name, u("فستان صيفي"));
    EXPECT_EQ(first.imageUrls.size(), 2u);
    ASSERT_EQ(first.variants.size(), 4u);
    // The last combination pairs the second value of the first group with the second value of the
    // second group, because the first group varies slowest.
    EXPECT_EQ(first.variants[3].name, u("أزرق / M"));
    EXPECT_EQ(first.totalStock, 20);

    auto* edit = open(new EditProductScreen(first.id));
    ASSERT_TRUE(until([&] { return find<kit::LoadView>("editLoad")->state() == kit::LoadView::State::Content; }));
    ASSERT_TRUE(until([&] { return visible<QWidget>("comboCard").size() == 4; }));
    harness::drainEvents(300);  // the stored pictures come from the fake store
    shoot("product_edit_top", "storedImage");
    shoot("product_edit_variants", "variantsSection");
    type(find<QLineEdit>("salePrice"), QStringLiteral("32000"));
    click(find("saveProduct"));
    ASSERT_TRUE(until([&] { return resultCame; }));
    // `productRow` reads the stored row directly, so this checks what the save sent and not what
    // the screen shows.
    EXPECT_EQ(productRow(first.id)["base_price"], 32000.0);
    EXPECT_EQ(productRow(first.id)["variants"].size(), 4u);
    EXPECT_EQ(productRow(first.id)["images"].size(), 2u);
    (void)edit;
}

}  // namespace
}  // namespace product_forms_test
