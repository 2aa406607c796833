/*
 * Builds the order edit page: editable lines with quantity steppers and prices, delivery fields, a
 * discount chooser with estimated totals, and a search sheet for adding products. Impl::build
 * stacks five views (skeleton, load error, editor, blocked notice, result), and sync() picks the
 * visible one from loading, loadError, state and result, then refreshes every enabled state and
 * sum. load() fills the drafts and fields from the service and records a signature of the form;
 * isDirty compares against it for the unsaved guard. save() sends the lines, shipping, address,
 * notes and an optional manual discount. On success the editor gives way to a result view that can
 * message the customer and pop back with whether anything changed.
 */
#include "screens/orders/order_edit_screen.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "core/platform_env.h"
#include "core/wa_phone.h"
#include "models/order_edit.h"
#include "screens/common/timing.h"
#include "screens/orders/item_thumb.h"
#include "screens/orders/order_edit_style.h"
#include "screens/orders/order_ui.h"
#include "services/order_edit_service.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "widgets/choice_chip.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "ui/tap_surface.h"
#include "widgets/brand_logo.h"
#include "widgets/busy_pulse.h"
#include "widgets/card_frame.h"
#include "widgets/country_phone_field.h"
#include "widgets/error_retry.h"
#include "widgets/list_skeleton.h"
#include "widgets/section_card.h"
#include "widgets/sticky_action_bar.h"
#include "widgets/unsaved_guard.h"

namespace {

using AppTheme::TextRole;
using AppTheme::Tone;

// Whole-field pattern for quantities: ASCII, Arabic-Indic and extended Arabic-Indic digits only.
// It also matches the empty string, so the field can be cleared while typing.
const QRegularExpression kDigits(QStringLiteral("[0-9\u0660-\u0669\u06F0-\u06F9]*"));
// Digits and a decimal point; Arabic-Indic digits and the Arabic separator are read too.
const QRegularExpression kDecimal(QStringLiteral("[0-9\u0660-\u0669\u06F0-\u06F9.\u066B]*"));

// A rounded panel tinted with the colour: its icon and bold title, and the body below.
QWidget* orderEditNotice(const QString& objectName, const QColor& color, const QString& icon, const QString& title,
                const QString& body) {
    // The frame is filled with the colour's tile tint and has no border; the same colour tints
    // both the icon and the title.
    CardFrame* frame = order_ui::box(AppTheme::tileBg(color), {}, order_edit_style::noticeRadius);
    frame->setObjectName(objectName);
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
    v->setSpacing(AppTheme::space::xs);
    auto* head = new QHBoxLayout;
    head->setSpacing(AppTheme::space::sm);
    head->addWidget(kit::icon(icon, order_edit_style::noticeIcon, color), 0, Qt::AlignTop);
    kit::Label* t = kit::paragraph(title, TextRole::BodyStrong);
    t->setToneColor(color);
    t->setObjectName(objectName + QStringLiteral("Title"));
    head->addWidget(t, 1);
    v->addLayout(head);
    // An empty body leaves only the heading row.
    if (!body.isEmpty()) {
        kit::Label* b = kit::paragraph(body, TextRole::Body);
        b->setObjectName(objectName + QStringLiteral("Body"));
        v->addWidget(b);
    }
    return frame;
}

// A sum row: the label grey at the start, the value at the end.
struct SumRow {
    QWidget* row = nullptr;
    kit::Label* label = nullptr;
    kit::Label* value = nullptr;
};
// The value starts empty and is filled by sync. Muted rows show it in the grey label style, the
// others in bold.
SumRow sumRow(const QString& objectName, const QString& label, bool muted) {
    SumRow r;
    r.row = new QWidget;
    r.row->setObjectName(objectName);
    auto* h = new QHBoxLayout(r.row);
    h->setContentsMargins(0, AppTheme::space::xxs, 0, AppTheme::space::xxs);
    r.label = kit::label(label, TextRole::Label, Tone::Muted);
    h->addWidget(r.label);
    h->addStretch(1);
    r.value = muted ? kit::label({}, TextRole::Label, Tone::Muted) : kit::label({}, TextRole::BodyStrong);
    r.value->setObjectName(objectName + QStringLiteral("Value"));
    h->addWidget(r.value);
    return r;
}

// The icon set has no minus: a short bar in the icon colour, drawn like the set's glyphs.
QIcon minusIcon() {
    // Drawn at twice the icon size with a device pixel ratio of 2, so it stays sharp and is laid
    // out at the icon's logical size. With an icon size of 16, the bar runs from x 3.2 to 12.8 at
    // y 8, in logical units.
    const int px = AppTheme::size::iconSm;
    QImage image(px * 2, px * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2.0);
    image.fill(0u);  // nothing drawn yet
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppTheme::ink, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(px * 0.2, px / 2.0), QPointF(px * 0.8, px / 2.0));
    p.end();
    return QIcon(QPixmap::fromImage(image));
}

// Plus uses the icon set's add glyph; minus uses the bar drawn above. Both get the same fixed
// square size.
QPushButton* stepButton(const QString& objectName, bool plus) {
    auto* b = new QPushButton;
    b->setObjectName(objectName);
    b->setToolTip(plus ? QStringLiteral("زِد") : QStringLiteral("أنقِص"));
    b->setIcon(plus ? app_icon::icon(QStringLiteral("add"), AppTheme::ink, AppTheme::size::iconSm) : minusIcon());
    b->setIconSize(QSize(AppTheme::size::iconSm, AppTheme::size::iconSm));
    b->setFixedSize(order_edit_style::stepButton, order_edit_style::stepButton);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QLineEdit* orderEditLineField(const QString& objectName, const QString& hint = {}) {
    auto* e = new QLineEdit;
    e->setObjectName(objectName);
    e->setPlaceholderText(hint);
    e->setFixedHeight(AppTheme::size::fieldHeight);
    return e;
}

// A caption over a field, with an optional suffix after it.
QWidget* orderEditLabelled(const QString& caption, QWidget* field, const QString& suffix = {}) {
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(AppTheme::space::xs);
    v->addWidget(kit::label(caption, TextRole::Caption, Tone::Muted));
    // Without a suffix the field fills the column. With one, the field stretches and the suffix
    // label sits after it, as the last label in the box; deliveryCard depends on that order to
    // find it.
    if (suffix.isEmpty()) {
        v->addWidget(field);
    } else {
        auto* h = new QHBoxLayout;
        h->setSpacing(AppTheme::space::sm);
        h->addWidget(field, 1);
        h->addWidget(kit::label(suffix, TextRole::Label, Tone::Muted));
        v->addLayout(h);
    }
    return box;
}

// ---------------------------------------------------------------- add-product sheet

using PickSlot = std::shared_ptr<std::optional<OrderEditPick>>;

// Search sheet for picking a product to add. It writes the chosen pick into the shared slot and
// closes itself, and the caller reads the slot after the sheet ends, so dismissing the sheet
// without a pick leaves the slot empty.
class AddProductSheet : public QWidget {
public:
    // inOrder reports how many units of a variant the order already holds, which the rows use to
    // work out what is left. height fixes the sheet's height for its whole life.
    AddProductSheet(QString orderId, std::function<int64_t(const QString&)> inOrder, PickSlot slot, int height)
        : orderId_(std::move(orderId)), inOrder_(std::move(inOrder)), slot_(std::move(slot)), height_(height) {
        setObjectName(QStringLiteral("addProductSheet"));
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg);
        v->setSpacing(AppTheme::space::sm);
        v->addWidget(kit::label(QStringLiteral("أضف منتجًا إلى الطلب"), TextRole::Heading));
        auto* fieldRow = new QHBoxLayout;
        field_ = orderEditLineField(QStringLiteral("addProductSearch"), QStringLiteral("اكتب اسم المنتج…"));
        field_->addAction(app_icon::icon(QStringLiteral("search"), AppTheme::muted), QLineEdit::LeadingPosition);
        fieldRow->addWidget(field_, 1);
        pulse_ = new BusyPulse;
        pulse_->setObjectName(QStringLiteral("addProductBusy"));
        pulse_->setFixedSize(order_edit_style::searchPulse, order_edit_style::searchPulse);
        pulse_->hide();
        fieldRow->addWidget(pulse_);
        v->addLayout(fieldRow);
        error_ = kit::paragraph({}, TextRole::Label, Tone::Danger);
        error_->setObjectName(QStringLiteral("addProductError"));
        v->addWidget(error_);
        hint_ = kit::label({}, TextRole::Label, Tone::Muted);
        hint_->setObjectName(QStringLiteral("addProductHint"));
        hint_->setLogicalAlignment(Qt::AlignCenter);
        v->addWidget(hint_);
        rows_ = new QVBoxLayout;
        rows_->setSpacing(0);
        v->addLayout(rows_);
        v->addStretch(1);
        // Debounce: each keystroke restarts the single-shot timer, so a search starts only after
        // the typing pauses for the full interval.
        timer_.setSingleShot(true);
        timer_.setInterval(timing::kOrderItemSearchMs);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            const QString q = field_->text().trimmed();
            async::spawn(search(q));
        });
        QObject::connect(field_, &QLineEdit::textChanged, this, [this] { onChanged(); });
        // Focus is set on the next turn of the event loop, once the sheet is shown. The QPointer
        // skips it if the field is already gone.
        QTimer::singleShot(0, field_, [f = QPointer<QLineEdit>(field_)] {
            if (f) f->setFocus();
        });
        sync();
    }

    // The sheet keeps its height while results come and go; the width is the sheet's own.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return height_; }
    QSize sizeHint() const override { return QSize(order_edit_style::sheetWidth, height_); }

private:
    // With fewer than two trimmed characters nothing is searched, and the earlier results, busy
    // flag and error are cleared.
    void onChanged() {
        timer_.stop();
        if (field_->text().trimmed().size() >= 2) {
            timer_.start();
        } else {
            results_.clear();
            busy_ = false;
            error_->clear();
            errorText_.clear();
        }
        sync();
    }

    QCoro::Task<> search(QString q) {
        // Each search takes a new sequence number, and an answer is applied only if no newer
        // search has started since. For example, searches for "ab" and then "abc" get 1 and 2, so
        // a late answer for "ab" is dropped.
        const int seq = ++seq_;
        QPointer<AddProductSheet> self(this);
        busy_ = true;
        errorText_.clear();
        sync();
        auto call = OrderEditService::search(orderId_, q);
        auto calling = async::attempt(std::move(call));
        auto answer = co_await std::move(calling);
        if (!self || seq != seq_) co_return;
        // Recorded only for the answer that is applied, so the not-found hint appears only after
        // the current text itself has been searched.
        lastSearched_ = q;
        if (answer) {
            results_ = std::move(*answer);
        } else {
            // A failed search clears the list and shows its error instead.
            results_.clear();
            errorText_ = answer.error();
        }
        busy_ = false;
        sync();
    }

    // The sheet's close value is not read by the caller; the slot alone carries the pick.
    void choose(const OrderEditPick& pick) {
        *slot_ = pick;
        app_sheet::close(this, QVariant(true));
    }

    // Rebuilds the busy pulse, the error, the hint and every result row from scratch on each call.
    void sync() {
        pulse_->setVisible(busy_);
        error_->setText(errorText_);
        error_->setVisible(!errorText_.isEmpty());
        kit::clearLayout(rows_);
        const QString text = field_->text().trimmed();
        QString hint;
        // Hints appear only when there are no results. Text that is too short asks for more
        // letters, and a finished search of exactly the current text says nothing matched. While a
        // search runs, or before the current text has been searched, no hint is shown.
        if (results_.empty()) {
            if (text.size() < 2)
                hint = QStringLiteral("اكتب حرفين أو أكثر");
            else if (!busy_ && lastSearched_ == text)
                hint = QStringLiteral("لم نعثر على منتج بهذا الاسم");
        }
        hint_->setText(hint);
        hint_->setVisible(!hint.isEmpty());
        for (size_t i = 0; i < results_.size(); ++i) {
            if (i > 0) rows_->addWidget(kit::divider());
            rows_->addWidget(pickRow(results_[i]));
        }
    }

    QWidget* pickRow(const OrderEditPick& pick) {
        // Counts the units already in the order, so the subtitle and the sold-out check reflect
        // what remains after them.
        const int64_t inOrder = inOrder_(pick.variantId);
        const std::optional<int64_t> left = order_edit::pickLeft(pick, inOrder);
        // When pickLeft gives no value (no known limit), the pick is never sold out. A sold-out
        // row is still shown but cannot be tapped.
        const bool soldOut = left && *left == 0;
        auto* row = new TapSurface([this, pick] { choose(pick); });
        row->setObjectName(QStringLiteral("addProductPick"));
        row->setEnabled(!soldOut);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(AppTheme::space::xs, AppTheme::space::sm, AppTheme::space::xs, AppTheme::space::sm);
        h->setSpacing(AppTheme::space::md);
        h->addWidget(new ItemThumb(pick.imageUrl));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(AppTheme::space::xxs);
        kit::Label* name = kit::paragraph(pick.name, TextRole::BodyStrong);
        // Caps the product name at two lines.
        name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
        texts->addWidget(name);
        kit::Label* sub = kit::label(order_edit::pickSubtitle(pick, inOrder), TextRole::Caption, Tone::Muted);
        sub->setObjectName(QStringLiteral("addProductPickSubtitle"));
        texts->addWidget(sub);
        h->addLayout(texts, 1);
        h->addWidget(kit::label(Fmt::money(pick.price, ApiClient::currency), TextRole::BodyStrong));
        return row;
    }

    QString orderId_;
    std::function<int64_t(const QString&)> inOrder_;
    PickSlot slot_;
    int height_;
    QLineEdit* field_ = nullptr;
    BusyPulse* pulse_ = nullptr;
    kit::Label* error_ = nullptr;
    kit::Label* hint_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QTimer timer_;
    bool busy_ = false;
    QString errorText_;
    std::vector<OrderEditPick> results_;
    // The query whose answer is shown; it decides whether the not-found hint applies.
    QString lastSearched_;
    // Sequence number of the latest search started.
    int seq_ = 0;
};

}  // namespace

// ---------------------------------------------------------------- the screen

struct OrderEditScreen::Impl {
    // One line with its own two fields.
    struct Draft {
        // The line as it will be sent. Quantity and unitPrice are written here as the merchant
        // edits; the widgets only display them.
        OrderEditLine line;
        QWidget* row = nullptr;
        // Hidden on the first line, so dividers appear only between lines.
        QWidget* topDivider = nullptr;
        QLineEdit* qty = nullptr;
        QLineEdit* price = nullptr;
        QPushButton* minus = nullptr;
        QPushButton* plus = nullptr;
        QPushButton* remove = nullptr;
        kit::Label* total = nullptr;
    };

    OrderEditScreen* q = nullptr;
    QString orderId;
    std::optional<OrderEditState> state;
    QString loadError;
    bool loading = true;
    std::vector<std::unique_ptr<Draft>> drafts;
    // Whether the discount field is read as a percentage of the subtotal rather than as an amount.
    bool percent = false;
    // Set once the merchant types in the discount field or picks its kind. Until then, the order's
    // own discount or coupon stands and no manual discount is sent.
    bool discountTouched = false;
    QString saveError;
    // Set by a successful save. From then on the result view replaces the editor and nothing
    // counts as unsaved.
    std::optional<OrderEditResult> result;
    // Form signature taken right after load; isDirty compares the current signature against it.
    std::optional<QString> savedSig;
    // Hides the shipping, city and address boxes. Their fields still load and are still sent on
    // save.
    bool digital = false;

    UnsavedGuard* guard = nullptr;
    QVBoxLayout* views = nullptr;
    QWidget* skeleton = nullptr;
    QWidget* errorBox = nullptr;
    QWidget* editor = nullptr;
    QWidget* blocked = nullptr;
    QWidget* resultView = nullptr;
    StickyActionBar* bar = nullptr;
    kit::BusyButton* saveButton = nullptr;
    // The save and adding a product: nothing changes the lines while they are sent.
    kit::SubmitGroup* actions = nullptr;

    QVBoxLayout* rows = nullptr;
    QLineEdit* shipping = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* phone = nullptr;  // the number the phone control last handed over
    QLineEdit* city = nullptr;
    QLineEdit* address = nullptr;
    QPlainTextEdit* notes = nullptr;
    QLineEdit* discount = nullptr;
    QVBoxLayout* phoneHolder = nullptr;
    QWidget* shippingBox = nullptr;
    kit::Label* shippingSuffix = nullptr;
    ChoiceChip* amountChip = nullptr;
    ChoiceChip* percentChip = nullptr;
    SumRow subtotalRow, discountRow, couponRow, taxRow, shippingRow, totalRow;
    kit::Label* wasLine = nullptr;
    QVBoxLayout* errorHolder = nullptr;

    QString currency() const { return state ? state->currency : QString(); }
    QString money(double v) const { return Fmt::money(v, currency()); }

    // Copies the drafts' lines in display order; the totals, the sheet's in-order counts and the
    // save all read this copy.
    std::vector<OrderEditLine> lines() const {
        std::vector<OrderEditLine> out;
        for (const auto& d : drafts) out.push_back(d->line);
        return out;
    }
    double shippingValue() const { return order_edit::typedAmount(shipping->text()); }
    double subtotal() const { return order_edit::subtotal(lines()); }
    double manualDiscount() const { return order_edit::manualDiscount(discount->text(), percent, subtotal()); }
    // The order's discount and coupon go in alongside the manual discount and the touched flag, so
    // the estimate can decide which one applies.
    double estimate() const {
        order_edit::EstimateInput in;
        in.subtotal = subtotal();
        in.shipping = shippingValue();
        in.discountTouched = discountTouched;
        in.manualDiscount = manualDiscount();
        in.orderDiscount = state ? state->discountAmount : 0;
        in.hasCoupon = state && state->couponCode.has_value();
        return order_edit::estimate(in);
    }

    // Covers every field the merchant can change, plus each line's id ("null" for a line added
    // here), quantity text and price text, joined with U+0001. Adding, removing or reordering
    // lines therefore changes it too.
    QString sig() const {
        QStringList parts = {shipping->text(), name->text(), phone->text(), city->text(), address->text(),
                             notes->toPlainText(), discount->text(),
                             percent ? QStringLiteral("true") : QStringLiteral("false")};
        for (const auto& d : drafts)
            parts << d->line.id.value_or(QStringLiteral("null")) + QLatin1Char(':') + d->qty->text() +
                         QLatin1Char(':') + d->price->text();
        return parts.join(QChar(0x0001));
    }
    bool isDirty() const {
        // Before the first load there is no baseline, and after a successful save the edit is
        // done, so neither case counts as dirty.
        if (!savedSig || result) return false;
        return sig() != *savedSig;
    }

    // ---- building

    void build() {
        // The lock is created first because the add button built inside buildEditor registers with
        // it.
        actions = new kit::SubmitGroup(q);
        auto* content = new QWidget;
        views = new QVBoxLayout(content);
        views->setContentsMargins(0, 0, 0, 0);
        skeleton = new CardsSkeleton(false, 3);
        views->addWidget(skeleton);
        errorBox = new QWidget;
        errorBox->setObjectName(QStringLiteral("orderEditError"));
        new QVBoxLayout(errorBox);
        views->addWidget(errorBox);
        // The editor is built before the guard, so every field the guard listens to already
        // exists.
        buildEditor();
        views->addWidget(editor);
        blocked = new QWidget;
        new QVBoxLayout(blocked);
        blocked->layout()->setContentsMargins(0, 0, 0, 0);
        views->addWidget(blocked);
        resultView = new QWidget;
        resultView->setObjectName(QStringLiteral("orderEditResult"));
        auto* rv = new QVBoxLayout(resultView);
        rv->setContentsMargins(0, 0, 0, 0);
        rv->setSpacing(order_edit_style::cardGap);
        views->addWidget(resultView);
        views->addStretch(1);

        QPointer<OrderEditScreen> self(q);
        // The guard asks the screen itself through a QPointer, so a check made after the screen is
        // gone reports clean.
        guard = new UnsavedGuard([self] { return self && self->isDirty(); }, content);
        // The guard is told when these fields change. phone is the hidden field that the phone
        // control writes into.
        for (QLineEdit* e : {shipping, name, phone, city, address}) guard->listenTo(e, &QLineEdit::textChanged);
        guard->listenTo(notes, &QPlainTextEdit::textChanged);
        q->column()->addWidget(guard, 1);

        saveButton = new kit::BusyButton(QStringLiteral("احفظ التعديل"), QStringLiteral("saveOrderEdit"));
        // Save runs inside the same lock as adding a product, so neither can start while the other
        // runs.
        actions->submit(saveButton, [self]() -> QCoro::Task<> {
            if (!self) co_return;
            auto saving = self->d->save();
            co_await std::move(saving);
        });
        bar = new StickyActionBar(saveButton);
        q->setStickyBar(bar);
    }

    void buildEditor() {
        editor = new QWidget;
        editor->setObjectName(QStringLiteral("orderEditEditor"));
        auto* v = new QVBoxLayout(editor);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(order_edit_style::cardGap);
        v->addWidget(kit::paragraph(QStringLiteral("غيّر الكمية أو السعر، أو احذف صنفًا أو أضف منتجًا، وعدّل الشحن وبيانات "
                                                   "التوصيل. يتعدّل المخزون تلقائيًا، ويُحسب المجموع من جديد."),
                                    TextRole::Label, Tone::Muted));

        v->addWidget(linesCard());
        v->addWidget(deliveryCard());
        v->addWidget(totalsCard());
        // Any edit to these fields redraws the sums and enabled states; the hidden phone field is
        // not connected here.
        for (QLineEdit* e : {shipping, name, city, address}) QObject::connect(e, &QLineEdit::textChanged, q, [this] { sync(); });
        QObject::connect(notes, &QPlainTextEdit::textChanged, q, [this] { sync(); });
        // Typing in the discount field marks it as touched, which shows the manual discount row
        // and hides the coupon row in sync.
        QObject::connect(discount, &QLineEdit::textChanged, q, [this] {
            discountTouched = true;
            sync();
        });
    }

    // The lines, and the button that adds a product.
    QWidget* linesCard() {
        auto* linesBox = new QWidget;
        auto* lv = new QVBoxLayout(linesBox);
        lv->setContentsMargins(0, 0, 0, 0);
        rows = new QVBoxLayout;
        rows->setSpacing(0);
        lv->addLayout(rows);
        QPushButton* add = order_ui::button(QStringLiteral("addOrderProduct"), QStringLiteral("أضف منتجًا"), QString(),
                                            QString(), AppTheme::size::buttonHeight);
        // Full width: the icon sits at the start, the label stays centred.
        auto* addIcon = new QHBoxLayout(add);
        addIcon->setContentsMargins(AppTheme::space::md, 0, AppTheme::space::md, 0);
        addIcon->addWidget(kit::icon(QStringLiteral("add"), AppTheme::size::iconSm, AppTheme::ink));
        addIcon->addStretch(1);
        QPointer<OrderEditScreen> self(q);
        actions->submit(add, [self]() -> QCoro::Task<> {
            if (!self) co_return;
            kit::QuietBusy choosing;
            auto adding = self->d->addProduct();
            co_await std::move(adding);
        });
        lv->addWidget(add);
        return new SectionCard(QStringLiteral("الأصناف"), linesBox);

    }

    // Where it goes and to whom (the customer alone for a digital store).
    QWidget* deliveryCard() {
        // Read once while building; the card title, the labels and which boxes are shown all
        // follow it.
        digital = ApiClient::isDigitalOrService();
        auto* deliveryBox = new QWidget;
        auto* dv = new QVBoxLayout(deliveryBox);
        dv->setContentsMargins(0, 0, 0, 0);
        dv->setSpacing(AppTheme::space::md);
        shipping = orderEditLineField(QStringLiteral("editShipping"));
        shipping->setValidator(new QRegularExpressionValidator(kDecimal, shipping));
        shipping->setLayoutDirection(Qt::LeftToRight);
        // A single-space suffix makes orderEditLabelled build the suffix label, which load later
        // fills with the currency symbol.
        shippingBox = orderEditLabelled(QStringLiteral("الشحن"), shipping, QStringLiteral(" "));
        shippingSuffix = shippingBox->findChildren<kit::Label*>().last();
        dv->addWidget(shippingBox);
        shippingBox->setVisible(!digital);
        name = orderEditLineField(QStringLiteral("editName"));
        dv->addWidget(orderEditLabelled(digital ? QStringLiteral("اسم الزبون") : QStringLiteral("اسم المستلم"), name));
        // Hidden holder of the number the phone control last handed over. sig and save read it,
        // and buildPhone seeds the control from it.
        phone = new QLineEdit;
        phone->setObjectName(QStringLiteral("editPhoneValue"));
        phone->hide();
        dv->addWidget(phone);
        // The phone control is rebuilt into this holder on each load, after the hidden field holds
        // the loaded number.
        phoneHolder = new QVBoxLayout;
        phoneHolder->setContentsMargins(0, 0, 0, 0);
        dv->addLayout(phoneHolder);
        city = orderEditLineField(QStringLiteral("editCity"));
        QWidget* cityBox = orderEditLabelled(QStringLiteral("المدينة"), city);
        cityBox->setVisible(!digital);
        dv->addWidget(cityBox);
        address = orderEditLineField(QStringLiteral("editAddress"));
        QWidget* addressBox = orderEditLabelled(QStringLiteral("العنوان"), address);
        addressBox->setVisible(!digital);
        dv->addWidget(addressBox);
        notes = new QPlainTextEdit;
        notes->setObjectName(QStringLiteral("editNotes"));
        notes->setTabChangesFocus(true);
        // The document lays its text out left to right unless told otherwise.
        QTextOption notesOption = notes->document()->defaultTextOption();
        notesOption.setTextDirection(Qt::RightToLeft);
        notesOption.setAlignment(Qt::AlignRight);
        notes->document()->setDefaultTextOption(notesOption);
        // The notes box is bounded between one and three lines of its font, plus padding.
        const int line = notes->fontMetrics().lineSpacing();
        notes->setMinimumHeight(line + 2 * AppTheme::space::md);
        notes->setMaximumHeight(3 * line + 2 * AppTheme::space::md);
        dv->addWidget(orderEditLabelled(QStringLiteral("ملاحظات"), notes));
        return new SectionCard(digital ? QStringLiteral("بيانات الزبون") : QStringLiteral("الشحن والتوصيل"), deliveryBox);

    }

    // The sums as they will be, with the discount to give, and the failure of a save.
    QWidget* totalsCard() {
        auto* totalsBox = new QWidget;
        auto* tv = new QVBoxLayout(totalsBox);
        tv->setContentsMargins(0, 0, 0, 0);
        tv->setSpacing(AppTheme::space::xs);
        subtotalRow = sumRow(QStringLiteral("sumSubtotal"), QStringLiteral("مجموع الأصناف"), false);
        tv->addWidget(subtotalRow.row);
        auto* discountLine = new QHBoxLayout;
        discountLine->setSpacing(AppTheme::space::sm);
        discount = orderEditLineField(QStringLiteral("editDiscount"));
        discount->setLayoutDirection(Qt::LeftToRight);
        discountLine->addWidget(orderEditLabelled(QStringLiteral("خصم على الطلب"), discount), 1);
        amountChip = new ChoiceChip(QStringLiteral("مبلغ"), QStringLiteral("discountAmountKind"));
        percentChip = new ChoiceChip(QStringLiteral("%"), QStringLiteral("discountPercentKind"));
        // The chips are separate checkable buttons. A click toggles the chip and calls pickKind,
        // and sync then sets both checks from percent, so exactly one stays checked.
        for (ChoiceChip* chip : {amountChip, percentChip}) {
            chip->setCheckable(true);
            chip->setMinimumWidth(order_edit_style::segment);
            discountLine->addWidget(chip, 0, Qt::AlignBottom);
        }
        QObject::connect(amountChip, &QPushButton::clicked, q, [this] { pickKind(false); });
        QObject::connect(percentChip, &QPushButton::clicked, q, [this] { pickKind(true); });
        tv->addLayout(discountLine);
        discountRow = sumRow(QStringLiteral("sumDiscount"), QStringLiteral("الخصم"), false);
        tv->addWidget(discountRow.row);
        couponRow = sumRow(QStringLiteral("sumCoupon"), QString(), true);
        tv->addWidget(couponRow.row);
        taxRow = sumRow(QStringLiteral("sumTax"), QStringLiteral("الضريبة"), true);
        // Tax is not estimated here: the row only says it will be recalculated, and sync shows it
        // only when the order has tax.
        taxRow.value->setText(QStringLiteral("تُحسب من جديد"));
        tv->addWidget(taxRow.row);
        shippingRow = sumRow(QStringLiteral("sumShipping"), QStringLiteral("الشحن"), false);
        tv->addWidget(shippingRow.row);
        tv->addWidget(kit::divider());
        totalRow = sumRow(QStringLiteral("sumTotal"), QString(), false);
        totalRow.label->setObjectName(QStringLiteral("sumTotalLabel"));
        totalRow.label->setRole(TextRole::BodyStrong);
        totalRow.label->setTone(Tone::Ink);
        totalRow.value->setRole(TextRole::Heading);
        tv->addWidget(totalRow.row);
        wasLine = kit::paragraph({}, TextRole::Caption, Tone::Muted);
        wasLine->setObjectName(QStringLiteral("sumWas"));
        tv->addWidget(wasLine);
        errorHolder = new QVBoxLayout;
        errorHolder->setContentsMargins(0, AppTheme::space::sm, 0, 0);
        tv->addLayout(errorHolder);
        return new SectionCard(QStringLiteral("المجموع"), totalsBox);

    }

    // Choosing a kind counts as touching the discount, even if the typed amount is unchanged.
    void pickKind(bool toPercent) {
        percent = toPercent;
        discountTouched = true;
        sync();
    }

    void addDraft(const OrderEditLine& line) {
        auto d = std::make_unique<Draft>();
        Draft* dr = d.get();
        dr->line = line;
        dr->row = new QWidget;
        dr->row->setObjectName(QStringLiteral("editLine"));
        auto* v = new QVBoxLayout(dr->row);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(AppTheme::space::xs);
        dr->topDivider = kit::divider();
        v->addWidget(dr->topDivider);
        v->addSpacing(AppTheme::space::xs);

        auto* head = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        texts->setSpacing(AppTheme::space::xxs);
        kit::Label* nameLabel = kit::paragraph(line.name, TextRole::BodyStrong);
        nameLabel->setObjectName(QStringLiteral("editLineName"));
        texts->addWidget(nameLabel);
        // An empty SKU is passed on as no SKU.
        texts->addWidget(new SkuLine(line.sku.isEmpty() ? std::nullopt : std::optional<QString>(line.sku)));
        if (line.available)
            texts->addWidget(kit::label(QStringLiteral("المتوفّر لهذا الطلب: ") + Fmt::number(*line.available),
                                        TextRole::Caption, Tone::Muted));
        head->addLayout(texts, 1);
        dr->remove = new QPushButton;
        dr->remove->setObjectName(QStringLiteral("editLineRemove"));
        dr->remove->setProperty("kind", QStringLiteral("text"));
        dr->remove->setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
        dr->remove->setCursor(Qt::PointingHandCursor);
        head->addWidget(dr->remove, 0, Qt::AlignTop);
        v->addLayout(head);

        auto* controls = new QHBoxLayout;
        controls->setSpacing(AppTheme::space::sm);
        auto* stepper = new QWidget;
        stepper->setLayoutDirection(Qt::LeftToRight);
        auto* sh = new QHBoxLayout(stepper);
        sh->setContentsMargins(0, 0, 0, 0);
        sh->setSpacing(AppTheme::space::xs);
        dr->minus = stepButton(QStringLiteral("editLineMinus"), false);
        dr->qty = orderEditLineField(QStringLiteral("editLineQty"));
        dr->qty->setFixedWidth(order_edit_style::quantityField);
        dr->qty->setAlignment(Qt::AlignCenter);
        // The validator keeps the field to digits; the parse in the edit handler then turns the
        // text into a number.
        dr->qty->setValidator(new QRegularExpressionValidator(kDigits, dr->qty));
        dr->qty->setText(QString::number(line.quantity));
        dr->plus = stepButton(QStringLiteral("editLinePlus"), true);
        sh->addWidget(dr->minus);
        sh->addWidget(dr->qty);
        sh->addWidget(dr->plus);
        controls->addWidget(stepper, 0, Qt::AlignBottom);
        controls->addStretch(1);
        dr->price = orderEditLineField(QStringLiteral("editLinePrice"));
        dr->price->setFixedWidth(order_edit_style::priceField);
        dr->price->setLayoutDirection(Qt::LeftToRight);
        dr->price->setValidator(new QRegularExpressionValidator(kDecimal, dr->price));
        dr->price->setText(Fmt::trimNum(line.unitPrice));
        controls->addWidget(orderEditLabelled(QStringLiteral("السعر"), dr->price, Fmt::currencySymbol(currency())));
        v->addLayout(controls);
        dr->total = kit::label({}, TextRole::MetaStrong);
        dr->total->setObjectName(QStringLiteral("editLineTotal"));
        dr->total->setLogicalAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        v->addWidget(dr->total);
        v->addSpacing(AppTheme::space::xs);

        // The stepper buttons go through setQty, which clamps the value; sync disables minus at 1,
        // so the buttons never go below it.
        QObject::connect(dr->minus, &QPushButton::clicked, q, [this, dr] { setQty(dr, dr->line.quantity - 1); });
        QObject::connect(dr->plus, &QPushButton::clicked, q, [this, dr] { setQty(dr, dr->line.quantity + 1); });
        // An empty field is left empty without changing the quantity. Text that does not parse
        // becomes 1.
        QObject::connect(dr->qty, &QLineEdit::textEdited, q, [this, dr](const QString& text) {
            if (text.isEmpty()) return;
            bool ok = false;
            const qlonglong n = formatters::toLatinDigits(text).toLongLong(&ok);
            setQty(dr, ok ? n : 1, true);
        });
        // The price is parsed on every edit and written straight into the line; the field's text
        // is never rewritten.
        QObject::connect(dr->price, &QLineEdit::textEdited, q, [this, dr](const QString& text) {
            dr->line.unitPrice = order_edit::typedAmount(text);
            sync();
        });
        QObject::connect(dr->remove, &QPushButton::clicked, q, [this, dr] { removeDraft(dr); });
        rows->addWidget(dr->row);
        drafts.push_back(std::move(d));
    }

    // Clamps against the line's available count, stores the result and writes it back to the
    // field. When the call comes from the field and the field already shows exactly that number,
    // the text is left alone so the cursor does not jump. If "05" is typed and the clamp keeps 5,
    // the field is rewritten to "5".
    void setQty(Draft* dr, int64_t value, bool fromField = false) {
        value = order_edit::clampQuantity(value, dr->line.available);
        dr->line.quantity = value;
        const QString shown = QString::number(value);
        if (!(fromField && dr->qty->text() == shown)) {
            dr->qty->setText(shown);
            dr->qty->setCursorPosition(shown.size());
        }
        sync();
    }

    // The last remaining line cannot be removed; sync also disables its remove button.
    void removeDraft(Draft* dr) {
        if (drafts.size() < 2) return;
        for (auto it = drafts.begin(); it != drafts.end(); ++it) {
            if (it->get() != dr) continue;
            // The row pointer is taken before the erase, because the erase destroys the Draft that
            // dr points at.
            QWidget* row = dr->row;
            drafts.erase(it);
            row->hide();
            // Deleted later rather than now, since this runs from a click on a button inside this
            // row.
            row->deleteLater();
            break;
        }
        sync();
    }

    // Clears the lines before they are filled again, so a retry or a second load does not
    // duplicate them.
    void clearDrafts() {
        for (auto& dr : drafts) delete dr->row;
        drafts.clear();
    }

    // ---- redraw

    void sync() {
        if (!bar) return;  // a field's signal while the page is still being built
        // Editing needs a loaded, editable order with no result, no load in progress and no load
        // error.
        const bool editing = state && state->editable && !result && !loading && loadError.isEmpty();
        skeleton->setVisible(loading);
        errorBox->setVisible(!loading && !loadError.isEmpty());
        editor->setVisible(editing);
        // The blocked view shows only for a loaded order marked not editable, before any result.
        blocked->setVisible(!loading && loadError.isEmpty() && state && !state->editable && !result);
        resultView->setVisible(!loading && result.has_value());
        bar->setVisible(editing);
        q->setTitle(state ? QStringLiteral("تعديل الطلب ") + state->number : QStringLiteral("تعديل الطلب"));
        // The lock holds it while a save runs; between saves it follows the lines.
        if (!actions->isRunning()) saveButton->setEnabled(!drafts.empty());
        if (!editing) return;

        const bool many = drafts.size() >= 2;
        for (size_t i = 0; i < drafts.size(); ++i) {
            Draft* dr = drafts[i].get();
            dr->topDivider->setVisible(i > 0);
            dr->minus->setEnabled(dr->line.quantity >= 2);
            // Without a known available count, the plus button is always enabled.
            dr->plus->setEnabled(!dr->line.available || dr->line.quantity < *dr->line.available);
            dr->remove->setEnabled(many);
            dr->remove->setToolTip(many ? QStringLiteral("احذف")
                                        : QStringLiteral("يجب أن يبقى في الطلب صنف واحد — لإلغائه غيّر حالته إلى «ملغي»"));
            dr->remove->setIcon(app_icon::icon(QStringLiteral("delete"), many ? AppTheme::danger : AppTheme::hint,
                                               AppTheme::size::iconSm));
            // Each line total is its quantity times its unit price. For example, 3 at 2.5 shows
            // 7.5 in the order's currency.
            dr->total->setText(money(static_cast<double>(dr->line.quantity) * dr->line.unitPrice));
        }

        const QString code = currency();
        amountChip->setText(code.isEmpty() ? QStringLiteral("مبلغ") : code);
        amountChip->setChecked(!percent);
        percentChip->setChecked(percent);
        subtotalRow.value->setText(money(subtotal()));
        const double manual = manualDiscount();
        // The manual discount row appears only once the discount is touched and works out above
        // zero.
        discountRow.row->setVisible(discountTouched && manual > 0);
        discountRow.value->setText(QStringLiteral("− ") + money(manual));
        const bool coupon = state->couponCode.has_value();
        // The coupon row gives way as soon as the merchant touches the discount.
        couponRow.row->setVisible(coupon && !discountTouched);
        couponRow.label->setText(QStringLiteral("كوبون ") + state->couponCode.value_or(QString()));
        couponRow.value->setText(QStringLiteral("يُحسب من جديد"));
        taxRow.row->setVisible(state->taxAmount > 0);
        shippingRow.value->setText(money(shippingValue()));
        // The total is labelled approximate whenever a coupon or tax applies, since both are
        // recalculated rather than estimated here.
        totalRow.label->setText(coupon || state->taxAmount > 0 ? QStringLiteral("المجموع (تقريبًا)")
                                                               : QStringLiteral("المجموع الجديد"));
        totalRow.value->setText(money(estimate()));
        // A paid order adds a note after the old total, saying a difference will show after
        // saving.
        wasLine->setText(QStringLiteral("كان ") + money(state->total) +
                         (state->paid ? QStringLiteral(" — مدفوع سلفاً، وبعد الحفظ بيطلعلك الفرق") : QString()));
        // The save error notice is rebuilt on each sync, so it disappears as soon as saveError is
        // cleared.
        kit::clearLayout(errorHolder);
        if (!saveError.isEmpty())
            errorHolder->addWidget(orderEditNotice(QStringLiteral("saveErrorNotice"), AppTheme::danger,
                                          QStringLiteral("error_circle"), QStringLiteral("لم يُحفظ"), saveError));
    }

    // ---- loading

    QCoro::Task<> load() {
        QPointer<OrderEditScreen> self(q);
        // A reload from the retry button shows the skeleton again and hides the earlier error.
        loading = true;
        loadError.clear();
        sync();
        auto call = OrderEditService::load(orderId);
        auto calling = async::attempt(std::move(call));
        auto answer = co_await std::move(calling);
        if (!self) co_return;
        if (!answer) {
            // Whatever failed, the skeleton ends and the merchant can try again.
            loadError = answer.error();
            loading = false;
            showLoadError();
            sync();
            co_return;
        }
        const OrderEditState loaded = *answer;
        // Drafts are cleared only once an answer arrives, so a failed reload leaves the earlier
        // lines in place.
        clearDrafts();
        state = loaded;  // the lines' price suffix reads the order's currency
        for (const OrderEditItem& item : loaded.items) {
            OrderEditLine line;
            line.id = item.id;
            line.variantId = item.variantId;
            line.name = order_edit::lineName(item.productName, item.variantName);
            line.sku = item.sku;
            line.quantity = item.quantity;
            line.unitPrice = item.unitPrice;
            line.available = item.available;
            addDraft(line);
        }
        // The discount field is prefilled only for a discount that came without a coupon; a
        // coupon's discount is left to the coupon row.
        discount->setText(!loaded.couponCode && loaded.discountAmount > 0 ? Fmt::trimNum(loaded.discountAmount)
                                                                            : QString());
        // Reset after the text is set, because setText fires textChanged and the discount handler
        // marks the field as touched.
        discountTouched = false;
        shipping->setText(Fmt::trimNum(loaded.shippingAmount));
        const Json& a = loaded.shippingAddress;
        name->setText(formatters::asString(json::field(a, "name")));
        phone->setText(formatters::asString(json::field(a, "phone")));
        city->setText(formatters::asString(json::field(a, "city")));
        // The address is read from the same four keys that save sends back.
        address->setText(formatters::asString(json::field(a, "address_line1")));
        notes->setPlainText(loaded.notes);
        shippingSuffix->setText(Fmt::currencySymbol(loaded.currency));
        // Built after the hidden phone field holds the loaded number, which seeds the control.
        buildPhone();
        buildBlocked();
        loading = false;
        sync();
        // Taken last, after every field is filled and sync has run, so the freshly loaded form
        // compares as clean.
        savedSig = sig();
    }

    void showLoadError() {
        kit::clearLayout(errorBox->layout());
        QPointer<OrderEditScreen> self(q);
        // Retry spawns a fresh load through a QPointer, so a click after the screen is gone does
        // nothing.
        auto* retry = new ErrorRetry(loadError, [self] {
            if (self) async::spawn(self->d->load());
        });
        retry->retryButton()->setObjectName(QStringLiteral("orderEditRetry"));
        errorBox->layout()->addWidget(retry);
    }

    void buildPhone() {
        kit::clearLayout(phoneHolder);
        CountryPhoneFieldOptions o;
        o.initial = phone->text();
        o.label = digital ? QStringLiteral("رقم الزبون") : QStringLiteral("رقم المستلم");
        o.defaultCountry = QStringLiteral("SY");
        QPointer<QLineEdit> target(phone);
        auto* field = new CountryPhoneField(
            [target](const QString& number) {
                if (target) target->setText(number);
            },
            o);
        field->setObjectName(QStringLiteral("editPhone"));
        phoneHolder->addWidget(field);
    }

    // Only a loaded, non-editable order gets the notice and a button back. A missing reason leaves
    // the notice with just its title.
    void buildBlocked() {
        kit::clearLayout(blocked->layout());
        if (!state || state->editable) return;
        blocked->layout()->addWidget(orderEditNotice(QStringLiteral("blockedNotice"), AppTheme::warning, QStringLiteral("warning"),
                                            QStringLiteral("لا يُعدَّل"), state->blockedReason.value_or(QString())));
        QPushButton* back = order_ui::button(QStringLiteral("blockedBack"), QStringLiteral("العودة إلى الطلب"), QString(),
                                             QString(), AppTheme::size::buttonHeight);
        QObject::connect(back, &QPushButton::clicked, q, [this] {
            if (Navigator* nav = Navigator::of(q)) nav->pop();
        });
        static_cast<QVBoxLayout*>(blocked->layout())->addSpacing(AppTheme::space::md);
        blocked->layout()->addWidget(back);
    }

    // ---- adding a product

    QCoro::Task<> addProduct() {
        if (!state) co_return;
        QPointer<OrderEditScreen> self(q);
        // The in-order counts come from a snapshot of the lines taken when the sheet opens.
        std::vector<OrderEditLine> present = lines();
        auto inOrder = [present](const QString& variantId) {
            int64_t n = 0;
            for (const OrderEditLine& l : present)
                if (l.variantId && *l.variantId == variantId) n += l.quantity;
            return n;
        };
        PickSlot slot = std::make_shared<std::optional<OrderEditPick>>();
        // The sheet's height is a fixed share of the window's current height.
        const int height = static_cast<int>(q->window()->height() * order_edit_style::sheetHeightShare);
        auto* sheet = new AddProductSheet(state->id, inOrder, slot, height);
        app_sheet::SheetOptions options;
        options.backgroundColor = AppTheme::surface;
        auto showing = app_sheet::showAppSheet(q, sheet, options);
        (void)co_await std::move(showing);
        if (!self || !slot->has_value()) co_return;
        const OrderEditPick pick = **slot;
        // Picking a variant already in the order adds one to that line, through setQty's clamp,
        // instead of creating a second line.
        for (auto& dr : drafts) {
            if (dr->line.variantId && *dr->line.variantId == pick.variantId) {
                setQty(dr.get(), dr->line.quantity + 1);
                co_return;
            }
        }
        // A new line starts at quantity 1 with no id; sig writes "null" for it.
        OrderEditLine line;
        line.variantId = pick.variantId;
        line.name = pick.name;
        line.sku = pick.sku;
        line.unitPrice = pick.price;
        line.available = pick.available;
        line.quantity = 1;
        addDraft(line);
        sync();
    }

    // ---- saving

    QCoro::Task<> save() {
        // Nothing is saved before the order has loaded, or with no lines.
        if (!state || drafts.empty()) co_return;
        QPointer<OrderEditScreen> self(q);
        if (QWidget* focused = q->focusWidget()) focused->clearFocus();
        // The previous error is cleared and drawn away before anything is sent.
        saveError.clear();
        sync();
        std::optional<OrderEditDiscount> manual;
        // Only a touched discount is sent. Text that does not parse is sent as 0 of the chosen
        // kind.
        if (discountTouched) {
            const std::optional<double> typed = formatters::parseTypedNumber(discount->text().trimmed());
            manual = OrderEditDiscount{percent, typed.value_or(0.0)};
        }
        std::vector<std::pair<QString, QString>> addressMap = {{QStringLiteral("name"), name->text().trimmed()},
                                                               {QStringLiteral("phone"), phone->text().trimmed()},
                                                               {QStringLiteral("city"), city->text().trimmed()},
                                                               {QStringLiteral("address_line1"), address->text().trimmed()}};
        // Everything sent is read before the await, so edits made while the call runs are not part
        // of this save.
        const QString id = state->id;
        std::vector<OrderEditLine> sent = lines();
        const double shippingAmount = shippingValue();
        const QString notesText = notes->toPlainText().trimmed();
        auto call = OrderEditService::save(id, sent, shippingAmount, addressMap, notesText, manual);
        auto calling = async::attempt(std::move(call));
        auto answer = co_await std::move(calling);
        if (!self) co_return;
        if (answer) {
            // A success replaces the editor for good: with result set, sync hides the editor and
            // bar, and isDirty returns false.
            result = *answer;
            buildResult();
        } else {
            // Said inline above the totals, where the merchant reads what was not saved.
            saveError = answer.error();
        }
        sync();
    }

    void buildResult() {
        auto* v = static_cast<QVBoxLayout*>(resultView->layout());
        kit::clearLayout(v);
        const OrderEditResult& r = *result;
        // The result's currency takes precedence; an empty one falls back to the loaded order's.
        const QString code = r.order.currency.isEmpty() ? currency() : r.order.currency;
        v->addWidget(orderEditNotice(QStringLiteral("resultNotice"), AppTheme::success, QStringLiteral("checkmark_circle"),
                            order_edit::resultTitle(r.changed), order_edit::changesBody(r.changes)));
        // A difference notice appears only when the result carries one.
        if (r.difference)
            v->addWidget(orderEditNotice(QStringLiteral("differenceNotice"), AppTheme::warning, QStringLiteral("money"),
                                order_edit::differenceTitle(*r.difference, code),
                                QStringLiteral("المال بيدك: الدفعة الأصلية لا تتغيّر تلقائيًا.")));
        kit::Label* totals = kit::label(Fmt::money(r.totalBefore, code) + QStringLiteral("  ←  ") +
                                            Fmt::money(r.totalAfter, code),
                                        TextRole::Heading);
        totals->setObjectName(QStringLiteral("resultTotals"));
        v->addWidget(new SectionCard(QStringLiteral("المجموع"), totals));
        QPointer<OrderEditScreen> self(q);
        // The WhatsApp button appears only when something changed and the result carries a phone.
        if (r.changed && r.whatsappPhone) {
            QPushButton* wa = order_ui::button(QStringLiteral("sendEditWhatsapp"),
                                               QStringLiteral("أرسل التعديل إلى الزبون على واتساب"),
                                               QStringLiteral("whatsapp"), QString(), AppTheme::size::buttonHeight);
            auto* logoRow = new QHBoxLayout(wa);
            logoRow->setContentsMargins(AppTheme::space::md, 0, AppTheme::space::md, 0);
            logoRow->addWidget(new BrandLogo(Brand::whatsapp, order_edit_style::whatsappLogo, true, AppTheme::onPrimary));
            logoRow->addStretch(1);
            QObject::connect(wa, &QPushButton::clicked, q, [self] {
                if (self) async::spawn(self->d->sendWhatsapp());
            });
            v->addWidget(wa);
        }
        QPushButton* back = order_ui::button(QStringLiteral("resultBack"), QStringLiteral("العودة إلى الطلب"), QString(),
                                             QString(), AppTheme::size::buttonHeight);
        const bool changed = r.changed;
        // Pops back carrying whether anything changed.
        QObject::connect(back, &QPushButton::clicked, q, [this, changed] {
            if (Navigator* nav = Navigator::of(q)) nav->pop(QVariant(changed));
        });
        v->addWidget(back);
    }

    QCoro::Task<> sendWhatsapp() {
        if (!result || !result->whatsappPhone) co_return;
        QPointer<OrderEditScreen> self(q);
        const std::optional<QString> link = wa_phone::waLink(*result->whatsappPhone, result->whatsappText);
        // A false answer from the launch shows an error snack, provided the screen still exists.
        auto opening = platform_env::launchExternalSafe(link);
        const bool opened = co_await std::move(opening);
        if (!opened && self) common::showAppSnack(q, QStringLiteral("تعذّر فتح واتساب."), true);
    }
};

// Builds every view first, then starts the load; sync keeps the skeleton showing until the load
// ends.
OrderEditScreen::OrderEditScreen(const QString& orderId, QWidget* parent)
    : kit::Page(QStringLiteral("تعديل الطلب"), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("orderEditScreen"));
    setPageKey(QStringLiteral("orders.edit"), Aid::Lesson);
    d->q = this;
    d->orderId = orderId;
    d->build();
    async::spawn(d->load());
}

OrderEditScreen::~OrderEditScreen() = default;

bool OrderEditScreen::isDirty() const { return d->isDirty(); }
