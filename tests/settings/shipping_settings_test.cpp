// The shipping, orders and assistant tabs against the fake store: the save's order with the
// pickup card, the Mirsal account check, the Babel Express card, the store location map
// over local tiles and the featured-products picker.

#include <QCheckBox>
#include <QScrollBar>
#include <QScrollArea>
#include <atomic>
#include <thread>
#include <gtest/gtest.h>

#include "models/map_tiles.h"
#include "models/shipping.h"
#include "screens/common/setup_guide.h"
#include "screens/settings/settings_style.h"
#include "screens/settings/store_location_screen.h"
#include "settings/settings_fixture.h"
#include "kit/controls.h"
#include "widgets/tile_map.h"

namespace settings_test {
namespace {

bool hasKey(const fakestore::Request& r, const char* key) {
    const Json body = r.json();
    return body.is_object() && body.contains(key);
}

class ShippingSettingsTest : public SettingsTest {
protected:
    // The texts of one label, or "<absent>".
    QString labelText(const char* name) {
        auto* l = find<QLabel>(name);
        return l ? l->text() : QStringLiteral("<absent>");
    }
    size_t formSends() const {
        size_t n = 0;
        for (const auto& r : settingsPuts()) n += hasKey(r, "store_name") ? 1 : 0;
        return n;
    }
    size_t pickupSends() const {
        size_t n = 0;
        for (const auto& r : settingsPuts()) n += hasKey(r, "pickup_enabled") ? 1 : 0;
        return n;
    }
    void openCarrier(Json extra = Json::object()) {
        Json record = {{"store_name", "متجر"}, {"shipping_mode", "carrier"}, {"currency", "SYP"}};
        for (auto it = extra.begin(); it != extra.end(); ++it) record[it.key()] = it.value();
        answerRecord(record);
        openSettings(QStringLiteral("shipping"));
        ASSERT_EQ(loadState(), kit::LoadView::State::Content);
        ASSERT_EQ(screen->currentTab(), settings_form::Shipping);
    }
};

// ---------------------------------------------------------------- the save

TEST_F(ShippingSettingsTest, ThePickupCardSavesFirstAndOnlyWhenChanged) {
    openSettings(QStringLiteral("shipping"));
    ASSERT_TRUE(until([&] { return shown("pickupEnabled"); }));

    // Untouched: the form alone is sent, then the courier progress is read again.
    const size_t gets = requests("GET", "/dashboard/settings").size();
    click(find("saveSettings"));
    ASSERT_TRUE(sawSnack(u("تم حفظ الإعدادات")));
    EXPECT_EQ(formSends(), 1u);
    EXPECT_EQ(pickupSends(), 0u);
    EXPECT_TRUE(until([&] { return requests("GET", "/dashboard/settings").size() >= gets + 1; }));

    // Changed and refused: red, no settings sent, the card stays changed.
    server.on("PUT", api("/dashboard/settings"), [](const fakestore::Request& r) {
        if (r.json().contains("pickup_enabled"))
            return fakestore::Response::json({{"message", "تعذّر حفظ الاستلام"}}, 422);
        return fakestore::Response::json({{"data", Json::object()}});
    });
    click(find<AppSwitchListTile>("pickupEnabled"));
    ASSERT_TRUE(until([&] { return shown("pickupAddress"); }));
    type(find<QLineEdit>("pickupAddress"), u(" سوق الحميدية "));
    snacks.clear();
    click(find("saveSettings"));
    ASSERT_TRUE(sawSnack(u("تعذّر حفظ الاستلام")));
    EXPECT_EQ(pickupSends(), 1u);
    EXPECT_EQ(formSends(), 1u);
    EXPECT_TRUE(until([&] { return find<QPushButton>("saveSettings")->isEnabled(); }));

    // The next save sends the pickup card again first, then the form.
    server.on("PUT", api("/dashboard/settings"),
              [](const fakestore::Request&) { return fakestore::Response::json({{"data", Json::object()}}); });
    snacks.clear();
    click(find("saveSettings"));
    ASSERT_TRUE(sawSnack(u("تم حفظ الإعدادات")));
    const auto all = settingsPuts();
    ASSERT_GE(all.size(), 4u);
    const auto& pickup = all[all.size() - 2];
    ASSERT_TRUE(hasKey(pickup, "pickup_enabled"));
    EXPECT_EQ(pickup.json()["pickup_enabled"], true);
    EXPECT_EQ(pickup.json()["pickup_address"], "سوق الحميدية");
    EXPECT_EQ(pickup.json()["pickup_hours"], nullptr);  // blank goes as null
    EXPECT_TRUE(hasKey(all.back(), "store_name"));

    // Saving again: the card compares with what it sent, so nothing of it goes.
    snacks.clear();
    click(find("saveSettings"));
    ASSERT_TRUE(sawSnack(u("تم حفظ الإعدادات")));
    EXPECT_EQ(pickupSends(), 2u);
}

TEST_F(ShippingSettingsTest, AFiveDigitPhoneStopsTheSaveBeforeAnythingIsSent) {
    openSettings(QStringLiteral("contact"));
    type(find<QLineEdit>("contactPhone"), QStringLiteral("12345"));
    click(find("saveSettings"));
    ASSERT_TRUE(sawSnack(u("رقم هاتف غير صالح — تأكّد من إدخال الرقم كاملاً.")));
    EXPECT_TRUE(settingsPuts().empty());
    EXPECT_TRUE(screen->isDirty());
}

TEST_F(ShippingSettingsTest, TheSessionCurrencyChangesEvenWhenThePageClosedDuringTheSave) {
    ApiClient::currency = QStringLiteral("SYP");
    answerRecord({{"store_name", "متجر"}, {"currency", "USD"}});
    openSettings();
    server.on("PUT", api("/dashboard/settings"), [](const fakestore::Request&) {
        fakestore::Response r = fakestore::Response::json({{"data", Json::object()}});
        r.delayMs = 300;
        return r;
    });
    click(find("saveSettings"));
    ASSERT_TRUE(until([&] { return settingsPuts().size() == 1; }));
    root->pop();
    ASSERT_TRUE(until([&] { return ApiClient::currency == QLatin1String("USD"); }));
    harness::drainEvents(30);
    ApiClient::currency = QStringLiteral("SYP");
}

// The store currency stands at the end of every amount field of the delivery fees, as typed
// text's companion rather than a hint that goes with the first digit.
TEST_F(ShippingSettingsTest, AmountFieldsCarryTheCurrencyAsASuffix) {
    answerRecord({{"store_name", "متجر"}, {"currency", "USD"}, {"free_shipping_enabled", true},
                  {"shipping_cost", 5}, {"shipping_zones", {{{"name", "دمشق"}, {"fee", 3}}}}});
    openSettings(QStringLiteral("shipping"));
    ASSERT_TRUE(until([&] { return shown("zoneFee0"); }));
    for (const char* name : {"shippingCost", "freeShippingThreshold", "zoneFee0"}) {
        SCOPED_TRACE(name);
        auto* field = find<QLineEdit>(name);
        ASSERT_NE(field, nullptr);
        auto* suffix = field->findChild<QLabel*>(QStringLiteral("currencySuffix"));
        ASSERT_NE(suffix, nullptr);
        EXPECT_EQ(suffix->text(), u("USD"));
        EXPECT_TRUE(field->placeholderText().isEmpty());
        EXPECT_GT(field->textMargins().left(), suffix->fontMetrics().horizontalAdvance(u("USD"))) << "typed text keeps clear";
        EXPECT_LT(suffix->mapTo(field, QPoint(0, 0)).x(), field->width() / 2) << "at the end: the left in Arabic";
    }
}

// ---------------------------------------------------------------- Mirsal

TEST_F(ShippingSettingsTest, TheMirsalCheckTellsEachAnswerApart) {
    openCarrier({{"mirsal_enabled", true}});
    ASSERT_TRUE(until([&] { return shown("mirsalBlock"); }));
    EXPECT_TRUE(shown("mirsalActive"));
    const auto checks = [&] { return requests("POST", "/dashboard/shipping/mirsal/account").size(); };

    // No name: nothing is asked. The answer is brought into view, from wherever the page was.
    auto* scroll = find<QScrollArea>("settingsScroll");
    ASSERT_NE(scroll, nullptr);
    scroll->verticalScrollBar()->setValue(0);
    click(find("mirsalVerify"));
    ASSERT_TRUE(until([&] { return shown("mirsalCheckBannerText"); }));
    EXPECT_EQ(labelText("mirsalCheckBannerText"), u("اكتب اسم المستخدم الذي أعطتك إياه مرسال."));
    EXPECT_EQ(checks(), 0u);
    ASSERT_TRUE(until([&] {
        QWidget* banner = find("mirsalCheckBanner");
        const QRect inView(banner->mapTo(scroll->viewport(), QPoint(0, 0)), banner->size());
        return scroll->viewport()->rect().contains(inView);
    })) << "the answer in view";

    type(find<QLineEdit>("mirsalEmail"), QStringLiteral("courier@demo.test"));
    type(find<QLineEdit>("mirsalPassword"), QStringLiteral("mirsal-pass"));
    click(find("mirsalVerify"));
    ASSERT_TRUE(until([&] { return labelText("mirsalStep1Badge") != u("<absent>") || shown("mirsalStep1Badge"); }));
    ASSERT_TRUE(until([&] { return screen->values().mirsalSetup.accountVerified(); }));
    harness::drainEvents(20);
    EXPECT_EQ(find<QLineEdit>("mirsalPassword")->text(), QString());
    EXPECT_TRUE(shown("mirsalPasswordStored"));
    EXPECT_EQ(labelText("mirsalSummaryTitle"), u("١ من ٣ خطوات"));
    auto badge = [&] {
        auto* b = find("mirsalStep1Badge");
        return b ? b->findChild<QLabel*>()->text() : QString();
    };
    EXPECT_EQ(badge(), u("متحقَّق"));

    // Wrong password: red with the server's words; the setup stays.
    type(find<QLineEdit>("mirsalPassword"), QStringLiteral("nope"));
    click(find("mirsalVerify"));
    ASSERT_TRUE(until([&] { return labelText("mirsalCheckBannerText") == u("بيانات حساب مرسال غير صحيحة."); }));
    EXPECT_TRUE(screen->values().mirsalSetup.accountVerified());
    type(find<QLineEdit>("mirsalPassword"), QStringLiteral("nope"));
    click(find("mirsalVerify"));
    ASSERT_TRUE(until([&] { return checks() == 3; }));
    // The third answer is in before the next press (a busy button ignores presses).
    ASSERT_TRUE(until([&] { return !find<kit::BusyButton>("mirsalVerify")->isBusy(); }));

    // Too many: amber, and the account reads as saved but unchecked.
    click(find("mirsalVerify"));
    ASSERT_TRUE(until([&] { return labelText("mirsalCheckBannerText") == u("حاولت كثيرًا في وقت قصير. انتظر دقيقة وحاول مرة أخرى."); }));
    EXPECT_EQ(screen->values().mirsalSetup.account, "unverified");
    EXPECT_EQ(badge(), u("محفوظ — لم يُفحص"));
    EXPECT_TRUE(find("mirsalCheckBannerText")->styleSheet().contains(AppTheme::css(AppTheme::warning)));
}

// The check's answer is brought into view once the redrawn block has its place, wholly and
// clear of the save bar, by the least scroll from where the page stood: the page never runs
// off to another control first, nor to where the answer was before the block was laid out.
TEST_F(ShippingSettingsTest, TheMirsalAnswerComesIntoViewAboveTheSaveBarByTheLeastScroll) {
    struct Case {
        const char* name;
        const char* email;        // typed before the check, or none
        int status;               // the server's answer to the check
        const char* said;         // what the answer reads
    };
    const Case cases[] = {
        {"no name: answered at once", nullptr, 0, "اكتب اسم المستخدم الذي أعطتك إياه مرسال."},
        {"refused by the server", "courier@demo.test", 422, "بيانات حساب مرسال غير صحيحة."},
        {"accepted: the how-to folds away above", "courier@demo.test", 200, "الحساب صحيح"},
    };
    window->resize(1366, 800);
    root->setGeometry(window->rect());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.on("POST", api("/dashboard/shipping/mirsal/account"), [c](const fakestore::Request&) {
            return c.status == 200 ? fakestore::Response::json({{"state", "valid"}, {"message", c.said}})
                                   : fakestore::Response::json({{"message", c.said}}, c.status);
        });
        openCarrier({{"mirsal_enabled", true}});
        ASSERT_TRUE(until([&] { return shown("mirsalBlock"); }));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 3000));
        if (c.email) {
            type(find<QLineEdit>("mirsalEmail"), QString::fromUtf8(c.email));
            type(find<QLineEdit>("mirsalPassword"), QStringLiteral("mirsal-pass"));
        }
        auto* scroll = find<QScrollArea>("settingsScroll");
        QScrollBar* bar = scroll->verticalScrollBar();
        // The button stands at the bottom of the pane: its answer will be below the fold.
        QWidget* verify = find("mirsalVerify");
        bar->setValue(verify->mapTo(scroll->widget(), QPoint(0, verify->height())).y() - scroll->viewport()->height());
        harness::drainEvents(50);
        const int before = bar->value();
        std::vector<int> moves;
        auto watch = QObject::connect(bar, &QScrollBar::valueChanged, [&moves](int v) { moves.push_back(v); });
        click(find("mirsalVerify"));
        ASSERT_TRUE(until([&] { return labelText("mirsalCheckBannerText") == u(c.said); }));
        // Found afresh each time: the block may be drawn again while the answer settles.
        const auto inView = [&] {
            QWidget* banner = find("mirsalCheckBanner");
            if (!banner || !banner->isVisible()) return false;
            const QRect r(banner->mapTo(window.get(), QPoint(0, 0)), banner->size());
            const QRect pane(scroll->viewport()->mapTo(window.get(), QPoint(0, 0)), scroll->viewport()->size());
            QWidget* save = find("stickyActionBar");
            return pane.contains(r) && r.bottom() < save->mapTo(window.get(), QPoint(0, 0)).y();
        };
        // A banner just drawn stands in view until its layout places it: wait until the page
        // has settled its scroll to it, however slowly the machine turns its events.
        const auto settled = [&] { return inView() && !find<QObject>("kitRevealer"); };
        ASSERT_TRUE(until(settled)) << "the answer wholly in view, above the save bar";
        harness::drainEvents(100);
        QObject::disconnect(watch);
        EXPECT_TRUE(inView());
        if (c.status == 422) harness::saveScreenshot(window.get(), QStringLiteral("settings_mirsal_refused"));
        for (const int v : moves) EXPECT_GE(v, before) << "the page never runs the other way";
        // The least scroll that shows it, measured on the block as it finally stands.
        const int reached = bar->value();
        bar->setValue(before);
        scroll->ensureWidgetVisible(find("mirsalCheckBanner"), 0, settings_style::revealMargin);
        EXPECT_EQ(reached, bar->value());
        root->pop();
        harness::drainEvents(20);
    }
}

// The courier block is drawn again while the account check runs (its last answer goes): the
// button drawn then is the one that shows the check running, and it comes back afterwards.
TEST_F(ShippingSettingsTest, TheMirsalCheckKeepsItsButtonBusyAcrossTheRedraw) {
    openCarrier({{"mirsal_enabled", true}});
    ASSERT_TRUE(until([&] { return shown("mirsalBlock"); }));
    click(find("mirsalVerify"));  // no name yet: an answer to clear on the next check
    ASSERT_TRUE(until([&] { return shown("mirsalCheckBannerText"); }));
    server.on("POST", api("/dashboard/shipping/mirsal/account"), [](const fakestore::Request&) {
        fakestore::Response r = fakestore::Response::json({{"status", "invalid"}, {"message", "بيانات حساب مرسال غير صحيحة."}}, 422);
        r.delayMs = 300;
        return r;
    });
    type(find<QLineEdit>("mirsalEmail"), QStringLiteral("courier@demo.test"));
    type(find<QLineEdit>("mirsalPassword"), QStringLiteral("nope"));
    click(find("mirsalVerify"));
    ASSERT_TRUE(until([&] { return requests("POST", "/dashboard/shipping/mirsal/account").size() == 1; }));
    auto current = [&] {
        for (auto* b : screen->findChildren<kit::BusyButton*>(QStringLiteral("mirsalVerify")))
            if (b->isVisibleTo(window.get())) return b;
        return static_cast<kit::BusyButton*>(nullptr);
    };
    ASSERT_TRUE(until([&] { return current() && !shown("mirsalCheckBanner"); }));
    EXPECT_TRUE(current()->isBusy());
    EXPECT_FALSE(current()->isEnabled());
    EXPECT_EQ(current()->label(), u("نتحقّق من مرسال…"));
    Q_EMIT current()->clicked();
    ASSERT_TRUE(until([&] { return labelText("mirsalCheckBannerText") == u("بيانات حساب مرسال غير صحيحة."); }));
    ASSERT_TRUE(until([&] { return current() && current()->isEnabled(); }));
    EXPECT_FALSE(current()->isBusy());
    EXPECT_EQ(current()->label(), u("تحقّق من الحساب"));
    EXPECT_EQ(requests("POST", "/dashboard/shipping/mirsal/account").size(), 1u);
}

// The how-to's first step links the courier's site only when the installation names it.
TEST_F(ShippingSettingsTest, TheMirsalGuideLinksOnlyASiteThatIsSet) {
    struct Case {
        const char* site;  // KAVREL_MIRSAL_SITE, or none
        const char* shown;  // the link's label, or none
    };
    for (const Case& c : {Case{nullptr, nullptr}, Case{"https://courier.example/register", "courier.example"}}) {
        SCOPED_TRACE(c.site ? c.site : "unset");
        if (c.site) qputenv("KAVREL_MIRSAL_SITE", c.site);
        else qunsetenv("KAVREL_MIRSAL_SITE");
        openCarrier({{"mirsal_enabled", true}});
        ASSERT_TRUE(until([&] { return shown("mirsalGuide"); }));
        auto* guide = find<SetupGuide>("mirsalGuide");
        ASSERT_NE(guide, nullptr);
        guide->setExpanded(true);
        harness::drainEvents(20);
        QStringList links;
        for (auto* l : guide->findChildren<QPushButton*>(QStringLiteral("setupGuideLink"))) links << l->text();
        if (c.shown) EXPECT_EQ(links, QStringList{u(c.shown)});
        else EXPECT_TRUE(links.isEmpty()) << links.join(u(", ")).toStdString();
        root->pop();
        harness::drainEvents(50);
    }
    qunsetenv("KAVREL_MIRSAL_SITE");
}

// ---------------------------------------------------------------- Babel Express

// The account request opens the store's own page from the server, else the sign-up page the
// installation names; with neither, the button is not offered.
TEST_F(ShippingSettingsTest, TheBabelApplyButtonOpensTheStoresPageElseTheConfiguredOne) {
    struct Case {
        const char* name;
        const char* applyUrl;  // the server's "apply_url", or none (the seeded empty text)
        const char* signUp;    // the installation's sign-up page, or none
        const char* opened;    // what the button opens, or none when it is not offered
    } cases[] = {
        {"neither", nullptr, nullptr, nullptr},
        {"the configured page", nullptr, "https://babel.example/join", "https://babel.example/join"},
        {"the store's own page first", "https://babel.example/store/7", "https://babel.example/join",
         "https://babel.example/store/7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.signUp) qputenv(BabelState::kSignUpPageVariable, c.signUp);
        else qunsetenv(BabelState::kSignUpPageVariable);
        if (c.applyUrl) {
            const std::string own = c.applyUrl;
            server.on("GET", api("/dashboard/shipping/babel"), [own](const fakestore::Request&) {
                return fakestore::Response::json({{"babel", {{"username", ""}, {"apply_url", own}}}});
            });
        }
        fakes().urlLauncher->opened.clear();
        openCarrier();
        ASSERT_TRUE(until([&] { return shown("babelStep1"); }));
        auto* apply = find<QPushButton>("babelApply");
        ASSERT_NE(apply, nullptr);
        EXPECT_EQ(apply->isVisibleTo(find("babelStep1")), c.opened != nullptr);
        if (c.opened) {
            click(apply);
            ASSERT_TRUE(until([&] { return !fakes().urlLauncher->opened.empty(); }));
            EXPECT_EQ(fakes().urlLauncher->opened.front().toString(), u(c.opened));
        }
        root->pop();
        harness::drainEvents(50);
    }
    qunsetenv(BabelState::kSignUpPageVariable);
}

TEST_F(ShippingSettingsTest, TheBabelCardChecksSwitchesChoosesAndRewiresOneActionAtATime) {
    openCarrier();
    ASSERT_TRUE(until([&] { return shown("babelVerify"); }));
    const auto message = [&] { return labelText("babelMessageText"); };

    click(find("babelVerify"));
    ASSERT_TRUE(until([&] { return message() == u("اكتب اسم المستخدم الذي وصلك من بابل بالبريد."); }));
    EXPECT_TRUE(requests("POST", "/dashboard/shipping/babel/account").empty());
    EXPECT_FALSE(find<QPushButton>("babelEnable")->isEnabled());

    // An account whose status link fails: accepted, in amber, with the retry.
    type(find<QLineEdit>("babelUsername"), QStringLiteral("nohook@demo.test"));
    type(find<QLineEdit>("babelPassword"), QStringLiteral("babel-pass"));
    click(find("babelVerify"));
    ASSERT_TRUE(until([&] { return shown("babelRewire"); }));
    EXPECT_EQ(message(), u("تم التحقق، لكن التحديث الفوري لم يُربط."));
    EXPECT_TRUE(find("babelMessageText")->styleSheet().contains(AppTheme::css(AppTheme::warning)));
    EXPECT_EQ(find<QLineEdit>("babelPassword")->text(), QString());
    EXPECT_EQ(labelText("babelSummaryTitle"), u("٣ من ٤ خطوات"));
    {
        // The retry stands at the end of its banner's line: the left in Arabic.
        QWidget* retry = find("babelRewire");
        QWidget* banner = find("babelWebhook");
        ASSERT_NE(banner, nullptr);
        harness::drainEvents(20);
        const int left = retry->mapTo(banner, QPoint(0, 0)).x();
        EXPECT_LT(left + retry->width() / 2, banner->width() / 2);
    }

    click(find("babelRewire"));
    ASSERT_TRUE(until([&] { return message() == u("رفضت بابل عنوان الإشعارات مرة أخرى."); }));
    EXPECT_TRUE(find("babelMessageText")->styleSheet().contains(AppTheme::css(AppTheme::danger)));

    // While one action runs, the others are closed.
    server.on("PUT", api("/dashboard/shipping/babel"), [](const fakestore::Request& r) {
        fakestore::Response out = fakestore::Response::json(
            {{"message", "تم"},
             {"babel",
              {{"username", "nohook@demo.test"},
               {"password_set", true},
               {"pickup_type", r.json().value("pickup_type", "address")},
               {"setup", {{"account", "verified"}, {"active", r.json().value("enabled", false)}, {"carrier_mode", true}}}}}});
        out.delayMs = 300;
        return out;
    });
    click(find("babelPickupHub"));
    ASSERT_TRUE(until([&] { return requests("PUT", "/dashboard/shipping/babel").size() == 1; }));
    EXPECT_FALSE(find<QPushButton>("babelVerify")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("babelEnable")->isEnabled());
    click(find("babelPickupAddress"));
    ASSERT_TRUE(until([&] {
        auto* hub = find("babelPickupHub");
        return hub && hub->accessibleDescription() == QLatin1String("selected");
    }));
    EXPECT_EQ(requests("PUT", "/dashboard/shipping/babel").size(), 1u);
    EXPECT_EQ(requests("PUT", "/dashboard/shipping/babel")[0].json(), Json({{"pickup_type", "hub"}}));
    // The choice already made sends nothing.
    click(find("babelPickupHub"));
    harness::drainEvents(30);
    EXPECT_EQ(requests("PUT", "/dashboard/shipping/babel").size(), 1u);

    // Switching on: the form learns it, the Babel tab shows it is active, the mode stays.
    click(find("babelEnable"));
    ASSERT_TRUE(until([&] { return message() == u("تم — أصبحت بابل إكسبرس شركة الشحن الخاصة بك."); }));
    EXPECT_TRUE(screen->values().babelActive);
    EXPECT_TRUE(until([&] { return shown("babelActive"); }));
    EXPECT_EQ(screen->values().shippingMode, "carrier");
    EXPECT_EQ(screen->values().courierPanel, "babel");
}

// ---------------------------------------------------------------- the location map

class StoreLocationTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        qputenv("KAVREL_TILE_BASE", QByteArray::fromStdString(server.origin() + "/tiles/"));
    }
    void TearDown() override {
        qunsetenv("KAVREL_TILE_BASE");
        SettingsTest::TearDown();
    }
    StoreLocationScreen* openMap(std::optional<double> lat, std::optional<double> lng) {
        auto* page = open(new StoreLocationScreen(lat, lng));
        EXPECT_TRUE(until([&] { return page->map()->tilesShown() > 0; }));
        return page;
    }
    QString saveLabel() { return find<kit::BusyButton>("saveLocation")->label(); }
};

TEST_F(StoreLocationTest, WithoutAPointItStartsOverDamascusAndSavesWhereThePinStands) {
    auto* page = openMap(std::nullopt, std::nullopt);
    TileMap* map = page->map();
    EXPECT_DOUBLE_EQ(map->centre().lat, 33.5138);
    EXPECT_DOUBLE_EQ(map->centre().lng, 36.2765);
    EXPECT_EQ(map->zoom(), 12);
    EXPECT_EQ(saveLabel(), u("احفظ هذا الموقع"));
    EXPECT_FALSE(shown("removeLocation"));
    EXPECT_EQ(text("locationCoords"), QChar(0x2066) + QStringLiteral("33.51380, 36.27650") + QChar(0x2069));
    window->resize(1000, 800);
    harness::drainEvents(20);
    ASSERT_TRUE(until([&] { return map->tilesShown() == map->tilesPlaced(); }));
    harness::drainEvents(50);
    (void)harness::saveScreenshot(window.get(), QStringLiteral("settings_location_map"));

    // Tiles come from the local server only, without the store's token and named as Kavrel.
    ASSERT_TRUE(until([&] { return map->tilesShown() == map->tilesPlaced(); }));
    const QString base = QString::fromStdString(server.origin() + "/tiles/");
    for (const QString& url : map->requested()) EXPECT_TRUE(url.startsWith(base)) << url.toStdString();
    size_t tiles = 0;
    for (const auto& r : server.requests()) {
        if (r.path.rfind("/tiles/", 0) != 0) continue;
        ++tiles;
        EXPECT_EQ(r.header("Authorization"), "");
        EXPECT_EQ(r.header("User-Agent").rfind("Kavrel/", 0), 0u);
    }
    EXPECT_EQ(tiles, size_t(map->requested().size()));

    // Zoom stops at its ends; a drag moves the point and renames the button.
    for (int i = 0; i < 10; ++i) click(find("mapZoomIn"));
    EXPECT_EQ(map->zoom(), 18);
    for (int i = 0; i < 20; ++i) click(find("mapZoomOut"));
    EXPECT_EQ(map->zoom(), 5);
    QTest::mousePress(map, Qt::LeftButton, {}, QPoint(300, 200));
    QTest::mouseMove(map, QPoint(428, 200));
    QTest::mouseRelease(map, Qt::LeftButton, {}, QPoint(428, 200));
    EXPECT_LT(map->centre().lng, 36.2765);
    EXPECT_EQ(saveLabel(), u("حفظ الموقع"));

    const map_tiles::LatLng at = map->centre();
    click(find("saveLocation"));
    ASSERT_TRUE(until([&] { return resultCame; }));
    ASSERT_TRUE(sawSnack(u("حُفظ موقع متجرك ✅")));
    const auto sent = settingsPuts();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_DOUBLE_EQ(sent[0].json()["business_lat"].get<double>(), at.lat);
    EXPECT_DOUBLE_EQ(sent[0].json()["business_lng"].get<double>(), at.lng);
    ASSERT_TRUE(result && *result);
    const QVariantList pair = (*result)->toList();
    ASSERT_EQ(pair.size(), 2);
    EXPECT_DOUBLE_EQ(pair[1].toDouble(), at.lng);
}

TEST_F(StoreLocationTest, AStoredPointCanBeRemovedAndAFailedSaveKeepsTheScreen) {
    auto* page = openMap(33.5, 36.3);
    EXPECT_EQ(page->map()->zoom(), 17);
    EXPECT_EQ(saveLabel(), u("حفظ الموقع"));
    ASSERT_TRUE(shown("removeLocation"));

    server.on("PUT", api("/dashboard/settings"),
              [](const fakestore::Request&) { return fakestore::Response::json({{"message", "خطأ"}}, 500); });
    click(find("saveLocation"));
    ASSERT_TRUE(sawSnack(u("تعذّر حفظ الموقع. حاول مرة أخرى.")));
    EXPECT_FALSE(resultCame);
    EXPECT_TRUE(until([&] { return find<QPushButton>("saveLocation")->isEnabled(); }));
    EXPECT_TRUE(shown("removeLocation"));

    server.on("PUT", api("/dashboard/settings"),
              [](const fakestore::Request&) { return fakestore::Response::json({{"data", Json::object()}}); });
    click(find("removeLocation"));
    ASSERT_TRUE(until([&] { return resultCame; }));
    ASSERT_TRUE(sawSnack(u("أزلنا الموقع")));
    EXPECT_EQ(settingsPuts().back().json(), Json({{"business_lat", nullptr}, {"business_lng", nullptr}}));
    ASSERT_TRUE(result && *result);
    EXPECT_TRUE((*result)->toList().isEmpty());

    // With only a latitude the map starts at the default point, but offers the removal.
    auto* half = openMap(33.5, std::nullopt);
    EXPECT_EQ(half->map()->zoom(), 12);
    EXPECT_TRUE(shown("removeLocation"));
}

// ---------------------------------------------------------------- featured products

TEST_F(ShippingSettingsTest, TheFeaturedPickerKeepsOrderAndIgnoresALateOlderAnswer) {
    answerRecord({{"store_name", "متجر"}, {"assistant_featured", {"1", "2", "3"}}});
    const auto product = [](const char* id, const char* name) { return Json{{"id", std::stoi(id)}, {"name", name}}; };
    // The older text's answer is held until the newer one is on screen.
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto oldServed = std::make_shared<std::atomic<bool>>(false);
    server.on("GET", api("/dashboard/products"), [product, release, oldServed](const fakestore::Request& r) {
        const std::string q = r.param("search");
        fakestore::Response out;
        if (q == "old") {
            for (int i = 0; i < 500 && !*release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            out = fakestore::Response::json({{"data", {product("9", "قديم")}}, {"meta", {{"last_page", 1}}}});
            *oldServed = true;
        } else if (q == "new") {
            out = fakestore::Response::json({{"data", {product("8", "جديد")}}, {"meta", {{"last_page", 1}}}});
        } else {
            out = fakestore::Response::json(
                {{"data", {product("1", "ورد"), product("2", "هدية"), product("4", "شمع")}}, {"meta", {{"last_page", 1}}}});
        }
        return out;
    });
    openSettings(QStringLiteral("assistant"));
    ASSERT_TRUE(until([&] { return labelText("featuredChipName_2") == u("هدية"); }));
    EXPECT_EQ(labelText("featuredChipName_3"), u("منتج مميّز"));

    click(find("pickFeatured"));
    ASSERT_TRUE(until([&] { return find("featuredRow_4") != nullptr; }));
    harness::drainEvents(300);  // the sheet's entrance has ended
    EXPECT_GE(find("featuredRows")->height(), 5 * AppTheme::size::rowHeight) << "room for several products";
    click(find("featuredRow_1"));  // untick
    click(find("featuredRow_4"));  // tick
    auto* search = find<QLineEdit>("featuredSearch");
    search->setText(QStringLiteral("old"));
    search->setText(QStringLiteral("new"));
    ASSERT_TRUE(until([&] { return find("featuredRow_8") != nullptr; }));
    click(find("featuredRow_8"));
    *release = true;
    ASSERT_TRUE(until([&] { return oldServed->load(); }));
    harness::drainEvents(100);  // the older answer arrives late and is dropped
    EXPECT_EQ(find("featuredRow_9"), nullptr);
    EXPECT_NE(find("featuredRow_8"), nullptr);
    EXPECT_EQ(find<kit::BusyButton>("featuredDone")->label(), u("تم (4)"));
    click(find("featuredDone"));
    ASSERT_TRUE(until([&] { return screen->values().featuredIds.size() == 4; }));
    EXPECT_EQ(screen->values().featuredIds, (QStringList{"2", "3", "4", "8"}));
    EXPECT_TRUE(until([&] { return labelText("featuredChipName_8") == u("جديد"); }));
    EXPECT_EQ(labelText("featuredChipName_3"), u("منتج مميّز"));
}

// A product listed twice loses one place per press of its chip's ×: the first.
TEST_F(ShippingSettingsTest, RemovingAFeaturedChipRemovesOnlyTheFirstOccurrence) {
    answerRecord({{"store_name", "متجر"}, {"assistant_featured", {"5", "6", "5"}}});
    openSettings(QStringLiteral("assistant"));
    ASSERT_TRUE(until([&] { return find("featuredChipRemove_5") != nullptr; }));
    click(find("featuredChipRemove_5"));
    ASSERT_TRUE(until([&] { return screen->values().featuredIds.size() == 2; }));
    EXPECT_EQ(screen->values().featuredIds, (QStringList{"6", "5"}));
    EXPECT_TRUE(screen->isDirty());
}

// The × of a featured chip is drawn whole, inside its chip: as much of the mark shows as the
// icon itself holds.
TEST_F(ShippingSettingsTest, AFeaturedChipDrawsItsRemoveMarkWhole) {
    answerRecord({{"store_name", "متجر"}, {"assistant_featured", {"5"}}});
    openSettings(QStringLiteral("assistant"));
    ASSERT_TRUE(until([&] { return find("featuredChipRemove_5") != nullptr; }));
    harness::drainEvents(20);
    auto* x = find<QAbstractButton>("featuredChipRemove_5");
    QWidget* chip = find("featuredChip_5");
    ASSERT_TRUE(x && chip);
    const QRect inChip(x->mapTo(chip, QPoint(0, 0)), x->size());
    EXPECT_TRUE(chip->rect().contains(inChip)) << "the × at " << inChip.y() << ", " << inChip.height()
                                               << " high, in a chip " << chip->height() << " high";

    const QImage mark = x->icon().pixmap(x->iconSize()).toImage();
    const QImage drawn = chip->grab(inChip).toImage();
    auto inked = [](const QImage& image) {
        int n = 0;
        for (int row = 0; row < image.height(); ++row)
            for (int col = 0; col < image.width(); ++col) {
                const QColor c = image.pixelColor(col, row);
                // The mark is drawn in the muted grey on a light chip.
                if (c.alpha() > 128 && std::abs(c.red() - AppTheme::muted.red()) < 40 &&
                    std::abs(c.green() - AppTheme::muted.green()) < 40 && std::abs(c.blue() - AppTheme::muted.blue()) < 40)
                    ++n;
            }
        return n;
    };
    ASSERT_GT(inked(mark), 0);
    EXPECT_GE(inked(drawn), inked(mark) * 7 / 10) << "drawn " << inked(drawn) << " of " << inked(mark);
}

}  // namespace
}  // namespace settings_test
