/*
 * Runs the testimonial prompt. maybeShow uses a process-wide flag so the prompt is tried at most
 * once per run, then asks FeedbackService whether a testimonial is due, waits the configurable
 * delay and then for the start-up prompts' turn, and finally calls ask. ask shows a
 * TestimonialSheet as an app sheet. The sheet collects a star rating, a body and a display name,
 * and sends them through a SubmitGroup that locks the buttons while FeedbackService::submit runs.
 * A sheet closed with "sent" ends the flow; any other result reports "later" to the service. After
 * each await the code checks a QPointer, because the widget it guards may be gone by then.
 */
#include "screens/home/feedback_prompt.h"

#include <QCoroTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/api_client.h"
#include "core/api_exception.h"
#include "core/async.h"
#include "core/attempt.h"
#include "screens/common/start_prompts.h"
#include "services/feedback_service.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "ui/motion.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "widgets/mascot.h"

namespace {

// A function-local static, so the flag is initialized on first use. maybeShow sets it before its
// first await, so a second call made while the first is still waiting returns at once.
bool& askedThisRun() {
    static bool asked = false;
    return asked;
}

// refresh paints chosen stars with the first colour and unchosen stars with the second.
const QColor kStarOn = AppTheme::starOn;
const QColor kStarOff = AppTheme::starOff;
// A chosen star stands a little larger; it grows (and shrinks back) with a small overshoot.
constexpr double kStarOnScale = 1.08;
// Duration in milliseconds passed to scaleTo on every refresh. That includes the refreshes caused
// by each edit of the body.
constexpr int kStarScaleMs = 160;

// The testimonial form; closes with "sent" after a successful send.
class TestimonialSheet : public QWidget {
public:
    TestimonialSheet() {
        setObjectName(QStringLiteral("testimonialSheet"));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(AppTheme::space::lg + AppTheme::space::xs, AppTheme::space::lg, AppTheme::space::lg + AppTheme::space::xs, AppTheme::space::lg);
        col->setSpacing(AppTheme::space::sm + AppTheme::space::xxs);
        col->addWidget(new Mascot(QStringLiteral("assets/mascot/mascot_hello_loop.json"), 120, true), 0,
                       Qt::AlignHCenter);
        kit::Label* title = kit::label(QStringLiteral("شو رأيك بكافريل؟"), kit::TextRole::Title);
        title->setLogicalAlignment(Qt::AlignCenter);
        kit::Label* line = kit::label(QStringLiteral("كلمتين منك بيساعدوا تجّار متلك يبلّشوا 💜"), kit::TextRole::Body,
                                      kit::Tone::Muted);
        line->setLogicalAlignment(Qt::AlignCenter);
        col->addWidget(title);
        col->addWidget(line);

        auto* stars = new QHBoxLayout;
        stars->addStretch();
        // Stars are numbered 1 to 5. Clicking star i sets rating_ to i, so clicking the third star
        // lights stars 1 to 3 on the next refresh.
        for (int i = 1; i <= 5; ++i) {
            auto* star = new QToolButton;
            star->setObjectName(QStringLiteral("star_%1").arg(i));
            star->setToolTip(QString::number(i) + QStringLiteral(" من 5"));
            star->setAutoRaise(true);
            star->setIconSize(QSize(30, 30));
            // Each star gets its own PaintEffect, stored in starScales_ at the same index as the
            // star in stars_, so refresh can pair them by position.
            auto* scale = new motion::PaintEffect(star);
            star->setGraphicsEffect(scale);
            starScales_.push_back(scale);
            connect(star, &QToolButton::clicked, this, [this, i] {
                rating_ = i;
                refresh();
            });
            stars_.push_back(star);
            stars->addWidget(star);
        }
        stars->addStretch();
        col->addLayout(stars);

        body_ = new QPlainTextEdit;
        body_->setObjectName(QStringLiteral("testimonialBody"));
        body_->setPlaceholderText(QStringLiteral("شو عجبك؟ شو تغيّر بشغلك من وقت ما فتحت متجرك؟"));
        body_->setFixedHeight(110);
        connect(body_, &QPlainTextEdit::textChanged, this, [this] {
            // Caps the body at 1000 characters by cutting off the tail. setPlainText emits
            // textChanged again, so this lambda runs a second time with text that now passes the
            // check.
            if (body_->toPlainText().size() > 1000) {
                QString t = body_->toPlainText().left(1000);
                body_->setPlainText(t);
            }
            refresh();
        });
        col->addWidget(body_);

        QLabel* nameLabel = kit::label(QStringLiteral("الاسم اللي بيظهر"));
        // Prefilled with the signed-in user's name when ApiClient has one, otherwise empty.
        // setMaxLength then caps the field at 80 characters.
        name_ = new QLineEdit(ApiClient::userName.value_or(QString()));
        name_->setObjectName(QStringLiteral("testimonialName"));
        name_->setMaxLength(80);
        col->addWidget(nameLabel);
        col->addWidget(name_);

        // An empty or whitespace-only store name falls back to the generic wording inside the
        // note.
        const QString store = ApiClient::storeName.value_or(QString()).trimmed();
        QLabel* note = kit::paragraph(QStringLiteral("رح يظهر كلامك مع اسمك واسم متجرك «") +
                                          (store.isEmpty() ? QStringLiteral("متجرك") : store) +
                                          QStringLiteral("» على موقع كافريل، بعد ما نراجعه."),
                                      kit::TextRole::Body, kit::Tone::Muted);
        note->setObjectName(QStringLiteral("testimonialNote"));
        col->addWidget(note);

        error_ = kit::errorLine(QStringLiteral("testimonialError"));
        error_->setRole(kit::TextRole::Body);
        col->addWidget(error_);

        // Sending holds both buttons; the fields stay open.
        actions_ = new kit::SubmitGroup(this);
        // runningChanged lets refresh relabel send_ when a send starts. When the send ends,
        // refresh applies the enable rule again.
        connect(actions_, &kit::SubmitGroup::runningChanged, this, [this] { refresh(); });
        send_ = new kit::BusyButton(QStringLiteral("ابعت رأيي"), QStringLiteral("testimonialSend"));
        send_->setMinimumHeight(44);
        connect(send_, &QPushButton::clicked, this, [this] { startSend(); });
        later_ = actions_->add(new QPushButton(QStringLiteral("مو هلّق")));
        later_->setObjectName(QStringLiteral("testimonialLater"));
        later_->setFlat(true);
        connect(later_, &QPushButton::clicked, this, [this] { app_sheet::close(this, QStringLiteral("later")); });
        col->addWidget(send_);
        col->addWidget(later_);
        refresh();
    }

private:
    // Rebuilds all visible state from rating_, the body text and the group's running flag, so
    // every handler only needs to call it. With rating_ 3, stars 1 to 3 get the filled icon at
    // scale 1.08 and stars 4 and 5 get the outline icon at 1.0.
    void refresh() {
        for (int i = 0; i < static_cast<int>(stars_.size()); ++i) {
            const bool on = i + 1 <= rating_;
            stars_[static_cast<size_t>(i)]->setIcon(
                app_icon::icon(on ? QStringLiteral("star:filled") : QStringLiteral("star"), on ? kStarOn : kStarOff, 30));
            motion::scaleTo(starScales_[static_cast<size_t>(i)], on ? kStarOnScale : 1.0, kStarScaleMs,
                            QEasingCurve(QEasingCurve::OutBack));
        }
        // Send needs a rating and at least 8 characters of trimmed body. For example, rating 4
        // with the body "  ok  " trims to 2 characters and stays disabled.
        const bool sending = actions_->isRunning();
        send_->setLabel(sending ? QStringLiteral("عم نبعت…") : QStringLiteral("ابعت رأيي"));
        // Typing while it sends does not undo the lock; its end calls this again.
        if (!sending) send_->setEnabled(rating_ > 0 && body_->toPlainText().trimmed().size() >= 8);
    }

    // Returns early if a send is already running. Name, body and rating are copied before the
    // coroutine starts, so typing during the send does not change what is sent.
    void startSend() {
        if (actions_->isRunning()) return;
        // The sheet can be closed and destroyed while the request is in flight, so the coroutine
        // holds a guarded pointer and checks it after the await.
        QPointer<TestimonialSheet> self(this);
        error_->hide();
        const QString name = name_->text();
        const QString body = body_->toPlainText().trimmed();
        const int rating = rating_;
        kit::SubmitWork work = [self, name, body, rating]() -> QCoro::Task<> {
            // The form says what went wrong under its fields, where the user is looking.
            auto call = FeedbackService::submit(name, body, rating);
            auto sending = async::attempt(std::move(call));
            auto message = co_await std::move(sending);
            if (!self) co_return;
            if (message) {
                // The parent is read before close, since the sheet may not outlive close. The
                // snack then shows the returned message on that parent.
                QWidget* context = self->parentWidget();
                app_sheet::close(self, QStringLiteral("sent"));
                common::showAppSnack(context, *message);
            } else {
                // On failure the sheet stays open and shows the error under the fields.
                kit::setError(self->error_, message.error());
            }
        };
        // spawn starts the group's run without awaiting it, so startSend returns at once.
        async::spawn(actions_->run(send_, std::move(work)));
    }

    int rating_ = 0;
    kit::SubmitGroup* actions_ = nullptr;
    std::vector<QToolButton*> stars_;
    std::vector<motion::PaintEffect*> starScales_;
    QPlainTextEdit* body_;
    QLineEdit* name_;
    kit::Label* error_;
    kit::BusyButton* send_;
    QPushButton* later_;
};

}  // namespace

// Restores the once-per-run flag and the default 1400 ms delay, so a test can call maybeShow
// again.
void FeedbackPrompt::resetForTest() {
    askedThisRun() = false;
    delay = std::chrono::milliseconds(1400);
}

QCoro::Task<> FeedbackPrompt::maybeShow(QWidget* context) {
    if (askedThisRun()) co_return;
    // The flag is set before any await. So a failed state call, or a prompt that turns out not to
    // be due, still uses up this run's chance.
    askedThisRun() = true;
    QPointer<QWidget> ctx(context);
    auto call = FeedbackService::state();
    auto asking = async::attempt(std::move(call));
    const auto state = co_await std::move(asking);
    // A failure means no prompt this run.
    if (!state || !ctx || !state->testimonialDue) co_return;
    // delay is read once here, so changing it during the wait does not affect this prompt.
    const std::chrono::milliseconds wait = delay;
    co_await QCoro::sleepFor(wait);
    // Never over the start-up announcements: one dialog at a time.
    co_await start_prompts::waitForTurn();
    // Checked again because both waits can outlast the context widget.
    if (!ctx) co_return;
    // Any failure from showing the sheet or from the later call is caught by attempt and ignored.
    auto prompt = ask(ctx);
    auto prompting = async::attempt(std::move(prompt));
    (void)co_await std::move(prompting);
}

QCoro::Task<> FeedbackPrompt::ask(QWidget* context) {
    auto* sheet = new TestimonialSheet;
    const app_sheet::Result result = co_await app_sheet::showAppSheet(context, sheet);
    // Only an explicit "sent" result skips the postpone call. "later", dismissal and an empty
    // result all lead to FeedbackService::later.
    if (result && result->toString() == QStringLiteral("sent")) co_return;
    auto later = FeedbackService::later();
    auto postponing = async::attempt(std::move(later));
    (void)co_await std::move(postponing);
}
