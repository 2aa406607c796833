/*
 * Shows journal entries as a paged list, filtered by a status chip and a period bar that both feed
 * the list's fetch. A tapped row opens an EntrySheet, which loads one entry and offers the actions
 * its state allows. The bar's button pushes JournalEntryFormScreen. The list reloads when a sheet
 * closes with true, when the form returns true, and when the books, sales or stock change
 * followers fire. Every restart or reload of the list is followed by a covered() call on the books
 * follower.
 */
#include "screens/accounting/journal_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/bidi_text.h"
#include "core/async.h"
#include "core/formatters.h"
#include "models/accounting.h"
#include "models/accounting_rules.h"
#include "screens/accounting/acc_widgets.h"
#include "screens/accounting/accounting_style.h"
#include "screens/accounting/journal_entry_form_screen.h"
#include "services/accounting_api.h"
#include "services/accounting_changes.h"
#include "services/change_counter.h"
#include "services/change_notices.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "widgets/filter_chip.h"
#include "kit/controls.h"
#include "kit/load_view.h"
#include "kit/paged_list.h"
#include "kit/reload.h"
#include "kit/submit.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "widgets/desktop_narrow.h"
#include "widgets/list_skeleton.h"
#include "widgets/status_chip.h"

namespace {

// Posted maps to success and draft to warning; voided and any unknown status fall through to
// muted.
QColor statusColor(const QString& status) {
    if (status == QLatin1String("posted")) return AppTheme::success;
    if (status == QLatin1String("draft")) return AppTheme::warning;
    return AppTheme::muted;
}

// The text comes from journal_screen::statusLabel, so an unknown status shows its raw value in the
// given colour.
QWidget* statusPill(const QString& status) {
    auto* pill = new StatusChip(journal_screen::statusLabel(status), statusColor(status));
    pill->setObjectName(QStringLiteral("statusPill"));
    return pill;
}

// Automatic entries name their source through referenceLabel, e.g. "تلقائي · " followed by that
// label; manual entries get one fixed word.
QString origin(const JournalEntryRow& e) {
    return e.isAuto ? QStringLiteral("تلقائي · ") + accounting_api::referenceLabel(e.referenceType)
                    : QStringLiteral("يدوي");
}

// Changes the label's own font and returns the same pointer, so it can wrap a label inline; rows
// use it for voided titles.
kit::Label* struck(kit::Label* label) {
    QFont f = label->font();
    f.setStrikeOut(true);
    label->setFont(f);
    return label;
}

// The status chips above the list (label, filter).
const std::vector<std::pair<QString, std::optional<QString>>>& statusChips() {
    // Built once on first call; the vector's order is the chips' order on screen, and nullopt
    // stands for no status filter, the "all" chip.
    static const std::vector<std::pair<QString, std::optional<QString>>> chips{
        {QStringLiteral("الكل"), std::nullopt},
        {QStringLiteral("مسودّات"), QStringLiteral("draft")},
        {QStringLiteral("مرحّلة"), QStringLiteral("posted")},
        {QStringLiteral("ملغاة"), QStringLiteral("voided")},
    };
    return chips;
}

// One entry with its lines and the actions of its state.
class EntrySheet : public QWidget {
public:
    // The content sits in a scroll area wrapped by a LoadView that shows a two-card skeleton until
    // journalEntry answers. The fetch captures a copy of the id rather than the sheet. The success
    // callback checks the QPointer and returns false once the sheet is gone, otherwise it builds
    // the content and returns true.
    explicit EntrySheet(QString id) : id_(std::move(id)) {
        setObjectName(QStringLiteral("journalEntrySheet"));
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg);
        content_ = new QWidget;
        column_ = new QVBoxLayout(content_);
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(AppTheme::space::sm);
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("entrySheetScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setWidget(content_);
        scroll->viewport()->setAutoFillBackground(false);
        content_->setAutoFillBackground(false);
        view_ = new kit::LoadView(scroll, new CardsSkeleton(false, 2));
        view_->setErrorLook(kit::LoadView::ErrorLook::Compact);
        view_->setErrorName(QStringLiteral("entrySheetError"));
        outer->addWidget(view_);
        QPointer<EntrySheet> self(this);
        const QString entryId = id_;
        view_->load([entryId] { return AccountingApi::journalEntry(entryId); },
                    [self](const JournalEntryRow& e) {
                        if (!self) return false;
                        self->show(e);
                        return true;
                    });
    }

    // Width is fixed at 620; height is the top-level window's height times sheetHeightShare.
    QSize sizeHint() const override {
        const QWidget* top = window();
        const int h = top ? static_cast<int>(top->height() * accounting_style::sheetHeightShare) : 560;
        return {620, h};
    }

private:
    // Appends head, description, meta, a header row, the lines, totals and actions to column_
    // without clearing it, so each call adds a full copy of the content.
    void show(const JournalEntryRow& e) {
        entry_ = e;
        auto* head = new QHBoxLayout;
        auto* title = kit::label(QStringLiteral("قيد ") + bidi_text::ltr(e.entryNumber), AppTheme::TextRole::Heading);
        title->setObjectName(QStringLiteral("entryTitle"));
        head->addWidget(title, 1);
        head->addWidget(statusPill(e.status));
        column_->addLayout(head);
        auto* description = kit::paragraph(e.description, AppTheme::TextRole::Label);
        description->setObjectName(QStringLiteral("entryDescription"));
        column_->addWidget(description);
        QStringList facts;
        // The date appears only when the entry has one, and the creator only when non-empty; the
        // facts are joined with " · ".
        if (e.entryDate) facts << bidi_text::ltr(Fmt::ymd(*e.entryDate));
        facts << (e.isAuto ? QStringLiteral("تلقائي (") + accounting_api::referenceLabel(e.referenceType) + QStringLiteral(")")
                           : QStringLiteral("يدوي"));
        if (e.creatorName && !e.creatorName->isEmpty()) facts << *e.creatorName;
        auto* meta = kit::label(facts.join(QStringLiteral(" · ")), AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
        meta->setObjectName(QStringLiteral("entryMeta"));
        column_->addWidget(meta);

        column_->addLayout(lineRow(kit::label(QStringLiteral("الحساب"), AppTheme::TextRole::MetaHeavy, AppTheme::Tone::Muted),
                                   QStringLiteral("مدين"), QStringLiteral("دائن"), AppTheme::TextRole::MetaHeavy,
                                   AppTheme::Tone::Muted));
        column_->addWidget(kit::divider());
        for (const JournalLine& l : e.lines) {
            auto* account = new QWidget;
            auto* text = new QVBoxLayout(account);
            text->setContentsMargins(0, 0, 0, 0);
            text->setSpacing(0);
            auto* name = kit::label(bidi_text::ltr(l.code) + QLatin1Char(' ') + l.name, AppTheme::TextRole::Label);
            name->setObjectName(QStringLiteral("entryLineAccount"));
            text->addWidget(name);
            if (l.description && !l.description->isEmpty())
                text->addWidget(kit::label(*l.description, AppTheme::TextRole::Meta, AppTheme::Tone::Muted));
            // A zero amount becomes an empty cell, so a line with debit 150 and credit 0 shows a
            // value under debit only.
            column_->addLayout(lineRow(account, l.debit > 0 ? Fmt::trimNum(l.debit) : QString(),
                                       l.credit > 0 ? Fmt::trimNum(l.credit) : QString(), AppTheme::TextRole::Label,
                                       AppTheme::Tone::Ink));
        }
        column_->addWidget(kit::divider());
        // The totals row uses the entry's own totalDebit and totalCredit fields; nothing is summed
        // here.
        column_->addLayout(lineRow(kit::label(QStringLiteral("المجموع"), AppTheme::TextRole::BodyStrong),
                                   Fmt::trimNum(e.totalDebit), Fmt::trimNum(e.totalCredit), AppTheme::TextRole::BodyStrong,
                                   AppTheme::Tone::Ink));
        column_->addSpacing(accounting_style::actionsGap);
        addActions(e);
        column_->addStretch(1);
    }

    // Every row (header, lines, total) uses the same stretch factors, accountColumn for the
    // account and amountColumn for each amount, which keeps the columns aligned; amounts sit at
    // the trailing edge.
    QHBoxLayout* lineRow(QWidget* account, const QString& debit, const QString& credit, AppTheme::TextRole role,
                         AppTheme::Tone tone) {
        auto* row = new QHBoxLayout;
        row->addWidget(account, accounting_style::accountColumn);
        for (const QString& amount : {debit, credit}) {
            auto* cell = kit::label(amount, role, tone);
            cell->setObjectName(QStringLiteral("entryAmount"));
            cell->setLogicalAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
            row->addWidget(cell, accounting_style::amountColumn);
        }
        return row;
    }

    // The button is added to column_ at once, in call order. Its icon is onPrimary only for the
    // "filled" kind and primary otherwise.
    QPushButton* button(const QString& text, const QString& name, const QString& icon, const char* kind) {
        auto* b = new QPushButton(text);
        b->setObjectName(name);
        b->setProperty("kind", QString::fromLatin1(kind));
        b->setIcon(app_icon::icon(icon, QString::fromLatin1(kind) == QLatin1String("filled") ? AppTheme::onPrimary
                                                                                          : AppTheme::primary));
        b->setMinimumHeight(AppTheme::size::buttonHeight);
        column_->addWidget(b);
        return b;
    }

    // A draft gets post and delete. A posted manual entry gets void. A posted automatic entry gets
    // only an explanatory note. A voided entry, or any other status, gets no actions.
    void addActions(const JournalEntryRow& e) {
        if (e.isDraft()) {
            act(button(QStringLiteral("ترحيل القيد"), QStringLiteral("entryPost"), QStringLiteral("checkmark"), "filled"),
                Action::Post);
            act(button(QStringLiteral("حذف المسودّة"), QStringLiteral("entryDelete"), QStringLiteral("delete"), "outlined"),
                Action::Delete);
            return;
        }
        if (e.isPosted() && !e.isAuto) {
            act(button(QStringLiteral("إلغاء القيد"), QStringLiteral("entryVoid"), QStringLiteral("dismiss"), "outlined"),
                Action::Void);
            return;
        }
        if (e.isPosted() && e.isAuto) {
            auto* note = kit::paragraph(
                QStringLiteral("قيد تلقائي من عملية — يُعدَّل من العملية نفسها (إلغاء البيع، المرتجع، تعديل المصروف)، لا من هنا."),
                AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
            note->setObjectName(QStringLiteral("entryAutoNote"));
            column_->addWidget(note);
        }
    }

    enum class Action { Post, Delete, Void };

    // Every action of the sheet through one lock: while one runs (a deletion's undo window
    // and a void's question included) the others wait.
    void act(QPushButton* pressed, Action action) {
        // All presses go through group_. After the chosen API call returns, a snack tells the
        // result and the sheet closes with true, which makes the list reload. self is checked
        // after each await, because the sheet can be gone by then.
        QPointer<EntrySheet> self(this);
        group_->submit(pressed, [self, action]() -> QCoro::Task<> {
            if (!self) co_return;
            auto asking = self->goAhead(action);
            const bool go = co_await std::move(asking);
            if (!self || !go) co_return;
            // The id is copied before the call is awaited, so the request does not read through
            // self.
            const QString id = self->id_;
            if (action == Action::Post) (void)co_await AccountingApi::postJournal(id);
            else if (action == Action::Delete) (void)co_await AccountingApi::deleteJournal(id);
            else (void)co_await AccountingApi::voidJournal(id);
            if (!self) co_return;
            const QString message = action == Action::Post     ? QStringLiteral("رُحّل القيد وأثّر على الأرصدة")
                                    : action == Action::Delete ? QStringLiteral("حُذفت المسودّة")
                                                               : QStringLiteral("أُلغي القيد");
            common::showAppSnack(self, message);
            app_sheet::closeWith(self.data(), true);
        });
    }

    // What comes before the call: a deletion's undo window, a void's question; a post goes
    // at once. The button pulses only once the call is sent.
    QCoro::Task<bool> goAhead(Action action) {
        kit::QuietBusy waiting;
        if (action == Action::Delete) {
            // The deletion goes ahead or stops by whatever the undo window answers.
            auto undo = common::undoWindow(this, QStringLiteral("عم تنحذف المسودّة…"));
            co_return co_await std::move(undo);
        }
        if (action == Action::Void) {
            // Nothing is deleted: the confirm button says what happens.
            auto asking = common::confirmDelete(this, QStringLiteral("إلغاء القيد؟ ستعود الأرصدة كما كانت قبله."),
                                                QStringLiteral("إلغاء القيد"));
            // A dismissed dialog (nullopt) and a refusal (false) both stop the void.
            const std::optional<bool> confirmed = co_await std::move(asking);
            co_return confirmed && *confirmed;
        }
        co_return true;
    }

    QString id_;
    kit::LoadView* view_;
    QWidget* content_;
    QVBoxLayout* column_;
    // The last entry passed to show.
    std::optional<JournalEntryRow> entry_;
    // Created in the member initializer with the sheet as parent, so the lock lives and dies with
    // the sheet.
    kit::SubmitGroup* group_ = new kit::SubmitGroup(this);
};

}  // namespace

namespace journal_screen {

// Any status other than the three known ones is returned unchanged, and statusPill then shows it
// as is.
QString statusLabel(const QString& status) {
    if (status == QLatin1String("posted")) return QStringLiteral("مرحّل");
    if (status == QLatin1String("draft")) return QStringLiteral("مسودّة");
    if (status == QLatin1String("voided")) return QStringLiteral("ملغى");
    return status;
}

// The sheet is handed to showAppSheet. The awaited value is what the sheet closed with: true after
// a completed action. Callers reload only on a present true.
QCoro::Task<std::optional<bool>> showJournalEntrySheet(QWidget* context, QString entryId) {
    auto* sheet = new EntrySheet(std::move(entryId));
    app_sheet::SheetOptions options;
    options.backgroundColor = AppTheme::surface;
    options.isScrollControlled = true;
    auto showing = app_sheet::showAppSheet<bool>(context, sheet, options);
    co_return co_await std::move(showing);
}

}  // namespace journal_screen

struct JournalScreen::Impl {
    // nullopt means no status filter.
    std::optional<QString> status;
    // A fresh screen starts on the "month" preset period.
    AccPeriod period = AccPeriod::preset(QStringLiteral("month"));
    PeriodBar* bar = nullptr;
    // Each chip is paired with its filter, so setStatusFilter can mark the matching one selected.
    std::vector<std::pair<FilterChip*, std::optional<QString>>> chips;
    kit::PagedList<JournalEntryRow>* list = nullptr;
    // Kept so every restart and reload can call covered() on it.
    services::ChangeFollower* books = nullptr;
};

namespace {

// "Manual entry" in the bar; a saved entry reloads the list.
QPushButton* newEntryButton(QPointer<JournalScreen> self) {
    // After a push, the screen awaits the value the form is popped with. Only a value whose
    // toBool() is true reloads the list: the form pops with true after a save, and on back when it
    // still holds a kept draft.
    auto* add = new kit::BusyButton(QStringLiteral("قيد يدوي"), QStringLiteral("newJournalEntry"));
    add->setIcon(app_icon::icon(QStringLiteral("add"), AppTheme::onPrimary));
    acc_widgets::fitText(add);
    QObject::connect(add, &QPushButton::clicked, add, [self] {
        if (!self) return;
        auto run = [](QPointer<JournalScreen> self) -> QCoro::Task<> {
            Navigator* nav = Navigator::of(self);
            if (!nav) co_return;
            auto pushing = nav->push(new JournalEntryFormScreen);
            const auto saved = co_await std::move(pushing);
            if (self && saved && saved->toBool()) self->reload();
        };
        async::spawn(run(self));
    });
    return add;
}

// One entry: what, its number, date and origin, its total and state; a tap opens it.
QWidget* journalRow(QPointer<JournalScreen> self, const JournalEntryRow& e) {
    // The title is struck through for voided entries. The meta line joins number, optional date
    // and origin, and the trailing column shows totalDebit above the status pill.
    auto* row = new kit::TapCard;
    row->setObjectName(QStringLiteral("journalRow"));
    row->setBorderless();
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::md, AppTheme::space::sm);
    auto* text = new QVBoxLayout;
    text->setSpacing(0);
    auto* title = kit::label(e.description, AppTheme::TextRole::LabelStrong);
    title->setObjectName(QStringLiteral("journalRowTitle"));
    if (e.status == QLatin1String("voided")) struck(title);
    text->addWidget(title);
    QStringList parts{bidi_text::ltr(e.entryNumber)};
    if (e.entryDate) parts << bidi_text::ltr(Fmt::ymd(*e.entryDate));
    parts << origin(e);
    auto* sub = kit::label(parts.join(QStringLiteral(" · ")), AppTheme::TextRole::Meta, AppTheme::Tone::Muted);
    sub->setObjectName(QStringLiteral("journalRowMeta"));
    text->addWidget(sub);
    line->addLayout(text, 1);
    auto* end = new QVBoxLayout;
    end->setSpacing(AppTheme::space::xxs);
    auto* total = kit::label(acc_widgets::money(e.totalDebit), AppTheme::TextRole::MetaHeavy);
    total->setLogicalAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    end->addWidget(total);
    end->addWidget(statusPill(e.status), 0, Qt::AlignTrailing);
    line->addLayout(end);
    // Only the id is captured for the tap, not the whole row struct.
    const QString id = e.id;
    QObject::connect(row, &kit::TapCard::tapped, row, [self, id] {
        if (!self) return;
        // Opens the entry's sheet and reloads this screen when it closes with true, as it does
        // after a post, delete or void.
        auto open = [](QPointer<JournalScreen> self, QString id) -> QCoro::Task<> {
            auto showing = journal_screen::showJournalEntrySheet(self, id);
            const std::optional<bool> changed = co_await std::move(showing);
            if (self && changed && *changed) self->reload();
        };
        async::spawn(open(self, id));
    });
    return row;
}

}  // namespace

JournalScreen::JournalScreen(QWidget* parent)
    : kit::Page(QStringLiteral("القيود اليومية"), Body::Fill, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("journalScreen"));
    QPointer<JournalScreen> self(this);

    auto* add = newEntryButton(self);
    addAction(new DesktopCommand(add));
    setPageKey(QStringLiteral("accounting.journal"), Aid::Lesson);

    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(AppTheme::space::gutter, AppTheme::space::md, AppTheme::space::gutter, 0);
    layout->setSpacing(AppTheme::space::sm);
    d->bar = new PeriodBar(d->period, [self](AccPeriod p) {
        if (self) self->setPeriod(p);
    });
    layout->addWidget(d->bar);
    auto* chipRow = new QHBoxLayout;
    chipRow->setSpacing(accounting_style::chipGap);
    for (const auto& [label, status] : statusChips()) {
        // The object name derives from the filter value, e.g. "status_draft", or "status_all" for
        // the nullopt chip.
        auto* chip = new FilterChip(label, QStringLiteral("status_") + status.value_or(QStringLiteral("all")));
        const std::optional<QString> s = status;
        connect(chip, &FilterChip::clicked, this, [self, s] {
            if (self) self->setStatusFilter(s);
        });
        d->chips.emplace_back(chip, status);
        chipRow->addWidget(chip);
    }
    chipRow->addStretch(1);
    layout->addLayout(chipRow);

    ListSkeleton::Options skeleton;
    skeleton.count = 6;
    d->list = new kit::PagedList<JournalEntryRow>(new ListSkeleton(skeleton));
    d->list->scrollArea()->setObjectName(QStringLiteral("journalScroll"));
    d->list->rowsLayout()->setContentsMargins(0, AppTheme::space::xs, 0, AppTheme::space::lg);
    d->list->setRowsInCard(true);
    d->list->setLoadMoreEdge(accounting_style::pagingMargin);
    // The filters are read from Impl when each page is fetched, so a restart after a filter change
    // queries with the new status and period. If the screen is gone, the query carries only the
    // page number.
    d->list->setFetch([self](int page) {
        JournalQuery q;
        q.page = page;
        if (self) {
            q.status = self->d->status;
            q.from = self->d->period.from;
            q.to = self->d->period.to;
        }
        return AccountingApi::journal(q);
    });
    d->list->setRow([self](const JournalEntryRow& e) { return journalRow(self, e); });
    d->list->setEmpty(new AccEmpty(QStringLiteral("لا توجد قيود في هذه الفترة"), QStringLiteral("book")));
    layout->addWidget(d->list, 1);
    setBody(new AccBody(column, accounting_style::bodyWidth));
    kit::setReload(this, [self] {
        if (self) self->reload();
    });
    // Sales and purchase receipts post entries of their own.
    d->books = new services::ChangeFollower(services::changes::books(), this, [self] {
        if (self) self->reload();
    });
    new services::ChangeFollower(services::changes::sales(), this, [self] {
        if (self) self->reload();
    });
    new services::ChangeFollower(services::changes::stock(), this, [self] {
        if (self) self->reload();
    });
    // Selects the "all" chip and starts the first load. It must come last, since it uses both
    // d->list and d->books.
    setStatusFilter(std::nullopt);
}

JournalScreen::~JournalScreen() = default;

std::optional<QString> JournalScreen::statusFilter() const { return d->status; }

void JournalScreen::setStatusFilter(const std::optional<QString>& status) {
    d->status = status;
    // Equality between optionals makes the "all" chip, with nullopt, selected exactly when no
    // status is set.
    for (auto& [chip, s] : d->chips) chip->setSelected(s == status);
    // A new question: older answers are dropped by the list's numbered loads.
    d->list->restart();
    d->books->covered();
}

// The bar is updated too, so its display matches the period the next fetch reads, whichever side
// the change came from.
void JournalScreen::setPeriod(const AccPeriod& period) {
    d->period = period;
    d->bar->setPeriod(period);
    d->list->restart();
    d->books->covered();
}

// Keeps the current status and period.
void JournalScreen::reload() {
    d->list->reload();
    d->books->covered();
}
