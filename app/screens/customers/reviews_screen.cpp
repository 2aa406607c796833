/*
 * Lists product reviews under a summary header and a row of filter chips, and lets the merchant
 * reply, edit or delete a reply, hide or show a review, or delete it. Impl::load snapshots the
 * current filter into a fetch through ReviewsService::list and into an apply step, so each page is
 * applied against the filter it was requested with. apply updates the summary header, rebuilds one
 * card per review, and can redirect the default filter. Every card action goes through act, which
 * runs the service call inside kit::runSubmit, shows a success snack and then awaits a full
 * reload, so the list is refetched after each successful change.
 */
#include "screens/customers/reviews_screen.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "core/async.h"
#include "screens/common/card_ui.h"
#include "screens/customers/customers_style.h"
#include "services/customers_service.h"
#include "ui/alert_dialog.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "widgets/danger_link.h"
#include "widgets/filter_chip.h"
#include "kit/controls.h"
#include "kit/load_view.h"
#include "kit/submit.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "widgets/card_frame.h"
#include "widgets/elided_label.h"
#include "widgets/empty_state.h"
#include "widgets/list_skeleton.h"
#include "widgets/status_chip.h"

namespace {

using AppTheme::TextRole;
using AppTheme::Tone;

// Pairs a chip's key with its visible label; the key is both the filter sent to
// ReviewsService::list and the suffix of the chip's object name.
struct ReviewFilter {
    const char* key;
    const char* label;
};
// Array order is chip order, and the first key matches Impl's default filter.
const ReviewFilter kFilters[] = {{"low", "تحتاج إلى رد"}, {"all", "الكل"}, {"unanswered", "بلا ردّ"}, {"pending", "مخفية"}};

// Upper bound, in characters, on a reply's length; it is enforced while the merchant types.
constexpr int kReplyMax = 1000;

// Border colour for a card whose review is not approved: the warning colour at 45% opacity.
QColor hiddenBorder() {
    QColor c = AppTheme::warning;
    c.setAlphaF(0.45);
    return c;
}

// Always builds five icons with the first rating of them filled, so 3 gives three filled and two
// outline stars. The filled property is clamped to 0..5, so a rating out of range still stores a
// value in that range.
QWidget* stars(int rating) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("reviewStars"));
    row->setProperty("filled", std::clamp(rating, 0, 5));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(AppTheme::space::line);
    for (int i = 0; i < 5; ++i) {
        const bool on = i < rating;
        h->addWidget(kit::icon(on ? QStringLiteral("star:filled") : QStringLiteral("star"), customers_style::starPx,
                               AppTheme::starOn));
    }
    return row;
}

}  // namespace

struct ReviewsScreen::Impl {
    ReviewsScreen* q;
    // Starts on low; apply may switch it to all when that view would be empty.
    QString filter = QStringLiteral("low");
    std::vector<ProductReview> reviews;
    // Unset until the first page arrives, and showSummary leaves the hidden header alone until
    // then.
    std::optional<ReviewSummary> summary;

    QWidget* header = nullptr;
    kit::Label* average = nullptr;
    kit::Label* totalLine = nullptr;
    StatusChip* needsPill = nullptr;
    StatusChip* hiddenPill = nullptr;
    std::vector<FilterChip*> chips;
    kit::LoadView* view = nullptr;
    QVBoxLayout* cards = nullptr;

    // Selection comes from each chip's filter property, so this must run after any change to
    // filter.
    void syncChips() {
        for (FilterChip* c : chips) c->setSelected(c->property("filter").toString() == filter);
    }

    void select(const QString& key) {
        filter = key;
        syncChips();
        load();
    }

    // The filter is copied at call time, so a chip pressed while a request is in flight cannot
    // change what that request asks for.
    auto fetcher() const {
        const QString f = filter;
        return [f] {
            QString key = f;
            return ReviewsService::list(key);
        };
    }

    // asked records which filter this request was for. apply compares against it rather than
    // against the current filter, which may have moved on.
    auto applier() {
        const QString asked = filter;
        Impl* me = this;
        return [me, asked](const ReviewsPage& page) { return me->apply(asked, page); };
    }

    void load() {
        view->load(fetcher(), applier());
    }

    // Same fetch and apply as load, but awaited, so a caller can wait for the refreshed list
    // before it finishes.
    QCoro::Task<> loadAndWait() {
        auto fetch = fetcher();
        auto apply = applier();
        auto running = view->run(fetch, apply);
        co_await std::move(running);
    }

    bool apply(const QString& asked, const ReviewsPage& page) {
        reviews = page.items;
        summary = page.summary;
        showSummary();
        // All three must hold: asked was low, the page came back empty, and summary.total is above
        // zero. With a total of 0, low stays and shows the empty state below.
        if (asked == QLatin1String("low") && page.items.empty() && page.summary.total > 0) {
            // A store whose reviews all have answers opens on "all" instead of an empty list.
            filter = QStringLiteral("all");
            syncChips();
            // Queued so the next load starts after this apply returns, not inside it. No cards are
            // rebuilt here and no empty state is set, so the old cards remain until that load's
            // apply rebuilds them.
            QMetaObject::invokeMethod(q, [this] { load(); }, Qt::QueuedConnection);
            return true;
        }
        fillCards();
        // The empty message depends on the filter asked: one text for no reviews at all under all,
        // another for an empty category.
        if (reviews.empty()) {
            EmptyState::Options o;
            o.mascot = true;
            auto* empty = new EmptyState(asked == QLatin1String("all")
                                             ? QStringLiteral("لا توجد تقييمات بعد — عندما يقيّم زبون منتجك يظهر هنا، وتستطيع الرد عليه.")
                                             : QStringLiteral("لا توجد تقييمات في هذا التصنيف. جرّب تصنيفًا آخر."),
                                         o);
            view->setEmpty(empty);
        }
        // false goes with the empty state just handed to the view.
        return !reviews.empty();
    }

    void showSummary() {
        if (!summary) return;
        header->show();
        // A missing average shows a dash; 4.67 shows as 4.7.
        average->setText(summary->averageRating ? QString::number(*summary->averageRating, 'f', 1) : QStringLiteral("—"));
        totalLine->setText(QString::number(summary->total) + QStringLiteral(" تقييم"));
        needsPill->setLabel(QString::number(summary->needsReply) + QStringLiteral(" تحتاج إلى رد"));
        // Each pill hides when its count is zero.
        needsPill->setVisible(summary->needsReply > 0);
        hiddenPill->setLabel(QString::number(summary->hidden) + QStringLiteral(" مخفية"));
        hiddenPill->setVisible(summary->hidden > 0);
    }

    void fillCards() {
        // The list's closing stretch stays.
        kit::clearLayout(cards, {.keepTrailing = 1, .deleteNow = false});
        int at = 0;
        // at counts up from 0, so the cards land before the kept stretch in the server's order.
        for (const ProductReview& r : reviews) cards->insertWidget(at++, card(r));
    }

    QWidget* card(const ProductReview& r) {
        // A review that is not approved gets the translucent warning border and, further down, an
        // eye-off mark beside the author.
        auto* c = card_ui::card(QStringLiteral("reviewCard"), r.approved ? AppTheme::hairline : hiddenBorder());
        c->setProperty("reviewId", r.id);
        auto* col = new QVBoxLayout(c);
        col->setContentsMargins(AppTheme::space::lg, AppTheme::space::md, AppTheme::space::lg, AppTheme::space::sm);
        col->setSpacing(AppTheme::space::xs);

        auto* top = new QHBoxLayout;
        top->setSpacing(AppTheme::space::sm);
        top->addWidget(stars(r.rating));
        auto* author = new ElidedLabel(r.authorName);
        author->setObjectName(QStringLiteral("reviewAuthor"));
        author->setFont(AppTheme::font(TextRole::BodyStrong));
        top->addWidget(author, 1);
        if (!r.approved) {
            auto* mark = kit::icon(QStringLiteral("eye_off"), AppTheme::size::iconSm, AppTheme::warning);
            mark->setObjectName(QStringLiteral("hiddenMark"));
            top->addWidget(mark);
        }
        col->addLayout(top);
        col->addWidget(kit::label(r.productName, TextRole::Meta, Tone::Muted));
        if (!r.comment.isEmpty()) {
            auto* comment = kit::paragraph(r.comment, TextRole::Body);
            comment->setObjectName(QStringLiteral("reviewComment"));
            col->addWidget(comment);
        }
        if (r.hasReply()) {
            auto* box = new CardFrame;
            box->setObjectName(QStringLiteral("replyBox"));
            box->setFill(AppTheme::tileBg(AppTheme::primary));
            box->setBorderless();
            auto* b = new QVBoxLayout(box);
            b->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::md, AppTheme::space::sm);
            b->addWidget(kit::label(QStringLiteral("ردّك"), TextRole::CaptionStrong, Tone::Primary));
            auto* text = kit::paragraph(r.merchantReply, TextRole::Body);
            text->setObjectName(QStringLiteral("replyText"));
            b->addWidget(text);
            col->addWidget(box);
        }

        auto* actions = new QHBoxLayout;
        // Label and icon switch between writing a first reply and editing an existing one.
        auto* reply = kit::link(r.hasReply() ? QStringLiteral("تعديل الردّ") : QStringLiteral("ردّ"), QStringLiteral("replyButton"));
        reply->setIcon(app_icon::icon(r.hasReply() ? QStringLiteral("edit") : QStringLiteral("chat"), AppTheme::primary,
                                      AppTheme::size::iconSm));
        actions->addWidget(reply);
        actions->addStretch(1);
        auto* visibility = card_ui::iconButton(
            QStringLiteral("visibilityButton"), r.approved ? QStringLiteral("eye_off") : QStringLiteral("eye"),
            r.approved ? QStringLiteral("إخفاء عن الزبائن") : QStringLiteral("إظهار"), AppTheme::muted);
        actions->addWidget(visibility);
        auto* remove = card_ui::iconButton(QStringLiteral("deleteReview"), QStringLiteral("delete"), QStringLiteral("حذف"),
                                                AppTheme::danger);
        actions->addWidget(remove);
        col->addLayout(actions);

        // A copy, because reviews is replaced on the next apply while the handlers below outlive
        // this call.
        const ProductReview review = r;
        QObject::connect(reply, &QPushButton::clicked, q, [this, review, reply] { async::spawn(replyFlow(review, reply)); });
        QObject::connect(visibility, &QToolButton::clicked, q, [this, review, visibility] {
            // Toggles visibility: an approved review is hidden and a hidden one is shown, each
            // with its matching snack.
            const bool show = !review.approved;
            const QString id = review.id;
            act(visibility,
                [id, show]() -> QCoro::Task<> {
                    auto call = ReviewsService::setVisible(id, show);
                    (void)co_await std::move(call);
                },
                show ? QStringLiteral("ظهر في صفحة المنتج.") : QStringLiteral("أُخفي عن زبائنك."));
        });
        QObject::connect(remove, &QToolButton::clicked, q, [this, review, remove] { async::spawn(deleteFlow(review, remove)); });
        return c;
    }

    // The common road of an action: the call, the success snack, a reload that is waited
    // for; a failure is the kit's red snack and the list stays.
    void act(QAbstractButton* button, std::function<QCoro::Task<>()> call, QString success) {
        // self lets work stop after the call if the screen is gone, before the snack or the reload
        // touches Impl.
        QPointer<ReviewsScreen> self(q);
        Impl* me = this;
        auto work = [self, me, call, success]() -> QCoro::Task<> {
            auto running = call();
            co_await std::move(running);
            if (!self) co_return;
            common::showAppSnack(self, success);
            auto reloading = me->loadAndWait();
            co_await std::move(reloading);
        };
        // The button sits on a card that is removed when the cards are rebuilt, so runSubmit gets
        // it through a QPointer.
        QPointer<QAbstractButton> guard(button);
        auto running = kit::runSubmit(guard, work);
        async::spawn(std::move(running));
    }

    // Removes the merchant's reply through the same action path as the other actions, with its own
    // snack.
    void deleteReply(QAbstractButton* button, const QString& id) {
        act(button,
            [id]() -> QCoro::Task<> {
                auto call = ReviewsService::deleteReply(id);
                (void)co_await std::move(call);
            },
            QStringLiteral("تم حذف الردّ."));
    }

    // Builds the reply sheet and waits for it to close, then either deletes the reply, publishes
    // the text, or does nothing.
    QCoro::Task<> replyFlow(ProductReview review, QAbstractButton* button) {
        QPointer<ReviewsScreen> self(q);
        QPointer<QAbstractButton> origin(button);
        auto* sheet = new QWidget;
        sheet->setObjectName(QStringLiteral("replySheet"));
        auto* col = new QVBoxLayout(sheet);
        col->setContentsMargins(AppTheme::space::xl, AppTheme::space::xl, AppTheme::space::xl, AppTheme::space::xl);
        col->setSpacing(AppTheme::space::md);
        col->addWidget(kit::label(QStringLiteral("ردّك على التقييم"), TextRole::Title));
        col->addWidget(kit::paragraph(QStringLiteral("يظهر الرد تحت التقييم في صفحة المنتج — الرد الهادئ تحت تعليق غاضب يقرؤه الزبون التالي أكثر من التعليق نفسه."),
                                      TextRole::Body, Tone::Muted));
        auto* field = new QPlainTextEdit(review.merchantReply);
        field->setObjectName(QStringLiteral("replyField"));
        field->setPlaceholderText(QStringLiteral("شكرًا لملاحظتك، أصلحنا الأمر…"));
        // Room for four text lines plus padding above and below; with a line spacing of 20 and md
        // of 12 that is 104 pixels.
        field->setFixedHeight(field->fontMetrics().lineSpacing() * 4 + 2 * AppTheme::space::md);
        col->addWidget(field);
        auto* counter = kit::label(QString(), TextRole::Caption, Tone::Muted);
        counter->setObjectName(QStringLiteral("replyCounter"));
        counter->setLogicalAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        col->addWidget(counter);
        auto recount = [field, counter] {
            QString text = field->toPlainText();
            // Text beyond kReplyMax is cut at once, so pasting 1200 characters keeps the first
            // 1000 and shows 1000/1000. setPlainText emits textChanged again, but that second pass
            // finds 1000 characters and stops.
            if (text.size() > kReplyMax) {
                field->setPlainText(text.left(kReplyMax));
                field->moveCursor(QTextCursor::End);
                text = field->toPlainText();
            }
            counter->setText(QString::number(text.size()) + QStringLiteral("/") + QString::number(kReplyMax));
        };
        // Runs once so an existing reply's length shows before any edit.
        recount();
        QObject::connect(field, &QPlainTextEdit::textChanged, field, recount);
        auto* row = new QHBoxLayout;
        // Shared because the delete link's handler and this coroutine both read it. The link
        // closes the sheet with no value, so this flag is what tells deletion apart from
        // dismissal.
        auto deleting = std::make_shared<bool>(false);
        if (review.hasReply()) {
            auto* del = dangerLink(QStringLiteral("حذف الردّ"), QStringLiteral("deleteReply"));
            del->setIcon(app_icon::icon(QStringLiteral("delete"), AppTheme::danger, AppTheme::size::iconSm));
            QObject::connect(del, &QPushButton::clicked, del, [del, deleting] {
                *deleting = true;
                app_sheet::close(del);
            });
            row->addWidget(del);
        }
        auto* publish = new kit::BusyButton(QStringLiteral("نشر"), QStringLiteral("publishReply"));
        QObject::connect(publish, &QPushButton::clicked, publish,
                         [publish, field] { app_sheet::close(publish, QVariant(field->toPlainText().trimmed())); });
        row->addWidget(publish, 1);
        col->addLayout(row);
        field->setFocus();

        auto showing = app_sheet::showAppSheet(q, sheet);
        const app_sheet::Result answer = co_await std::move(showing);
        // The screen may be destroyed while the sheet is open, so the coroutine stops before
        // touching Impl.
        if (!self) co_return;
        const QString id = review.id;
        // Checked before answer, because closing through the delete link carries no result.
        if (*deleting) {
            deleteReply(origin, id);
            co_return;
        }
        if (!answer) co_return;
        const QString text = answer->toString();
        // An empty or all-whitespace text publishes nothing and leaves any existing reply as it
        // is.
        if (text.isEmpty()) co_return;
        act(origin,
            [id, text]() -> QCoro::Task<> {
                auto call = ReviewsService::reply(id, text);
                (void)co_await std::move(call);
            },
            QStringLiteral("تم نشر ردّك."));
    }

    QCoro::Task<> deleteFlow(ProductReview review, QAbstractButton* button) {
        QPointer<ReviewsScreen> self(q);
        QPointer<QAbstractButton> origin(button);
        auto* dialog = new AlertDialog(QStringLiteral("حذف التقييم؟"),
                                       QStringLiteral("الحذف نهائي ولا يمكن استرجاعه. إذا أردت فقط إزالته من صفحة المنتج، استخدم «إخفاء» — وتستطيع إعادته متى شئت."));
        dialog->setObjectName(QStringLiteral("deleteReviewDialog"));
        // Cancel closes with false and confirm with true; only a present, true result goes on to
        // delete.
        dialog->addAction(QStringLiteral("إلغاء"), false, AlertDialog::ActionKind::Text)->setObjectName(QStringLiteral("cancelDelete"));
        dialog->addAction(QStringLiteral("حذف"), true, AlertDialog::ActionKind::Danger)->setObjectName(QStringLiteral("confirmDelete"));
        auto asking = app_sheet::showAppDialog(q, dialog);
        const app_sheet::Result yes = co_await std::move(asking);
        if (!self || !yes || !yes->toBool()) co_return;
        const QString id = review.id;
        act(origin,
            [id]() -> QCoro::Task<> {
                auto call = ReviewsService::destroy(id);
                (void)co_await std::move(call);
            },
            QStringLiteral("تم حذف التقييم."));
    }
};

// Builds the fixed frame: a header hidden until a summary arrives, the chip row from kFilters, and
// the card list. reload runs last because load uses view, cards and the header widgets.
ReviewsScreen::ReviewsScreen(QWidget* parent)
    : kit::Page(QStringLiteral("تقييمات الزبائن"), Body::Fill, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("reviewsScreen"));
    setPageKey(QStringLiteral("reviews"), Aid::Help);
    d->q = this;

    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(AppTheme::space::lg, AppTheme::space::md, AppTheme::space::lg, 0);
    col->setSpacing(AppTheme::space::sm);

    d->header = card_ui::card(QStringLiteral("reviewsHeader"));
    auto* h = new QHBoxLayout(d->header);
    h->setContentsMargins(AppTheme::space::lg, AppTheme::space::md, AppTheme::space::lg, AppTheme::space::md);
    auto* figures = new QVBoxLayout;
    auto* avgRow = new QHBoxLayout;
    avgRow->setSpacing(AppTheme::space::xs);
    d->average = kit::label(QString(), TextRole::Display);
    d->average->setObjectName(QStringLiteral("averageRating"));
    avgRow->addWidget(d->average);
    avgRow->addWidget(kit::icon(QStringLiteral("star:filled"), AppTheme::size::icon, AppTheme::starOn));
    avgRow->addStretch(1);
    figures->addLayout(avgRow);
    d->totalLine = kit::label(QString(), TextRole::Meta, Tone::Muted);
    d->totalLine->setObjectName(QStringLiteral("reviewTotal"));
    figures->addWidget(d->totalLine);
    h->addLayout(figures, 1);
    auto* pills = new QVBoxLayout;
    pills->setSpacing(AppTheme::space::xs);
    d->needsPill = new StatusChip(QString(), AppTheme::danger);
    d->needsPill->setObjectName(QStringLiteral("needsReplyPill"));
    d->hiddenPill = new StatusChip(QString(), AppTheme::muted);
    d->hiddenPill->setObjectName(QStringLiteral("hiddenPill"));
    pills->addWidget(d->needsPill, 0, Qt::AlignTrailing);
    pills->addWidget(d->hiddenPill, 0, Qt::AlignTrailing);
    h->addLayout(pills);
    d->header->hide();
    col->addWidget(d->header);

    QHBoxLayout* chipRow = nullptr;
    col->addWidget(card_ui::chipRow(&chipRow));
    for (const ReviewFilter& f : kFilters) {
        const QString key = QString::fromLatin1(f.key);
        auto* chip = new FilterChip(QString::fromUtf8(f.label), QStringLiteral("filter_") + key);
        chip->setProperty("filter", key);
        // Each chip carries its key both as a property for syncChips and in the click handler for
        // select.
        QObject::connect(chip, &FilterChip::clicked, this, [this, key] { d->select(key); });
        chipRow->addWidget(chip);
        d->chips.push_back(chip);
    }
    chipRow->addStretch(1);
    // Marks the default chip before the first load.
    d->syncChips();

    d->view = card_ui::cardList(QStringLiteral("reviewList"), 4, &d->cards);
    col->addWidget(d->view, 1);
    setBody(body);
    reload();
}

ReviewsScreen::~ReviewsScreen() = default;

void ReviewsScreen::reload() { d->load(); }

// The current key; after a redirect it is all even though the screen opened on low.
QString ReviewsScreen::filter() const { return d->filter; }
