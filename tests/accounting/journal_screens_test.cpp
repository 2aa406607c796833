// The journal, its entry sheet and the manual entry form against the seeded store.

#include <QCalendarWidget>
#include <QListView>
#include <QRegularExpression>
#include <QTextLayout>
#include <atomic>

#include "core/bidi_text.h"
#include "core/api_exception.h"
#include "accounting/accounting_fixture.h"
#include "support/lost_answer.h"
#include "screens/accounting/acc_widgets.h"
#include "screens/accounting/journal_entry_form_screen.h"
#include "screens/accounting/journal_screen.h"
#include "core/clock.h"
#include "kit/paged_list.h"
#include "widgets/app_switch.h"
#include "widgets/status_chip.h"

namespace accounting_test {
namespace {

// Fixture for the journal, its entry sheet and the manual entry form. SetUp runs the base setup
// first and then seeds the chart, so every test starts with accounts it can look up by code.
class JournalScreensTest : public AccountingTest {
protected:
    void SetUp() override {
        AccountingTest::SetUp();
        // The seeded chart is kept by account code, so a test can take an id such as
        // accounts["1010"].id for the entries it creates directly in the store.
        accounts = seedChart();
    }

    // The journal's rows: title, and the label of their status pill.
    std::vector<std::pair<QString, QString>> rows() {
        std::vector<std::pair<QString, QString>> out;
        for (QWidget* row : visible("journalRow")) {
            auto* title = row->findChild<QLabel*>(QStringLiteral("journalRowTitle"));
            auto* pill = row->findChild<StatusChip*>(QStringLiteral("statusPill"));
            // A row that lacks a title label or a pill still counts, with an empty string in its
            // place, so rows().size() always equals the number of visible journal rows.
            out.emplace_back(title ? title->text() : QString(), pill ? pill->label() : QString());
        }
        return out;
    }
    // Waits for a visible row whose title label equals text. If several rows match, the last one
    // scanned wins. The result is nullptr if none shows up, so callers assert on it or click it as
    // they need.
    QWidget* rowTitled(const QString& text) {
        QWidget* found = nullptr;
        (void)until([&] {
            for (QWidget* row : visible("journalRow")) {
                auto* title = row->findChild<QLabel*>(QStringLiteral("journalRowTitle"));
                if (title && title->text() == text) found = row;
            }
            // Returning true only once a row is found makes until keep checking while the journal
            // is still reloading.
            return found != nullptr;
        });
        return found;
    }
    // Returns the i-th visible widget with that object name, or nullptr when fewer exist. Form
    // lines are addressed this way as 0, 1, 2 in the order their widgets are found.
    template <typename T>
    T* nth(const char* name, int i) {
        auto all = visible<T>(name);
        return i < static_cast<int>(all.size()) ? all[static_cast<size_t>(i)] : nullptr;
    }
    void pick(int line, const char* code) {
        // The picker offers the accounts the form had when it opened: one opened before their
        // answer was read is empty, and is closed and opened again, as a person would.
        QWidget* row = nullptr;
        // Up to 50 tries. Each try opens the line's picker, types the code and looks for the
        // pickAccount_<code> row. On a miss, Escape closes the picker, and the loop waits for it
        // to vanish before opening it again.
        for (int attempt = 0; attempt < 50 && !row; ++attempt) {
            click(nth<QPushButton>("lineAccount", line));
            QLineEdit* search = shown<QLineEdit>("accountSearch");
            ASSERT_NE(search, nullptr);
            type(search, QString::fromLatin1(code));
            row = shown((std::string("pickAccount_") + code).c_str());
            if (row) break;
            QTest::keyClick(search, Qt::Key_Escape);
            ASSERT_TRUE(until([&] { return visible("accountPicker").empty(); }));
            harness::drainEvents(100);
        }
        // A fatal assertion inside this void helper returns from pick only. The failure is still
        // recorded, but the calling test goes on past it.
        ASSERT_NE(row, nullptr) << code;
        click(row);
        // The picker must be closed and events drained before the next line is touched, so the
        // chosen account is shown on the line's button.
        ASSERT_TRUE(until([&] { return visible("accountPicker").empty(); }));
        harness::drainEvents(50);
    }
    QString balanceText() { return find<QLabel>("balanceText")->text(); }
    // The wait's result is ignored on purpose. If the accounts load slowly, pick's own retry loop
    // covers it.
    JournalEntryFormScreen* openForm() {
        auto* form = open<JournalEntryFormScreen>();
        // The picker offers accounts once they came.
        (void)until([&] { return count("GET", "/dashboard/accounting/chart-of-accounts") >= 2; });
        harness::drainEvents(50);
        return form;
    }
    // Fills a balanced two-line entry.
    void fillBalanced(const QString& description, const char* amount) {
        type(shown<QLineEdit>("entryDescriptionField"), description);
        pick(0, "1010");
        type(nth<QLineEdit>("lineDebit", 0), u(amount));
        pick(1, "3010");
        type(nth<QLineEdit>("lineCredit", 1), u(amount));
    }

    // Filled in SetUp from seedChart and keyed by account code.
    std::map<QString, CoaAccount> accounts;
};

// Creates an entry from the journal's own button with posting left at its default. It then checks
// the success snack, the reloaded row with its posted pill, and the JSON that was sent.
TEST_F(JournalScreensTest, ABalancedEntrySavedPostedShowsAsPostedInTheJournal) {
    open<JournalScreen>();
    // The seeded store already holds one entry, the opening stock entry, so an empty-looking
    // journal still has one row.
    ASSERT_TRUE(until([&] { return rows().size() == 1; })) << "the opening stock entry";
    click(shown("newJournalEntry"));
    ASSERT_TRUE(until([&] { return find<JournalEntryFormScreen>("journalEntryForm") != nullptr; }));
    (void)until([&] { return count("GET", "/dashboard/accounting/chart-of-accounts") >= 2; });
    // The two drained events and the wait above mirror openForm, because the form here is reached
    // by a click rather than through openForm.
    harness::drainEvents(50);
    // A fresh form has two lines, and no line offers removal while only two remain.
    EXPECT_TRUE(visible("lineRemove").empty()) << "two lines cannot lose one";
    fillBalanced(u("إيداع رأس مال"), "١٥٠");
    EXPECT_EQ(bidi_text::plain(nth<QPushButton>("lineAccount", 0)->text()), u("1010 · الصندوق"));
    // With 150 on each side the entry balances, so the label shows the balanced text followed by
    // the total of 150.
    EXPECT_EQ(balanceText(), u("متوازن ✓ — ") + acc_widgets::money(150));
    harness::saveScreenshot(window.get(), QStringLiteral("accounting_entry_form"));
    click(shown("entrySave"));
    ASSERT_TRUE(sawSnack(u("قُيّد ورُحّل"))) << allSnacks().toStdString();
    ASSERT_TRUE(until([&] {
        for (const auto& [title, status] : rows())
            if (title == u("إيداع رأس مال") && status == u("مرحّل")) return true;
        return false;
    })) << "the journal reloaded with the posted entry";
    // The last POST to the entries path is the create. Its first line must carry the typed
    // Arabic-Indic 150 as the number 150.0, with no description key, since none was typed for the
    // line.
    const auto sent = server.requests();
    Json body;
    for (const auto& r : sent)
        if (r.method == "POST" && r.path == api("/dashboard/accounting/journal-entries")) body = r.json();
    ASSERT_TRUE(body.is_object());
    EXPECT_EQ(body["lines"][0]["debit"], 150.0);
    EXPECT_FALSE(body["lines"][0].contains("description"));
    // The drain lets the reloaded journal finish painting before the screenshot is taken.
    harness::drainEvents(300);
    harness::saveScreenshot(window.get(), QStringLiteral("accounting_journal"));
}

// An entry carries no reference the store could know it again by. When its answer is lost
// after the store recorded it, the owner reads that it may have been recorded, and the form
// leaves for the journal, read again, which shows the entry once.
TEST_F(JournalScreensTest, AnEntryWhoseAnswerWasLostLeavesForTheJournalThatShowsIt) {
    open<JournalScreen>();
    ASSERT_TRUE(until([&] { return rows().size() == 1; })) << "the opening stock entry";
    // sent counts the creates made so far. Each pass adds exactly one entry, so after a pass the
    // journal shows 1 + sent rows, for example 3 after the second pass.
    size_t sent = 0;
    for (const harness::LostAnswer& way : harness::lostAnswers()) {
        SCOPED_TRACE(way.name);
        // Each lost-answer way from the harness is put on the create POST in turn. Clearing snacks
        // makes sawSnack see only this pass's messages.
        harness::loseAnswers(server, "POST", api("/dashboard/accounting/journal-entries"), way);
        snacks.clear();
        // The chart GET count taken before opening lets the wait below notice this form's own
        // load, not one from an earlier pass.
        const size_t charts = count("GET", "/dashboard/accounting/chart-of-accounts");
        click(shown("newJournalEntry"));
        ASSERT_TRUE(until([&] { return find<JournalEntryFormScreen>("journalEntryForm") != nullptr; }));
        (void)until([&] { return count("GET", "/dashboard/accounting/chart-of-accounts") > charts; });
        harness::drainEvents(50);
        // Each pass gets its own title, for example number 1 on the first pass, so rowTitled finds
        // this pass's entry and not an older one.
        const QString title = u("إيداع ") + QString::number(sent + 1);
        fillBalanced(title, "١٥٠");
        click(shown("entrySave"));
        // The form reports the outcome-unknown message from OutcomeUnknownError rather than
        // success or failure.
        ASSERT_TRUE(sawSnack(OutcomeUnknownError::kOutcomeUnknown)) << allSnacks().toStdString();
        ASSERT_TRUE(until([&] { return find<JournalEntryFormScreen>("journalEntryForm") == nullptr; }));
        ASSERT_NE(rowTitled(title), nullptr) << "the journal read again shows it";
        // One create per pass proves the form did not send the entry again after the lost answer.
        EXPECT_EQ(count("POST", "/dashboard/accounting/journal-entries"), ++sent);
        EXPECT_EQ(rows().size(), 1 + sent);
    }
}

// The save checks three things in turn: first the description, then two lines that each have an
// account and an amount, then that debit equals credit. Each refusal is a snack, and none of them
// sends a create.
TEST_F(JournalScreensTest, ValidationMessagesComeInOrderAndSendNothing) {
    openForm();
    QWidget* save = shown("entrySave");
    // An empty form is refused for its description before any line is checked.
    click(save);
    ASSERT_TRUE(sawSnack(u("اكتب وصف القيد")));
    type(shown<QLineEdit>("entryDescriptionField"), u("تسوية"));
    click(shown("entrySave"));
    ASSERT_TRUE(sawSnack(u("يحتاج القيد إلى سطرين على الأقل، كل سطر بحساب ومبلغ")));
    pick(0, "1010");
    type(nth<QLineEdit>("lineDebit", 0), u("100"));
    pick(1, "3010");
    // Debit 100 against credit 90 leaves the label showing both totals and a difference of 100 −
    // 90 = 10.
    type(nth<QLineEdit>("lineCredit", 1), u("90"));
    EXPECT_EQ(balanceText(), u("مدين ") + acc_widgets::money(100) + u(" · دائن ") + acc_widgets::money(90) +
                                 u(" · الفرق ") + acc_widgets::money(10));
    click(shown("entrySave"));
    ASSERT_TRUE(sawSnack(u("يجب أن يساوي المدين الدائن")));
    // None of the three refused saves reached the store.
    EXPECT_EQ(count("POST", "/dashboard/accounting/journal-entries"), 0u);
}

// A refused save's red snack stands above the save button, never over it, on a laptop's
// screen: the button stays in view under the form and can be pressed again at once.
TEST_F(JournalScreensTest, ARefusedSavesSnackStandsAboveTheSave) {
    // A 1366×800 window stands for a laptop screen. root is resized with it, so the form lays out
    // at that size.
    window->resize(1366, 800);
    root->setGeometry(window->rect());
    // A time scale of 1.0 keeps the snack up long enough to measure it. Restore hides the snack
    // and sets the scale back to 0.01 on every exit from the test, including an early return from
    // a failed ASSERT.
    SnackMessenger::instance().setTimeScale(1.0);
    struct Restore {
        ~Restore() {
            common::hideCurrentSnack();
            SnackMessenger::instance().setTimeScale(0.01);
        }
    } restore;
    openForm();
    // An account but no description makes the save refuse with the description message.
    pick(0, "1010");
    click(shown("entrySave"));
    ASSERT_TRUE(sawSnack(u("اكتب وصف القيد")));
    QWidget* snack = nullptr;
    ASSERT_TRUE(until([&] {
        // The last visible appSnack found is the one measured.
        for (QWidget* w : window->findChildren<QWidget*>(QStringLiteral("appSnack")))
            if (w->isVisible()) snack = w;
        return snack != nullptr;
    }));
    harness::drainEvents(20);
    // Maps a widget's rectangle into window coordinates, so the snack and the save button can be
    // compared even though they sit under different parents.
    const auto inWindow = [&](const QWidget* w) { return QRect(w->mapTo(window.get(), QPoint()), w->size()); };
    QWidget* save = shown("entrySave");
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(window->rect().contains(inWindow(save))) << "the save in view";
    EXPECT_FALSE(inWindow(snack).intersects(inWindow(save))) << "the snack over the save";
    // Window y grows downward, so a snack bottom smaller than the save's top means the snack sits
    // wholly above the button.
    EXPECT_LT(inWindow(snack).bottom(), inWindow(save).top());
    harness::saveScreenshot(window.get(), QStringLiteral("accounting_entry_refused"));
}

// A line's account reads from the start of its button, the right, the code first; a name too
// long for the button is cut at its end with an ellipsis, whole in the button's tip.
TEST_F(JournalScreensTest, TheAccountButtonReadsFromItsStartAndCutsALongName) {
    // This name is far longer than the button is wide at 1366 px. It is created as account 1015
    // directly in the store before the form opens, so the form's chart load includes it.
    const QString longName = u("PayPal — حساب المحفظة الإلكترونية للمتجر لدى البنك التجاري السوري الدولي فرع دمشق "
                               "الرئيسي لتحصيل مدفوعات الزبائن من خارج البلاد وتحويلها شهريًا");
    (void)runTask(AccountingApi::createAccount(u("1015"), longName, u("asset"), std::nullopt));
    window->resize(1366, 800);
    root->setGeometry(window->rect());
    openForm();
    pick(0, "1010");
    pick(1, "1015");
    harness::drainEvents(50);
    // Where the button's text is drawn: the least and most x of its ink, inside its frame.
    const auto ink = [](QPushButton* b) {
        const QImage image = b->grab().toImage();
        int lo = image.width(), hi = -1;
        // Starting 4 px in from each side and 6 px from the top and bottom skips the button's
        // frame. Any pixel with gray below 100 counts as ink. If nothing is dark, lo stays at the
        // width and hi at -1.
        for (int x = 4; x < image.width() - 4; ++x)
            for (int y = 6; y < image.height() - 6; ++y)
                if (qGray(image.pixel(x, y)) < 100) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
        return std::make_pair(lo, hi);
    };
    auto* first = nth<QPushButton>("lineAccount", 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(bidi_text::plain(first->text()), u("1010 · الصندوق"));
    // The rightmost ink must lie within 32 px of the right edge, which means the text begins at
    // the button's right side.
    EXPECT_GT(ink(first).second, first->width() - 32) << "starts at the right edge";
    // readsInOrder checks that the code comes before the name when read in the button's own layout
    // direction.
    EXPECT_TRUE(harness::readsInOrder(first->text(), {u("1010"), u("الصندوق")}, first->layoutDirection()));

    auto* second = nth<QPushButton>("lineAccount", 1);
    ASSERT_NE(second, nullptr);
    const QString shown = bidi_text::plain(second->text());
    // The cut text keeps the code and the Latin start of the name, and ends with an ellipsis. The
    // tooltip below holds the whole code and name.
    EXPECT_TRUE(shown.startsWith(u("1015 · PayPal"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(u("…"))) << shown.toStdString();
    // lo above 4 means the cut text stops short of the left frame.
    EXPECT_GT(ink(second).first, 4) << "the cut name stays inside the button";
    EXPECT_GT(ink(second).second, second->width() - 32);
    EXPECT_EQ(second->toolTip(), u("1015 · ") + longName);
    harness::saveScreenshot(window.get(), QStringLiteral("accounting_entry_accounts"));
}

TEST_F(JournalScreensTest, DebitAndCreditClearEachOther) {
    openForm();
    QLineEdit* debit = nth<QLineEdit>("lineDebit", 0);
    QLineEdit* credit = nth<QLineEdit>("lineCredit", 0);
    type(debit, u("100"));
    type(credit, u("50"));
    EXPECT_EQ(debit->text(), QString()) << "a positive credit clears the debit";
    type(debit, u("0"));
    EXPECT_EQ(credit->text(), u("50")) << "a zero debit leaves the credit";
    type(debit, u("٧"));
    EXPECT_EQ(credit->text(), QString()) << "an Arabic-Indic amount counts as positive";
    // A third line can be removed; then every line offers it, down to two again.
    click(shown("entryAddLine"));
    // With three lines, every one of the three offers removal. Removing the third line brings the
    // form back to two lines, and then none offers it.
    ASSERT_TRUE(until([&] { return visible("lineRemove").size() == 3; }));
    click(nth<QPushButton>("lineRemove", 2));
    ASSERT_TRUE(until([&] { return visible("lineRemove").empty(); }));
}

// An amount on a line without an account is neither counted nor sent.
TEST_F(JournalScreensTest, AnIncompleteLineCountsNowhere) {
    openForm();
    type(shown<QLineEdit>("entryDescriptionField"), u("دفعة"));
    pick(0, "1010");
    type(nth<QLineEdit>("lineDebit", 0), u("100"));
    type(nth<QLineEdit>("lineCredit", 1), u("100"));
    EXPECT_EQ(balanceText(), u("مدين ") + acc_widgets::money(100) + u(" · دائن ") + acc_widgets::money(0) +
                                 u(" · الفرق ") + acc_widgets::money(100));
    click(shown("entrySave"));
    // The refusal names the incomplete lines, not the imbalance, because the line check comes
    // first.
    ASSERT_TRUE(sawSnack(u("يحتاج القيد إلى سطرين على الأقل، كل سطر بحساب ومبلغ")));
    EXPECT_EQ(count("POST", "/dashboard/accounting/journal-entries"), 0u);
}

TEST_F(JournalScreensTest, AFailedPostIsRetriedByPostingTheSameEntryOnce) {
    // The counter is shared between the test and the handler the server keeps, so both see the
    // number of post calls. The first call answers 500 and later calls succeed.
    auto posts = std::make_shared<std::atomic<int>>(0);
    server.on("POST", api("/dashboard/accounting/journal-entries/[^/]+/post"), [posts](const fakestore::Request&) {
        if (++*posts == 1) return fakestore::Response::json(Json{{"message", "تعذّر الترحيل الآن"}}, 500);
        return fakestore::Response::json(Json{{"data", Json::object()}});
    });
    auto* form = openForm();
    fillBalanced(u("سحب شخصي"), "40");
    click(shown("entrySave"));
    // After the failed post, the form holds the created draft's id and shows its save again. The
    // success snack must not have appeared yet.
    ASSERT_TRUE(until([&] { return !form->keptDraftId().isEmpty(); }));
    ASSERT_TRUE(until([&] { return shown("entrySave", 100) != nullptr; }));
    EXPECT_FALSE(sawSnack(u("قُيّد ورُحّل"), 200));
    // Saving again posts the kept draft. That makes one create in all and two post calls: the
    // failed one and the successful one.
    click(shown("entrySave"));
    ASSERT_TRUE(sawSnack(u("قُيّد ورُحّل"))) << allSnacks().toStdString();
    EXPECT_EQ(count("POST", "/dashboard/accounting/journal-entries"), 1u) << "never a second draft";
    EXPECT_EQ(posts->load(), 2);
}

// However the page is left after a failed post (its back, or the navigator taking it away when
// its destination is chosen again), the draft stays in the store and a snack says so, once.
TEST_F(JournalScreensTest, LeavingAfterAFailedPostSaysTheDraftWasKept) {
    // Every post fails with 500, so each case's draft is left in the store.
    server.on("POST", api("/dashboard/accounting/journal-entries/[^/]+/post"), [](const fakestore::Request&) {
        return fakestore::Response::json(Json{{"message", "تعذّر الترحيل الآن"}}, 500);
    });
    // A leaving way, named for SCOPED_TRACE, that takes the form off the screen.
    struct Case {
        const char* name;
        std::function<void(JournalEntryFormScreen*)> leave;
    };
    // The three ways are goBack, popping the navigator to its first page, and removing the form's
    // route directly.
    const Case cases[] = {
        {"back", [](JournalEntryFormScreen* form) { form->goBack(); }},
        {"its destination chosen again", [this](JournalEntryFormScreen*) { root->popUntilFirst(); }},
        {"taken off the navigator", [this](JournalEntryFormScreen* form) { root->removeRoute(form); }},
    };
    (void)root->push(new QWidget);
    // Each case opens a fresh form above the plain QWidget page pushed before the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* form = openForm();
        fillBalanced(u("دفعة لمورد"), "75");
        click(shown("entrySave"));
        ASSERT_TRUE(until([&] { return !form->keptDraftId().isEmpty(); }));
        // The id is copied before leaving, because the form may be deleted once it is off the
        // navigator.
        const QString kept = form->keptDraftId();
        ASSERT_TRUE(until([&] { return shown("entrySave", 100) != nullptr; }));
        snacks.clear();
        // The QPointer turns null if the form is deleted. This lets the wait accept either a
        // deleted page or one that is no longer among root's pages.
        QPointer<JournalEntryFormScreen> page(form);
        c.leave(form);
        ASSERT_TRUE(sawSnack(u("حُفظ كمسودّة"))) << allSnacks().toStdString();
        ASSERT_TRUE(until([&] { return !page || !root->pages().contains(page.data()); }));
        harness::drainEvents(50);
        // The draft-kept snack must appear exactly once over the whole leave, so a second report
        // made later on the way out would fail here.
        EXPECT_EQ(std::count(snacks.begin(), snacks.end(), u("حُفظ كمسودّة")), 1);
        EXPECT_EQ(runTask(AccountingApi::journalEntry(kept)).status, u("draft"));
    }
}

// Saved again after a refused post, the store ends with the form as shown, in one entry:
// an unchanged form posts the kept draft; an edited one replaces it before posting.
TEST_F(JournalScreensTest, SavedAgainAfterARefusedPostTheStoreHoldsTheFormAsShown) {
    // One save-again scenario. creates and deletes are the numbers of create POSTs and DELETE
    // requests this case should add.
    struct Case {
        const char* what;
        const char* description;  // typed before the second save (none: unchanged)
        int daysBack;             // the date picked before the second save (0: unchanged)
        bool postNow;             // the switch at the second save
        size_t creates, deletes;
    };
    // The unchanged form posts its kept draft, so one create and no delete. Any edit makes a new
    // entry and deletes the kept draft, so two creates and one delete, whether the new entry is
    // posted or kept.
    const std::vector<Case> cases{
        {"unchanged", nullptr, 0, true, 1, 0},
        {"the description corrected", "سحب شخصي لشهر أيار", 0, true, 2, 1},
        {"the date corrected", nullptr, 3, true, 2, 1},
        {"corrected and kept as a draft", "سحب شخصي مصحّح", 0, false, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first post of each case is refused for its date.
        auto posts = std::make_shared<std::atomic<int>>(0);
        // Each case installs a fresh handler with its own counter, so posts counts only this
        // case's calls. The first call is refused with 422 and a date message.
        server.on("POST", api("/dashboard/accounting/journal-entries/[^/]+/post"),
                  [posts](const fakestore::Request&) {
                      if (++*posts == 1) return fakestore::Response::json(Json{{"message", "التاريخ خارج السنة المالية"}}, 422);
                      return fakestore::Response::json(Json{{"data", Json::object()}});
                  });
        // Creates and DELETEs are counted before the case, so the checks below see only this
        // case's requests.
        const size_t createsBefore = count("POST", "/dashboard/accounting/journal-entries");
        size_t deletesBefore = 0;
        for (const auto& r : server.requests()) deletesBefore += r.method == "DELETE" ? 1 : 0;
        auto* form = openForm();
        fillBalanced(u("سحب شخصي"), "40");
        click(shown("entrySave"));
        ASSERT_TRUE(sawSnack(u("التاريخ خارج السنة المالية")));
        ASSERT_TRUE(until([&] { return !form->keptDraftId().isEmpty() && shown("entrySave", 100) != nullptr; }));

        QString description = u("سحب شخصي");
        // The expected date starts as today by app_clock. With daysBack 3 it becomes three days
        // earlier, chosen by emitting the calendar's clicked signal directly.
        QDate day = app_clock::now().date();
        if (c.description) {
            description = u(c.description);
            type(shown<QLineEdit>("entryDescriptionField"), description);
        }
        if (c.daysBack) {
            day = day.addDays(-c.daysBack);
            click(shown("entryDateButton"));
            auto* picker = shown<QCalendarWidget>("entryDatePicker");
            ASSERT_NE(picker, nullptr);
            Q_EMIT picker->clicked(day);
            ASSERT_TRUE(until([&] { return visible("entryDatePicker").empty(); }));
        }
        // The post-now switch starts on, and one click turns it off so the second save keeps a
        // draft.
        if (!c.postNow) click(shown("entryPostNow"));
        snacks.clear();
        click(shown("entrySave"));
        ASSERT_TRUE(sawSnack(c.postNow ? u("قُيّد ورُحّل") : u("حُفظ كمسودّة"))) << allSnacks().toStdString();
        ASSERT_TRUE(until([&] { return find<JournalEntryFormScreen>("journalEntryForm") == nullptr; }));

        size_t deletes = 0;
        for (const auto& r : server.requests()) deletes += r.method == "DELETE" ? 1 : 0;
        EXPECT_EQ(count("POST", "/dashboard/accounting/journal-entries") - createsBefore, c.creates);
        EXPECT_EQ(deletes - deletesBefore, c.deletes);
        // Entries flagged isAuto, such as the opening stock entry, are skipped. Exactly one manual
        // entry must remain, holding the description and date the form showed.
        std::vector<JournalEntryRow> manual;
        for (const JournalEntryRow& e : runTask(AccountingApi::journal({})).items)
            if (!e.isAuto) manual.push_back(e);
        ASSERT_EQ(manual.size(), 1u) << "one entry in the store, never a leftover draft";
        EXPECT_EQ(manual[0].description, description);
        ASSERT_TRUE(manual[0].entryDate.has_value());
        EXPECT_EQ(manual[0].entryDate->date(), day);
        EXPECT_DOUBLE_EQ(manual[0].totalDebit, 40.0);
        // Posted (here answered by the test's handler) is that entry, and only when asked.
        EXPECT_EQ(posts->load(), c.postNow ? 2 : 1);
        // The last request path ending in /post must carry the surviving entry's id. That proves
        // the post went to the replacement and not to the deleted draft.
        std::string lastPost;
        for (const auto& r : server.requests())
            if (r.method == "POST" && r.path.size() > 5 && r.path.substr(r.path.size() - 5) == "/post") lastPost = r.path;
        if (c.postNow) {
            EXPECT_EQ(lastPost, api("/dashboard/accounting/journal-entries/" + manual[0].id.toStdString() + "/post"));
        }
        // The next case starts from an empty journal again.
        (void)runTask(AccountingApi::deleteJournal(manual[0].id));
    }
}

// The switch shows what the save will do, both ways: off saves a draft, on again posts.
TEST_F(JournalScreensTest, ThePostNowSwitchShowsAndSetsWhatTheSaveDoes) {
    openForm();
    // The switch starts on. After on, off, on, a third click leaves it off, so the save makes one
    // create and no request path contains /post.
    auto* tile = shown<AppSwitchListTile>("entryPostNow");
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(tile->appSwitch()->value());
    click(tile);
    EXPECT_FALSE(tile->appSwitch()->value()) << "turned off, it shows off";
    click(tile);
    EXPECT_TRUE(tile->appSwitch()->value()) << "and can be turned back on";
    click(tile);
    fillBalanced(u("تسوية مسودة"), "25");
    click(shown("entrySave"));
    ASSERT_TRUE(sawSnack(u("حُفظ كمسودّة"))) << allSnacks().toStdString();
    EXPECT_EQ(count("POST", "/dashboard/accounting/journal-entries"), 1u);
    for (const auto& r : server.requests()) EXPECT_EQ(r.path.find("/post"), std::string::npos) << r.path;
}

// A row's line "JE-00001 · 2026-12-17 · يدوي" as drawn in the right-to-left list: the entry
// number at the start (the right), read left to right; the date reads year-month-day.
TEST_F(JournalScreensTest, ARowsNumberAndDateAreDrawnInReadingOrder) {
    // The entry is created in the store before the journal opens, with a title used to find its
    // row.
    postedEntry(accounts[u("1010")].id, accounts[u("3010")].id, 10, u("قيد للترتيب"));
    open<JournalScreen>();
    QLabel* meta = nullptr;
    ASSERT_TRUE(until([&] {
        for (QWidget* row : visible("journalRow")) {
            auto* title = row->findChild<QLabel*>(QStringLiteral("journalRowTitle"));
            if (title && title->text() == u("قيد للترتيب")) meta = row->findChild<QLabel*>(QStringLiteral("journalRowMeta"));
        }
        return meta != nullptr;
    }));
    const QString text = meta->text();
    ASSERT_TRUE(bidi_text::plain(text).startsWith(u("JE-"))) << bidi_text::plain(text).toStdString();
    // Lays out the meta label's text on a single 2000 px line, with the label's font and layout
    // direction, so cursorToX gives where each character is drawn.
    QTextLayout layout(text, meta->font());
    QTextOption option;
    option.setTextDirection(meta->layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(2000);
    layout.endLayout();
    // x(pos) is the caret's x just before character pos.
    auto x = [&](qsizetype pos) { return line.cursorToX(static_cast<int>(pos)); };
    ASSERT_EQ(meta->layoutDirection(), Qt::RightToLeft);
    const qsizetype number = text.indexOf(u("JE-"));
    // The date is found by its yyyy-mm-dd pattern, wherever it sits in the text.
    const qsizetype year = text.indexOf(QRegularExpression(QStringLiteral("\\d{4}-\\d{2}-\\d{2}")));
    const qsizetype arabic = text.indexOf(u("يدوي"));
    ASSERT_GE(year, 0);
    ASSERT_GE(arabic, 0);
    // Positions inside each piece: at a piece's edge the caret stands between two runs.
    EXPECT_GT(x(number + 1), x(year + 1)) << "the number first, at the right";
    EXPECT_GT(x(year + 1), x(arabic + 1)) << "then the date, then the origin";
    EXPECT_LT(x(number + 1), x(number + 6)) << "the number reads left to right";
    EXPECT_LT(x(year + 1), x(year + 8)) << "the year on the left of the day";
}

TEST_F(JournalScreensTest, TheSheetOffersWhatEachStateAllows) {
    const QString cash = accounts[u("1010")].id, capital = accounts[u("3010")].id;
    // false makes a draft. The fourth entry is posted and then voided. Together with the opening
    // stock entry, the journal shows 5 rows.
    postedEntry(cash, capital, 10, u("مسودة للترحيل"), false);
    postedEntry(cash, capital, 20, u("مسودة للحذف"), false);
    postedEntry(cash, capital, 30, u("قيد مرحّل"));
    const QString voided = postedEntry(cash, capital, 40, u("قيد ملغى"));
    (void)runTask(AccountingApi::voidJournal(voided));
    open<JournalScreen>();
    ASSERT_TRUE(until([&] { return rows().size() == 5; }));

    // For one entry title, which of the sheet's post, delete, void and automatic-entry note
    // widgets should be visible.
    struct Row {
        const char* title;
        bool post, remove, cancel, note;
    };
    // A draft offers post and delete. A posted entry offers void. The automatic opening stock
    // entry shows only a note. A voided entry offers nothing. The second draft is created but not
    // checked.
    const std::vector<Row> table{
        {"مسودة للترحيل", true, true, false, false},
        {"قيد مرحّل", false, false, true, false},
        {"مخزون أول المدة", false, false, false, true},
        {"قيد ملغى", false, false, false, false},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.title);
        click(rowTitled(u(row.title)));
        // The sheet counts as open once its title is visible. The drain lets its buttons settle
        // before they are counted.
        ASSERT_TRUE(until([&] { return find<QLabel>("entryTitle") && find<QLabel>("entryTitle")->isVisible(); }));
        harness::drainEvents(200);
        EXPECT_EQ(!visible("entryPost").empty(), row.post);
        EXPECT_EQ(!visible("entryDelete").empty(), row.remove);
        EXPECT_EQ(!visible("entryVoid").empty(), row.cancel);
        EXPECT_EQ(!visible("entryAutoNote").empty(), row.note);
        if (std::string(row.title) == "مخزون أول المدة")
            harness::saveScreenshot(window.get(), QStringLiteral("accounting_entry_sheet_auto"));
        // Escape closes the sheet, and it must be gone before the next row is clicked.
        QTest::keyClick(find("journalEntrySheet"), Qt::Key_Escape);
        ASSERT_TRUE(until([&] { return visible("journalEntrySheet").empty(); }));
    }
    // A voided entry's title is drawn struck out, and a posted one's is not.
    auto* voidedTitle = rowTitled(u("قيد ملغى"))->findChild<QLabel*>(QStringLiteral("journalRowTitle"));
    EXPECT_TRUE(voidedTitle->font().strikeOut());
    EXPECT_FALSE(rowTitled(u("قيد مرحّل"))->findChild<QLabel*>(QStringLiteral("journalRowTitle"))->font().strikeOut());
}

TEST_F(JournalScreensTest, PostDeleteAndVoidFromTheSheet) {
    const QString cash = accounts[u("1010")].id, capital = accounts[u("3010")].id;
    const QString toPost = postedEntry(cash, capital, 10, u("مسودة للترحيل"), false);
    const QString toDelete = postedEntry(cash, capital, 20, u("مسودة للحذف"), false);
    const QString toVoid = postedEntry(cash, capital, 30, u("قيد مرحّل"));
    open<JournalScreen>();
    // Three created entries plus the opening stock entry.
    ASSERT_TRUE(until([&] { return rows().size() == 4; }));

    click(rowTitled(u("مسودة للترحيل")));
    // Posting from the sheet closes it, and the store reports the entry as posted.
    click(shown("entryPost"));
    ASSERT_TRUE(sawSnack(u("رُحّل القيد وأثّر على الأرصدة")));
    ASSERT_TRUE(until([&] { return visible("journalEntrySheet").empty(); }));
    EXPECT_EQ(runTask(AccountingApi::journalEntry(toPost)).status, u("posted"));
    ASSERT_TRUE(until([&] {
        for (const auto& [title, status] : rows())
            if (title == u("مسودة للترحيل")) return status == u("مرحّل");
        return false;
    })) << "the list reloaded";

    // Undone within the window: nothing is sent and the sheet stays.
    const std::string deletePath = "/dashboard/accounting/journal-entries/" + toDelete.toStdString();
    click(rowTitled(u("مسودة للحذف")));
    // The current scale is saved here and put back right after the undo.
    const double scale = SnackMessenger::instance().timeScale();
    SnackMessenger::instance().setTimeScale(1.0);  // time to press the undo
    click(shown("entryDelete"));
    QPushButton* undo = nullptr;
    // The undo button is found by its text among all visible push buttons in the window.
    ASSERT_TRUE(until([&] {
        for (auto* b : window->findChildren<QPushButton*>())
            if (b->text() == u("تراجع") && b->isVisible()) undo = b;
        return undo != nullptr;
    }));
    click(undo);
    SnackMessenger::instance().setTimeScale(scale);
    harness::drainEvents(300);
    EXPECT_EQ(count("DELETE", deletePath), 0u);
    EXPECT_FALSE(visible("journalEntrySheet").empty());
    // With the scale put back, the delete is pressed twice. The second press inside the window
    // adds nothing, so exactly one DELETE follows the deleted snack. The snack wait allows up to
    // 8000 ms.
    QWidget* bin = shown("entryDelete");
    click(bin);
    harness::drainEvents(50);
    click(bin);  // a second press during the window deletes nothing more
    ASSERT_TRUE(sawSnack(u("حُذفت المسودّة"), 8000)) << allSnacks().toStdString();
    harness::drainEvents(300);
    EXPECT_EQ(count("DELETE", deletePath), 1u);
    ASSERT_TRUE(until([&] { return visible("journalEntrySheet").empty(); }));

    // Declined, the void sends nothing; confirmed with its own words, the entry is voided.
    const std::string voidPath = "/dashboard/accounting/journal-entries/" + toVoid.toStdString() + "/void";
    click(rowTitled(u("قيد مرحّل")));
    click(shown("entryVoid"));
    // The confirmation's back button declines the void. It must close without sending the void
    // POST.
    click(buttonNamed(u("تراجع")));
    ASSERT_TRUE(noButton(u("تراجع")));
    EXPECT_EQ(count("POST", voidPath), 0u);
    click(shown("entryVoid"));
    // The confirming button carries the entryVoid name and the voiding label, not a deletion
    // label.
    QPushButton* confirm = buttonNamed(u("إلغاء القيد"), QStringLiteral("entryVoid"));
    ASSERT_NE(confirm, nullptr) << "the confirmation names the voiding, not a deletion";
    click(confirm);
    ASSERT_TRUE(sawSnack(u("أُلغي القيد")));
    EXPECT_EQ(count("POST", voidPath), 1u);
    EXPECT_EQ(runTask(AccountingApi::journalEntry(toVoid)).status, u("voided"));
}

TEST_F(JournalScreensTest, StatusChipsAndPeriodsReloadFromTheFirstPage) {
    const QString cash = accounts[u("1010")].id, capital = accounts[u("3010")].id;
    // One draft plus the opening stock entry makes 2 rows.
    postedEntry(cash, capital, 10, u("مسودة"), false);
    auto* journal = open<JournalScreen>();
    ASSERT_TRUE(until([&] { return rows().size() == 2; }));
    // The draft chip leaves only the draft row, and the voided chip leaves none, which shows the
    // empty line.
    click(shown("status_draft"));
    ASSERT_TRUE(until([&] { return rows().size() == 1 && rows()[0].first == u("مسودة"); }));
    EXPECT_EQ(journal->statusFilter(), u("draft"));
    click(shown("status_voided"));
    ASSERT_TRUE(until([&] { return !visible("accEmpty").empty(); }));

    // Only one answer is queued: 2025-03-03 to 2025-03-09 for the first ask. The second ask has no
    // answer and acts as a dismissal.
    ScriptedRangePicker picker;
    picker.answers.push_back(date_range::Range{QDate(2025, 3, 3), QDate(2025, 3, 9)});
    click(shown("period_custom"));
    // The custom period reloads from page 1 and keeps the voided status filter already chosen.
    ASSERT_TRUE(until([&] {
        for (const auto& r : server.requests())
            if (r.path == api("/dashboard/accounting/journal-entries") && r.param("from") == "2025-03-03" &&
                r.param("to") == "2025-03-09" && r.param("page") == "1" && r.param("status") == "voided")
                return true;
        return false;
    }));
    // The picker is asked once, bounded from 2020-01-01 to tomorrow, with the current month's
    // first day as its initial start.
    ASSERT_EQ(picker.asks.size(), 1u);
    EXPECT_EQ(picker.asks[0].first, QDate(2020, 1, 1));
    EXPECT_EQ(picker.asks[0].last, QDate::currentDate().addDays(1));
    EXPECT_EQ(picker.asks[0].initial.from, QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
    auto* custom = find<QAbstractButton>("period_custom");
    EXPECT_EQ(bidi_text::plain(custom->text()), u("2025-03-03 ← 2025-03-09"));

    // Dismissed, the picker changes nothing and asks nothing.
    const size_t loads = count("GET", "/dashboard/accounting/journal-entries");
    click(shown("period_custom"));
    harness::drainEvents(200);
    EXPECT_EQ(picker.asks.size(), 2u);
    EXPECT_EQ(count("GET", "/dashboard/accounting/journal-entries"), loads);
    EXPECT_EQ(bidi_text::plain(custom->text()), u("2025-03-03 ← 2025-03-09"));
}

// The answer of an older period that comes after a newer one was asked never lands.
TEST_F(JournalScreensTest, AnOlderPeriodsAnswerIsDropped) {
    auto* journal = open<JournalScreen>();
    ASSERT_TRUE(until([&] { return rows().size() == 1; }));
    // A request for a period starting 2024-01-01 is answered after 600 ms, and any other at once.
    // January is asked first and February second, so January's answer arrives after February's.
    server.on("GET", api("/dashboard/accounting/journal-entries"), [](const fakestore::Request& req) {
        const bool old = req.param("from") == "2024-01-01";
        Json row = {{"id", old ? 1 : 2}, {"description", old ? "قديم" : "حديث"}, {"status", "posted"}};
        fakestore::Response r = fakestore::Response::json(Json{{"data", Json::array({row})}});
        if (old) r.delayMs = 600;
        return r;
    });
    journal->setPeriod(AccPeriod::custom(QDate(2024, 1, 1), QDate(2024, 1, 31)));
    journal->setPeriod(AccPeriod::custom(QDate(2024, 2, 1), QDate(2024, 2, 29)));
    ASSERT_TRUE(until([&] { return rows().size() == 1 && rows()[0].first == u("حديث"); }));
    // Draining 900 ms outlasts the 600 ms delay. The January answer has come by now and must have
    // been dropped.
    harness::drainEvents(900);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].first, u("حديث"));
}

}  // namespace
}  // namespace accounting_test
