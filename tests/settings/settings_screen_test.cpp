// The settings screen against the fake store: loading and its failures, the tab it opens on,
// the unsaved-changes guard, the currency handlers, the images and the store link.

#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "settings/settings_fixture.h"
#include "screens/settings/settings_parts.h"
#include "core/prefs.h"
#include "services/settings_service.h"
#include "widgets/filter_chip.h"
#include "ui/alert_dialog.h"
#include "widgets/elided_label.h"
#include "widgets/fade_image.h"
#include "widgets/form_group.h"
#include "kit/controls.h"

namespace settings_test {
namespace {

Json fxRecord(Json extra) {
    Json record = {{"store_name", "متجر التجربة"}, {"currency", "SYP"}, {"store_type", "retail"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) record[it.key()] = it.value();
    return record;
}

// ---------------------------------------------------------------- loading

TEST_F(SettingsTest, AnEmptyRecordShowsTheDefaultsAndAsksNoCourier) {
    answerRecord(Json::object());
    openSettings();
    ASSERT_EQ(loadState(), kit::LoadView::State::Content);
    const settings_form::Values& v = screen->values();
    EXPECT_EQ(v.dialCode, "963");
    EXPECT_EQ(v.currency, "SYP");
    EXPECT_TRUE(v.assistantOn && v.showPhone && v.showEmail && v.whatsappOrder && v.whatsappContact);
    EXPECT_FALSE(v.shippingModeSupported);
    EXPECT_EQ(text("subdomainField"), "demo");
    EXPECT_TRUE(shown("saveSettings"));
    EXPECT_FALSE(screen->isDirty());
    harness::drainEvents(50);
    EXPECT_TRUE(requests("GET", "/dashboard/shipping/babel").empty());

    // A record that says how it delivers: the courier's state is asked once.
    answerRecord(fxRecord({{"shipping_mode", "self"}}));
    auto* second = open(new SettingsScreen);
    EXPECT_TRUE(until([&] { return requests("GET", "/dashboard/shipping/babel").size() == 1; }));
    EXPECT_TRUE(second->values().shippingModeSupported);
}

TEST_F(SettingsTest, AFailedLoadShowsTheErrorWithARetryAndNoSave) {
    answerRecord({{"business_lat", "33.5"}});
    openSettings();
    ASSERT_EQ(loadState(), kit::LoadView::State::Error);
    auto* view = screen->findChild<kit::LoadView*>(QStringLiteral("settingsLoad"));
    EXPECT_EQ(view->errorText(), settings_form::kReadFailed);
    EXPECT_FALSE(shown("saveSettings"));
    EXPECT_FALSE(screen->isDirty());

    answerRecord({{"business_lat", 33.51381}, {"business_lng", 36.2765}});
    click(view->retryButton());
    ASSERT_TRUE(until([&] { return loadState() == kit::LoadView::State::Content; }));
    EXPECT_TRUE(shown("saveSettings"));
    EXPECT_EQ(*screen->values().lat, 33.51381);

    // The server's own refusal is shown as it came.
    server.on("GET", api("/dashboard/settings"), [](const fakestore::Request&) {
        return fakestore::Response::json({{"message", "المتجر قيد الصيانة"}}, 503);
    });
    openSettings();
    ASSERT_EQ(loadState(), kit::LoadView::State::Error);
    EXPECT_EQ(screen->findChild<kit::LoadView*>(QStringLiteral("settingsLoad"))->errorText(), u("المتجر قيد الصيانة"));
    EXPECT_FALSE(shown("saveSettings"));
}

// ---------------------------------------------------------------- tabs and focus

TEST_F(SettingsTest, OpensOnTheAskedTabAndBuildsTabsWhenFirstShown) {
    openSettings();
    EXPECT_EQ(screen->currentTab(), 0);
    EXPECT_TRUE(shown("storeName"));
    // Nothing of another tab exists before it is shown: not its fields, not its cards.
    EXPECT_EQ(find("contactPhone"), nullptr);
    EXPECT_EQ(find("purchasePricingCard"), nullptr);
    tab(2);
    EXPECT_TRUE(until([&] { return shown("purchasePricingCard"); }));
    EXPECT_FALSE(shown("storeName"));
    tab(0);
    EXPECT_TRUE(shown("storeName"));
    EXPECT_NE(find("purchasePricingCard"), nullptr);  // kept, hidden

    openSettings(QStringLiteral("pricing"));
    EXPECT_EQ(screen->currentTab(), 2);
    openSettings(QStringLiteral("orders"), QStringLiteral("contact"));
    EXPECT_EQ(screen->currentTab(), 1);
    auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("settingsScroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(until([&] { return scroll->verticalScrollBar()->value() > 0; }));
    QWidget* header = screen->findChild<QWidget*>(QString::fromLatin1(settings_ui::kContactSection));
    ASSERT_NE(header, nullptr);
    // The scroll eases in over a moment: wait for it to come to rest 5 % from the top.
    auto offset = [&] {
        const int y = header->mapTo(scroll->viewport(), QPoint(0, 0)).y();
        return std::abs(y - static_cast<int>(scroll->viewport()->height() * 0.05));
    };
    EXPECT_TRUE(until([&] { return offset() <= 2; })) << offset();
}

TEST_F(SettingsTest, APointOfSaleAccountAndADigitalStoreSeeTheirOwnTabs) {
    ApiClient::accountKind = QStringLiteral("pos");
    openSettings(QStringLiteral("orders"), QStringLiteral("shipping"));
    EXPECT_EQ(screen->currentTab(), 0);
    EXPECT_NE(find("settingsTab2"), nullptr);
    EXPECT_EQ(find("settingsTab3"), nullptr);
    EXPECT_EQ(find("settingsTab4"), nullptr);
    EXPECT_EQ(find("subdomainField"), nullptr);
    EXPECT_EQ(find("seoTitle"), nullptr);
    tab(1);
    EXPECT_TRUE(shown("contactPhone"));
    EXPECT_TRUE(shown("mapLocationRow"));
    EXPECT_EQ(find("socialInstagram"), nullptr);
    EXPECT_EQ(find("showContactPhone"), nullptr);

    ApiClient::accountKind = QStringLiteral("store");
    setStoreType("digital");
    openSettings(QString(), QStringLiteral("shipping"));
    EXPECT_EQ(screen->currentTab(), 0);
    EXPECT_EQ(find("settingsTab3"), nullptr);
    auto* orders = find<FilterChip>("settingsTab4");
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->text(), u("الطلبات والزبائن"));
    EXPECT_EQ(screen->findChild<QWidget*>(QString::fromLatin1(settings_ui::kDeliverySection)), nullptr);
}

// ---------------------------------------------------------------- unsaved edits

TEST_F(SettingsTest, OnlyRealEditsAskBeforeLeaving) {
    openSettings();
    auto* name = find<QLineEdit>("storeName");
    ASSERT_NE(name, nullptr);
    name->setFocus();
    name->end(false);
    keys(name, u("س"));
    EXPECT_TRUE(screen->isDirty());
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_FALSE(screen->isDirty());

    // A value outside the core (the dialling code) counts too, and going back to it is clean.
    tab(1);
    auto* dial = find<QComboBox>("dialCode");
    ASSERT_NE(dial, nullptr);
    const int uk = dial->findData(QStringLiteral("44"));
    dial->setCurrentIndex(uk);
    Q_EMIT dial->activated(uk);
    EXPECT_TRUE(screen->isDirty());
    const int sy = dial->findData(QStringLiteral("963"));
    dial->setCurrentIndex(sy);
    Q_EMIT dial->activated(sy);
    EXPECT_FALSE(screen->isDirty());

    type(find<QLineEdit>("city"), u("حلب"));
    ASSERT_TRUE(screen->isDirty());
    auto leaving = root->maybePop();
    QWidget* title = top("alertTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(static_cast<QLabel*>(title)->text(), u("تطلع بلا حفظ؟"));
    click(find("keepEditing"));
    EXPECT_FALSE(runTask(std::move(leaving)));
    EXPECT_EQ(root->currentPage(), screen);
}

// What was sent becomes saved: a field typed in while the save runs still holds the merchant
// back afterwards; until the store answered, nothing counts as saved.
TEST_F(SettingsTest, AnEditMadeWhileTheSaveRunsStaysUnsaved) {
    openSettings();
    server.on("PUT", api("/dashboard/settings"), [](const fakestore::Request&) {
        fakestore::Response r = fakestore::Response::json({{"data", Json::object()}});
        r.delayMs = 400;
        return r;
    });
    type(find<QLineEdit>("storeName"), u("متجر الورد"));
    click(find("saveSettings"));
    ASSERT_TRUE(until([&] { return settingsPuts().size() == 1; }));
    EXPECT_TRUE(screen->isDirty()) << "not saved until the store says so";
    type(find<QLineEdit>("storeName"), u("متجر النور"));
    ASSERT_TRUE(sawSnack(u("تم حفظ الإعدادات")));
    ASSERT_EQ(settingsPuts().size(), 1u);
    EXPECT_EQ(settingsPuts()[0].json()["store_name"], "متجر الورد");
    EXPECT_TRUE(screen->isDirty());

    // Typed back to what was sent: nothing left to save.
    type(find<QLineEdit>("storeName"), u("متجر الورد"));
    EXPECT_FALSE(screen->isDirty());
}

TEST_F(SettingsTest, AnAddedCurrencyAsksBeforeLeaving) {
    answerRecord(fxRecord({{"currency_catalog", {"SYP", "USD", "EUR"}},
                           {"fx_enabled", true},
                           {"currencies", {"USD"}},
                           {"fx_preview", Json::array({{{"code", "USD"}, {"rate", 0.0000769}, {"source", "market"}},
                                                       {{"code", "EUR"}, {"rate", nullptr}},
                                                       {{"code", "TRY"}, {"rate", 0}}})}}));
    openSettings(QStringLiteral("pricing"));
    ASSERT_TRUE(shown("currencyAcceptEditor"));
    std::vector<QString> lines;
    for (QLabel* l : screen->findChildren<QLabel*>(QStringLiteral("previewLine")))
        if (l->isVisibleTo(window.get())) lines.push_back(l->text());
    // A rate of 0 has no sentence: its line is left out.
    EXPECT_EQ(lines, (std::vector<QString>{u("دولار أمريكي: 1 $ = 13004 ل.س"),
                                           u("يورو: لا يوجد سعر الآن — لن تظهر للزبون")}));
    EXPECT_EQ(find("rate_USD"), nullptr);
    EXPECT_TRUE(shown("rate_SYP"));
    EXPECT_FALSE(screen->isDirty());

    click(find("addCurrency"));
    QWidget* eur = top("addCurrency_EUR");
    ASSERT_NE(eur, nullptr);
    EXPECT_EQ(find("addCurrency_USD"), nullptr);  // already accepted
    EXPECT_EQ(find("addCurrency_SYP"), nullptr);  // the store's own
    click(eur);
    ASSERT_TRUE(until([&] { return screen->values().fx.currencies == QStringList({"USD", "EUR"}); }));
    EXPECT_TRUE(until([&] { return shown("rate_EUR"); }));
    EXPECT_TRUE(screen->isDirty());
    auto leaving = root->maybePop();
    ASSERT_NE(top("leaveWithoutSaving"), nullptr);
    click(find("leaveWithoutSaving"));
    EXPECT_TRUE(runTask(std::move(leaving)));
}

// ---------------------------------------------------------------- currency handlers

TEST_F(SettingsTest, ACurrencyChangeOrAPairChipEmptiesTheManualRate) {
    auto choose = [&](const char* code) {
        auto* combo = find<QComboBox>("storeCurrency");
        const int at = combo->findData(QString::fromLatin1(code));
        combo->setCurrentIndex(at);
        Q_EMIT combo->activated(at);
    };
    answerRecord(fxRecord({{"currency", "USD"}, {"fx_pair", "TRY"}, {"fx_enabled", true}, {"fx_manual_rate", "32"}}));
    openSettings(QStringLiteral("pricing"));
    EXPECT_TRUE(shown("pairTRY"));
    EXPECT_EQ(text("fxManualRate"), "32");
    choose("SYP");
    EXPECT_EQ(text("fxManualRate"), "");
    EXPECT_FALSE(shown("pairTRY"));

    answerRecord(fxRecord({{"currency", "USD"}, {"fx_pair", "SYP"}, {"fx_enabled", true}, {"fx_manual_rate", "13000"}}));
    openSettings(QStringLiteral("pricing"));
    choose("SYP");  // the rate was in pounds before and after
    EXPECT_EQ(text("fxManualRate"), "13000");

    answerRecord(fxRecord({{"currency", "USD"}, {"fx_pair", "SYP"}, {"fx_enabled", true}, {"fx_manual_rate", "13000"}}));
    openSettings(QStringLiteral("pricing"));
    click(find("pairSYP"));  // the chosen pair again: nothing
    EXPECT_EQ(text("fxManualRate"), "13000");
    click(find("pairTRY"));
    EXPECT_EQ(text("fxManualRate"), "");
    EXPECT_EQ(screen->values().fxPair, "TRY");

    // A store currency that was accepted as an extra one leaves that list at once.
    answerRecord(fxRecord({{"currency_catalog", Json::array()}, {"currencies", {"SAR", "EUR"}}, {"currency", "XAU"}}));
    openSettings(QStringLiteral("pricing"));
    auto* combo = find<QComboBox>("storeCurrency");
    EXPECT_EQ(combo->itemData(combo->count() - 1).toString(), "XAU");
    choose("SAR");
    EXPECT_EQ(screen->values().fx.currencies, QStringList{"EUR"});
}

// ---------------------------------------------------------------- images

TEST_F(SettingsTest, LogoAndFaviconAreUploadedAndRemovedAtOnce) {
    answerRecord(fxRecord({}));
    openSettings();
    // What an empty icon means is said on the fold while it is still shut.
    auto* fold = find<FoldGroup>("faviconTile");
    auto* note = fold->findChild<QLabel*>(QStringLiteral("foldSubtitle"));
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(fold->isOpen());
    EXPECT_TRUE(note->isVisibleTo(window.get()));
    EXPECT_EQ(note->text(), u("فاضية = الشعار"));
    click(fold->header());
    ASSERT_TRUE(until([&] { return shown("uploadFavicon"); }));
    auto* title = find<ElidedLabel>("tabTitle");
    EXPECT_EQ(title->text(), u("متجر التجربة"));
    EXPECT_EQ(find<QPushButton>("uploadLogo")->text(), u("رفع شعار"));
    EXPECT_FALSE(shown("removeLogo"));

    // Cancelling the picker changes nothing.
    fakes().filePicker->nextImage.reset();
    click(find("uploadLogo"));
    harness::drainEvents(30);
    EXPECT_TRUE(requestsLike("POST", "/dashboard/settings/logo").empty());

    const QStringList pictures = makePictures(2);
    fakes().filePicker->nextImage = pictures[0];
    click(find("uploadLogo"));
    ASSERT_TRUE(sawSnack(u("تم رفع الشعار")));
    const auto posts = requests("POST", "/dashboard/settings/logo");
    ASSERT_EQ(posts.size(), 1u);
    const auto form = product_forms_test::parseMultipart(posts[0]);
    ASSERT_EQ(form.files.size(), 1u);
    EXPECT_EQ(form.files[0].rfind("logo:", 0), 0u);
    ASSERT_TRUE(screen->values().logoUrl.has_value());
    EXPECT_EQ(ApiClient::storeLogo(), screen->values().logoUrl);
    EXPECT_EQ(find<QPushButton>("uploadLogo")->text(), u("تغيير"));
    EXPECT_TRUE(shown("removeLogo"));
    // The logo stands in the tab picture, but brings no favicon buttons.
    EXPECT_EQ(find<QPushButton>("uploadFavicon")->text(), u("رفع أيقونة"));
    EXPECT_FALSE(shown("removeFavicon"));
    auto* preview = find("logoPreview");
    EXPECT_TRUE(until([&] { return preview->findChild<FadeImage*>() && preview->findChild<FadeImage*>()->isLoaded(); }));

    fakes().filePicker->nextImage = pictures[1];
    EXPECT_EQ(fakes().filePicker->lastImageWidth, 1024);
    EXPECT_EQ(fakes().filePicker->lastImageQuality, 80);
    click(find("uploadFavicon"));
    ASSERT_TRUE(sawSnack(u("تم حفظ الأيقونة")));
    EXPECT_EQ(requests("POST", "/dashboard/settings/favicon").size(), 1u);
    // The favicon without a width or quality limit: taken as it is.
    EXPECT_EQ(fakes().filePicker->lastImageWidth, 0);
    EXPECT_EQ(fakes().filePicker->lastImageQuality, 0);
    EXPECT_TRUE(until([&] { return shown("removeFavicon"); }));
    EXPECT_NE(screen->values().faviconUrl, screen->values().logoUrl);

    click(find("removeLogo"));
    ASSERT_TRUE(until([&] { return !screen->values().logoUrl.has_value(); }));
    EXPECT_EQ(requests("DELETE", "/dashboard/settings/logo").size(), 1u);
    EXPECT_FALSE(ApiClient::storeLogo().has_value());
    click(find("removeFavicon"));
    ASSERT_TRUE(until([&] { return !screen->values().faviconUrl.has_value(); }));
    EXPECT_FALSE(shown("removeFavicon"));
    EXPECT_FALSE(screen->isDirty());  // neither image is part of the save

    // A picked file that is no picture: said, nothing sent, the button back. (The removal
    // holds the row until the session has forgotten the logo too.)
    ASSERT_TRUE(until([&] { return find<QPushButton>("uploadLogo")->isEnabled(); }));
    fakes().filePicker->imageError = "not an image";
    click(find("uploadLogo"));
    ASSERT_TRUE(sawSnack(u("تعذّرت قراءة الملف كصورة — اختر صورة PNG أو JPG.")));
    EXPECT_EQ(requests("POST", "/dashboard/settings/logo").size(), 1u);
    EXPECT_TRUE(until([&] { return find<QPushButton>("uploadLogo")->isEnabled(); }));
    fakes().filePicker->imageError.reset();

    // A refusal keeps the picture it had and says why.
    server.on("POST", api("/dashboard/settings/logo"), [](const fakestore::Request&) {
        return fakestore::Response::json({{"message", "الصورة أكبر من المسموح"}}, 422);
    });
    fakes().filePicker->nextImage = pictures[0];
    click(find("uploadLogo"));
    ASSERT_TRUE(sawSnack(u("الصورة أكبر من المسموح")));
    EXPECT_TRUE(until([&] { return find<QPushButton>("uploadLogo")->isEnabled(); }));
    EXPECT_FALSE(screen->values().logoUrl.has_value());
}

// The logo's upload and removal share one lock: while one runs, neither button takes a
// press, the pressed one pulses, and both come back when it ends, whatever the answer.
TEST_F(SettingsTest, TheLogoButtonsRunOneActionAtATime) {
    answerRecord(fxRecord({{"store_logo_url", "/storage/logo-old.png"}}));
    openSettings();
    const QStringList pictures = makePictures(1);
    struct Case {
        const char* name;
        const char* press;
        const char* method;
        int status;
    };
    const Case cases[] = {
        {"an upload that succeeds", "uploadLogo", "POST", 200},
        {"an upload that is refused", "uploadLogo", "POST", 422},
        {"a removal that is refused", "removeLogo", "DELETE", 422},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        snacks.clear();
        const int status = c.status;
        server.on(c.method, api("/dashboard/settings/logo"), [status](const fakestore::Request&) {
            fakestore::Response r =
                status == 200 ? fakestore::Response::json({{"data", {{"store_logo_url", "/storage/logo-new.png"}}}})
                              : fakestore::Response::json({{"message", "رفض المتجر"}}, status);
            r.delayMs = 300;
            return r;
        });
        fakes().filePicker->nextImage = pictures[0];
        auto* pressed = find<QPushButton>(c.press);
        auto* upload = find<kit::BusyButton>("uploadLogo");
        auto* remove = find<QPushButton>("removeLogo");
        ASSERT_TRUE(pressed->isEnabled() && remove->isVisibleTo(window.get()));
        click(pressed);
        ASSERT_TRUE(until([&] { return requests(c.method, "/dashboard/settings/logo").size() == 1; }));
        EXPECT_FALSE(upload->isEnabled());
        EXPECT_FALSE(remove->isEnabled());
        EXPECT_EQ(upload->isBusy(), pressed == upload);
        // A press that reaches the button anyway (a signal, a shortcut) starts nothing.
        Q_EMIT pressed->clicked();
        Q_EMIT (pressed == upload ? static_cast<QPushButton*>(remove) : upload)->clicked();
        ASSERT_TRUE(until([&] { return upload->isEnabled() && remove->isEnabled(); }));
        EXPECT_FALSE(upload->isBusy());
        EXPECT_EQ(requests(c.method, "/dashboard/settings/logo").size(), 1u);
        EXPECT_EQ(requests(std::string(c.method) == "POST" ? "DELETE" : "POST", "/dashboard/settings/logo").size(), 0u);
        if (status != 200) {
            EXPECT_TRUE(sawSnack(u("رفض المتجر")));
        }
    }
    EXPECT_EQ(screen->values().logoUrl, std::optional<QString>(QStringLiteral("/storage/logo-new.png")));
}

// The upload button is disabled while its picture uploads; the keyboard must not fall to the
// store's name meanwhile (selected whole, the next key typed would replace it), and comes
// back to the button.
TEST_F(SettingsTest, AnUploadLeavesTheKeyboardWithItsButton) {
    answerRecord(fxRecord({}));
    openSettings();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 3000));
    fakes().filePicker->nextImage = makePictures(1)[0];
    auto* name = find<QLineEdit>("storeName");
    QTest::mouseClick(find<QPushButton>("uploadLogo"), Qt::LeftButton);
    ASSERT_TRUE(sawSnack(u("تم رفع الشعار")));
    ASSERT_TRUE(until([&] { return QApplication::focusWidget() == find<QPushButton>("uploadLogo"); }, 2000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    EXPECT_FALSE(name->hasSelectedText());
}

// ---------------------------------------------------------------- switches

// Every switch of every tab shows the value it was toggled to, both ways: its owner sets it.
TEST_F(SettingsTest, EverySwitchShowsWhatItWasToggledTo) {
    answerRecord(fxRecord({{"shipping_mode", "carrier"}, {"mirsal_enabled", true}}));
    openSettings();
    ASSERT_EQ(loadState(), kit::LoadView::State::Content);
    int checked = 0;
    for (int t : {settings_form::Store, settings_form::Contact, settings_form::Pricing, settings_form::Shipping,
                  settings_form::Orders, settings_form::Assistant}) {
        tab(t);
        auto* panel = find(QStringLiteral("settingsPanel%1").arg(t).toLatin1().constData());
        ASSERT_NE(panel, nullptr);
        // The cards that ask the store for their own state show their switches once it
        // answered: every one of them is toggled too, however long the answer takes.
        ASSERT_TRUE(until([&] {
            for (QWidget* pulse : panel->findChildren<QWidget*>(QStringLiteral("pickupLoading")))
                if (pulse->isVisibleTo(window.get())) return false;
            for (QWidget* card : panel->findChildren<QWidget*>(QStringLiteral("varnuCard")))
                if (!card->isVisibleTo(window.get())) return false;
            return true;
        })) << "tab " << t;
        QStringList names;
        for (auto* tile : panel->findChildren<AppSwitchListTile*>())
            if (tile->isVisibleTo(window.get()) && tile->appSwitch()->isInteractive() && !tile->objectName().isEmpty())
                names << tile->objectName();
        for (const QString& name : names) {
            SCOPED_TRACE(name.toStdString());
            auto tileNamed = [&] { return panel->findChild<AppSwitchListTile*>(name); };
            // A switch that the store stores at once (the bot's offers) takes the next press
            // only when its answer came: wait for that, not for a moment.
            auto settled = [&] {
                return until([&] {
                    AppSwitchListTile* tile = tileNamed();
                    return !tile || tile->appSwitch()->isInteractive();
                });
            };
            ASSERT_NE(tileNamed(), nullptr);
            const bool before = tileNamed()->appSwitch()->value();
            click(tileNamed());
            harness::drainEvents(20);
            ASSERT_TRUE(settled());
            // A question may come first (the courier's switch): the switch follows the answer.
            if (AppSwitchListTile* tile = tileNamed(); tile && tile->appSwitch()->value() == before &&
                                                      !window->findChildren<AlertDialog*>().isEmpty())
                continue;
            ASSERT_NE(tileNamed(), nullptr);
            EXPECT_EQ(tileNamed()->appSwitch()->value(), !before) << "toggled once";
            click(tileNamed());
            harness::drainEvents(20);
            ASSERT_TRUE(settled());
            ASSERT_NE(tileNamed(), nullptr);
            EXPECT_EQ(tileNamed()->appSwitch()->value(), before) << "toggled back";
            ++checked;
        }
    }
    EXPECT_GE(checked, 10);
}

// ---------------------------------------------------------------- the store link

TEST_F(SettingsTest, TheStoreLinkChangesOnlyAfterConfirmationAndASoundAnswer) {
    openSettings();
    auto* field = find<QLineEdit>("subdomainField");
    ASSERT_NE(field, nullptr);
    auto posts = [&] { return requests("POST", "/dashboard/settings/subdomain").size(); };

    // The same name, whatever its case and spaces: no question, no request.
    type(field, u("  DEMO "));
    click(find("changeSubdomain"));
    harness::drainEvents(30);
    EXPECT_EQ(find("changeSubdomainDialog"), nullptr);
    type(field, QString());
    click(find("changeSubdomain"));
    harness::drainEvents(30);
    EXPECT_EQ(find("changeSubdomainDialog"), nullptr);

    // Cancelled: nothing sent.
    type(field, u("newshop"));
    click(find("changeSubdomain"));
    ASSERT_NE(top("changeSubdomainDialogCancel"), nullptr);
    click(find("changeSubdomainDialogCancel"));
    // The question leaves before the next one is asked (on a loaded machine its closing can
    // still stand when the next press comes).
    ASSERT_TRUE(gone("changeSubdomainDialog"));
    EXPECT_EQ(posts(), 0u);

    // Refused by the store: its message, the old address kept.
    type(field, u("www"));
    click(find("changeSubdomain"));
    click(top("changeSubdomainDialogOk"));
    ASSERT_TRUE(sawSnack(u("هذا الرابط محجوز، اختر غيره.")));
    EXPECT_EQ(ApiClient::subdomain, "demo");
    ASSERT_TRUE(gone("changeSubdomainDialog"));

    // Accepted: every later request goes to the new address.
    type(field, u("NewShop "));
    click(find("changeSubdomain"));
    QWidget* dialog = top("changeSubdomainDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(static_cast<AlertDialog*>(dialog)->messageLabel()->text().contains(u("newshop.kavrel.app")));
    click(find("changeSubdomainDialogOk"));
    ASSERT_TRUE(sawSnack(u("تم تغيير رابط متجرك ✅")));
    EXPECT_EQ(ApiClient::subdomain, "newshop");
    EXPECT_TRUE(ApiClient::storefrontUrl->endsWith(u("/storefront/newshop")));
    EXPECT_TRUE(until([&] { return find<QPushButton>("changeSubdomain")->isEnabled(); }));
    (void)runTask(SettingsService::fetch());
    EXPECT_EQ(server.requests().back().header("X-Tenant-Subdomain"), "newshop");
    EXPECT_EQ(Prefs::instance().getString(QStringLiteral("store_subdomain")), u("newshop"));

    // A stored address that is no host name is never used when the session comes back.
    EXPECT_TRUE(runTask(Prefs::instance().setString(QStringLiteral("store_subdomain"), u("bad_name.evil"))));
    runTask(ApiClient::restore());
    EXPECT_FALSE(ApiClient::subdomain.has_value());
}

TEST_F(SettingsTest, AnAnswerThatIsNoHostNameIsRefused) {
    server.on("POST", api("/dashboard/settings/subdomain"), [](const fakestore::Request&) {
        return fakestore::Response::json({{"data", {{"subdomain", "bad_name.evil.com"}, {"storefront_url", "https://x"}}}});
    });
    openSettings();
    type(find<QLineEdit>("subdomainField"), u("other"));
    click(find("changeSubdomain"));
    click(top("changeSubdomainDialogOk"));
    ASSERT_TRUE(sawSnack(ApiException::kInvalidSubdomain));
    EXPECT_EQ(ApiClient::subdomain, "demo");
    EXPECT_TRUE(until([&] { return find<QPushButton>("changeSubdomain")->isEnabled(); }));
}

}  // namespace
}  // namespace settings_test
