/*
 * Builds the coupons page: a paged list of coupon tiles from CouponsService, each with an active
 * switch and a delete button, plus a desktop action that opens the new-coupon form in a sheet.
 * CouponsScreen hands building, loading and reloading to Impl, and the tile callbacks call back
 * into Impl through a guarded screen pointer. CouponForm checks its fields with coupon_rules,
 * sends the create, and closes its sheet with true, and only then does Impl reload the list.
 * Removal happens in order: the tile leaves the list, an undo window runs, then the delete is
 * sent; an undo or a failure puts the tile back.
 */
#include "screens/coupons/coupons_screen.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "screens/guidance/guidance_exports.h"
#include "screens/common/utf8.h"
#include "services/customers_service.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "widgets/choice_chip.h"
#include "kit/controls.h"
#include "kit/paged_list.h"
#include "kit/reload.h"
#include "kit/submit.h"
#include "ui/snack.h"
#include "widgets/app_switch.h"
#include "widgets/card_frame.h"
#include "widgets/desktop_narrow.h"
#include "widgets/empty_state.h"
#include "widgets/list_skeleton.h"
#include "widgets/status_chip.h"

namespace {

using AppTheme::TextRole;
using AppTheme::Tone;

// The number of placeholder rows shown while the list loads.
constexpr int kSkeletonRows = 5;
constexpr int kTileGap = 8;
constexpr int kTagBox = 40;
// Opening the picker with no date chosen preselects today plus 30 days.
constexpr int kCouponsFirstExpiryOffsetDays = 30;
// The picker's latest date is today plus 1095 days.
constexpr int kCouponsLastExpiryDays = 1095;  // three years
// The form's width hint in the sheet; sizeHint leaves the height to the layout.
constexpr int kFormWidth = 460;

// `ltr` is for codes and numbers, so that Latin text and digits run left to right inside the
// right-to-left page.
QLineEdit* field(const QString& objectName, const QString& hint, bool ltr = false) {
    auto* f = new QLineEdit;
    f->setObjectName(objectName);
    f->setPlaceholderText(hint);
    f->setMinimumHeight(AppTheme::size::fieldHeight);
    if (ltr) f->setLayoutDirection(Qt::LeftToRight);
    return f;
}

// Only fields that are validated pass an error line, and it sits under the input.
QWidget* couponsLabelled(kit::Label* caption, QWidget* input, kit::Label* error = nullptr) {
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(AppTheme::space::xs);
    v->addWidget(caption);
    v->addWidget(input);
    if (error) v->addWidget(error);
    return box;
}

// ---- one coupon's row

QWidget* couponTile(const Coupon& c, const QString& currency, std::function<void(AppSwitch*)> wireSwitch,
                    std::function<void()> onDelete) {
    auto* tile = new CardFrame;
    tile->setObjectName(QStringLiteral("couponTile"));
    tile->setProperty("couponId", c.id);
    auto* h = new QHBoxLayout(tile);
    h->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
    h->setSpacing(AppTheme::space::md);
    h->addWidget(kit::iconBox(QStringLiteral("tag"), AppTheme::size::iconSm, AppTheme::warning,
                              AppTheme::tileBg(AppTheme::warning), kTagBox, AppTheme::radiusCard));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(AppTheme::space::xxs);
    auto* top = new QHBoxLayout;
    top->setSpacing(AppTheme::space::sm);
    kit::Label* code = kit::label(c.code, TextRole::BodyStrong);
    code->setObjectName(QStringLiteral("couponCode"));
    code->setLayoutDirection(Qt::LeftToRight);
    top->addWidget(code);
    // isValid decides first; a coupon that is not valid is labelled by isActive, so an active but
    // invalid coupon reads as expired and an inactive one as stopped.
    const QString state = c.isValid ? u("صالح") : (c.isActive ? u("منتهٍ") : u("موقوف"));
    auto* chip = new StatusChip(state, c.isValid ? AppTheme::success : AppTheme::muted);
    chip->setObjectName(QStringLiteral("couponState"));
    top->addWidget(chip);
    top->addStretch(1);
    texts->addLayout(top);
    // A percentage coupon shows its number followed by "%". A fixed coupon shows its value as
    // money in the store's currency.
    const QString value = c.isPercentage() ? Fmt::trimNum(c.value) + u("%") : Fmt::money(c.value, currency);
    // With a use limit the line reads "used/limit", for example 3 and 10 give "3/10". Without a
    // limit it shows the count followed by the word for uses.
    const QString uses = c.maxUses ? Fmt::number(c.usedCount) + u("/") + Fmt::number(*c.maxUses)
                                   : Fmt::number(c.usedCount) + u(" استخدام");
    kit::Label* line = kit::label(u("خصم ") + value + u(" · ") + uses, TextRole::Meta, Tone::Muted);
    line->setObjectName(QStringLiteral("couponLine"));
    texts->addWidget(line);
    h->addLayout(texts, 1);

    // The switch starts from isActive. wireSwitch lets Impl attach the service call, so the tile
    // itself never calls the service.
    auto* toggle = new AppSwitch(c.isActive);
    toggle->setObjectName(QStringLiteral("couponSwitch"));
    wireSwitch(toggle);
    h->addWidget(toggle);
    auto* remove = new QPushButton;
    remove->setObjectName(QStringLiteral("deleteCoupon"));
    remove->setToolTip(u("حذف الكوبون"));
    remove->setFlat(true);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setIcon(app_icon::icon(QStringLiteral("delete"), AppTheme::danger, AppTheme::size::iconSm));
    remove->setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
    // onDelete is captured by value, so the button keeps its own copy of the callback.
    QObject::connect(remove, &QPushButton::clicked, remove, [onDelete] { onDelete(); });
    h->addWidget(remove);
    return tile;
}

// ---- the new-coupon form, in a sheet that closes with true after a create

class CouponForm : public QWidget {
public:
    CouponForm() {
        setObjectName(QStringLiteral("couponForm"));
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(AppTheme::space::xl, AppTheme::space::xl, AppTheme::space::xl, AppTheme::space::xl);
        v->setSpacing(AppTheme::space::md);
        v->addWidget(kit::label(u("كوبون جديد"), TextRole::Title));

        code_ = field(QStringLiteral("couponCodeField"), QStringLiteral("SALE20"), true);
        // This is only a keyboard hint; send uppercases the code itself.
        code_->setInputMethodHints(Qt::ImhUppercaseOnly);
        codeError_ = kit::errorLine(QStringLiteral("couponCodeError"));
        v->addWidget(couponsLabelled(kit::label(u("كود الكوبون"), TextRole::Caption, Tone::Muted), code_, codeError_));

        auto* types = new QHBoxLayout;
        types->setSpacing(AppTheme::space::xs);
        percent_ = new ChoiceChip(u("نسبة %"), QStringLiteral("couponTypePercentage"));
        fixed_ = new ChoiceChip(u("مبلغ ثابت"), QStringLiteral("couponTypeFixed"));
        // autoExclusive keeps exactly one chip checked. Only percent_'s toggled signal is
        // connected, because percent_ turning off means fixed_ was chosen.
        for (ChoiceChip* c : {percent_, fixed_}) {
            c->setCheckable(true);
            c->setAutoExclusive(true);
            types->addWidget(c, 1);
        }
        // Matches type_'s initial value of "percentage".
        percent_->setChecked(true);
        QObject::connect(percent_, &QPushButton::toggled, this, [this](bool on) {
            type_ = on ? QStringLiteral("percentage") : QStringLiteral("fixed");
            redraw();
        });
        v->addLayout(types);

        value_ = field(QStringLiteral("couponValueField"), QStringLiteral("0"), true);
        value_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        valueCaption_ = kit::label(QString(), TextRole::Caption, Tone::Muted);
        valueError_ = kit::errorLine(QStringLiteral("couponValueError"));
        v->addWidget(couponsLabelled(valueCaption_, value_, valueError_));

        auto* limits = new QHBoxLayout;
        limits->setSpacing(AppTheme::space::md);
        minimum_ = field(QStringLiteral("couponMinimumField"), u("اختياري"), true);
        minimum_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        uses_ = field(QStringLiteral("couponUsesField"), u("اختياري"), true);
        uses_->setInputMethodHints(Qt::ImhDigitsOnly);
        limits->addWidget(couponsLabelled(kit::label(u("حد أدنى للطلب"), TextRole::Caption, Tone::Muted), minimum_), 1);
        limits->addWidget(couponsLabelled(kit::label(u("حد الاستخدام"), TextRole::Caption, Tone::Muted), uses_), 1);
        v->addLayout(limits);

        expiry_ = new QPushButton;
        expiry_->setObjectName(QStringLiteral("couponExpiry"));
        expiry_->setIcon(app_icon::icon(QStringLiteral("calendar"), AppTheme::muted, AppTheme::size::iconSm));
        expiry_->setMinimumHeight(AppTheme::size::fieldHeight);
        expiry_->setCursor(Qt::PointingHandCursor);
        // Spawned so the click returns at once while the picker sheet stays open.
        QObject::connect(expiry_, &QPushButton::clicked, this, [this] { async::spawn(pickDate()); });
        v->addWidget(couponsLabelled(kit::label(u("تاريخ الانتهاء (اختياري)"), TextRole::Caption, Tone::Muted), expiry_));

        // A message goes as soon as its field changes; the next press checks again.
        QObject::connect(code_, &QLineEdit::textChanged, this, [this] { kit::setError(codeError_, std::nullopt); });
        QObject::connect(value_, &QLineEdit::textChanged, this, [this] { kit::setError(valueError_, std::nullopt); });

        submit_ = new kit::BusyButton(u("إنشاء الكوبون"), QStringLiteral("createCoupon"));
        v->addWidget(submit_);
        QPointer<CouponForm> self(this);
        // The form pointer is guarded because the sheet may be destroyed while the submit runs.
        // The send task is awaited, so the submit task ends only when send does.
        kit::submit(submit_, [self]() -> QCoro::Task<> {
            if (!self) co_return;
            auto sending = self->send();
            co_await std::move(sending);
        });
        // Fills the value caption and the expiry button's text before the form is first shown.
        redraw();
    }

    QSize sizeHint() const override { return {kFormWidth, QWidget::sizeHint().height()}; }

private:
    void redraw() {
        const bool percentage = type_ == QLatin1String("percentage");
        // For a fixed amount the caption names the store's currency.
        valueCaption_->setText(percentage ? u("نسبة الخصم (%)") : u("قيمة الخصم (") + ApiClient::currency + u(")"));
        expiry_->setText(expiresAt_ ? Fmt::shortDate(*expiresAt_) : u("بدون انتهاء"));
    }

    bool validate() {
        // Both checks run and both messages are set, so every field error shows at the same time
        // rather than only the first one.
        const std::optional<QString> codeMessage = coupon_rules::codeError(code_->text());
        const std::optional<QString> valueMessage =
            coupon_rules::valueError(value_->text(), type_ == QLatin1String("percentage"));
        kit::setError(codeError_, codeMessage);
        kit::setError(valueError_, valueMessage);
        return !codeMessage && !valueMessage;
    }

    // Field messages stop it before anything is sent; a refusal keeps every value.
    QCoro::Task<> send() {
        if (!validate()) co_return;
        QPointer<CouponForm> self(this);
        // Trimmed and uppercased, so " sale20 " is sent as "SALE20".
        const QString code = code_->text().trimmed().toUpper();
        const QString type = type_;
        // The fallback to 0 cannot be reached in practice, because validate has already rejected a
        // value that does not parse.
        const double value = formatters::parseTypedNumber(value_->text().trimmed()).value_or(0);
        // An empty or unparsable minimum becomes nullopt. The use limit follows the same rule
        // through wholeNumber.
        const std::optional<double> minimum = formatters::parseTypedNumber(minimum_->text().trimmed());
        const std::optional<int> uses = coupon_rules::wholeNumber(uses_->text());
        // Every value is read into a local before the first await, so the request does not depend
        // on the form's members afterwards.
        const std::optional<QDateTime> expires = expiresAt_;
        auto creating = CouponsService::create(code, type, value, minimum, uses, expires);
        (void)co_await std::move(creating);
        // Closes with true, which createCoupon takes as the signal to reload the list.
        if (self) app_sheet::close(self, QVariant(true));
    }

    QCoro::Task<> pickDate() {
        QPointer<CouponForm> self(this);
        // The picker is limited to the range from today to today plus kCouponsLastExpiryDays, and
        // a date already chosen is preselected again.
        const QDate today = app_clock::now().date();
        auto* picker = new QCalendarWidget;
        picker->setObjectName(QStringLiteral("couponDatePicker"));
        picker->setMinimumDate(today);
        picker->setMaximumDate(today.addDays(kCouponsLastExpiryDays));
        picker->setSelectedDate(expiresAt_ ? expiresAt_->date() : today.addDays(kCouponsFirstExpiryOffsetDays));
        // Both a single click and activation close the sheet with the chosen date.
        QObject::connect(picker, &QCalendarWidget::clicked, picker,
                         [picker](const QDate& day) { app_sheet::close(picker, QVariant(day)); });
        QObject::connect(picker, &QCalendarWidget::activated, picker,
                         [picker](const QDate& day) { app_sheet::close(picker, QVariant(day)); });
        auto showing = app_sheet::showAppSheet(this, picker);
        const app_sheet::Result chosen = co_await std::move(showing);
        // A dismissed sheet gives no result, and a result that is not a date is ignored, so the
        // earlier expiry stays.
        if (!self || !chosen || !chosen->canConvert<QDate>()) co_return;
        // The expiry is set to midnight at the start of the chosen day.
        expiresAt_ = QDateTime(chosen->toDate(), QTime(0, 0));
        redraw();
    }

    // Holds either "percentage" or "fixed"; it is set only by the chip toggle.
    QString type_ = QStringLiteral("percentage");
    std::optional<QDateTime> expiresAt_;
    QLineEdit* code_;
    kit::Label* codeError_;
    ChoiceChip* percent_;
    ChoiceChip* fixed_;
    QLineEdit* value_;
    kit::Label* valueCaption_;
    kit::Label* valueError_;
    QLineEdit* minimum_;
    QLineEdit* uses_;
    QPushButton* expiry_;
    kit::BusyButton* submit_;
};

}  // namespace

namespace coupon_rules {

// The only rule is that the code is not blank after trimming.
std::optional<QString> codeError(const QString& code) {
    if (code.trimmed().isEmpty()) return u("أدخل الكود");
    return std::nullopt;
}

// For example, "0" or "abc" is rejected as invalid; "150" is rejected for a percentage but
// accepted for a fixed amount.
std::optional<QString> valueError(const QString& value, bool percentage) {
    const std::optional<double> n = formatters::parseTypedNumber(value.trimmed());
    if (!n || *n <= 0) return u("أدخل قيمة صحيحة");
    if (percentage && *n > 100) return u("النسبة ≤ 100");
    return std::nullopt;
}

// The text is trimmed and its digits are made Latin before toInt. Empty text or "2.5" gives
// nullopt, which means no limit is sent.
std::optional<int> wholeNumber(const QString& text) {
    bool ok = false;
    const int n = formatters::toLatinDigits(text.trimmed()).toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

}  // namespace coupon_rules

// Owned by CouponsScreen through unique_ptr, so it lives exactly as long as the page. `q` points
// back to the page.
struct CouponsScreen::Impl {
    CouponsScreen* q;
    kit::PagedList<Coupon>* list = nullptr;

    explicit Impl(CouponsScreen* screen) : q(screen) {}

    void build() {
        ListSkeletonOptions skeleton;
        skeleton.count = kSkeletonRows;
        list = new kit::PagedList<Coupon>(new ListSkeleton(skeleton));
        // The list scrolls with the page's own scroll body instead of having its own scroll area.
        list->useOuterScroll();
        list->rowsLayout()->setSpacing(kTileGap);
        list->loadView()->setObjectName(QStringLiteral("couponsLoad"));
        EmptyStateOptions options;
        options.hint = u("خصم صغير بأوّل أسبوع بيشجّع الناس يجرّبوا متجرك.");
        options.mascot = true;
        options.tutorialCard = new TutorialCard(QStringLiteral("coupons"));
        auto* empty = new EmptyState(u("أوّل كوبون بيجيب زبون جديد"), options);
        empty->setObjectName(QStringLiteral("couponsEmpty"));
        list->setEmpty(empty);
        // The page argument is ignored, so every fetch asks CouponsService::list for the whole
        // list.
        list->setFetch([](int) { return CouponsService::list(); });
        QPointer<CouponsScreen> self(q);
        // The row callbacks hold a guarded page pointer and a copy of the coupon, so a press that
        // arrives after the page is gone does nothing.
        list->setRow([self](const Coupon& c) {
            return couponTile(
                c, ApiClient::currency,
                [self, c](AppSwitch* toggle) {
                    if (self) self->d->wireSwitch(toggle, c);
                },
                [self, c] {
                    if (self) async::spawn(self->d->remove(c));
                });
        });
        q->column()->addWidget(list, 1);

        auto* create = new QPushButton(u("كوبون جديد"));
        create->setObjectName(QStringLiteral("newCoupon"));
        create->setProperty("kind", QStringLiteral("filled"));
        create->setCursor(Qt::PointingHandCursor);
        create->setIcon(app_icon::icon(QStringLiteral("add"), AppTheme::onPrimary, AppTheme::size::iconSm));
        // Capturing `this` is sound for as long as `q` lives, because `q` owns Impl and is the
        // connection's context.
        QObject::connect(create, &QPushButton::clicked, q, [this] { async::spawn(createCoupon()); });
        q->addAction(new DesktopCommand(create));
    }

    void load() { list->reload(); }

    // The list is reloaded only when the form closed with true, that is, after a create.
    QCoro::Task<> createCoupon() {
        QPointer<CouponsScreen> self(q);
        auto* form = new CouponForm;
        auto showing = app_sheet::showAppSheet(q, form);
        const app_sheet::Result done = co_await std::move(showing);
        if (self && done && done->toBool()) self->d->load();
    }

    // The store flips the coupon, whatever the switch wished: the switch takes no second
    // press until the answer (two quick presses would flip it back), and the list shows the
    // store's answer. A refusal puts the switch back; a lost answer reads the list again.
    void wireSwitch(AppSwitch* toggle, const Coupon& coupon) {
        QPointer<CouponsScreen> self(q);
        const QString id = coupon.id;
        kit::SubmitOptions options;
        options.refresh = [self]() -> QCoro::Task<> {
            if (!self) co_return;
            auto reading = self->d->list->reloaded();
            co_await std::move(reading);
        };
        // The wished state is ignored: the service flips the coupon by id, and the list is then
        // read again so the tile is rebuilt from the stored value.
        kit::submitSwitch(toggle, [self, id](bool) -> QCoro::Task<> {
            auto switching = CouponsService::toggle(id);
            co_await std::move(switching);
            if (!self) co_return;
            auto reading = self->d->list->reloaded();
            co_await std::move(reading);
        }, options);
    }

    QCoro::Task<> remove(Coupon coupon) {
        const QString id = coupon.id;
        // The tile is taken out at once. An empty result means no listed coupon has this id, so
        // there is nothing to undo.
        auto removed = list->remove([&id](const Coupon& c) { return c.id == id; });
        if (!removed) co_return;
        QPointer<CouponsScreen> self(q);
        const QString message = u("انحذف الكوبون «") + coupon.code + u("»");
        // Resolves to false when the merchant presses undo, and the tile is then put back.
        auto waiting = common::undoWindow(q, message);
        const bool goAhead = co_await std::move(waiting);
        if (!goAhead) {
            if (self) self->d->putBack(*removed);
            co_return;
        }
        // Sent whether or not the page is still open: the merchant was told it is gone.
        auto deleting = CouponsService::del(coupon.id);
        auto attempting = async::attempt(std::move(deleting));
        auto result = co_await std::move(attempting);
        // A successful result ends the task here. A failure puts the tile back and shows the
        // error, but only while the page is still open.
        if (!self || result) co_return;
        self->d->putBack(*removed);
        common::showAppSnack(self, result.error(), true);
    }

    // At its former place, or the end of a list that has become shorter; never twice (a
    // reload may have brought it back already).
    void putBack(kit::PagedList<Coupon>::Removed removed) {
        // The ids are checked first, because a reload during the undo window or the delete may
        // already have brought the coupon back.
        for (const Coupon& c : list->items())
            if (c.id == removed.item.id) return;
        list->putBack(std::move(removed));
    }
};

// build runs before the reload hook and the first load, because both use the list that build
// creates.
CouponsScreen::CouponsScreen(QWidget* parent)
    : kit::Page(QString::fromUtf8("الكوبونات"), Body::Scroll, parent), d(std::make_unique<Impl>(this)) {
    setObjectName(QStringLiteral("couponsScreen"));
    setPageKey(QStringLiteral("coupons"), Aid::Help);
    d->build();
    kit::setReload(this, [this] { reload(); });
    d->load();
}

CouponsScreen::~CouponsScreen() = default;

// The same path the reload hook takes; it re-reads the list from the start.
void CouponsScreen::reload() { d->load(); }
