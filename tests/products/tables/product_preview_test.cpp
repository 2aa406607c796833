/*
 * Tests the product preview screen, built from ProductPreviewData. It checks the stock chip and
 * buy label for each mix of digital, tracking and stock, and the placeholders of an empty product.
 * It also follows the full path from the add form: pulling the pull-to-preview handle to its
 * maximum opens a preview of the typed name, prices, category and pictures, with a description
 * split around a size chart. The text helper reads whatever a shown widget displays and reports
 * missing or hidden widgets, so one comparison covers both presence and wording.
 */
#include <QScrollArea>
#include <gtest/gtest.h>

#include "products/tables/tables_fixture.h"
#include "screens/products/description_view.h"
#include "screens/products/product_preview_screen.h"
#include "screens/products/pull_to_preview.h"

namespace product_tables_test {
namespace {

class ProductPreviewTest : public TablesTest {
protected:
    ProductPreviewScreen* show(const ProductPreviewData& data) {
        // Each call pushes a new screen, so a loop must pop it before the next case.
        auto* page = open(new ProductPreviewScreen(data));
        harness::drainEvents(20);
        return page;
    }
    QString text(const char* name) const {
        auto* w = find<QWidget>(name);
        if (!w || w->isHidden()) return QStringLiteral("<none>");
        if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
        if (auto* b = qobject_cast<QPushButton*>(w)) return b->text();
        return w->property("text").toString().isEmpty() ? QStringLiteral("<shown>") : w->property("text").toString();
    }
};

// The stock label and the buy button's label by store kind, tracking and stock.
TEST_F(ProductPreviewTest, StockLabelAndBuyButton) {
    struct Case {
        const char* name;
        bool digital, track;
        std::optional<long long> stock;
        const char* chip;  // empty: no label
        const char* buy;
    };
    const std::vector<Case> cases = {
        {"tracked, empty stock field", false, true, std::nullopt, "نفد المخزون", "نفد المخزون"},
        {"tracked, none left", false, true, 0, "نفد المخزون", "نفد المخزون"},
        {"tracked, two", false, true, 2, "متوفّر — قطعتان", "أضف للسلة"},
        {"tracked, eleven", false, true, 11, "متوفّر — 11 قطعة", "أضف للسلة"},
        {"digital whatever the stock", true, true, 0, "منتج رقمي — تسليم فوري", "أضف للسلة"},
        {"not tracked", false, false, 0, "", "أضف للسلة"},
    };
    for (const Case& c : cases) {
        ProductPreviewData d;
        d.digital = c.digital;
        d.trackInventory = c.track;
        d.stock = c.stock;
        auto* page = show(d);
        QWidget* chip = page->findChild<QWidget*>(QStringLiteral("previewStock"));
        // A missing chip reads as an empty string, matching the empty expected value.
        const QString chipText = chip ? chip->property("chipText").toString() : QString();
        EXPECT_EQ(chipText, u(c.chip)) << c.name;
        EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("previewBuyText"))->text(), u(c.buy)) << c.name;
        // The buy button stays disabled in every case.
        EXPECT_FALSE(page->findChild<QPushButton*>(QStringLiteral("previewBuy"))->isEnabled());
        // Popping the screen leaves only one preview for the next case's findChild to hit.
        root->pop();
        harness::drainEvents(10);
    }
}

// Nothing typed: the placeholders, the grey picture and the no-picture box.
TEST_F(ProductPreviewTest, EmptyProduct) {
    ProductPreviewData d;
    d.compareAtPrice = 100;  // without a price there is no discount either
    show(d);
    EXPECT_EQ(text("previewName"), u("اسم المنتج"));
    EXPECT_EQ(text("previewNoPrice"), u("لم يُحدَّد السعر بعد"));
    // A compare-at price alone shows nothing, and the no-pictures box appears with no text of its
    // own.
    EXPECT_EQ(text("previewCompareAt"), QStringLiteral("<none>"));
    EXPECT_EQ(text("previewNoImages"), QStringLiteral("<shown>"));
    EXPECT_EQ(text("previewCategory"), QStringLiteral("<none>"));
    // With no description, no description view is built at all.
    EXPECT_EQ(find("descriptionView"), nullptr);
}

// The add form's pull opens the preview of what is typed, size chart included.
TEST_F(ProductPreviewTest, FromTheAddFormWithASizeChart) {
    openAdd();
    // The fake file picker hands over two pictures on the next pick.
    fakes().filePicker->nextFiles = makePictures(2);
    click(find("addImage"));
    ASSERT_TRUE(until([&] { return find<ImagesStrip>("imagesStrip")->files().size() == 2; }));
    // The surrounding spaces check that the preview trims the name.
    type(find<QLineEdit>("productName"), u("  قميص كتان  "));
    type(find<QLineEdit>("salePrice"), QStringLiteral("90"));
    type(find<QLineEdit>("compareAtPrice"), QStringLiteral("100"));
    auto* picker = find<QComboBox>("categoryPicker");
    picker->setCurrentIndex(1);
    const QString category = picker->currentText();
    find<QPlainTextEdit>("description")->setPlainText(u("قماش خفيف يناسب الصيف.\n\nاختر مقاسك من الجدول:"));
    // Builds a three-row size chart from sizes separated by Arabic commas, fills chest, waist and
    // length in columns 1 to 3, and saves it into the description. The text appended afterwards
    // lands after the table.
    openNewTable();
    find<QLineEdit>("sizesField")->setText(u("S، M، L"));
    press(QStringLiteral("buildSizeChart"));
    const char* chest[] = {"86-90", "94-98", "102-106"};
    const char* waist[] = {"70-74", "78-82", "86-90"};
    const char* length[] = {"68", "70", "72"};
    for (int r = 0; r < 3; ++r) {
        setCell(r + 1, 1, QString::fromLatin1(chest[r]));
        setCell(r + 1, 2, QString::fromLatin1(waist[r]));
        setCell(r + 1, 3, QString::fromLatin1(length[r]));
    }
    saveSheet();
    find<QPlainTextEdit>("description")->appendPlainText(u("يُغسل على ٣٠ درجة."));
    // The currency changes just before the pull, so the preview must format prices with it.
    ApiClient::currency = QStringLiteral("SYP");

    auto* pull = find<PullToPreview>("pullToPreview");
    ASSERT_NE(pull, nullptr);
    // Setting the distance to the maximum and releasing opens the preview as a full drag would.
    pull->setDistanceForTest(PullToPreview::kMaxPull);
    pull->release();
    ASSERT_TRUE(until([&] { return find("productPreviewScreen") && find("productPreviewScreen")->isVisible(); }));
    harness::drainEvents(50);

    EXPECT_EQ(text("previewName"), u("قميص كتان"));
    EXPECT_EQ(text("previewCategory"), category.toUpper());
    EXPECT_EQ(text("previewPriceValue"), Fmt::money(90.0, QStringLiteral("SYP")));
    EXPECT_EQ(text("previewCompareAt"), Fmt::money(100.0, QStringLiteral("SYP")));
    // 90 against a compare-at of 100 gives a 10% discount and a saving of 10.
    EXPECT_EQ(find("previewDiscountChip")->property("chipText").toString(), QStringLiteral("-10%"));
    EXPECT_EQ(text("previewSaving"), u("وفّرت ") + Fmt::money(10.0, QStringLiteral("SYP")));
    EXPECT_EQ(text("previewNoImages"), QStringLiteral("<none>"));
    EXPECT_EQ(text("previewBuyText"), u("نفد المخزون")) << "stock 0 while tracking";
    auto* view = find<DescriptionView>("descriptionView");
    ASSERT_NE(view, nullptr);
    const auto texts = view->findChildren<QLabel*>(QStringLiteral("descriptionText"));
    // The table splits the description into two text blocks, one before it and one after.
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0]->text(), u("قماش خفيف يناسب الصيف.\n\nاختر مقاسك من الجدول:"));
    EXPECT_EQ(texts[1]->text(), u("يُغسل على ٣٠ درجة."));
    auto* table = view->findChild<DescTableView*>(QStringLiteral("descTableView"));
    ASSERT_NE(table, nullptr);
    EXPECT_GT(table->height(), 80);

    auto* scroll = find<QScrollArea>("previewScroll");
    harness::saveScreenshot(window.get(), QStringLiteral("product_preview_top"));
    // Scrolling to the end captures the part below the first screenshot.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    harness::drainEvents(20);
    harness::saveScreenshot(window.get(), QStringLiteral("product_preview_bottom"));
}

}  // namespace
}  // namespace product_tables_test
