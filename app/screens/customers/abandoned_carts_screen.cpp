/*
 * Lists abandoned carts, one card per cart, under a short explanation, with a skeleton until the
 * first answer. Impl::load takes a ticket from kit::Latest and fetches the list. It drops the
 * answer if the screen is gone or a newer load started, and otherwise calls render, which rebuilds
 * every card. Each CartCard fetches its own reminder as soon as it is made. Until that answer
 * arrives the card shows a pulse, then either a warning note or a button. The button opens the
 * WhatsApp link and tells the server the cart was reminded.
 */
#include "screens/customers/abandoned_carts_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "core/phone_text.h"
#include "core/platform_env.h"
#include "platform/platform.h"
#include "screens/common/card_ui.h"
#include "services/customers_service.h"
#include "ui/app_icon.h"
#include "kit/controls.h"
#include "kit/latest.h"
#include "ui/snack.h"
#include "widgets/busy_pulse.h"
#include "widgets/card_frame.h"
#include "widgets/elided_label.h"
#include "widgets/list_skeleton.h"

namespace {

using AppTheme::TextRole;
using AppTheme::Tone;

// Cap on item lines per card: a cart with 6 items shows 4 lines plus a line counting the other 2.
constexpr int kShownItems = 4;

// One cart: what was in it and its reminder, fetched when the card is made.
class CartCard : public CardFrame {
public:
    // sent_ starts from row.reminded(), so a cart reminded in an earlier session gets the
    // already-sent button styling as soon as its reminder loads. The whole card is built here,
    // then load() is spawned, and the reminder area holds a busy pulse until it finishes.
    explicit CartCard(const AbandonedCartRow& row) : row_(row), sent_(row.reminded()) {
        setObjectName(QStringLiteral("cartCard"));
        setProperty("cartId", row.id);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(AppTheme::space::lg, AppTheme::space::md, AppTheme::space::lg, AppTheme::space::md);
        col->setSpacing(AppTheme::space::sm);
        auto* top = new QHBoxLayout;
        auto* start = new QVBoxLayout;
        start->setSpacing(AppTheme::space::xxs);
        start->addWidget(kit::label(row.name, TextRole::BodyStrong));
        auto* phone = kit::label(phone_text::shown(row.phone), TextRole::Meta, Tone::Muted);
        start->addWidget(phone);
        auto* idle = kit::label(AbandonedCartsScreen::idle(row.hoursIdle), TextRole::Meta, Tone::Muted);
        idle->setObjectName(QStringLiteral("cartIdle"));
        start->addWidget(idle);
        top->addLayout(start, 1);
        auto* end = new QVBoxLayout;
        end->setSpacing(AppTheme::space::xxs);
        auto* total = kit::label(Fmt::money(row.total, row.currency), TextRole::BodyStrong);
        total->setLogicalAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        end->addWidget(total);
        // Exactly one item gets the singular wording; any other count, zero included, gets the
        // number followed by the plural word.
        auto* count = kit::label(row.itemsCount == 1 ? QStringLiteral("منتج واحد")
                                                      : QString::number(row.itemsCount) + QStringLiteral(" منتجات"),
                                 TextRole::Meta, Tone::Muted);
        count->setObjectName(QStringLiteral("cartCount"));
        count->setLogicalAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        end->addWidget(count);
        end->addStretch(1);
        top->addLayout(end);
        col->addLayout(top);
        col->addWidget(kit::divider());
        // Clamped so a cart with fewer than four items shows only the items it has, and an empty
        // cart shows none.
        const int shown = std::min<int>(kShownItems, static_cast<int>(row.items.size()));
        for (int i = 0; i < shown; ++i) {
            const Json& item = row.items[static_cast<size_t>(i)];
            auto* line = new QHBoxLayout;
            auto* name = new ElidedLabel(formatters::asString(json::field(item, "name")));
            name->setObjectName(QStringLiteral("cartItem"));
            name->setFont(AppTheme::font(TextRole::Body));
            line->addWidget(name, 1);
            auto* qty = kit::label(QStringLiteral("×") + QString::number(formatters::asInt(json::field(item, "quantity"))),
                                   TextRole::Meta, Tone::Muted);
            // Forced left-to-right so the "×" sign stays before the number inside the
            // right-to-left layout.
            qty->setLayoutDirection(Qt::LeftToRight);
            line->addWidget(qty);
            col->addLayout(line);
        }
        // The remainder is items.size() - kShownItems, so 7 items gives "and 3 others".
        if (row.items.size() > kShownItems) {
            auto* more = kit::label(QStringLiteral("و") + QString::number(row.items.size() - kShownItems) + QStringLiteral(" غيرها…"),
                                    TextRole::Meta, Tone::Muted);
            more->setObjectName(QStringLiteral("cartMore"));
            col->addWidget(more);
        }
        // A separate layout so showReminder can clear and refill only this part of the card.
        reminderArea_ = new QVBoxLayout;
        col->addLayout(reminderArea_);
        auto* pulse = new BusyPulse;
        pulse->setFixedSize(AppTheme::size::busy, AppTheme::size::busy);
        reminderArea_->addWidget(pulse, 0, Qt::AlignHCenter);
        async::spawn(load());
    }

private:
    // The id is copied before the co_await so the request does not depend on the card's members.
    // On failure reminder_ stays empty, and showReminder falls back to the warning note.
    QCoro::Task<> load() {
        QPointer<CartCard> self(this);
        const QString id = row_.id;
        auto call = async::attempt(AbandonedCartsService::reminder(id));
        auto answer = co_await std::move(call);
        // The card can be destroyed while the request is pending (for example when render clears
        // the list), so nothing of the card is touched after that.
        if (!self) co_return;
        if (answer) reminder_ = *answer;
        showReminder();
    }

    void showReminder() {
        kit::clearLayout(reminderArea_);
        // No reminder (failed fetch) or one the server says cannot be sent: a warning note with
        // the server's hint, or a generic message when there is no hint.
        if (!reminder_ || !reminder_->can) {
            auto* note = new CardFrame;
            note->setObjectName(QStringLiteral("reminderNote"));
            note->setFill(AppTheme::tileBg(AppTheme::warning));
            note->setBorderless();
            auto* h = new QHBoxLayout(note);
            h->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::md, AppTheme::space::sm);
            const QString hint = reminder_ && !reminder_->hint.isEmpty() ? reminder_->hint : QStringLiteral("تعذّر تحضير الرسالة.");
            h->addWidget(kit::paragraph(hint, TextRole::Meta, Tone::Warning), 1);
            reminderArea_->addWidget(note);
            return;
        }
        // The button exists only when a reminder can be sent; button_ stays null otherwise, which
        // is why styleButton checks it.
        button_ = new QPushButton;
        button_->setObjectName(QStringLiteral("remindButton"));
        button_->setMinimumHeight(AppTheme::size::buttonHeight);
        QObject::connect(button_, &QPushButton::clicked, this, [this] { open(); });
        reminderArea_->addWidget(button_);
        styleButton();
    }

    // The "kind" property selects the stylesheet look. Qt does not re-evaluate property selectors
    // on its own, so the unpolish/polish pair below re-applies the style after each change.
    void styleButton() {
        if (!button_) return;
        button_->setProperty("kind", sent_ ? QStringLiteral("info") : QStringLiteral("whatsapp"));
        button_->setText(sent_ ? QStringLiteral("ذكّرته — افتح المحادثة مرة أخرى") : QStringLiteral("ذكّر الزبون على واتساب"));
        button_->setIcon(app_icon::icon(sent_ ? QStringLiteral("checkmark") : QStringLiteral("cart"), AppTheme::onPrimary,
                                        AppTheme::size::iconSm));
        button_->style()->unpolish(button_);
        button_->style()->polish(button_);
    }

    // An empty link does nothing. Otherwise the button is turned to its sent look before any
    // server answer, then two independent tasks run: one marks the cart reminded, the other opens
    // the link.
    void open() {
        const QString link = reminder_ ? reminder_->waLink : QString();
        if (link.isEmpty()) return;
        sent_ = true;
        styleButton();
        const QString id = row_.id;
        // The id is passed as an argument rather than captured. A coroutine lambda's captures die
        // with the temporary lambda, but its parameters are copied into the coroutine frame, so
        // the task can outlive both the lambda and the card.
        async::spawn([](QString id) -> QCoro::Task<> {
            auto call = async::attempt(AbandonedCartsService::markReminded(id));
            (void)co_await std::move(call);  // the button has turned already; a failure is not shown
        }(id));
        // The link comes from the server: only a web link with a host is opened.
        async::spawn([](QPointer<QWidget> self, QString link) -> QCoro::Task<> {
            auto opening = async::attempt(platform_env::launchExternalSafe(link));
            const auto opened = co_await std::move(opening);
            // The snack appears when the launch call failed or reported false, and only if the
            // card still exists.
            if (!(opened && *opened) && self) common::showAppSnack(self, QStringLiteral("تعذّر فتح واتساب."), true);
        }(QPointer<QWidget>(this), link));
    }

    AbandonedCartRow row_;
    // Empty until load() succeeds; open() reads the WhatsApp link from it.
    std::optional<AbandonedCartReminder> reminder_;
    // True once the cart was reminded, whether from the row or from a click here; it picks the
    // button's look.
    bool sent_;
    QVBoxLayout* reminderArea_ = nullptr;
    QPushButton* button_ = nullptr;
};

}  // namespace

// rows empty (no value) means the first answer has not arrived, so only the skeleton shows. An
// empty vector means loaded with no carts, or a failed load.
struct AbandonedCartsScreen::Impl {
    AbandonedCartsScreen* q;
    std::optional<std::vector<AbandonedCartRow>> rows;
    QString error;
    QWidget* skeleton = nullptr;
    QWidget* content = nullptr;
    kit::Label* errorLine = nullptr;
    QVBoxLayout* list = nullptr;
    // Hands out a ticket per load so only the most recent request's answer is applied.
    kit::Latest seq;

    // Rebuilds the whole list on every call, so every card is made again and fetches its reminder
    // again.
    void render() {
        skeleton->setVisible(!rows);
        content->setVisible(rows.has_value());
        errorLine->setText(error);
        errorLine->setVisible(!error.isEmpty());
        kit::clearLayout(list);
        if (!rows) return;
        if (rows->empty()) {
            auto* empty = new QWidget;
            empty->setObjectName(QStringLiteral("cartsEmpty"));
            auto* v = new QVBoxLayout(empty);
            v->setContentsMargins(0, AppTheme::space::xl, 0, AppTheme::space::xl);
            v->addWidget(kit::icon(QStringLiteral("cart"), AppTheme::size::icon * 2, AppTheme::hint), 0, Qt::AlignHCenter);
            auto* title = kit::label(QStringLiteral("لا توجد سلات متروكة"), TextRole::BodyStrong);
            title->setLogicalAlignment(Qt::AlignCenter);
            v->addWidget(title);
            auto* text = kit::paragraph(QStringLiteral("تظهر هنا السلال التي كتب فيها الزبون رقمه ولم يُكمل، بعد مرور يوم عليها."),
                                        TextRole::Meta, Tone::Muted);
            text->setLogicalAlignment(Qt::AlignCenter);
            v->addWidget(text);
            list->addWidget(empty);
            return;
        }
        for (const AbandonedCartRow& r : *rows) list->addWidget(new CartCard(r));
    }

    // The error is cleared up front, but rows are left alone, so the previous cards stay visible
    // while a refresh is pending.
    QCoro::Task<> load() {
        QPointer<AbandonedCartsScreen> self(q);
        const int ticket = seq.ask();
        error.clear();
        errorLine->hide();
        auto call = async::attempt(AbandonedCartsService::list());
        auto answer = co_await std::move(call);
        // With two quick refreshes, the first request's ticket is no longer the newest. If its
        // answer arrives after the second one, it is dropped instead of overwriting newer data.
        if (!self || !seq.isNewest(ticket)) co_return;
        if (answer) {
            rows = *answer;
        } else {
            error = QStringLiteral("تعذّر تحميل السلات");
            rows = std::vector<AbandonedCartRow>{};
        }
        render();
    }
};

// Builds the refresh action, the skeleton and the hidden content (explanation card, error line,
// card list), then starts the first load.
AbandonedCartsScreen::AbandonedCartsScreen(QWidget* parent)
    : kit::Page(QStringLiteral("السلات المتروكة"), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("abandonedCartsScreen"));
    setPageKey(QStringLiteral("abandoned-carts"), Aid::Lesson);
    d->q = this;
    auto* refresh = card_ui::iconButton(QStringLiteral("refreshCarts"), QStringLiteral("arrow_clockwise"),
                                             QStringLiteral("تحديث"), AppTheme::ink);
    QObject::connect(refresh, &QToolButton::clicked, this, [this] { reload(); });
    addAction(refresh);

    ListSkeleton::Options sk;
    sk.count = 5;
    sk.fixed = true;
    d->skeleton = new ListSkeleton(sk);
    column()->addWidget(d->skeleton);
    d->content = new QWidget;
    auto* col = new QVBoxLayout(d->content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(AppTheme::space::md);
    auto* explain = new CardFrame;
    explain->setObjectName(QStringLiteral("cartsExplain"));
    explain->setFill(AppTheme::backdrop);
    explain->setBorderless();
    auto* e = new QVBoxLayout(explain);
    e->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
    e->addWidget(kit::paragraph(
        QStringLiteral("هنا الزبائن الذين ملؤوا سلّتهم وكتبوا رقمهم عند إتمام الطلب ولم يُكملوا، ومرّ عليها أكثر من يوم. "
                       "اضغط «ذكّر الزبون» فيُفتح واتساب لديك والرسالة مكتوبة — أنت من يضغط إرسال، نحن لا نرسل أي رسالة."),
        TextRole::Meta, Tone::Muted));
    col->addWidget(explain);
    d->errorLine = kit::label(QString(), TextRole::Body, Tone::Danger);
    d->errorLine->setObjectName(QStringLiteral("cartsError"));
    d->errorLine->hide();
    col->addWidget(d->errorLine);
    d->list = new QVBoxLayout;
    d->list->setSpacing(AppTheme::space::md);
    col->addLayout(d->list);
    column()->addWidget(d->content);
    // Hidden until render sees rows, so the explanation does not flash above an empty list.
    d->content->hide();
    reload();
}

AbandonedCartsScreen::~AbandonedCartsScreen() = default;

// Each call spawns a fresh load; overlapping calls are sorted out by the ticket check in
// Impl::load.
void AbandonedCartsScreen::reload() { async::spawn(d->load()); }

// Anything under 48 hours, zero included, reads as yesterday. Past that, whole days are hours /
// 24, truncated: 71 hours gives 2 days (the dual wording), 72 gives "3 أيام", and 264 gives 11,
// which is above 10 and takes the other plural form.
QString AbandonedCartsScreen::idle(int64_t hours) {
    if (hours < 48) return QStringLiteral("منذ أمس");
    const int64_t days = hours / 24;
    if (days == 2) return QStringLiteral("منذ يومين");
    if (days > 10) return QStringLiteral("منذ ") + QString::number(days) + QStringLiteral(" يومًا");
    return QStringLiteral("منذ ") + QString::number(days) + QStringLiteral(" أيام");
}
