// The store links list against the seeded store: a referral link made through its sheet,
// copied, shared, paused and deleted through the undo window, and the sheet's refusals.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "channels/channels_fixture.h"
#include "screens/analytics/store_links_list.h"
#include "screens/channels/channels_ui.h"

namespace channels_test {
namespace {

// Wraps one StoreLinksList for the given kind in a kit::Page named "links", so
// open<LinksPage>(kind) shows the list as a whole page.
class LinksPage : public kit::Page {
public:
    explicit LinksPage(const QString& kind) : kit::Page(QStringLiteral("links")) {
        column()->addWidget(new StoreLinksList(kind));
    }
};

// The helpers look rows up by object name among the visible widgets on every call, so they find
// the rows as they stand after each redraw of the list.
class StoreLinksTest : public ChannelsTest {
protected:
    // dateScript is a static hook on StoreLinksList, so it is reset here or a picker stubbed in
    // one test would still answer in the next; the base teardown runs after.
    void TearDown() override {
        StoreLinksList::dateScript = nullptr;
        ChannelsTest::TearDown();
    }
    // The tests compare this against whole expected lists, so both the count of visible links and
    // their order matter.
    QStringList names() const { return texts(visible<QLabel>("linkName")); }
    // Gives nullptr when i is past the visible rows (row(1) with one link shown), so inRow and the
    // assertions get a null instead of an out-of-range index.
    QWidget* row(int i) const {
        const auto rows = visible<QWidget>("storeLink");
        return i < int(rows.size()) ? rows[size_t(i)] : nullptr;
    }
    // Gives nullptr when either the row or the named child is missing; tests compare with nullptr
    // to check that a part is not drawn for a row.
    template <typename T = QWidget>
    T* inRow(int i, const char* name) const {
        QWidget* r = row(i);
        return r ? r->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
};

// Digits typed on an Arabic keyboard: the payment phones and the link's order cap take
// Arabic-Indic (and Persian) digits as the Latin ones the store reads.
TEST_F(StoreLinksTest, ArabicIndicDigitsBecomeLatinInPhoneAndCapFields) {
    // Each case pairs what is typed with the field's rules and the text the field must hold after.
    // "Shop٤٢-x" under alnum becomes "Shop42x" (the two digits mapped, the hyphen dropped), the
    // Persian digits map like the Arabic-Indic ones, and in the last case the space between Latin
    // digits is dropped.
    struct Case {
        const char* typed;
        channels_ui::FieldRules rules;
        const char* kept;
    } cases[] = {
        {"٠٩٩٣ ١٢٣ ٤٥٦", {.digits = true, .ltr = true}, "0993123456"},
        {"+٩٦٣٩٣٣١٢٣", {.digits = true, .ltr = true}, "+963933123"},
        {"۰۹۹۳۱۲", {.digits = true}, "099312"},
        {"Shop٤٢-x", {.alnum = true}, "Shop42x"},
        {"0944 55", {.digits = true}, "094455"},
    };
    // Each case builds a fresh field owned by the unique_ptr, and SCOPED_TRACE tags any failure
    // with the typed text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::unique_ptr<QLineEdit> f(channels_ui::field(QStringLiteral("phone"), QString(), c.rules));
        typeText(f.get(), u(c.typed));
        EXPECT_EQ(f->text(), QString::fromLatin1(c.kept));
    }

    // The same mapping in the real sheet: "١٠٠" reads "100", the "x" is refused, a Persian five is
    // appended to make "1005", and the store receives max_uses as the number 1005.
    open<LinksPage>(QStringLiteral("referral"));
    // Waits for the seeded store's single referral link before touching the page.
    ASSERT_TRUE(until([&] { return names() == QStringList({u("سارة المؤثرة")}); }));
    click(shown("newLink"));
    QWidget* sheet = top("newLinkSheet");
    ASSERT_NE(sheet, nullptr);
    auto* cap = sheet->findChild<QLineEdit*>(QStringLiteral("linkUsesField"));
    typeText(cap, u("١٠٠"));
    EXPECT_EQ(cap->text(), QStringLiteral("100"));
    typeText(cap, u("x"));
    typeText(cap, u("۵"));
    EXPECT_EQ(cap->text(), QStringLiteral("1005"));
    sheet->findChild<QLineEdit*>(QStringLiteral("linkNameField"))->setText(u("أمل"));
    click(sheet->findChild<QWidget*>(QStringLiteral("createLink")));
    ASSERT_TRUE(until([&] { return !requests("POST", "/dashboard/store-links").empty(); }));
    EXPECT_EQ(requests("POST", "/dashboard/store-links").back().json().at("max_uses"), 1005);
}

TEST_F(StoreLinksTest, AReferralLinkIsMadeCopiedPausedAndDeleted) {
    // Snack timers run at a hundredth of their time, so snacks come and go fast while the test
    // waits on them.
    SnackMessenger::instance().setTimeScale(0.01);
    open<LinksPage>(QStringLiteral("referral"));
    ASSERT_TRUE(until([&] { return names() == QStringList({u("سارة المؤثرة")}); }));

    click(shown("newLink"));
    QWidget* sheet = top("newLinkSheet");
    ASSERT_NE(sheet, nullptr);
    // A referral sheet draws no target field.
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("linkTargetField")), nullptr);
    // An empty name is refused in the sheet, nothing is sent.
    click(sheet->findChild<QWidget*>(QStringLiteral("createLink")));
    // The refusal is checked through until, since the error label may be filled after the click
    // returns; no POST may have been sent.
    ASSERT_TRUE(until([&] { return sheet->findChild<QLabel*>(QStringLiteral("linkError"))->text() == u("اكتب اسمًا للرابط"); }));
    EXPECT_TRUE(requests("POST", "/dashboard/store-links").empty());

    // The spaces around the name are sent trimmed: the expected body below carries the name
    // without them.
    sheet->findChild<QLineEdit*>(QStringLiteral("linkNameField"))->setText(u(" سارة "));
    auto* code = sheet->findChild<QLineEdit*>(QStringLiteral("linkCodeField"));
    code->setFocus();
    // keyClicks types key by key so the field's filter runs on each: "Abc_2024!" is lowered and
    // loses "_" and "!", leaving "abc2024".
    QTest::keyClicks(code, QStringLiteral("Abc_2024!"));
    EXPECT_EQ(code->text(), QStringLiteral("abc2024"));
    auto* channel = sheet->findChild<QComboBox*>(QStringLiteral("linkChannelField"));
    EXPECT_EQ(channel->itemText(0), u("إحالة (بدون قناة)"));
    // Index 0 is the no-channel entry; index 1 is the first channel, which the request body names
    // "instagram".
    channel->setCurrentIndex(1);
    QDate asked;
    // The stub stands in for the date picker: it records the initial date it was offered and
    // answers a fixed date, which the button label and expires_at then carry.
    StoreLinksList::dateScript = [&](QDate, QDate, QDate initial) -> std::optional<QDate> {
        asked = initial;
        return QDate(2026, 3, 5);
    };
    click(sheet->findChild<QWidget*>(QStringLiteral("linkExpiry")));
    ASSERT_TRUE(until([&] {
        return sheet->findChild<QPushButton*>(QStringLiteral("linkExpiry"))->text() == u("صالح حتى 2026/3/5");
    }));
    EXPECT_TRUE(asked.isValid());
    // A cap of "0" is kept and sent as max_uses 0.
    sheet->findChild<QLineEdit*>(QStringLiteral("linkUsesField"))->setText(QStringLiteral("0"));
    click(sheet->findChild<QWidget*>(QStringLiteral("createLink")));
    ASSERT_TRUE(sawSnack(u("أُنشئ الرابط — انسخه وشاركه")));
    // The new link is listed above the seeded one.
    ASSERT_TRUE(until([&] { return names() == QStringList({u("سارة"), u("سارة المؤثرة")}); }));
    // The whole body is compared as dumped text, so an extra, missing or differently typed field
    // fails.
    EXPECT_EQ(requests("POST", "/dashboard/store-links").back().json().dump(),
              Json::parse(u(R"({"kind": "referral", "name": "سارة", "code": "abc2024", "channel": "instagram",
                                 "expires_at": "2026-03-05", "max_uses": 0})").toStdString()).dump());
    EXPECT_EQ(inRow<QLabel>(0, "linkDetail")->text(), u("إنستغرام · حتى 2026/3/5 · 0 من 0 طلبات"));
    // The referral row draws four stat widgets, sign-ups included.
    EXPECT_EQ(row(0)->findChildren<QWidget*>(QStringLiteral("linkStat")).size(), 4);  // with sign-ups

    // The demo store's one storefront address, with the link's code.
    const QString address = QString::fromStdString(server.origin()) + QStringLiteral("/storefront/demo/?l=abc2024");
    // Copy and share both hand over the fake server's origin, the demo storefront path and "?l="
    // followed by the link's code.
    click(inRow(0, "linkCopy"));
    EXPECT_EQ(fakes().clipboard->value, address);
    EXPECT_TRUE(sawSnack(u("نُسخ الرابط")));
    click(inRow(0, "linkShare"));
    ASSERT_TRUE(until([&] { return !fakes().share->texts.isEmpty(); }));
    EXPECT_EQ(fakes().share->texts.front(), address);

    // Pausing sends a PATCH whose body is exactly {"is_active": false}; the loop scans every
    // request the server saw, and the toggle's tooltip then offers to activate.
    click(inRow(0, "linkToggle"));
    ASSERT_TRUE(until([&] { return inRow<QLabel>(0, "linkStatus") && inRow<QLabel>(0, "linkStatus")->text() == u("متوقف"); }));
    bool paused = false;
    for (const auto& r : server.requests()) paused = paused || (r.method == "PATCH" && r.json() == Json{{"is_active", false}});
    EXPECT_TRUE(paused);
    EXPECT_EQ(inRow<QToolButton>(0, "linkToggle")->toolTip(), u("تفعيل"));

    // Undone: nothing is sent and the link stays.
    SnackMessenger::instance().setTimeScale(1.0);
    click(inRow(0, "linkDelete"));
    ASSERT_TRUE(until([&] { return shown<QAbstractButton>("appSnackAction") != nullptr; }));
    click(shown("appSnackAction"));
    // Gives a delayed delete time to fire, so a zero count means the undo stopped it.
    harness::drainEvents(200);
    size_t deletes = 0;
    for (const auto& r : server.requests()) deletes += r.method == "DELETE" ? 1 : 0;
    EXPECT_EQ(deletes, 0u);
    EXPECT_EQ(names().size(), 2);

    // Let go: deleted on the server, then taken off the list.
    SnackMessenger::instance().setTimeScale(0.01);
    click(inRow(0, "linkDelete"));
    ASSERT_TRUE(until([&] { return names() == QStringList({u("سارة المؤثرة")}); }, 8000));
    deletes = 0;
    for (const auto& r : server.requests()) deletes += r.method == "DELETE" ? 1 : 0;
    EXPECT_EQ(deletes, 1u);
}

// A second press before the answer sends nothing more: the button is locked until the link
// shows the store's answer.
TEST_F(StoreLinksTest, ASecondPressWhilePausingSendsNothing) {
    // The after-hook blocks the PATCH answer in gate.wait() until gate.open(), keeping the toggle
    // in flight while the test presses again.
    harness::Gate gate;
    server.after("PATCH", api("/dashboard/store-links/[^/]+"), [gate](const fakestore::Request&,
                                                                      fakestore::Response answered) {
        gate.wait();
        return answered;
    });
    open<LinksPage>(QStringLiteral("referral"));
    ASSERT_TRUE(until([&] { return names() == QStringList({u("سارة المؤثرة")}); }));
    auto* pause = inRow<QToolButton>(0, "linkToggle");
    click(pause);
    ASSERT_TRUE(until([&] { return count("PATCH", "/store-links/") == 1; }));
    // The toggle is disabled while its request is out; the second click must add no PATCH.
    EXPECT_FALSE(pause->isEnabled());
    pause->click();
    gate.open();
    // Once the answer arrives the row shows the paused status; drainEvents then lets any stray
    // second request surface before the count.
    ASSERT_TRUE(until([&] { return inRow<QLabel>(0, "linkStatus")->text() == u("متوقف"); }));
    harness::drainEvents(100);
    EXPECT_EQ(count("PATCH", "/store-links/"), 1u);
    EXPECT_EQ(inRow<QToolButton>(0, "linkToggle")->toolTip(), u("تفعيل"));
}

TEST_F(StoreLinksTest, TrackedLinksShowTheirFiguresAndStatus) {
    // The first link is full and has stats; the second has a string id, an unknown status, a
    // non-boolean is_active and no cap. store_url is empty, so the client's storefrontUrl is used
    // for addresses.
    answer("GET", "/dashboard/store-links",
           {{"data", Json::array({{{"id", 7}, {"name", "a"}, {"code", "c"}, {"status", "full"}, {"is_active", true},
                                   {"max_uses", 100}, {"stats", {{"visits", 1234}, {"orders", 4}, {"revenue", 386500}}}},
                                  {{"id", "8"}, {"name", "b"}, {"code", "d"}, {"status", "weird"}, {"is_active", "yes"}}})},
            {"store_url", ""}});
    ApiClient::storefrontUrl = QStringLiteral("https://fallback.test/");
    open<LinksPage>(QStringLiteral("tracked"));
    ASSERT_TRUE(until([&] { return names().size() == 2; }));
    EXPECT_EQ(inRow<QLabel>(0, "linkStatus")->text(), u("بلغ حدّه"));
    // An unknown status shows the running label, while the toggle offers to activate as for a
    // paused link, because "yes" is not read as true.
    EXPECT_EQ(inRow<QLabel>(1, "linkStatus")->text(), u("شغّال"));
    EXPECT_EQ(inRow<QToolButton>(1, "linkToggle")->toolTip(), u("تفعيل"));  // follows is_active alone
    // The first row reads orders out of max_uses; the second row, with no cap, draws no detail
    // label at all.
    EXPECT_EQ(inRow<QLabel>(0, "linkDetail")->text(), u("4 من 100 طلبًا"));
    EXPECT_EQ(inRow<QLabel>(1, "linkDetail"), nullptr);
    QStringList figures;
    for (QLabel* l : row(0)->findChildren<QLabel*>(QStringLiteral("linkStatValue"))) figures << l->text();
    // Visits, orders and revenue in that order; revenue gets a thousands comma and the currency
    // suffix.
    EXPECT_EQ(figures, QStringList({QStringLiteral("1234"), QStringLiteral("4"), u("386,500 ل.س")}));
    // The address is the fallback URL, slash kept, followed by "?l=" and the code "c".
    EXPECT_EQ(inRow<QPushButton>(0, "linkUrl")->property("address").toString(), QStringLiteral("https://fallback.test/?l=c"));
    // storefrontUrl is static, so it is reset here for the tests that follow.
    ApiClient::storefrontUrl.reset();
}

TEST_F(StoreLinksTest, FailuresAreShown) {
    // A failed load draws the error panel, and the new-link button stays usable there.
    answer("GET", "/dashboard/store-links", {{"message", u("تعذّر التحميل").toStdString()}}, 500);
    open<LinksPage>(QStringLiteral("tracked"));
    ASSERT_TRUE(until([&] { return shown("linksError") != nullptr; }));
    EXPECT_TRUE(shown("newLink")->isEnabled());  // in every state

    // The next load succeeds; the panel's retry button is its first QPushButton.
    answer("GET", "/dashboard/store-links",
           {{"data", Json::array({{{"id", "1"}, {"name", "x"}, {"code", "c"}, {"is_active", true}}})}});
    // A refused PATCH shows the store's message in a snack and leaves the toggle offering to
    // pause, as before the press.
    answer("PATCH", "/dashboard/store-links/1", {{"message", u("لا يمكن الإيقاف").toStdString()}}, 422);
    click(shown("linksError")->findChild<QPushButton*>());
    ASSERT_TRUE(until([&] { return names().size() == 1; }));
    click(inRow(0, "linkToggle"));
    ASSERT_TRUE(sawSnack(u("لا يمكن الإيقاف")));
    EXPECT_EQ(inRow<QToolButton>(0, "linkToggle")->toolTip(), u("إيقاف"));

    // A refused POST puts the store's message inside the sheet, re-enables the create button and
    // keeps the typed name, so the user can correct it and send again.
    answer("POST", "/dashboard/store-links", {{"message", u("هذا الرمز مستخدم").toStdString()}}, 422);
    click(shown("newLink"));
    QWidget* sheet = top("newLinkSheet");
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QLineEdit*>(QStringLiteral("linkNameField"))->setText(QStringLiteral("y"));
    click(sheet->findChild<QWidget*>(QStringLiteral("createLink")));
    ASSERT_TRUE(until([&] { return sheet->findChild<QLabel*>(QStringLiteral("linkError"))->text() == u("هذا الرمز مستخدم"); }));
    EXPECT_TRUE(sheet->findChild<QWidget*>(QStringLiteral("createLink"))->isEnabled());
    EXPECT_EQ(sheet->findChild<QLineEdit*>(QStringLiteral("linkNameField"))->text(), QStringLiteral("y"));
}

}  // namespace
}  // namespace channels_test
