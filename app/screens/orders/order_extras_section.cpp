/*
 * Builds the section for one order. It loads the order's extras once, shows a card about pickup or
 * manual entry at the top, and lists the team notes with a field to add one. The constructor lays
 * out the notes card and spawns load(); load stores the extras and a copy of the notes, then
 * drawKind and drawNotes rebuild the widgets from that state. The add button and every note's bin
 * share one SubmitGroup. A delete waits out an undo window, removes the note from the list first,
 * and puts it back at its old place if the server refuses. Each coroutine holds a QPointer to the
 * section and stops touching it once it is gone.
 */
#include "screens/orders/order_extras_section.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "screens/orders/order_ui.h"
#include "screens/orders/orders_style.h"
#include "services/merchant_tools_service.h"
#include "ui/app_icon.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "ui/snack.h"
#include "widgets/busy_pulse.h"
#include "widgets/card_frame.h"
#include "widgets/section_card.h"

namespace {

using AppTheme::TextRole;
using AppTheme::Tone;

}  // namespace

struct OrderExtrasSection::Impl {
    OrderExtrasSection* q = nullptr;
    QString orderId;
    // Empty until a load succeeds; drawNotes uses its absence to keep the loading pulse on screen.
    std::optional<OrderExtras> extras;
    // The working list of notes. It is seeded by the load and then changed in place by addNote,
    // takeNote and putBack, each of which redraws through drawNotes.
    std::vector<OrderNote> notes;
    // The note's add and every bin: one at a time (a bin pressed twice during its undo
    // window deletes once).
    kit::SubmitGroup* actions = nullptr;

    QVBoxLayout* column = nullptr;
    // The wrapper that drawKind puts at index 0 of column; it is null whenever neither the pickup
    // nor the manual block applies.
    QWidget* kindCard = nullptr;
    QVBoxLayout* noteRows = nullptr;
    BusyPulse* loadingPulse = nullptr;
    QPlainTextEdit* field = nullptr;
    QPushButton* add = nullptr;

    // The QPointer is taken before the await because the section can be destroyed while the
    // request runs; after the await, q is used only while self still holds it.
    QCoro::Task<> load() {
        QPointer<OrderExtrasSection> self(q);
        auto call = OrderToolsService::extras(orderId);
        auto calling = async::attempt(std::move(call));
        auto answer = co_await std::move(calling);
        if (!self) co_return;
        // A failed load hides the whole section, including the note field, and nothing here tries
        // again.
        if (!answer) {
            q->hide();
            co_return;
        }
        extras = *answer;
        // The notes are copied out of extras so that later adds and deletes edit this list and
        // leave the loaded extras as they were.
        notes = answer->notes;
        drawKind();
        drawNotes();
    }

    void drawKind() {
        // Dropping the previous wrapper first lets drawKind run again without stacking a second
        // card at the top.
        delete kindCard;
        kindCard = nullptr;
        // An order that is neither pickup nor manual gets no card, and kindCard stays null.
        if (!extras || (!extras->isPickup() && !extras->isManual())) return;
        CardFrame* card = order_ui::box(AppTheme::surface, AppTheme::hairline, AppTheme::radiusCard);
        card->setObjectName(QStringLiteral("orderKindCard"));
        auto* v = new QVBoxLayout(card);
        v->setContentsMargins(AppTheme::space::lg, AppTheme::space::md, AppTheme::space::lg, AppTheme::space::md);
        v->setSpacing(AppTheme::space::xs);
        if (extras->isPickup()) {
            auto* row = new QHBoxLayout;
            row->setSpacing(AppTheme::space::sm);
            row->addWidget(kit::icon(QStringLiteral("building_shop"), AppTheme::size::iconSm, AppTheme::orderBlue));
            kit::Label* title = kit::label(QStringLiteral("استلام من المحل — بلا شحن"), TextRole::BodyStrong);
            title->setObjectName(QStringLiteral("pickupTitle"));
            title->setToneColor(AppTheme::orderBlue);
            row->addWidget(title, 1);
            v->addLayout(row);
            // The address and hours lines are optional and appear only when they are present and
            // non-empty.
            if (extras->pickupAddress && !extras->pickupAddress->isEmpty()) {
                kit::Label* a = kit::paragraph(*extras->pickupAddress, TextRole::Body);
                a->setObjectName(QStringLiteral("pickupAddress"));
                v->addWidget(a);
            }
            if (extras->pickupHours && !extras->pickupHours->isEmpty()) {
                kit::Label* h = kit::paragraph(*extras->pickupHours, TextRole::Meta, Tone::Muted);
                h->setObjectName(QStringLiteral("pickupHours"));
                v->addWidget(h);
            }
        }
        // The gap is added only when both blocks share the card, so a single block has no stray
        // space.
        if (extras->isPickup() && extras->isManual()) v->addSpacing(AppTheme::space::sm);
        if (extras->isManual()) {
            QString text = QStringLiteral("طلب يدوي");
            if (extras->createdBy && !extras->createdBy->isEmpty()) text += QStringLiteral(" — كتبه ") + *extras->createdBy;
            kit::Label* manual = kit::label(text, TextRole::BodyStrong);
            manual->setObjectName(QStringLiteral("manualLine"));
            manual->setToneColor(AppTheme::manualOrder);
            v->addWidget(manual);
        }
        // The card is wrapped in a plain widget whose bottom margin supplies the gap before the
        // notes card, and it is inserted above that card.
        kindCard = new QWidget;
        auto* wrap = new QVBoxLayout(kindCard);
        wrap->setContentsMargins(0, 0, 0, orders_style::blockGap);
        wrap->addWidget(card);
        column->insertWidget(0, kindCard);
    }

    // Rebuilds every row from notes. The pulse stays visible until extras is set, so it shows only
    // before the first successful load.
    void drawNotes() {
        kit::clearLayout(noteRows);
        loadingPulse->setVisible(!extras);
        for (const OrderNote& n : notes) noteRows->addWidget(noteBox(n));
    }

    QWidget* noteBox(const OrderNote& n) {
        CardFrame* box = order_ui::box(AppTheme::noteFill, AppTheme::noteLine, orders_style::boxRadius);
        box->setObjectName(QStringLiteral("teamNote"));
        box->setProperty("noteId", n.id);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::sm, AppTheme::space::sm);
        auto* col = new QVBoxLayout;
        col->setSpacing(AppTheme::space::xxs);
        kit::Label* body = kit::paragraph(n.body, TextRole::Body);
        body->setObjectName(QStringLiteral("teamNoteBody"));
        col->addWidget(body);
        QString meta = n.authorName;
        if (n.createdAt) meta += QStringLiteral(" · ") + Fmt::dateTime(*n.createdAt);
        kit::Label* by = kit::label(meta, TextRole::Caption, Tone::Muted);
        by->setObjectName(QStringLiteral("teamNoteMeta"));
        col->addWidget(by);
        h->addLayout(col, 1);
        auto* del = new QToolButton;
        del->setObjectName(QStringLiteral("deleteNote"));
        del->setToolTip(QStringLiteral("حذف الملاحظة"));
        del->setIcon(app_icon::icon(QStringLiteral("delete"), AppTheme::muted, AppTheme::size::iconSm));
        del->setAutoRaise(true);
        del->setCursor(Qt::PointingHandCursor);
        // The note is copied into the callback so the bin still targets this note after the list
        // changes or this row is rebuilt.
        const OrderNote copy = n;
        QPointer<OrderExtrasSection> self(q);
        // The callback reaches remove only through self, so a press that lands after the section
        // is gone does nothing.
        actions->submit(del, [self, copy]() -> QCoro::Task<> {
            if (!self) co_return;
            auto removing = self->d->remove(copy);
            co_await std::move(removing);
        });
        h->addWidget(del, 0, Qt::AlignTop);
        return box;
    }

    // Empty or whitespace-only text sends nothing. On failure the error is shown and the typed
    // text stays in the field for another try.
    QCoro::Task<> addNote() {
        const QString text = field->toPlainText().trimmed();
        if (text.isEmpty()) co_return;
        QPointer<OrderExtrasSection> self(q);
        auto call = OrderToolsService::addNote(orderId, text);
        auto calling = async::attempt(std::move(call));
        auto added = co_await std::move(calling);
        if (!self) co_return;
        if (!added) {
            common::showAppSnack(q, added.error(), true);
            co_return;
        }
        // The note the server returned, with its id, author and time, is appended at the end. Only
        // after that is the field cleared and its focus dropped.
        notes.push_back(*added);
        drawNotes();
        field->clear();
        field->clearFocus();
    }

    // The note is taken by value because drawNotes destroys the row that started this call while
    // the call is still waiting. If the undo window ends with the user undoing, nothing changes.
    QCoro::Task<> remove(OrderNote note) {
        QPointer<OrderExtrasSection> self(q);
        // The order id is copied before the first await, since the delete request still needs it
        // after the section may be gone.
        const QString order = orderId;
        auto waiting = common::undoWindow(q, QStringLiteral("عم تنحذف الملاحظة…"));
        const bool goAhead = co_await std::move(waiting);
        if (!goAhead) co_return;
        // The snack said it goes: the request is sent even when the section has been
        // rebuilt or closed meanwhile.
        size_t at = 0;
        // at stays 0 when the section no longer exists, because nothing on screen needs to be
        // restored then.
        if (self) at = self->d->takeNote(note.id);
        auto call = OrderToolsService::deleteNote(order, note.id);
        auto calling = async::attempt(std::move(call));
        auto done = co_await std::move(calling);
        // The coroutine ends on success, or when the section is gone and there is no list left to
        // restore.
        if (!self || done) co_return;
        // A refused delete restores the note. For example, with notes A, B, C, deleting B gives at
        // = 1, and a refusal puts B back between A and C.
        self->d->putBack(note, at);
        common::showAppSnack(self, done.error(), true);
    }

    // Removes the note from the copy; its former place (the end when it is not there).
    size_t takeNote(const QString& id) {
        // Searches by id, and at most one entry is removed.
        for (size_t i = 0; i < notes.size(); ++i)
            if (notes[i].id == id) {
                notes.erase(notes.begin() + static_cast<std::ptrdiff_t>(i));
                drawNotes();
                return i;
            }
        // Returning the size when the id is missing makes a later putBack append at the end.
        return notes.size();
    }

    // At its former place, or the end of a list that has become shorter; never twice (a
    // reload may have brought it back already).
    void putBack(const OrderNote& note, size_t at) {
        // Stops if a note with the same id is already in the list.
        for (const OrderNote& n : notes)
            if (n.id == note.id) return;
        // The index is clamped to the list's length. If at is 3 but the list now holds 2 notes,
        // the note goes in at index 2, which is the end.
        notes.insert(notes.begin() + static_cast<std::ptrdiff_t>(std::min(at, notes.size())), note);
        drawNotes();
    }
};

OrderExtrasSection::OrderExtrasSection(const QString& orderId, QWidget* parent)
    : QWidget(parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("orderExtrasSection"));
    d->q = this;
    d->orderId = orderId;
    // column is the section's outer layout; the notes card is added to it here, and drawKind later
    // inserts the kind card above it.
    d->column = new QVBoxLayout(this);
    d->column->setContentsMargins(0, 0, 0, 0);
    d->column->setSpacing(0);

    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(AppTheme::space::sm);
    d->loadingPulse = new BusyPulse;
    d->loadingPulse->setObjectName(QStringLiteral("notesLoading"));
    d->loadingPulse->setFixedSize(orders_style::smallPulse, orders_style::smallPulse);
    v->addWidget(d->loadingPulse, 0, Qt::AlignHCenter);
    d->noteRows = new QVBoxLayout;
    d->noteRows->setSpacing(AppTheme::space::sm);
    v->addLayout(d->noteRows);
    d->field = new QPlainTextEdit;
    d->field->setObjectName(QStringLiteral("noteField"));
    d->field->setPlaceholderText(QStringLiteral("اكتب ملاحظة للفريق… (مثلًا: اتصلت ولم يردّ)"));
    d->field->setTabChangesFocus(true);
    // Field height follows the font. With line spacing L, it is at least L plus two md paddings
    // and at most 4L plus the same paddings.
    const int line = d->field->fontMetrics().lineSpacing();
    d->field->setMinimumHeight(line + 2 * AppTheme::space::md);
    d->field->setMaximumHeight(4 * line + 2 * AppTheme::space::md);
    QPlainTextEdit* field = d->field;
    // Typed or pasted text longer than noteMaxChars is cut to that length and the cursor is moved
    // to the end. The setPlainText call fires textChanged again, but the cut text is within the
    // limit, so that second call returns at once.
    QObject::connect(field, &QPlainTextEdit::textChanged, this, [field] {
        const QString text = field->toPlainText();
        if (text.size() <= orders_style::noteMaxChars) return;
        QTextCursor c = field->textCursor();
        field->setPlainText(text.left(orders_style::noteMaxChars));
        c.movePosition(QTextCursor::End);
        field->setTextCursor(c);
    });
    v->addWidget(d->field);
    d->add = order_ui::button(QStringLiteral("addNote"), QStringLiteral("أضف الملاحظة"), QStringLiteral("tonal"),
                              QStringLiteral("document_text"), 0);
    // The group is parented to the section, so it lives exactly as long as the section does.
    d->actions = new kit::SubmitGroup(this);
    QPointer<OrderExtrasSection> self(this);
    d->actions->submit(d->add, [self]() -> QCoro::Task<> {
        if (!self) co_return;
        auto adding = self->d->addNote();
        co_await std::move(adding);
    });
    v->addWidget(d->add, 0, Qt::AlignLeading);

    auto* tag = kit::label(QStringLiteral("لا يراها الزبون"), TextRole::Caption, Tone::Muted);
    auto* card = new SectionCard(QStringLiteral("ملاحظات الفريق"), body, tag);
    card->setObjectName(QStringLiteral("teamNotesCard"));
    d->column->addWidget(card);
    // load is spawned last because drawKind and drawNotes need column, noteRows and the pulse,
    // which are built above.
    async::spawn(d->load());
}

OrderExtrasSection::~OrderExtrasSection() = default;
