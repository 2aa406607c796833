// The form shape: parts placed on a page, the unsaved-changes guard from their signatures,
// the first failing part's message, the merged payload, and one save per press.

#include <QLineEdit>
#include <QPushButton>

#include "core/completer.h"
#include "shell/shell_fixture.h"
#include "kit/form_binder.h"
#include "kit/form_part.h"
#include "kit/page.h"
#include "widgets/unsaved_guard.h"

namespace kit_test {
namespace {

// A part with one text field under one key, wrong while the field is empty.
class TextPart : public kit::FormPart {
public:
    TextPart(QString key, QString missing) : key_(std::move(key)), missing_(std::move(missing)) {
        field = new QLineEdit(this);
        connect(field, &QLineEdit::textChanged, this, &FormPart::changed);
    }
    void load(const Json& stored) override {
        field->setText(QString::fromStdString(stored.value(key_.toStdString(), std::string())));
    }
    std::optional<QString> validate() const override {
        if (field->text().isEmpty()) return missing_;
        return std::nullopt;
    }
    Json payload() const override { return Json{{key_.toStdString(), field->text().toStdString()}}; }

    QLineEdit* field;

private:
    QString key_;
    QString missing_;
};

class FormPartTest : public shell_test::ShellTest {
public:
    void SetUp() override {
        ShellTest::SetUp();
        name = new TextPart(QStringLiteral("name"), QStringLiteral("أدخل الاسم"));
        phone = new TextPart(QStringLiteral("phone"), QStringLiteral("أدخل الهاتف"));
        auto* bound = new QLineEdit;
        binder = new kit::FormBinder;
        binder->bind(QStringLiteral("footer"), bound);
        footer = bound;
        for (kit::FormPart* p : {static_cast<kit::FormPart*>(name), static_cast<kit::FormPart*>(phone),
                                 static_cast<kit::FormPart*>(binder)})
            form.add(p);
        guard = form.guard(new QWidget);
        form.load(Json::parse(R"({"name":"متجر","phone":"0999","footer":"شكراً","other":1})"));
    }
    void TearDown() override {
        delete guard;
        delete name;
        delete phone;
        delete binder;
        delete footer;
        ShellTest::TearDown();
    }

    kit::Form form;
    TextPart* name = nullptr;
    TextPart* phone = nullptr;
    kit::FormBinder* binder = nullptr;
    QLineEdit* footer = nullptr;
    UnsavedGuard* guard = nullptr;
};

TEST_F(FormPartTest, DirtyFollowsTheSignaturesAndNotTheEdits) {
    struct Case {
        const char* what;
        std::function<void(FormPartTest&)> edit;
        bool dirty;
    };
    const Case cases[] = {
        {"as loaded", [](FormPartTest&) {}, false},
        {"a part's field edited", [](FormPartTest& t) { t.phone->field->setText(QStringLiteral("0988")); }, true},
        {"edited and typed back",
         [](FormPartTest& t) {
             t.name->field->setText(QStringLiteral("متجري"));
             t.name->field->setText(QStringLiteral("متجر"));
         },
         false},
        {"a bound field edited", [](FormPartTest& t) { t.footer->setText(QStringLiteral("أهلاً")); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form.load(Json::parse(R"({"name":"متجر","phone":"0999","footer":"شكراً"})"));
        c.edit(*this);
        EXPECT_EQ(form.isDirty(), c.dirty);
        EXPECT_EQ(guard->isDirty(), c.dirty);
    }
}

TEST_F(FormPartTest, TheFirstWrongPartInPlacingOrderIsTheMessageAndNothingIsSent) {
    struct Case {
        QString name;
        QString phone;
        std::optional<QString> message;
    };
    const Case cases[] = {
        {QString(), QString(), QStringLiteral("أدخل الاسم")},
        {QStringLiteral("متجر"), QString(), QStringLiteral("أدخل الهاتف")},
        {QStringLiteral("متجر"), QStringLiteral("0999"), std::nullopt},
    };
    auto* save = new QPushButton(window_.get());
    int sends = 0;
    kit::Form::Send send = [&sends](Json) -> QCoro::Task<> {
        ++sends;
        co_return;
    };
    for (const Case& c : cases) {
        name->field->setText(c.name);
        phone->field->setText(c.phone);
        EXPECT_EQ(form.validate(), c.message);
        const int before = sends;
        const bool ok = harness::runTask(form.save(save, send));
        EXPECT_EQ(ok, !c.message);
        EXPECT_EQ(sends - before, c.message ? 0 : 1);
        if (c.message) waitForSnack(*c.message);
    }
}

TEST_F(FormPartTest, ThePayloadMergesEveryPartsKeysInPlacingOrder) {
    phone->field->setText(QStringLiteral("0988"));
    EXPECT_EQ(form.payload().dump(), Json::parse(R"({"name":"متجر","phone":"0988","footer":"شكراً"})").dump());
}

TEST_F(FormPartTest, OnePressOneSaveAndOnlyWhatWasSentBecomesSaved) {
    auto* save = new QPushButton(window_.get());
    phone->field->setText(QStringLiteral("0988"));
    async::Completer<bool> answer;
    std::vector<Json> sent;
    kit::Form::Send send = [&sent, answer](Json body) -> QCoro::Task<> {
        sent.push_back(body);
        auto waiting = answer.wait();
        if (!co_await std::move(waiting)) throw ApiException(QStringLiteral("لم يُحفظ"), 500);
    };
    Pending<bool> first(form.save(save, send));
    // Presses while the first save runs are ignored.
    EXPECT_FALSE(harness::runTask(form.save(save, send)));
    EXPECT_FALSE(save->isEnabled());
    // Typed while it was sending: stays dirty after the save.
    name->field->setText(QStringLiteral("متجري"));
    answer.complete(true);
    EXPECT_TRUE(first.wait());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].dump(), Json::parse(R"({"name":"متجر","phone":"0988","footer":"شكراً"})").dump());
    EXPECT_TRUE(form.isDirty());
    EXPECT_TRUE(save->isEnabled());
    name->field->setText(QStringLiteral("متجر"));
    EXPECT_FALSE(form.isDirty());

    // A failed save keeps the form dirty and the button usable.
    phone->field->setText(QStringLiteral("0977"));
    async::Completer<bool> refusal;
    kit::Form::Send refused = [refusal](Json) -> QCoro::Task<> {
        auto waiting = refusal.wait();
        if (!co_await std::move(waiting)) throw ApiException(QStringLiteral("لم يُحفظ"), 500);
    };
    refusal.complete(false);
    EXPECT_FALSE(harness::runTask(form.save(save, refused)));
    waitForSnack(QStringLiteral("لم يُحفظ"));
    EXPECT_TRUE(form.isDirty());
    EXPECT_TRUE(save->isEnabled());
}

// Leaving a form page while its save runs asks nothing: what is on its way is not lost. An edit
// made after the save began still asks. Should the save fail once the page has gone, a red
// snack names the page whose edits were not saved; on the page it fails as any save does, and
// the edits are unsaved again.
TEST_F(FormPartTest, LeavingWhileTheSaveRunsAsksNothingAndAFailureAfterwardsNamesWhatWasNotSaved) {
    struct Case {
        const char* what;
        bool typedAfter;  // an edit made while the save runs
        bool leave;
        bool fails;
        QString snack;    // the failure's snack, none when it succeeded
    };
    const Case cases[] = {
        {"left, then the save fails", false, true, true, QStringLiteral("لم يُحفظ «بيانات المتجر»: انقطع الاتصال")},
        {"left, then the save succeeds", false, true, false, QString()},
        {"stayed, and the save fails", false, false, true, QStringLiteral("انقطع الاتصال")},
        {"typed after the save began, then left", true, true, false, QString()},
    };
    (void)show(new QWidget);  // where going back goes
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shownSnacks_.clear();
        auto* page = new kit::Page(QStringLiteral("بيانات المتجر"));
        auto* part = new TextPart(QStringLiteral("name"), QStringLiteral("أدخل الاسم"));
        page->column()->addWidget(part);
        auto* save = new QPushButton(QStringLiteral("حفظ"));
        page->column()->addWidget(save);
        auto* pageForm = new kit::Form(page);
        pageForm->add(part);
        pageForm->load(Json::parse(R"({"name":"متجر"})"));
        (void)show(page);
        part->field->setText(QStringLiteral("متجر الشام"));
        ASSERT_TRUE(pageForm->isDirty());

        async::Completer<bool> answer;
        kit::Form::Send send = [answer](Json) -> QCoro::Task<> {
            auto waiting = answer.wait();
            if (!co_await std::move(waiting)) throw ApiException(QStringLiteral("انقطع الاتصال"), 503);
        };
        Pending<bool> saving(pageForm->save(save, send));
        // Not saved until the store says so, but nothing is lost by leaving: it is on its way.
        EXPECT_TRUE(pageForm->isDirty());
        EXPECT_FALSE(pageForm->wouldLoseEdits());
        if (c.typedAfter) part->field->setText(QStringLiteral("متجر الشام الجديد"));
        EXPECT_EQ(pageForm->wouldLoseEdits(), c.typedAfter);
        QPointer<kit::Page> there(page);
        if (c.leave) {
            page->goBack();
            if (c.typedAfter) {
                // Asked: the edit made meanwhile would be lost. The owner stays.
                OverlayRoute* question = topOverlay(root_);
                ASSERT_NE(question, nullptr);
                EXPECT_EQ(question->kind(), OverlayRoute::Kind::Dialog);
                root_->pop();
                waitUntil([&] { return root_->currentPage() == page; });
            } else {
                waitUntil([&] { return !there; });
            }
        }
        answer.complete(!c.fails);
        EXPECT_EQ(saving.wait(), !c.fails);
        if (!c.snack.isEmpty()) waitForSnack(c.snack);
        harness::drainEvents(20);
        for (const QString& shown : shownSnacks_) EXPECT_EQ(shown, c.snack);
        if (there) {
            EXPECT_EQ(pageForm->isDirty(), c.fails || c.typedAfter);
            root_->pop();
            waitUntil([&] { return !there; });
        }
    }
}

}  // namespace
}  // namespace kit_test
