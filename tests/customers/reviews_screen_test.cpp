/*
 * Drives the reviews screen against the fake store: the default low-rating filter, the summary
 * pills, the reply sheet, hide and show, deleting a reply or a review, and failed actions. The
 * fixture helpers read the screen back through visible author labels and review cards, and through
 * the filter parameter of each recorded list request. Each test opens the screen, waits with
 * until() for the list to settle, acts through clicks on named widgets, then checks both the
 * widgets and the requests the fake server recorded.
 */
#include <QPlainTextEdit>

#include "customers/customers_fixture.h"
#include "screens/customers/reviews_screen.h"
#include "widgets/filter_chip.h"
#include "widgets/elided_label.h"
#include "widgets/status_chip.h"

namespace customers_test {
namespace {

class ReviewsScreenTest : public CustomersTest {
protected:
    ReviewsScreen* openScreen() {
        screen = open<ReviewsScreen>();
        return screen;
    }
    // Texts of the visible author labels in on-screen order, used to compare whole lists.
    QStringList authors() const {
        QStringList out;
        for (auto* l : visible<ElidedLabel>("reviewAuthor")) out << l->text();
        return out;
    }
    // Finds the visible card whose author label matches exactly. It returns nullptr while the list
    // is still loading or after the review has left it.
    QWidget* cardOf(const QString& author) const {
        for (QWidget* c : visible("reviewCard")) {
            auto* a = c->findChild<ElidedLabel*>(QStringLiteral("reviewAuthor"));
            if (a && a->text() == author) return c;
        }
        return nullptr;
    }
    // The filter parameter of every reviews list request, in the order the requests were made.
    std::vector<std::string> filtersAsked() const {
        std::vector<std::string> out;
        for (const auto& r : requests("GET", "/dashboard/reviews")) out.push_back(r.param("filter"));
        return out;
    }
    ReviewsScreen* screen = nullptr;
};

TEST_F(ReviewsScreenTest, OpensOnLowRatingsWithTheSummary) {
    openScreen();
    ASSERT_TRUE(until([&] { return authors().size() == 3; }));
    EXPECT_EQ(authors(), (QStringList{u("ليلى"), u("Sam"), u("يوسف")}));
    // The screen opens on the low filter, so only three of the six reviews show, while the summary
    // figures cover all of them.
    EXPECT_TRUE(find<FilterChip>("filter_low")->isSelected());
    EXPECT_EQ(find<QLabel>("averageRating")->text(), u("3.3"));
    EXPECT_EQ(find<QLabel>("reviewTotal")->text(), u("6 تقييم"));
    EXPECT_EQ(find<StatusChip>("needsReplyPill")->label(), u("3 تحتاج إلى رد"));
    EXPECT_EQ(find<StatusChip>("hiddenPill")->label(), u("1 مخفية"));
    // Stars: two filled for a rating of 2; the hidden review carries its mark.
    EXPECT_EQ(cardOf(u("ليلى"))->findChild<QWidget*>(QStringLiteral("reviewStars"))->property("filled").toInt(), 2);
    EXPECT_NE(cardOf(u("يوسف"))->findChild<QWidget*>(QStringLiteral("hiddenMark")), nullptr);
    EXPECT_EQ(cardOf(u("ليلى"))->findChild<QWidget*>(QStringLiteral("hiddenMark")), nullptr);
}

TEST_F(ReviewsScreenTest, SwitchesFromLowToAllWhenOnlyAnsweredReviewsExist) {
    edit([](fakestore::customers::Area& a) {
        // Giving every review a reply empties the low list, so the screen falls back and requests
        // all. The recorded filters must read low, then all.
        for (Json& r : a.reviews) r["merchant_reply"] = "شكرًا";
    });
    openScreen();
    ASSERT_TRUE(until([&] { return authors().size() == 6; }));
    EXPECT_TRUE(find<FilterChip>("filter_all")->isSelected());
    EXPECT_FALSE(find<FilterChip>("filter_low")->isSelected());
    EXPECT_EQ(filtersAsked(), (std::vector<std::string>{"low", "all"}));
    EXPECT_FALSE(find<StatusChip>("needsReplyPill")->isVisibleTo(window.get()));
}

TEST_F(ReviewsScreenTest, AStoreWithoutReviewsStaysOnLowWithTheCategoryText) {
    // With no reviews at all the screen does not switch filters. It keeps low and shows the
    // per-filter empty text, and the all filter shows a different text.
    edit([](fakestore::customers::Area& a) { a.reviews.clear(); });
    openScreen();
    ASSERT_TRUE(until([&] { return find("loadEmpty") && find("loadEmpty")->isVisibleTo(window.get()); }));
    auto emptyText = [&] {
        QStringList t;
        for (auto* l : find("loadEmpty")->findChildren<QLabel*>()) t << l->text();
        return t.join(u("|"));
    };
    EXPECT_TRUE(emptyText().contains(u("لا توجد تقييمات في هذا التصنيف. جرّب تصنيفًا آخر."))) << emptyText().toStdString();
    EXPECT_TRUE(find<FilterChip>("filter_low")->isSelected());
    // With no reviews there is no average, and a dash is shown instead of a number.
    EXPECT_EQ(find<QLabel>("averageRating")->text(), u("—"));
    click(find("filter_all"));
    ASSERT_TRUE(until([&] { return emptyText().contains(u("لا توجد تقييمات بعد")); }));
}

TEST_F(ReviewsScreenTest, AnOlderFiltersAnswerNeverShowsUnderANewerChip) {
    // Every answer names its filter as the author, so the list shows which reply it came from. The
    // unanswered reply is delayed 400 ms, so it arrives after the later pending reply.
    server.on("GET", api("/dashboard/reviews"), [](const fakestore::Request& req) {
        const std::string f = req.param("filter");
        Json review = {{"id", f == "pending" ? 2 : 1}, {"author_name", f}, {"rating", 4}, {"is_approved", true},
                       {"product", {{"name", "x"}}}};
        fakestore::Response r = fakestore::Response::json(
            {{"data", Json::array({review})}, {"summary", {{"total", 5}, {"avg_rating", 4}, {"hidden", 0}, {"needs_reply", 0}}}});
        if (f == "unanswered") r.delayMs = 400;
        return r;
    });
    openScreen();
    ASSERT_TRUE(until([&] { return authors() == QStringList{u("low")}; }));
    click(find("filter_unanswered"));
    click(find("filter_pending"));
    ASSERT_TRUE(until([&] { return authors() == QStringList{u("pending")}; }));
    // Waits past the delayed reply. The list must still show pending, which proves the stale
    // answer was dropped, not drawn.
    QTest::qWait(700);
    EXPECT_EQ(authors(), QStringList{u("pending")});
    EXPECT_TRUE(find<FilterChip>("filter_pending")->isSelected());
}

TEST_F(ReviewsScreenTest, ReplyPublishesTrimmedTextAndBlankSendsNothing) {
    openScreen();
    ASSERT_TRUE(until([&] { return cardOf(u("ليلى")) != nullptr; }));
    // A blank reply closes the sheet and sends nothing.
    click(cardOf(u("ليلى"))->findChild<QWidget*>(QStringLiteral("replyButton")));
    QWidget* sheet = top("replySheet");
    ASSERT_NE(sheet, nullptr);
    // Text made only of spaces and newlines counts as blank after trimming.
    sheet->findChild<QPlainTextEdit*>(QStringLiteral("replyField"))->setPlainText(QStringLiteral("   \n "));
    click(sheet->findChild<QWidget*>(QStringLiteral("publishReply")));
    harness::drainEvents(100);
    // No request path may contain /reply after the blank publish.
    for (const auto& r : server.requests()) EXPECT_EQ(r.path.find("/reply"), std::string::npos);
    ASSERT_TRUE(gone("replySheet"));

    click(cardOf(u("ليلى"))->findChild<QWidget*>(QStringLiteral("replyButton")));
    sheet = top("replySheet");
    ASSERT_NE(sheet, nullptr);
    auto* field = sheet->findChild<QPlainTextEdit*>(QStringLiteral("replyField"));
    field->setPlainText(QString(1200, QLatin1Char('x')));
    // Setting 1200 characters leaves 1000 in the field.
    EXPECT_EQ(field->toPlainText().size(), 1000);  // the field keeps at most 1000 characters
    field->setPlainText(u("  آسفين، عوّضناك بشحن مجاني.  "));
    click(sheet->findChild<QWidget*>(QStringLiteral("publishReply")));
    ASSERT_TRUE(sawSnack(u("تم نشر ردّك.")));
    // Keeps the POST bodies whose path ends in /reply, a suffix of 6 characters.
    const auto posts = [&] {
        std::vector<Json> out;
        for (const auto& r : server.requests())
            if (r.method == "POST" && r.path.size() > 6 && r.path.substr(r.path.size() - 6) == "/reply") out.push_back(Json::parse(r.body));
        return out;
    }();
    ASSERT_EQ(posts.size(), 1u);
    // The leading and trailing spaces are trimmed before the text is sent.
    EXPECT_EQ(posts[0]["reply"], "آسفين، عوّضناك بشحن مجاني.");
    // The reload after the reply: Leila's review left the "low" list.
    ASSERT_TRUE(until([&] { return authors() == QStringList({u("Sam"), u("يوسف")}); }));
}

TEST_F(ReviewsScreenTest, DeletingAReplyFromTheSheetNeedsNoConfirmation) {
    openScreen();
    click(find("filter_all"));
    ASSERT_TRUE(until([&] { return cardOf(u("خالد")) != nullptr; }));
    // A review that already has a reply labels its button for editing, and the same sheet then
    // offers deletion.
    EXPECT_EQ(cardOf(u("خالد"))->findChild<QAbstractButton*>(QStringLiteral("replyButton"))->text(), u("تعديل الردّ"));
    click(cardOf(u("خالد"))->findChild<QWidget*>(QStringLiteral("replyButton")));
    QWidget* sheet = top("replySheet");
    ASSERT_NE(sheet, nullptr);
    click(sheet->findChild<QWidget*>(QStringLiteral("deleteReply")));
    ASSERT_TRUE(sawSnack(u("تم حذف الردّ.")));
    ASSERT_TRUE(until([&] {
        QWidget* c = cardOf(u("خالد"));
        // The button label returns to the plain reply text once the reload shows the reply gone.
        return c && c->findChild<QAbstractButton*>(QStringLiteral("replyButton"))->text() == u("ردّ");
    }));
    int replyDeletes = 0;
    for (const auto& r : server.requests())
        replyDeletes += r.method == "DELETE" && r.path.size() > 6 && r.path.substr(r.path.size() - 6) == "/reply";
    EXPECT_EQ(replyDeletes, 1);
}

TEST_F(ReviewsScreenTest, HideAndShowSayWhatHappened) {
    openScreen();
    click(find("filter_all"));
    ASSERT_TRUE(until([&] { return cardOf(u("نور")) != nullptr && cardOf(u("يوسف")) != nullptr; }));
    click(cardOf(u("نور"))->findChild<QWidget*>(QStringLiteral("visibilityButton")));
    ASSERT_TRUE(sawSnack(u("أُخفي عن زبائنك.")));
    // The hidden mark appears on the card once the list reloads after hiding.
    ASSERT_TRUE(until([&] { return cardOf(u("نور")) && cardOf(u("نور"))->findChild<QWidget*>(QStringLiteral("hiddenMark")); }));
    click(cardOf(u("يوسف"))->findChild<QWidget*>(QStringLiteral("visibilityButton")));
    ASSERT_TRUE(sawSnack(u("ظهر في صفحة المنتج.")));
    std::vector<bool> sent;
    for (const auto& r : server.requests())
        if (r.path.find("/visibility") != std::string::npos) sent.push_back(Json::parse(r.body)["is_approved"].get<bool>());
    // The first click hides a visible review and the second shows a hidden one, so the bodies must
    // read false, then true.
    EXPECT_EQ(sent, (std::vector<bool>{false, true}));
}

TEST_F(ReviewsScreenTest, DeletingAReviewAsksFirst) {
    openScreen();
    ASSERT_TRUE(until([&] { return cardOf(u("Sam")) != nullptr; }));
    auto deletes = [&] {
        int n = 0;
        for (const auto& r : server.requests()) n += r.method == "DELETE";
        return n;
    };
    click(cardOf(u("Sam"))->findChild<QWidget*>(QStringLiteral("deleteReview")));
    QWidget* dialog = top("deleteReviewDialog");
    ASSERT_NE(dialog, nullptr);
    // Cancelling closes the dialog without any DELETE request.
    click(dialog->findChild<QWidget*>(QStringLiteral("cancelDelete")));
    harness::drainEvents(100);
    EXPECT_EQ(deletes(), 0);
    ASSERT_TRUE(gone("deleteReviewDialog"));

    click(cardOf(u("Sam"))->findChild<QWidget*>(QStringLiteral("deleteReview")));
    dialog = top("deleteReviewDialog");
    ASSERT_NE(dialog, nullptr);
    click(dialog->findChild<QWidget*>(QStringLiteral("confirmDelete")));
    ASSERT_TRUE(sawSnack(u("تم حذف التقييم.")));
    EXPECT_EQ(deletes(), 1);
    // Only the two remaining low-rated reviews stay, in their original order.
    ASSERT_TRUE(until([&] { return authors() == QStringList({u("ليلى"), u("يوسف")}); }));
}

TEST_F(ReviewsScreenTest, AFailedActionShowsTheServersMessageAndKeepsTheList) {
    // Rejects every visibility change with a 422 and a message, which the snack must show word for
    // word.
    server.on("POST", api("/dashboard/reviews/[^/]+/visibility"), [](const fakestore::Request&) {
        return fakestore::Response::json({{"message", "لا يمكن إخفاء هذا التقييم الآن."}}, 422);
    });
    openScreen();
    ASSERT_TRUE(until([&] { return cardOf(u("ليلى")) != nullptr; }));
    const size_t loads = requests("GET", "/dashboard/reviews").size();
    click(cardOf(u("ليلى"))->findChild<QWidget*>(QStringLiteral("visibilityButton")));
    ASSERT_TRUE(sawSnack(u("لا يمكن إخفاء هذا التقييم الآن.")));
    harness::drainEvents(100);
    // A failed action triggers no reload, and the three cards stay as they were.
    EXPECT_EQ(requests("GET", "/dashboard/reviews").size(), loads);
    EXPECT_EQ(authors().size(), 3);
}

TEST_F(ReviewsScreenTest, Screenshot) {
    openScreen();
    click(find("filter_all"));
    ASSERT_TRUE(until([&] { return authors().size() == 6; }));
    // Drains events for a while so the layout and any animations settle before the capture.
    harness::drainEvents(300);
    // The screenshot helper must return a non-empty result for the capture to count.
    EXPECT_FALSE(harness::saveScreenshot(window.get(), QStringLiteral("reviews_screen")).isEmpty());
}

}  // namespace
}  // namespace customers_test
