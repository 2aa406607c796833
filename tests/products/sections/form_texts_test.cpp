/*
 * Checks the captions, help texts and extra controls of the product add and edit forms.
 * FormTextsTest reads a caption through its TipLabel and replaces the fake store's
 * pricing-settings reply to switch pricing on or off. It also closes the top page between rounds,
 * so each case opens a new form. Each test loops over both forms or over the settings that change
 * what is shown, saving screenshots of the parts it checks.
 */
#include <QPushButton>
#include <gtest/gtest.h>

#include "core/formatters.h"
#include "products/sections/sections_fixture.h"
#include "widgets/form_group.h"
#include "widgets/help_tip.h"

namespace product_sections_test {
namespace {

class FormTextsTest : public SectionsTest {
protected:
    // The caption's text and help, as shown.
    std::pair<QString, QString> caption(const char* name) const {
        QWidget* holder = find(name);
        auto* label = holder ? holder->findChild<TipLabel*>() : nullptr;
        if (!label || !holder->isVisibleTo(window.get())) return {QStringLiteral("<none>"), QString()};
        return {label->shownText(), label->tip() ? label->tip()->explanation() : QString()};
    }
    void pricingSettings(bool enabled) {
        // Only enabled varies between calls; markup 20, no rounding and no steps are fixed.
        server.on("GET", product_forms_test::api("/dashboard/pricing/settings"), [enabled](const fakestore::Request&) {
            return fakestore::Response::json(
                {{"data", {{"enabled", enabled}, {"markup", 20}, {"rounding", 0}, {"rounding_steps", Json::array()}}}});
        });
    }
    void closeTop() {
        // The page is popped and events drained before the next round opens its own form.
        root->pop();
        harness::drainEvents(50);
    }
};

TEST_F(FormTextsTest, TagsCaptionAndVideoGroupInBothForms) {
    const QString id = seedProduct();
    struct Case {
        bool edit;
        const char* tagsHelp;
    };
    const Case cases[] = {
        {false, "كلمات بيفلتر فيها الزبون بصفحة المنتجات (قطن، صيفي، هدايا). حتى 10 وسوم."},
        {true, "كلمات بيفلتر فيها الزبون (قطن، صيفي، هدايا). اختياري."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit ? "edit" : "add");
        // Setting addonsMode to off is the round where the video group is expected visible.
        // Switching product_video off through addonsOff hides the group, yet it still exists and
        // still holds videoLink.
        for (const bool videoOn : {true, false}) {
            if (videoOn) ApiClient::addonsMode = QStringLiteral("off");
            else addonsOff({QStringLiteral("product_video")});
            if (c.edit) openEdit(id);
            else openAdd();
            EXPECT_EQ(caption("tagsCaption"), std::make_pair(u("الوسوم"), u(c.tagsHelp)));
            auto* group = find<FormGroup>("videoGroup");
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(group->titleLabel()->shownText(), u("فيديو المنتج"));
            EXPECT_EQ(group->isVisibleTo(window.get()), videoOn);
            EXPECT_TRUE(group->isAncestorOf(find("videoLink")));
            if (videoOn) {
                const QString form = c.edit ? QStringLiteral("edit") : QStringLiteral("add");
                harness::saveScreenshot(find("section_tags"), QStringLiteral("product_form_tags_") + form);
                harness::saveScreenshot(group, QStringLiteral("product_form_video_") + form);
            }
            closeTop();
        }
    }
}

TEST_F(FormTextsTest, SalePriceHelpSaysItFillsWhileThePurchasePriceShows) {
    const QString id = seedProduct();
    const QString filled = u("المبلغ الذي يدفعه الزبون. تعبّى من سعر الشراء وتقدر تعدّله.");
    // Both caption holders show the same text, with the currency symbol of ApiClient::currency and
    // the star; only the help differs.
    const QString caption_ = u("سعر البيع (") + Fmt::currencySymbol(ApiClient::currency) + u(") *");
    struct Case {
        bool edit;
        bool pricingOn;
        const char* shown;  // the caption holder on screen
        QString help;
    };
    const Case cases[] = {
        {false, false, "salePriceCaption", u("المبلغ الذي يدفعه الزبون مقابل المنتج.")},
        {false, true, "salePriceFilledCaption", filled},
        {true, false, "salePriceCaption", QString()},
        {true, true, "salePriceFilledCaption", filled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edit ? "edit" : "add") + (c.pricingOn ? ", pricing on" : ", pricing off"));
        pricingSettings(c.pricingOn);
        if (c.edit) openEdit(id);
        else openAdd();
        QWidget* purchase = find("section_purchase_price");
        ASSERT_NE(purchase, nullptr);
        // The purchase price section follows the pricing settings, and the wait lets that reply
        // arrive before the captions are read. Exactly one of the two caption holders is shown,
        // and the edit form with pricing off has no help.
        ASSERT_TRUE(until([&] { return purchase->isVisibleTo(window.get()) == c.pricingOn; }));
        harness::drainEvents(20);
        const char* other = std::string(c.shown) == "salePriceCaption" ? "salePriceFilledCaption" : "salePriceCaption";
        EXPECT_EQ(caption(c.shown), std::make_pair(caption_, c.help));
        EXPECT_EQ(caption(other).first, QStringLiteral("<none>"));
        closeTop();
    }
}

TEST_F(FormTextsTest, InstagramIsComingOnlyForProductsWithStoredPictures) {
    const QString withPictures = seedProduct();
    const QString without = seedProduct();
    changeProduct(without, [](Json& p) { p["images"] = Json::array(); });
    for (const QString& id : {withPictures, without}) {
        SCOPED_TRACE(id == withPictures ? "stored pictures" : "no pictures");
        openEdit(id);
        auto* button = find<QPushButton>("instagramSoon");
        ASSERT_NE(button, nullptr);
        // The Instagram button shows only when the product has stored images, and it is disabled
        // in both cases.
        EXPECT_EQ(button->isVisibleTo(window.get()), id == withPictures);
        EXPECT_EQ(button->text(), u("انشر على إنستغرام — قريباً"));
        EXPECT_FALSE(button->isEnabled());
        if (id == withPictures)
            harness::saveScreenshot(button->parentWidget(), QStringLiteral("product_form_instagram_soon"));
        closeTop();
    }
}

TEST_F(FormTextsTest, ThePreviewOpensFromTheAppBarAndTheKeyOnce) {
    openAdd();
    type(field("productName"), u("قميص كتان"));
    auto previews = [&] { return int(visible<QWidget>("productPreviewScreen").size()); };
    auto* button = find<QPushButton>("productPreview");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisibleTo(window.get())) << "a control in the app bar, before any pull";
    EXPECT_FALSE(button->toolTip().isEmpty());
    harness::saveScreenshot(window.get(), QStringLiteral("product_form_preview_control"));

    // The second click comes before the preview appears, and exactly one preview page must result.
    click(button);
    click(button);  // a second press while it opens
    ASSERT_TRUE(until([&] { return previews() == 1; }));
    harness::drainEvents(50);
    EXPECT_EQ(int(window->findChildren<QWidget*>(QStringLiteral("productPreviewScreen")).size()), 1);
    EXPECT_EQ(find<QLabel>("previewName")->text(), u("قميص كتان"));
    closeTop();
    ASSERT_TRUE(until([&] { return previews() == 0; }));

    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window.get(), 2000);  // shortcuts need an active window
    field("productName")->setFocus();
    // Ctrl+Shift+P on the name field opens the preview again once the first one has been closed.
    QTest::keyClick(field("productName"), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(until([&] { return previews() == 1; }));
    closeTop();
}

}  // namespace
}  // namespace product_sections_test
