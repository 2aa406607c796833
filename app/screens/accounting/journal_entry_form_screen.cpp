#include "screens/accounting/journal_entry_form_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>
#include <functional>

#include "core/bidi_text.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "models/accounting.h"
#include "models/accounting_rules.h"
#include "screens/accounting/acc_widgets.h"
#include "screens/accounting/accounting_style.h"
#include "services/accounting_api.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "kit/ask.h"
#include "kit/controls.h"
#include "kit/form_part.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "widgets/app_switch.h"
#include "widgets/card_frame.h"
#include "widgets/sticky_action_bar.h"

namespace {

QDateTime journalEntryFormMidnight(QDate day) { return QDateTime(day, QTime(0, 0)); }

// The description and the date of the entry.
class HeadPart : public kit::FormPart {
public:
    HeadPart() {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(AppTheme::space::sm);
        description_ = new QLineEdit;
        description_->setObjectName(QStringLiteral("entryDescriptionField"));
        description_->setPlaceholderText(QStringLiteral("مثلًا: دفعة لمورّد القماش"));
        column->addWidget(kit::captioned(QStringLiteral("الوصف *"), description_));
        date_ = new QPushButton;
        date_->setObjectName(QStringLiteral("entryDateButton"));
        date_->setProperty("kind", QStringLiteral("outlined"));
        date_->setIcon(app_icon::icon(QStringLiteral("calendar"), AppTheme::primary));
        column->addWidget(date_, 0, Qt::AlignLeading);
        day_ = app_clock::now().date();
        showDate();
        QPointer<HeadPart> self(this);
        connect(date_, &QPushButton::clicked, this, [self] {
            if (self) async::spawn(self->pickDate());
        });
        connect(description_, &QLineEdit::textChanged, this, &FormPart::changed);
    }

    std::optional<QString> validate() const override {
        if (description_->text().trimmed().isEmpty()) return QStringLiteral("اكتب وصف القيد");
        return std::nullopt;
    }
    Json payload() const override {
        return Json{{"entry_date", Fmt::ymd(journalEntryFormMidnight(day_)).toStdString()},
                    {"description", description_->text().trimmed().toStdString()}};
    }
    QString description() const { return description_->text().trimmed(); }
    QDate day() const { return day_; }

private:
    void showDate() {
        date_->setText(QStringLiteral("التاريخ: ") + bidi_text::ltr(Fmt::ymd(journalEntryFormMidnight(day_))));
        acc_widgets::fitText(date_);
    }

    QCoro::Task<> pickDate() {
        QPointer<HeadPart> self(this);
        auto picking = kit::pickDate(this, QString(), day_, acc_widgets::firstDay(), app_clock::now().addSecs(86400).date(),
                                     QStringLiteral("entryDatePicker"));
        const std::optional<QDate> chosen = co_await std::move(picking);
        if (!self || !chosen) co_return;
        self->day_ = *chosen;
        self->showDate();
        Q_EMIT self->changed();
    }

    QLineEdit* description_;
    QPushButton* date_;
    QDate day_;
};

// A line's account: its label from the start of the button, the right, on one line, cut with
// an ellipsis at its end when the button is narrower than the label.
class AccountButton : public QPushButton {
public:
    AccountButton() {
        setObjectName(QStringLiteral("lineAccount"));
        setProperty("kind", QStringLiteral("outlined"));
        setLabel(QStringLiteral("اختر الحساب"));
    }
    void setLabel(const QString& label) {
        label_ = label;
        setToolTip(label == QStringLiteral("اختر الحساب") ? QString() : bidi_text::plain(label));
        fit();
    }
    // Sized by the words of an empty line: a long label is cut to the room the row gives,
    // never widening the row.
    QSize sizeHint() const override {
        QSize hint = QPushButton::sizeHint();
        hint.setWidth(fontMetrics().horizontalAdvance(QStringLiteral("اختر الحساب")) + 2 * AppTheme::space::xl);
        return hint;
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QPushButton::resizeEvent(event);
        fit();
    }
    // The frame as every button has it; the label at the start of the line, not centred.
    void paintEvent(QPaintEvent*) override {
        QStyleOptionButton option;
        initStyleOption(&option);
        const QString shown = option.text;
        option.text.clear();
        QStylePainter p(this);
        p.drawControl(QStyle::CE_PushButton, option);
        const QRect room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        style()->drawItemText(&p, room, QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter),
                              option.palette, isEnabled(), shown, QPalette::ButtonText);
    }

private:
    void fit() {
        QStyleOptionButton option;
        initStyleOption(&option);
        const int room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width();
        const QString shown = fontMetrics().horizontalAdvance(label_) <= room
                                  ? label_
                                  : bidi_text::isolateLatinRuns(fontMetrics().elidedText(bidi_text::plain(label_), Qt::ElideRight, room));
        if (shown != text()) setText(shown);
    }

    QString label_;
};

// The lines, the balance box and what they send.
class LinesPart : public kit::FormPart {
public:
    LinesPart() {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(AppTheme::space::sm);
        cards_ = new QVBoxLayout;
        cards_->setSpacing(AppTheme::space::sm);
        column->addLayout(cards_);
        auto* more = kit::link(QStringLiteral("سطر آخر"), QStringLiteral("entryAddLine"));
        more->setIcon(app_icon::icon(QStringLiteral("add"), AppTheme::primary));
        acc_widgets::fitText(more);
        connect(more, &QPushButton::clicked, this, [this] { addLine(); });
        column->addWidget(more, 0, Qt::AlignLeading);
        box_ = new CardFrame;
        box_->setObjectName(QStringLiteral("balanceBox"));
        box_->setBorderless();
        box_->setRadius(AppTheme::radiusCard);
        auto* boxRow = new QHBoxLayout(box_);
        boxRow->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
        balance_ = kit::label(QString(), AppTheme::TextRole::BodyStrong);
        balance_->setObjectName(QStringLiteral("balanceText"));
        boxRow->addWidget(balance_, 1);
        column->addWidget(box_);
        addLine();
        addLine();
    }

    void setAccounts(std::vector<CoaAccount> accounts) { accounts_ = std::move(accounts); }

    std::optional<QString> validate() const override {
        // The description is checked first by its own part; this one checks the lines.
        return acc_rules::entryProblem(QStringLiteral("-"), drafts());
    }
    Json payload() const override {
        Json lines = Json::array();
        for (const acc_rules::EntryLine& l : acc_rules::entryLines(drafts()))
            lines.push_back({{"account_id", l.accountId.toStdString()}, {"debit", l.debit}, {"credit", l.credit}});
        return Json{{"lines", lines}};
    }
    std::vector<JournalLineInput> inputs() const {
        std::vector<JournalLineInput> out;
        for (const acc_rules::EntryLine& l : acc_rules::entryLines(drafts()))
            out.push_back({l.accountId, l.debit, l.credit, l.note});
        return out;
    }

private:
    struct Line {
        QWidget* card = nullptr;
        std::optional<CoaAccount> account;
        AccountButton* accountButton = nullptr;
        QPushButton* remove = nullptr;
        QLineEdit* debit = nullptr;
        QLineEdit* credit = nullptr;
        QLineEdit* note = nullptr;
    };

    std::vector<acc_rules::DraftLine> drafts() const {
        std::vector<acc_rules::DraftLine> out;
        for (const auto& l : lines_) {
            out.push_back({l->account ? std::optional<QString>(l->account->id) : std::nullopt, l->debit->text(),
                           l->credit->text(), l->note->text()});
        }
        return out;
    }

    void addLine() {
        auto line = std::make_shared<Line>();
        const int n = static_cast<int>(lines_.size());
        auto* card = new CardFrame;
        card->setObjectName(QStringLiteral("entryLine%1").arg(n));
        line->card = card;
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
        column->setSpacing(AppTheme::space::sm);
        auto* top = new QHBoxLayout;
        line->accountButton = new AccountButton;
        top->addWidget(line->accountButton, 1);
        line->remove = new QPushButton;
        line->remove->setObjectName(QStringLiteral("lineRemove"));
        line->remove->setFlat(true);
        line->remove->setToolTip(QStringLiteral("حذف السطر"));
        line->remove->setIcon(app_icon::icon(QStringLiteral("dismiss"), AppTheme::muted, 20));
        top->addWidget(line->remove);
        column->addLayout(top);
        auto* amounts = new QHBoxLayout;
        line->debit = amountField(QStringLiteral("lineDebit"), QStringLiteral("مدين"));
        line->credit = amountField(QStringLiteral("lineCredit"), QStringLiteral("دائن"));
        amounts->addWidget(line->debit);
        amounts->addWidget(line->credit);
        column->addLayout(amounts);
        line->note = new QLineEdit;
        line->note->setObjectName(QStringLiteral("lineNote"));
        line->note->setPlaceholderText(QStringLiteral("ملاحظة للسطر (اختياري)"));
        column->addWidget(line->note);

        std::weak_ptr<Line> weak = line;
        QPointer<LinesPart> self(this);
        connect(line->debit, &QLineEdit::textChanged, this, [self, weak] {
            auto l = weak.lock();
            if (!self || !l) return;
            // A line is either a debit or a credit: a positive debit clears the credit.
            if (acc_rules::typedAmount(l->debit->text()) > 0 && !l->credit->text().isEmpty()) l->credit->clear();
            self->refresh();
        });
        connect(line->credit, &QLineEdit::textChanged, this, [self, weak] {
            auto l = weak.lock();
            if (!self || !l) return;
            if (acc_rules::typedAmount(l->credit->text()) > 0 && !l->debit->text().isEmpty()) l->debit->clear();
            self->refresh();
        });
        connect(line->note, &QLineEdit::textChanged, this, [self] {
            if (self) Q_EMIT self->changed();
        });
        connect(line->accountButton, &QPushButton::clicked, this, [self, weak] {
            if (self) async::spawn(self->pick(weak));
        });
        connect(line->remove, &QPushButton::clicked, this, [self, weak] {
            if (self) self->removeLine(weak.lock());
        });
        lines_.push_back(line);
        cards_->addWidget(card);
        refresh();
    }

    QLineEdit* amountField(const QString& name, const QString& hint) {
        auto* field = new QLineEdit;
        field->setObjectName(name);
        field->setPlaceholderText(hint);
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        return field;
    }

    QCoro::Task<> pick(std::weak_ptr<Line> weak) {
        QPointer<LinesPart> self(this);
        std::vector<CoaAccount> offered = accounts_;
        auto picking = acc_widgets::pickAccount(this, offered);
        const std::optional<CoaAccount> chosen = co_await std::move(picking);
        auto l = weak.lock();
        if (!self || !l || !chosen) co_return;
        l->account = chosen;
        self->refresh();
    }

    void removeLine(const std::shared_ptr<Line>& line) {
        if (!line || lines_.size() <= 2) return;
        lines_.erase(std::remove(lines_.begin(), lines_.end(), line), lines_.end());
        line->card->deleteLater();
        refresh();
    }

    void refresh() {
        const bool removable = lines_.size() > 2;
        for (const auto& l : lines_) {
            l->remove->setVisible(removable);
            if (l->account) {
                l->accountButton->setLabel(bidi_text::isolateLatinRuns(l->account->label()));
                l->accountButton->setProperty("picked", true);
            } else {
                l->accountButton->setLabel(QStringLiteral("اختر الحساب"));
            }
        }
        const acc_rules::DraftTotals totals = acc_rules::draftTotals(drafts());
        const bool balanced = totals.balanced();
        box_->setFill(AppTheme::tileBg(balanced ? AppTheme::success : AppTheme::warning));
        balance_->setText(balanced ? QStringLiteral("متوازن ✓ — ") + acc_widgets::money(totals.debit)
                                   : QStringLiteral("مدين ") + acc_widgets::money(totals.debit) +
                                         QStringLiteral(" · دائن ") + acc_widgets::money(totals.credit) +
                                         QStringLiteral(" · الفرق ") + acc_widgets::money(totals.difference()));
        balance_->setToneColor(balanced ? AppTheme::success : AppTheme::warning);
        Q_EMIT changed();
    }

    QVBoxLayout* cards_;
    CardFrame* box_;
    kit::Label* balance_;
    std::vector<std::shared_ptr<Line>> lines_;
    std::vector<CoaAccount> accounts_;
};

// Tells once when `page` is no longer a route of the navigator it was shown in, whatever
// took it away. The navigator is known from the page's first showing.
class LeaveWatch : public QObject {
public:
    LeaveWatch(QWidget* page, std::function<void(Navigator*)> left) : QObject(page), page_(page), left_(std::move(left)) {
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == page_ && event->type() == QEvent::Show && !nav_) {
            nav_ = Navigator::of(page_);
            if (nav_) connect(nav_, &Navigator::stackChanged, this, [this] { check(); });
        }
        return false;
    }

private:
    void check() {
        if (!nav_ || !page_ || nav_->pages().contains(page_.data())) return;
        QPointer<Navigator> nav = nav_;
        nav_.clear();
        if (left_) left_(nav);
    }

    QPointer<QWidget> page_;
    QPointer<Navigator> nav_;
    std::function<void(Navigator*)> left_;
};

}  // namespace

struct JournalEntryFormScreen::Impl {
    kit::Form* form = nullptr;
    HeadPart* head = nullptr;
    LinesPart* lines = nullptr;
    kit::BusyButton* save = nullptr;
    bool postNow = true;
    // The entry created by a save whose post failed, and the body it was created with: saved
    // again unchanged it is only posted; after an edit it is replaced by the form as shown.
    QString createdId;
    QString createdBody;
    bool toldKept = false;  // the kept draft was told about as the page left

    static QCoro::Task<> saveEntry(QPointer<JournalEntryFormScreen> self);
};

namespace {

// The draft kept from an earlier save, shared with the running save so that what it does
// is kept even when the page goes meanwhile.
struct KeptDraft {
    QString id;
    QString body;
};

}  // namespace

namespace {

// Records the form as shown: a failed post never leaves a second entry behind, and a kept
// draft that no longer matches the form is replaced.
QCoro::Task<> sendEntry(std::shared_ptr<KeptDraft> kept, bool postNow, QDateTime day, QString description,
                        std::vector<JournalLineInput> lines) {
    const QString body = QString::fromStdString(AccountingApi::journalBody(day, description, lines).dump());
    if (!kept->id.isEmpty() && kept->body != body) {
        const QString stale = kept->id;
        auto deleteCall = AccountingApi::deleteJournal(stale);
        auto deleting = async::attempt(std::move(deleteCall));
        auto deleted = co_await std::move(deleting);
        // Already gone (deleted from the journal meanwhile) is as good as deleted.
        if (!deleted && !(deleted.failure().fromServer && deleted.failure().status == 404))
            std::rethrow_exception(deleted.failure().error);
        kept->id.clear();
        kept->body.clear();
    }
    if (kept->id.isEmpty()) {
        auto creating = AccountingApi::createJournal(day, description, lines);
        kept->id = co_await std::move(creating);
        kept->body = body;
    }
    if (postNow) {
        const QString id = kept->id;
        auto posting = AccountingApi::postJournal(id);
        (void)co_await std::move(posting);
    }
}

}  // namespace

QCoro::Task<> JournalEntryFormScreen::Impl::saveEntry(QPointer<JournalEntryFormScreen> self) {
    Impl* d = self->d.get();
    const bool postNow = d->postNow;
    // What is kept in the form's state must outlive the page: a saved entry is kept
    // even when the page goes while the post runs.
    auto kept = std::make_shared<KeptDraft>(KeptDraft{d->createdId, d->createdBody});
    const QDateTime day = QDateTime(d->head->day(), QTime(0, 0));
    const QString description = d->head->description();
    const std::vector<JournalLineInput> lines = d->lines->inputs();
    kit::Form::Send send = [kept, postNow, day, description, lines](Json) {
        return sendEntry(kept, postNow, day, description, lines);
    };
    // An entry carries no reference the store could know it again by: when an answer is lost
    // the page leaves as after a save, and the journal read again shows what was recorded
    // before the owner writes the entry a second time.
    kit::SubmitOptions options;
    options.leaveWith = QVariant(true);
    auto saving = d->form->save(d->save, std::move(send), std::move(options));
    const bool saved = co_await std::move(saving);
    if (!self) co_return;
    self->d->createdId = kept->id;
    self->d->createdBody = kept->body;
    if (!saved) co_return;
    self->d->createdId.clear();
    self->d->createdBody.clear();
    common::showAppSnack(self, postNow ? QStringLiteral("قُيّد ورُحّل") : QStringLiteral("حُفظ كمسودّة"));
    if (Navigator* nav = Navigator::of(self)) nav->pop(QVariant(true));
}

JournalEntryFormScreen::JournalEntryFormScreen(QWidget* parent)
    : kit::Page(QStringLiteral("قيد يدوي"), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("journalEntryForm"));
    setPageWidth(accounting_style::bodyWidth);
    QPointer<JournalEntryFormScreen> self(this);

    column()->setSpacing(AppTheme::space::md);
    column()->addWidget(kit::paragraph(
        QStringLiteral("للحركات التي لا تأتي من بيع أو مصروف: رأس مال داخل، سحب شخصي، دفعة لمورّد، تسوية… كل سطر إما مدين "
                       "وإما دائن، ومجموع المدين = مجموع الدائن."),
        AppTheme::TextRole::Caption, AppTheme::Tone::Muted));
    d->form = new kit::Form(this);
    d->head = new HeadPart;
    d->lines = new LinesPart;
    d->form->add(d->head);
    d->form->add(d->lines);
    column()->addWidget(d->head);
    column()->addWidget(d->lines);
    auto* post = new AppSwitchListTile(QStringLiteral("رحّله فورًا"), true, {},
                                       QStringLiteral("دون ترحيل يُحفظ مسودّة ولا يؤثّر على الأرصدة حتى ترحّله"));
    QPointer<AppSwitchListTile> postTile(post);
    post->setOnChanged([self, postTile](bool on) {
        if (!self || !postTile) return;
        self->d->postNow = on;
        postTile->setValue(on);
    });
    post->setObjectName(QStringLiteral("entryPostNow"));
    column()->addWidget(post);
    d->save = new kit::BusyButton(QStringLiteral("حفظ القيد"), QStringLiteral("entrySave"));
    column()->addStretch(1);
    // The save stays under the form, and what a save says in a snack stands above it.
    setStickyBar(new StickyActionBar(d->save));

    connect(d->save, &QPushButton::clicked, this, [self] {
        if (self) async::spawn(Impl::saveEntry(self));
    });

    // Leaving after a create whose post failed: the entry stays, as a draft.
    setOnBack([self] {
        if (!self) return;
        Navigator* nav = Navigator::of(self);
        if (!nav) return;
        if (!self->d->createdId.isEmpty()) {
            nav->pop(QVariant(true));
            return;
        }
        nav->pop();
    });
    // However the page goes (its back, or the navigator taking it away when its destination
    // is chosen again), a draft left in the store by a failed post is told about once.
    auto* leaving = new LeaveWatch(this, [self](Navigator* nav) {
        if (!self || self->d->createdId.isEmpty() || self->d->toldKept) return;
        self->d->toldKept = true;
        common::showAppSnack(nav, QStringLiteral("حُفظ كمسودّة"));
    });
    (void)leaving;

    auto loadAccounts = [](QPointer<JournalEntryFormScreen> self) -> QCoro::Task<> {
        // Only posting accounts; a failure leaves the picker empty.
        auto loading = async::attempt(AccountingApi::accounts(true, false));
        auto answer = co_await std::move(loading);
        if (self && answer) self->d->lines->setAccounts(*answer);
    };
    async::spawn(loadAccounts(self));
}

JournalEntryFormScreen::~JournalEntryFormScreen() = default;

QString JournalEntryFormScreen::keptDraftId() const { return d->createdId; }
