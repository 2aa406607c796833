/*
 * Screen for entering an order by hand. It builds a form with customer, products, delivery and
 * payment sections inside a stack that first shows a skeleton. It then loads the store's
 * manual-order options and switches to the form and a sticky bar showing the running total and the
 * save button. Every edit writes into the ManualOrderDraft held by Impl and usually calls redraw,
 * which reads the draft back into visibility, texts and the total; the draft, not the widgets,
 * holds the state. Two picker sheets search customers and sellable variants as the merchant types,
 * and hand the tapped row back through a shared optional. Saving runs through a SubmitGroup so one
 * create request runs at a time, and a request that ends without a usable answer sets a flag that
 * hides save and points the merchant to the orders list.
 */
#include "screens/orders/manual_order_screen.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "core/api_client.h"
#include "core/async.h"
#include "core/bidi_text.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "core/phone_text.h"
#include "screens/common/utf8.h"
#include "screens/orders/area_picker.h"
#include "screens/orders/item_thumb.h"
#include "screens/orders/manual_order_draft.h"
#include "screens/orders/order_ui.h"
#include "screens/orders/orders_screen.h"
#include "screens/orders/orders_style.h"
#include "screens/orders/picker_sheet.h"
#include "screens/screen_registry.h"
#include "services/change_notices.h"
#include "services/merchant_tools_service.h"
#include "ui/alert_dialog.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "widgets/choice_chip.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "kit/latest.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "widgets/app_switch.h"
#include "widgets/busy_pulse.h"
#include "widgets/error_retry.h"
#include "widgets/list_skeleton.h"
#include "widgets/section_card.h"
#include "widgets/unsaved_guard.h"
#include "screens/orders/orders_routes.h"

namespace {

using AppTheme::TextRole;
using AppTheme::Tone;

// Wait after the last keystroke before a picker searches. Each keystroke restarts a single-shot
// timer, so typing five letters quickly sends one request, 350 ms after the last letter.
constexpr int kSearchDelayMs = 350;
// Trimmed queries shorter than this clear the list instead of searching: " a " trims to one
// character and clears, while "ab" is sent.
constexpr int kMinQuery = 2;
// Side in pixels of the square thumbnails, in picker rows and in order lines alike.
constexpr int kThumb = 44;
// Applied with setMaxLength on the customer note field, so longer input is cut at entry rather
// than refused on save.
constexpr int kCustomerNoteMax = 500;
// Fixed width and height of the minus and plus buttons on each order line.
constexpr int kStepButton = 32;
// Passed to PickerSheet as its third argument by both pickers, the product picker included.
constexpr double kCustomerSheetShare = 0.6;

// A label over its field.
QWidget* manualOrderLabelled(const QString& caption, QWidget* field) {
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(AppTheme::space::xs);
    v->addWidget(kit::label(caption, TextRole::Caption, Tone::Muted));
    v->addWidget(field);
    return box;
}

// With ltr set, the field is fixed left to right, for phone numbers and amounts; otherwise it
// takes the direction it inherits from the page.
QLineEdit* lineField(const QString& objectName, bool ltr = false) {
    auto* f = new QLineEdit;
    f->setObjectName(objectName);
    f->setMinimumHeight(AppTheme::size::fieldHeight);
    if (ltr) f->setLayoutDirection(Qt::LeftToRight);
    return f;
}

// Two exclusive chips side by side (a segmented choice).
struct Segments {
    // The row to add to a layout, and the two chips so callers can connect to them.
    QWidget* row;
    ChoiceChip* first;
    ChoiceChip* second;
};
// The button group is parented to the row, so it lives as long as the chips, and being exclusive,
// checking one chip unchecks the other. The first chip is checked before this returns, so a
// handler connected afterwards does not see that initial state.
Segments segments(const QString& firstText, const QString& firstName, const QString& secondText, const QString& secondName,
                  const QString& firstIcon = {}, const QString& secondIcon = {}) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(AppTheme::space::xs);
    auto* a = new ChoiceChip(firstText, firstName);
    auto* b = new ChoiceChip(secondText, secondName);
    if (!firstIcon.isEmpty()) a->setIcon(app_icon::icon(firstIcon, AppTheme::primary, AppTheme::size::iconSm));
    if (!secondIcon.isEmpty()) b->setIcon(app_icon::icon(secondIcon, AppTheme::primary, AppTheme::size::iconSm));
    auto* group = new QButtonGroup(row);
    group->setExclusive(true);
    // Each chip gets stretch 1, so the two share the row's width equally.
    for (ChoiceChip* c : {a, b}) {
        c->setCheckable(true);
        group->addButton(c);
        h->addWidget(c, 1);
    }
    // Exactly one chip is checked from the start; the exclusive group keeps it that way, since
    // clicking the checked chip does not uncheck it.
    a->setChecked(true);
    return {row, a, b};
}

// ---- the customer picker: the store's customers, searched as the merchant types

class CustomerPicker : public PickerSheet {
public:
    // chosen is shared with the caller, which reads it after the sheet closes; it stays empty
    // unless a row is tapped.
    explicit CustomerPicker(std::shared_ptr<std::optional<ToolCustomer>> chosen)
        : PickerSheet(QStringLiteral("customerPicker"), u("اسم الزبون أو رقمه…"), kCustomerSheetShare),
          chosen_(std::move(chosen)) {
        timer_.setSingleShot(true);
        timer_.setInterval(kSearchDelayMs);
        // search() runs as a detached coroutine; its own guard covers the sheet closing while a
        // request is out.
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { async::spawn(search()); });
        // Each text change only restarts the timer; the query itself is read when the timer fires.
        QObject::connect(field(), &QLineEdit::textChanged, this, [this] { timer_.start(); });
        field()->setFocus();
        // With no items yet, this first redraw shows the prompt message instead of rows.
        redraw();
    }

private:
    // Not sequenced: the last answer to arrive wins.
    QCoro::Task<> search() {
        const QString q = field()->text().trimmed();
        // Short queries drop earlier results, so the prompt comes back as the merchant deletes
        // text.
        if (q.size() < kMinQuery) {
            items_.clear();
            redraw();
            co_return;
        }
        setBusy(true);
        // Taken before the await: the sheet can be closed and deleted while the request runs, and
        // then nothing of it is touched.
        QPointer<CustomerPicker> self(this);
        CustomerFilters filters;
        filters.search = q;
        auto listing = CustomerToolsService::list(filters);
        auto attempting = async::attempt(std::move(listing));
        auto answer = co_await std::move(attempting);
        if (!self) co_return;
        // A failed request is treated as no results, so the list empties and redraw shows the
        // prompt message.
        items_ = answer ? answer->items : std::vector<ToolCustomer>{};
        setBusy(false);
        redraw();
    }

    // Rebuilds every row from items_. An empty list shows a message in place of rows.
    void redraw() {
        if (items_.empty()) {
            setMessage(u("اكتب حرفين على الأقل"));
            return;
        }
        QList<QWidget*> rows;
        for (const ToolCustomer& c : items_) {
            // A customer without a phone gets an empty phone text in the subtitle.
            const QString phone = c.phone ? phone_text::shown(*c.phone) : QString();
            // Fmt::count is given four wordings to choose from according to ordersCount.
            const QString count = Fmt::count(c.ordersCount, u("طلب واحد"), u("طلبان"), u("طلبات"), u("طلبًا"));
            // Each row captures a guard, its own copy of the shared result and a copy of the
            // customer. A tap after the sheet is gone does nothing, and a tap still fills the
            // caller's optional.
            QPointer<CustomerPicker> self(this);
            auto chosen = chosen_;
            rows << PickerSheet::row(QStringLiteral("customerRow"), {c.name, phone + u(" · ") + count}, [self, chosen, c] {
                if (!self) return;
                *chosen = c;
                // The true passed on close is not what the caller relies on; it reads chosen,
                // which is set just before.
                app_sheet::close(self, QVariant(true));
            });
        }
        setRows(rows);
    }

    std::shared_ptr<std::optional<ToolCustomer>> chosen_;
    std::vector<ToolCustomer> items_;
    QTimer timer_;
};

// ---- the product picker: sellable variants, with what the order already holds counted

class ProductPicker : public PickerSheet {
public:
    // inOrder reports how many units of a variant the order already holds, so the stock shown is
    // what is still free to add.
    ProductPicker(std::function<int64_t(const QString&)> inOrder, std::shared_ptr<std::optional<ProductPick>> chosen)
        : PickerSheet(QStringLiteral("productPicker"), u("اسم المنتج أو الـSKU…"), kCustomerSheetShare),
          inOrder_(std::move(inOrder)),
          chosen_(std::move(chosen)) {
        timer_.setSingleShot(true);
        timer_.setInterval(kSearchDelayMs);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { async::spawn(search()); });
        QObject::connect(field(), &QLineEdit::textChanged, this, [this] { timer_.start(); });
        field()->setFocus();
        redraw();
    }

private:
    QCoro::Task<> search() {
        const QString q = field()->text().trimmed();
        if (q.size() < kMinQuery) {
            items_.clear();
            // searched_ tells "not searched yet" from "searched, nothing found", and redraw shows
            // a different message for each.
            searched_ = false;
            redraw();
            co_return;
        }
        setBusy(true);
        QPointer<ProductPicker> self(this);
        auto finding = CatalogToolsService::searchPicks(q);
        auto attempting = async::attempt(std::move(finding));
        auto answer = co_await std::move(attempting);
        if (!self) co_return;
        // As with customers, a failed search is shown as an empty result, here with the not-found
        // message.
        items_ = answer ? *answer : std::vector<ProductPick>{};
        searched_ = true;
        setBusy(false);
        redraw();
    }

    // Each row shows SKU, price and availability. Rows that cannot take another unit are disabled
    // and get no add icon.
    void redraw() {
        if (items_.empty()) {
            setMessage(searched_ ? u("لم نعثر على منتج بهذا الاسم.") : u("اكتب حرفين على الأقل"));
            return;
        }
        const QString currency = ApiClient::currency;
        QList<QWidget*> rows;
        for (const ProductPick& p : items_) {
            QString sub;
            // The code as one island: a line that starts with it would otherwise read left to right.
            if (p.sku) sub += bidi_text::ltr(u("SKU: ") + *p.sku) + u(" · ");
            sub += Fmt::money(p.price, currency);
            // A coming-soon product is never open. Other products are open unless their tracked
            // stock is used up.
            bool open = !p.comingSoon;
            if (p.comingSoon) {
                sub += u(" · قريباً");
            } else if (p.stockQuantity) {
                // Worked example: stock 5 with 3 already in the order gives 2, shown as available,
                // and the row stays open. Stock 3 with 3 in the order gives 0, shown as sold out,
                // and the row is disabled. A product with no stockQuantity skips this and stays
                // open.
                const int64_t available = *p.stockQuantity - inOrder_(p.variantId);
                sub += available > 0 ? u(" · ") + QString::number(available) + u(" متوفّر") : u(" · نفد");
                open = available >= 1;
            }
            QPointer<ProductPicker> self(this);
            auto chosen = chosen_;
            auto* thumb = new ItemThumb(p.imageUrl);
            thumb->setFixedSize(kThumb, kThumb);
            // Closed rows get no trailing icon; the row is still built so the merchant sees why it
            // cannot be picked.
            QWidget* add = open ? kit::icon(QStringLiteral("add"), AppTheme::size::iconSm, AppTheme::primary) : nullptr;
            QWidget* row = PickerSheet::row(QStringLiteral("productRow"), {p.name, sub}, [self, chosen, p] {
                if (!self) return;
                *chosen = p;
                app_sheet::close(self, QVariant(true));
            }, thumb, add);
            // Disabling the row is what stops the tap; the callback itself does not check open.
            row->setEnabled(open);
            rows << row;
        }
        setRows(rows);
    }

    std::function<int64_t(const QString&)> inOrder_;
    std::shared_ptr<std::optional<ProductPick>> chosen_;
    std::vector<ProductPick> items_;
    bool searched_ = false;
    QTimer timer_;
};

}  // namespace

// Private state of the screen: the draft that decides everything, the widgets redraw updates, and
// the flags that lock saving.
struct ManualOrderScreen::Impl {
    ManualOrderScreen* q;
    ManualOrderDraft draft;
    // Message of the last failed options load, shown on the error pane; it is reset when a load
    // succeeds.
    std::optional<QString> error;
    bool unanswered = false;  // the create request ended without an answer
    // Hands out tickets so that only the newest options load applies its answer.
    kit::Latest loads;

    // Holds the skeleton, the form and, after a failed load, the error pane; one is shown at a
    // time.
    QStackedWidget* stack = nullptr;
    FormSkeleton* skeleton = nullptr;
    QWidget* errorPane = nullptr;
    QWidget* form = nullptr;
    // Wraps the stack and asks the draft whether anything is unsaved.
    UnsavedGuard* guard = nullptr;

    // The new-customer fields and the picked-customer summary are alternatives; redraw shows
    // exactly one, according to draft.customer.
    QWidget* newCustomer = nullptr;
    QWidget* pickedCustomer = nullptr;
    kit::Label* pickedName = nullptr;
    kit::Label* pickedPhone = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* phone = nullptr;

    QVBoxLayout* linesBox = nullptr;
    QWidget* discountBox = nullptr;
    QLineEdit* discount = nullptr;
    kit::Label* discountLine = nullptr;
    ChoiceChip* amountSegment = nullptr;
    ChoiceChip* percentSegment = nullptr;

    ChoiceChip* deliverySegment = nullptr;
    ChoiceChip* pickupSegment = nullptr;
    kit::Label* pickupHint = nullptr;
    kit::Label* pickupText = nullptr;
    QWidget* deliveryBox = nullptr;
    QWidget* zoneBox = nullptr;
    QComboBox* zone = nullptr;
    QWidget* carrierRow = nullptr;
    QHBoxLayout* carrierChips = nullptr;
    QPushButton* areaButton = nullptr;
    kit::Label* feeCaption = nullptr;
    QLineEdit* shippingFee = nullptr;
    QLineEdit* city = nullptr;
    QLineEdit* address = nullptr;

    QComboBox* payment = nullptr;
    QComboBox* status = nullptr;
    AppSwitchListTile* paid = nullptr;
    QLineEdit* customerNote = nullptr;
    QPlainTextEdit* teamNote = nullptr;

    QWidget* bar = nullptr;
    kit::Label* total = nullptr;
    kit::Label* shippingNote = nullptr;
    kit::BusyButton* save = nullptr;
    // The save and what follows it (the success question): one at a time.
    kit::SubmitGroup* actions = nullptr;
    // Warning banner shown in place of save once a create request ends without a usable answer.
    QWidget* unansweredBox = nullptr;

    explicit Impl(ManualOrderScreen* screen) : q(screen) {}

    // ---- opening

    QCoro::Task<> loadOptions() {
        // A retry pressed while an earlier load is still running takes a newer ticket, making the
        // earlier answer stale when it arrives.
        const int ticket = loads.ask();
        QPointer<ManualOrderScreen> self(q);
        auto asking = OrderToolsService::manualOptions();
        auto attempting = async::attempt(std::move(asking));
        auto answer = co_await std::move(attempting);
        // A stale answer or a closed screen ends here, with no change to the draft or the widgets.
        if (!self || !loads.isNewest(ticket)) co_return;
        if (!answer) {
            error = answer.error();
            showError();
            co_return;
        }
        // Options go into the draft before fillOptions, which reads draft.options and the draft's
        // payment method and status.
        draft.applyOptions(std::move(*answer));
        error.reset();
        fillOptions();
        // The form and the bar appear only now; until options exist, redraw returns without
        // touching anything.
        stack->setCurrentWidget(form);
        bar->show();
        redraw();
    }

    void showError() {
        // A repeated failure replaces the previous pane, so the stack never holds more than one
        // error pane.
        if (errorPane) {
            stack->removeWidget(errorPane);
            errorPane->deleteLater();
        }
        QPointer<ManualOrderScreen> self(q);
        // Retry goes through a guard and the screen's own Impl, so pressing it after the screen is
        // gone does nothing.
        errorPane = new ErrorRetry(*error, [self] {
            if (self) async::spawn(self->d->loadOptions());
        });
        errorPane->setObjectName(QStringLiteral("manualOrderError"));
        stack->addWidget(errorPane);
        stack->setCurrentWidget(errorPane);
    }

    // ---- building

    void build() {
        // Builds the whole form once; the cards are filled and shown later, when options arrive.
        stack = new QStackedWidget;
        // Added first, so the stack shows the skeleton while options load.
        skeleton = new FormSkeleton(6);
        stack->addWidget(skeleton);
        form = new QWidget;
        auto* col = new QVBoxLayout(form);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(AppTheme::space::md);
        kit::Label* intro = kit::paragraph(u("طلب وصلك عبر واتساب أو الهاتف؟ اكتبه هنا — ويُعامل مثل أي طلب من المتجر."),
                                           TextRole::Caption, Tone::Muted);
        intro->setObjectName(QStringLiteral("manualOrderIntro"));
        col->addWidget(intro);
        col->addWidget(customerCard());
        col->addWidget(productsCard());
        col->addWidget(deliveryCard());
        col->addWidget(paymentCard());
        col->addStretch(1);
        stack->addWidget(form);

        // The dirty verdict comes from the draft. Only these five text fields are wired to notify
        // the guard of edits.
        guard = new UnsavedGuard([this] { return draft.isDirty(); }, stack);
        for (QLineEdit* f : {name, phone, address, customerNote}) guard->listenTo(f, &QLineEdit::textChanged);
        guard->listenTo(teamNote, &QPlainTextEdit::textChanged);
        // The guard, holding the stack, is what goes into the page's column.
        q->column()->addWidget(guard);

        // The bar is built last and stays hidden until options are loaded.
        buildBar();
    }

    // The search button opens the customer picker, and the name and phone fields build a new
    // customer in the draft.
    QWidget* customerCard() {
        auto* body = new QWidget;
        auto* v = new QVBoxLayout(body);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(AppTheme::space::sm);

        newCustomer = new QWidget;
        auto* nv = new QVBoxLayout(newCustomer);
        nv->setContentsMargins(0, 0, 0, 0);
        nv->setSpacing(AppTheme::space::sm);
        QPushButton* search = order_ui::button(QStringLiteral("pickCustomer"), u("ابحث عن زبون سابق"), QString(),
                                               QStringLiteral("search"), orders_style::wideButton);
        // Each click opens a fresh picker sheet.
        QObject::connect(search, &QPushButton::clicked, q, [this] { async::spawn(pickCustomer()); });
        nv->addWidget(search);
        nv->addWidget(kit::label(u("أو زبون جديد:"), TextRole::LabelStrong));
        name = lineField(QStringLiteral("customerName"));
        nv->addWidget(manualOrderLabelled(u("الاسم"), name));
        phone = lineField(QStringLiteral("customerPhone"), true);
        // Asks the input method for a dialing keypad on devices that have one.
        phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        nv->addWidget(manualOrderLabelled(u("رقم الموبايل (09…)"), phone));
        nv->addWidget(kit::paragraph(u("إذا كان الرقم لزبون سابق (حتى لو كُتب بشكل مختلف) يُضاف الطلب إلى حسابه."),
                                     TextRole::Caption, Tone::Muted));
        // Typing updates the draft and redraws, so the total and the save state follow every
        // keystroke.
        QObject::connect(name, &QLineEdit::textChanged, q, [this](const QString& t) {
            draft.name = t;
            redraw();
        });
        QObject::connect(phone, &QLineEdit::textChanged, q, [this](const QString& t) {
            draft.phone = t;
            redraw();
        });
        v->addWidget(newCustomer);

        pickedCustomer = new QWidget;
        pickedCustomer->setObjectName(QStringLiteral("pickedCustomer"));
        auto* ph = new QHBoxLayout(pickedCustomer);
        ph->setContentsMargins(0, 0, 0, 0);
        ph->setSpacing(AppTheme::space::md);
        ph->addWidget(kit::iconBox(QStringLiteral("person"), AppTheme::size::iconSm, AppTheme::primary,
                                   AppTheme::tileBg(AppTheme::primary), AppTheme::size::tileBox, AppTheme::size::tileBox / 2.0));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(AppTheme::space::xxs);
        pickedName = kit::label(QString(), TextRole::BodyStrong);
        pickedName->setObjectName(QStringLiteral("pickedCustomerName"));
        pickedPhone = kit::label(QString(), TextRole::Meta, Tone::Muted);
        pickedPhone->setObjectName(QStringLiteral("pickedCustomerPhone"));
        texts->addWidget(pickedName);
        texts->addWidget(pickedPhone);
        ph->addLayout(texts, 1);
        QPushButton* change = kit::link(u("غيّر"), QStringLiteral("changeCustomer"));
        // Clearing the pick brings back the new-customer fields; draft.name and draft.phone keep
        // whatever was typed before.
        QObject::connect(change, &QPushButton::clicked, q, [this] {
            draft.customer.reset();
            redraw();
        });
        ph->addWidget(change);
        // Hidden until a customer is picked; redraw decides afterwards.
        pickedCustomer->hide();
        v->addWidget(pickedCustomer);
        return new SectionCard(u("الزبون"), body);
    }

    // The order lines live in linesBox, which redrawLines empties and refills on every redraw.
    QWidget* productsCard() {
        auto* body = new QWidget;
        auto* v = new QVBoxLayout(body);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(AppTheme::space::sm);
        auto* lines = new QWidget;
        linesBox = new QVBoxLayout(lines);
        linesBox->setContentsMargins(0, 0, 0, 0);
        linesBox->setSpacing(AppTheme::space::sm);
        v->addWidget(lines);
        QPushButton* add = order_ui::button(QStringLiteral("addProduct"), u("أضف منتجًا"), QString(), QStringLiteral("add"),
                                            orders_style::wideButton);
        QObject::connect(add, &QPushButton::clicked, q, [this] { async::spawn(addProduct()); });
        v->addWidget(add);

        discountBox = new QWidget;
        auto* dh = new QHBoxLayout(discountBox);
        dh->setContentsMargins(0, 0, 0, 0);
        dh->setSpacing(AppTheme::space::sm);
        auto* dv = new QVBoxLayout;
        dv->setSpacing(AppTheme::space::xs);
        discount = lineField(QStringLiteral("orderDiscount"), true);
        discount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        dv->addWidget(manualOrderLabelled(u("خصم على الطلب (اختياري)"), discount));
        discountLine = kit::label(QString(), TextRole::Caption, Tone::Success);
        discountLine->setObjectName(QStringLiteral("discountLine"));
        dv->addWidget(discountLine);
        dh->addLayout(dv, 1);
        // The amount chip shows the store's currency code, or a fallback word when the code is
        // empty.
        const QString code = ApiClient::currency;
        Segments seg = segments(code.isEmpty() ? u("مبلغ") : code, QStringLiteral("discountAmountSegment"), u("%"),
                                QStringLiteral("discountPercentSegment"));
        amountSegment = seg.first;
        percentSegment = seg.second;
        dh->addWidget(seg.row, 0, Qt::AlignBottom);
        QObject::connect(discount, &QLineEdit::textChanged, q, [this](const QString& t) {
            draft.discount = t;
            redraw();
        });
        // Only the percent chip is wired. Because the group is exclusive, checking the amount chip
        // unchecks percent, which fires toggled(false) and sets the draft back to an amount
        // discount.
        QObject::connect(percentSegment, &QPushButton::toggled, q, [this](bool on) {
            draft.discountPercent = on;
            redraw();
        });
        // redraw hides the discount row while the order has no lines.
        v->addWidget(discountBox);
        return new SectionCard(u("المنتجات"), body);
    }

    // Switches between delivery and pickup. The zone, carrier and area controls are shown
    // according to how the store ships.
    QWidget* deliveryCard() {
        auto* body = new QWidget;
        auto* v = new QVBoxLayout(body);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(AppTheme::space::sm);
        Segments seg = segments(u("توصيل"), QStringLiteral("deliverySegment"), u("استلام من المحل"),
                                QStringLiteral("pickupSegment"), QStringLiteral("vehicle_truck"), QStringLiteral("building_shop"));
        deliverySegment = seg.first;
        pickupSegment = seg.second;
        v->addWidget(seg.row);
        // As with the discount chips, toggling pickup off happens when delivery is checked, so one
        // handler covers both chips.
        QObject::connect(pickupSegment, &QPushButton::toggled, q, [this](bool on) {
            draft.pickup = on;
            redraw();
        });
        // Shown by fillOptions only when the store has pickup turned off, in which case the pickup
        // chip is also disabled.
        pickupHint = kit::paragraph(u("يُفعَّل الاستلام من المحل من الإعدادات ← الشحن."), TextRole::Caption, Tone::Muted);
        pickupHint->setObjectName(QStringLiteral("pickupHint"));
        v->addWidget(pickupHint);
        pickupText = kit::paragraph(QString(), TextRole::Body);
        pickupText->setObjectName(QStringLiteral("pickupText"));
        v->addWidget(pickupText);

        deliveryBox = new QWidget;
        auto* dv = new QVBoxLayout(deliveryBox);
        dv->setContentsMargins(0, 0, 0, 0);
        dv->setSpacing(AppTheme::space::sm);
        zone = new QComboBox;
        zone->setObjectName(QStringLiteral("shippingZone"));
        zone->setMinimumHeight(AppTheme::size::fieldHeight);
        // activated fires on the merchant's choice only, not when fillOptions sets the index.
        // Within this screen the draft's region is written only here, from the zone name stored as
        // item data.
        QObject::connect(zone, &QComboBox::activated, q, [this](int index) {
            draft.region = zone->itemData(index).toString();
            redraw();
        });
        zoneBox = manualOrderLabelled(u("منطقة الشحن"), zone);
        dv->addWidget(zoneBox);
        carrierRow = new QWidget;
        // Filled with carrier chips by fillOptions when the store ships through two or more
        // carriers.
        carrierChips = new QHBoxLayout(carrierRow);
        carrierChips->setContentsMargins(0, 0, 0, 0);
        carrierChips->setSpacing(AppTheme::space::xs);
        dv->addWidget(carrierRow);
        // Its text is set by redraw: the chosen area's label, or a prompt.
        areaButton = order_ui::button(QStringLiteral("pickArea"), QString(), QString(), QStringLiteral("location"),
                                      orders_style::wideButton);
        QObject::connect(areaButton, &QPushButton::clicked, q, [this] { async::spawn(pickArea()); });
        dv->addWidget(areaButton);
        shippingFee = lineField(QStringLiteral("shippingFee"), true);
        shippingFee->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        auto* feeBox = new QWidget;
        auto* fv = new QVBoxLayout(feeBox);
        fv->setContentsMargins(0, 0, 0, 0);
        fv->setSpacing(AppTheme::space::xs);
        feeCaption = kit::label(QString(), TextRole::Caption, Tone::Muted);
        fv->addWidget(feeCaption);
        fv->addWidget(shippingFee);
        dv->addWidget(feeBox);
        // The fee is kept as typed; an empty field leaves the fee to the zone or the carrier, as
        // the caption set in redraw explains.
        QObject::connect(shippingFee, &QLineEdit::textChanged, q, [this](const QString& t) {
            draft.shippingFee = t;
            redraw();
        });
        city = lineField(QStringLiteral("deliveryCity"));
        dv->addWidget(manualOrderLabelled(u("المدينة"), city));
        // City and address edits do not redraw; redraw writes the city back only when the draft
        // holds a different one.
        QObject::connect(city, &QLineEdit::textChanged, q, [this](const QString& t) { draft.city = t; });
        address = lineField(QStringLiteral("deliveryAddress"));
        address->setPlaceholderText(u("الحي، الشارع، علامة مميّزة"));
        dv->addWidget(manualOrderLabelled(u("العنوان"), address));
        QObject::connect(address, &QLineEdit::textChanged, q, [this](const QString& t) { draft.address = t; });
        v->addWidget(deliveryBox);
        return new SectionCard(u("التوصيل"), body);
    }

    QWidget* paymentCard() {
        auto* body = new QWidget;
        auto* v = new QVBoxLayout(body);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(AppTheme::space::sm);
        payment = new QComboBox;
        payment->setObjectName(QStringLiteral("paymentMethod"));
        payment->setMinimumHeight(AppTheme::size::fieldHeight);
        // The chosen key from the item data goes into the draft; the label is only for display.
        QObject::connect(payment, &QComboBox::activated, q,
                         [this](int index) { draft.paymentMethod = payment->itemData(index).toString(); });
        v->addWidget(manualOrderLabelled(u("طريقة الدفع"), payment));
        status = new QComboBox;
        status->setObjectName(QStringLiteral("orderStatus"));
        status->setMinimumHeight(AppTheme::size::fieldHeight);
        QObject::connect(status, &QComboBox::activated, q,
                         [this](int index) { draft.status = status->itemData(index).toString(); });
        v->addWidget(manualOrderLabelled(u("حالة الطلب"), status));
        // The callback stores the value in the draft and sets the tile to the same value.
        paid = new AppSwitchListTile(u("دفع الزبون"), false, [this](bool on) {
            draft.paid = on;
            paid->setValue(on);
        });
        paid->setObjectName(QStringLiteral("customerPaid"));
        v->addWidget(paid);
        customerNote = lineField(QStringLiteral("customerNote"));
        customerNote->setMaxLength(kCustomerNoteMax);
        QObject::connect(customerNote, &QLineEdit::textChanged, q, [this](const QString& t) { draft.customerNote = t; });
        v->addWidget(manualOrderLabelled(u("ملاحظة الزبون (تظهر في الفاتورة)"), customerNote));
        teamNote = new QPlainTextEdit;
        teamNote->setObjectName(QStringLiteral("teamNote"));
        // Sized from the font: at least one line and at most three, plus md padding above and
        // below. With a 20 px line and md of 12, that is 44 to 84 pixels.
        const int line = teamNote->fontMetrics().lineSpacing();
        teamNote->setMinimumHeight(line + 2 * AppTheme::space::md);
        teamNote->setMaximumHeight(3 * line + 2 * AppTheme::space::md);
        QObject::connect(teamNote, &QPlainTextEdit::textChanged, q, [this] { draft.teamNote = teamNote->toPlainText(); });
        v->addWidget(manualOrderLabelled(u("ملاحظة للفريق (لا يراها الزبون)"), teamNote));
        return new SectionCard(u("الدفع والحالة"), body);
    }

    // The bar holds the unanswered-request banner, the approximate total with its shipping note,
    // the save button and a hidden button for opening the orders list.
    void buildBar() {
        bar = new QWidget;
        bar->setObjectName(QStringLiteral("manualOrderBar"));
        auto* outer = new QVBoxLayout(bar);
        outer->setContentsMargins(AppTheme::space::lg, AppTheme::space::sm, AppTheme::space::lg, AppTheme::space::sm);
        outer->setSpacing(AppTheme::space::sm);
        unansweredBox = order_ui::banner(QStringLiteral("orderMayExist"), AppTheme::warning, QStringLiteral("warning"),
                                         u("لم يصل ردّ الخادم، وربما سُجّل الطلب. افتح قائمة الطلبات وتأكّد منه قبل أن "
                                           "تكتبه من جديد، حتى لا يُسجَّل مرتين."));
        unansweredBox->hide();
        outer->addWidget(unansweredBox);
        auto* h = new QHBoxLayout;
        h->setSpacing(AppTheme::space::md);
        auto* sums = new QVBoxLayout;
        sums->setSpacing(AppTheme::space::xxs);
        sums->addWidget(kit::label(u("المجموع (تقريبًا)"), TextRole::Caption, Tone::Muted));
        total = kit::label(QString(), TextRole::Display);
        total->setObjectName(QStringLiteral("manualOrderTotal"));
        sums->addWidget(total);
        shippingNote = kit::label(u("+ يُحسب الشحن"), TextRole::Caption, Tone::Muted);
        shippingNote->setObjectName(QStringLiteral("shippingLater"));
        sums->addWidget(shippingNote);
        h->addLayout(sums, 1);
        // Parented to the screen. When a run ends, refreshSave sets save again from the unanswered
        // flag.
        actions = new kit::SubmitGroup(q);
        QObject::connect(actions, &kit::SubmitGroup::runningChanged, q, [this](bool running) {
            if (!running) refreshSave();
        });
        // Adding save to the group is what lets run lock it and show it busy while a save is
        // underway.
        save = actions->add(new kit::BusyButton(u("احفظ الطلب"), QStringLiteral("saveManualOrder")));
        save->setIcon(app_icon::icon(QStringLiteral("checkmark"), AppTheme::onPrimary, AppTheme::size::iconSm));
        QObject::connect(save, &QPushButton::clicked, q, [this] { async::spawn(saveOrder()); });
        h->addWidget(save);
        QPushButton* openOrders = order_ui::button(QStringLiteral("openOrdersToCheck"), u("افتح قائمة الطلبات"),
                                                   QStringLiteral("filled"), QStringLiteral("list"), orders_style::wideButton);
        // Shown by refreshSave only after an unanswered request, and found there by its object
        // name.
        openOrders->hide();
        QObject::connect(openOrders, &QPushButton::clicked, q, [this] { openOrdersList(); });
        h->addWidget(openOrders);
        outer->addLayout(h);
        // Hidden until loadOptions succeeds; it is the page's sticky bar.
        bar->hide();
        q->setStickyBar(bar);
    }

    // The list the page was opened from is the one to check: the page goes back to it, and it
    // has read its rows again since the answer was lost. Opened from elsewhere, the list opens
    // in the page's place.
    void openOrdersList() {
        // Without a navigator there is nowhere to go, and the click does nothing.
        Navigator* nav = Navigator::of(q);
        if (!nav) return;
        const QList<QWidget*> pages = nav->pages();
        const qsizetype at = pages.indexOf(q);
        // Worked example: with pages [OrdersScreen, this], at is 1 and the page below is an
        // OrdersScreen, so this page is removed with true and the list shows. Opened first, or
        // above any other page, the orders list replaces this page.
        if (at > 0 && qobject_cast<OrdersScreen*>(pages[at - 1])) {
            nav->removeRoute(q, QVariant(true));
            return;
        }
        (void)nav->replace(screens::open(routes::Orders{}));
    }

    // Requires draft.options to be set. It is called once per successful load, so every list is
    // cleared before it is refilled.
    void fillOptions() {
        const ManualOrderOptions& o = *draft.options;
        zone->clear();
        // The zone name is stored as item data; it is what the zone box's handler copies into
        // draft.region.
        for (const auto& z : o.shippingZones) zone->addItem(z.name + u(" — ") + Fmt::money(z.fee, ApiClient::currency), z.name);
        // With no zones the box stays empty and its index stays at -1.
        zone->setCurrentIndex(0);
        auto fill = [](QComboBox* box, const std::vector<ManualOrderOptions::Choice>& items, const QString& value) {
            box->clear();
            for (const auto& c : items) box->addItem(c.label, c.key);
            // A value the store does not list shows as no choice, and is still what is sent.
            box->setCurrentIndex(box->findData(value));
        };
        fill(payment, o.paymentMethods, draft.paymentMethod);
        fill(status, o.statuses, draft.status);
        pickupSegment->setEnabled(o.pickupEnabled);
        pickupHint->setVisible(!o.pickupEnabled);

        // Old chips are cleared first, so a second successful load does not double them.
        kit::clearLayout(carrierChips);
        // One carrier leaves nothing to choose, so chips are made only for two or more; redraw
        // uses the same test to show the row.
        if (o.carrierShipping && o.carriers.size() >= 2) {
            auto* group = new QButtonGroup(carrierRow);
            group->setExclusive(true);
            for (const auto& c : o.carriers) {
                auto* chip = new ChoiceChip(c.label, QStringLiteral("carrier_") + c.key);
                chip->setCheckable(true);
                group->addButton(chip);
                carrierChips->addWidget(chip, 1);
                // The key is copied so that each chip's lambda keeps its own value.
                const QString key = c.key;
                QObject::connect(chip, &QPushButton::clicked, q, [this, key] {
                    draft.chooseCarrier(key);
                    redraw();
                });
            }
        }
    }

    // ---- redrawing what the draft decides

    void redraw() {
        // Nothing is drawn before options arrive, and every widget below is read against them.
        if (!draft.options) return;
        const ManualOrderOptions& o = *draft.options;
        const QString currency = ApiClient::currency;

        newCustomer->setVisible(!draft.customer);
        pickedCustomer->setVisible(draft.customer.has_value());
        if (draft.customer) {
            pickedName->setText(draft.customer->name);
            // A picked customer without a phone shows an empty phone line.
            pickedPhone->setText(phone_text::shown(draft.customer->phone.value_or(QString())));
        }

        redrawLines();
        discountBox->setVisible(!draft.lines.empty());
        // The discount in money, however it was typed. Its line is shown only when it is above
        // zero.
        const double off = draft.discountAmount();
        discountLine->setText(off > 0 ? u("الخصم: ") + Fmt::money(off, currency) : QString());
        discountLine->setVisible(off > 0);

        pickupText->setVisible(draft.pickup);
        QString pickupLine = u("بلا شحن.");
        if (o.pickupAddress && !o.pickupAddress->isEmpty()) pickupLine += u(" الاستلام من: ") + *o.pickupAddress;
        pickupText->setText(pickupLine);
        deliveryBox->setVisible(!draft.pickup);
        // Zones are offered only when the store does not ship by carrier and has at least one
        // zone.
        zoneBox->setVisible(!o.carrierShipping && !o.shippingZones.empty());
        carrierRow->setVisible(o.carrierShipping && o.carriers.size() >= 2);
        const std::optional<QString> shown = draft.shownCarrier();
        // Every chip's check follows draft.shownCarrier on each redraw, so the draft, not the
        // click, decides which chip is shown as chosen.
        for (ChoiceChip* chip : carrierRow->findChildren<ChoiceChip*>())
            chip->setChecked(shown && chip->objectName() == QStringLiteral("carrier_") + *shown);
        areaButton->setVisible(o.carrierShipping);
        areaButton->setText(draft.area ? draft.area->label : u("منطقة الزبون (من قائمة شركة الشحن)"));
        feeCaption->setText(o.carrierShipping ? u("أجور الشحن (فارغ = سعر الشركة للمنطقة)") : u("أجور الشحن (فارغ = حسب المنطقة)"));
        // Written only when different, so a redraw does not reset the cursor of a field that
        // already matches.
        if (city->text() != draft.city) city->setText(draft.city);

        const std::optional<double> shipping = draft.shippingEstimate();
        // Total is subtotal minus discount plus shipping, with unknown shipping counted as 0.
        // Example: subtotal 100, discount 10, shipping unknown gives 90 and shows the shipping
        // note; with a shipping estimate of 15 it gives 105 and hides the note.
        total->setText(Fmt::money(draft.subtotal() - off + shipping.value_or(0), currency));
        shippingNote->setVisible(!shipping);
        refreshSave();
    }

    // Sets the save button, the warning banner and the open-orders button from the running state
    // and the unanswered flag.
    void refreshSave() {
        // The lock keeps it off while a save runs; after one that may have recorded the order,
        // it stays off.
        save->setEnabled(!actions->isRunning() && !unanswered);
        // Once unanswered, save is hidden and the banner and the open-orders button take its place
        // for the rest of the page's life.
        save->setVisible(!unanswered);
        unansweredBox->setVisible(unanswered);
        if (auto* open = bar->findChild<QPushButton*>(QStringLiteral("openOrdersToCheck"))) open->setVisible(unanswered);
    }

    // Every tile is rebuilt. Indexes captured by a tile's buttons stay valid because every change
    // to the lines goes through redraw, which rebuilds the tiles.
    void redrawLines() {
        kit::clearLayout(linesBox);
        for (size_t i = 0; i < draft.lines.size(); ++i) linesBox->addWidget(lineTile(i));
    }

    // One order line: thumbnail, name, SKU, an editable unit price and the quantity stepper.
    QWidget* lineTile(size_t index) {
        const ManualOrderLine& line = draft.lines[index];
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("orderLine"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(AppTheme::space::sm);
        auto* thumb = new ItemThumb(line.pick.imageUrl);
        thumb->setFixedSize(kThumb, kThumb);
        h->addWidget(thumb);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(AppTheme::space::xxs);
        kit::Label* title = kit::paragraph(line.pick.name, TextRole::BodyStrong);
        title->setObjectName(QStringLiteral("lineName"));
        // Caps the name at two lines, plus a small allowance.
        title->setMaximumHeight(2 * title->fontMetrics().lineSpacing() + 2);
        texts->addWidget(title);
        // The code belongs to the name: under it, starting where the name starts. The line
        // reads left to right, so a leading alignment would be read in its own direction and put
        // it at the far side, beside the buttons: the page's side is named outright.
        auto* sku = new SkuLine(line.pick.sku);
        sku->setObjectName(QStringLiteral("lineSku"));
        texts->addWidget(sku, 0, Qt::AlignAbsolute | (q->isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
        // The pencil marks the price as editable by tapping it.
        QString priceText = Fmt::money(line.price, ApiClient::currency) + u(" ✎");
        // Shows the product's stock as loaded, without subtracting what the order holds.
        if (line.pick.stockQuantity) priceText += u(" · متوفّر ") + QString::number(*line.pick.stockQuantity);
        QPushButton* price = kit::link(priceText, QStringLiteral("linePrice"));
        price->setToolTip(u("سعر القطعة في هذا الطلب"));
        // Passes the index; editPrice re-finds the line by its variant after the dialog closes.
        QObject::connect(price, &QPushButton::clicked, q, [this, index] { async::spawn(editPrice(index)); });
        texts->addWidget(price, 0, Qt::AlignLeading);
        h->addLayout(texts, 1);

        auto* minus = new QToolButton;
        minus->setObjectName(QStringLiteral("lineLess"));
        minus->setToolTip(u("أقل"));
        minus->setFixedSize(kStepButton, kStepButton);
        minus->setAutoRaise(true);
        // At quantity 1 the minus shows a delete icon; the click still goes to draft.decrease,
        // like any other step.
        if (line.quantity == 1)
            minus->setIcon(app_icon::icon(QStringLiteral("delete"), AppTheme::danger, AppTheme::size::iconSm));
        else
            minus->setText(u("−"));
        QObject::connect(minus, &QToolButton::clicked, q, [this, index] {
            draft.decrease(index);
            redraw();
        });
        h->addWidget(minus);
        kit::Label* qty = kit::label(QString::number(line.quantity), TextRole::BodyStrong);
        qty->setObjectName(QStringLiteral("lineQuantity"));
        h->addWidget(qty);
        auto* plus = new QToolButton;
        plus->setObjectName(QStringLiteral("lineMore"));
        plus->setToolTip(u("أكثر"));
        plus->setFixedSize(kStepButton, kStepButton);
        plus->setAutoRaise(true);
        plus->setIcon(app_icon::icon(QStringLiteral("add"), AppTheme::primary, AppTheme::size::iconSm));
        // The draft decides whether another unit may be added, for instance against tracked stock.
        plus->setEnabled(draft.canIncrease(index));
        QObject::connect(plus, &QToolButton::clicked, q, [this, index] {
            draft.increase(index);
            redraw();
        });
        h->addWidget(plus);
        return row;
    }

    // ---- the pickers and the price

    QCoro::Task<> pickCustomer() {
        QPointer<ManualOrderScreen> self(q);
        // A fresh shared optional for each sheet. It is read only if a row filled it before the
        // sheet closed.
        auto chosen = std::make_shared<std::optional<ToolCustomer>>();
        auto* sheet = new CustomerPicker(chosen);
        auto showing = app_sheet::showAppSheet(q, sheet);
        (void)co_await std::move(showing);
        if (!self || !*chosen) co_return;
        draft.customer = **chosen;
        redraw();
    }

    QCoro::Task<> addProduct() {
        QPointer<ManualOrderScreen> self(q);
        auto chosen = std::make_shared<std::optional<ProductPick>>();
        // The picker asks through a guard, so after the screen is gone it counts 0 units in the
        // order.
        auto inOrder = [self](const QString& variantId) -> int64_t {
            return self ? self->d->draft.inOrder(variantId) : 0;
        };
        auto* sheet = new ProductPicker(inOrder, chosen);
        auto showing = app_sheet::showAppSheet(q, sheet);
        (void)co_await std::move(showing);
        if (!self || !*chosen) co_return;
        // The draft decides how a pick joins the order.
        draft.addPick(**chosen);
        redraw();
    }

    QCoro::Task<> editPrice(size_t index) {
        // An index from a tile that is already stale ends here.
        if (index >= draft.lines.size()) co_return;
        QPointer<ManualOrderScreen> self(q);
        // Remembered so the line can be found again after the dialog, whatever its index is then.
        const QString variantId = draft.lines[index].pick.variantId;
        auto* dialog = new AlertDialog(u("سعر القطعة في هذا الطلب"));
        auto* field = lineField(QStringLiteral("linePriceField"), true);
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // The field starts with the current price as the draft formats it, fully selected, so
        // typing replaces it.
        field->setText(ManualOrderDraft::priceText(draft.lines[index].price));
        field->selectAll();
        // The typed text is kept in a shared string, so it stays readable after the dialog closes.
        auto typed = std::make_shared<QString>(field->text());
        QObject::connect(field, &QLineEdit::textChanged, field, [typed](const QString& t) { *typed = t; });
        dialog->setContent(field);
        dialog->addAction(u("إلغاء"), QVariant());
        QPushButton* ok = dialog->addAction(u("حسنًا"), QStringLiteral("ok"), AlertDialog::ActionKind::Filled);
        ok->setObjectName(QStringLiteral("linePriceOk"));
        // Return in the field acts as the confirm button.
        QObject::connect(field, &QLineEdit::returnPressed, ok, &QPushButton::click);
        // Deferred until the event loop runs, so focus lands after the dialog is on screen.
        QTimer::singleShot(0, field, [field] { field->setFocus(); });
        auto showing = app_sheet::showAppDialog(q, dialog);
        const app_sheet::Result closed = co_await std::move(showing);
        // Cancel closes with an empty value, which is not "ok", so nothing changes.
        if (!self || !closed || closed->toString() != QLatin1String("ok")) co_return;
        // The line may have moved while the dialog was open; find it again by its variant.
        for (size_t i = 0; i < draft.lines.size(); ++i) {
            if (draft.lines[i].pick.variantId != variantId) continue;
            // The trimmed text goes through parseTypedNumber; the draft decides what to do with
            // it. If the line was removed meanwhile, no line is edited.
            draft.editPrice(i, formatters::parseTypedNumber(typed->trimmed()));
            break;
        }
        // Redraws even when no line matched, so the tiles reflect the current draft.
        redraw();
    }

    QCoro::Task<> pickArea() {
        QPointer<ManualOrderScreen> self(q);
        // The carrier the draft wants the picker to list areas for, if any.
        const std::optional<QString> carrier = draft.pickerCarrier();
        auto picking = area_picker_sheet::showAreaPicker(q, carrier);
        const std::optional<ShippingArea> area = co_await std::move(picking);
        // A dismissed picker returns no area and leaves the draft as it was.
        if (!self || !area) co_return;
        draft.chooseArea(*area);
        redraw();
    }

    // ---- saving

    QCoro::Task<> saveOrder() {
        // Locked before anything else: one create request at most, and none after a request
        // that may have recorded the order already.
        if (unanswered || !draft.options) co_return;
        QPointer<ManualOrderScreen> self(q);
        // The work captures only the guard, and reaches sendOrder through it, so a closed screen
        // makes the run end at once.
        kit::SubmitWork work = [self]() -> QCoro::Task<> {
            if (!self) co_return;
            auto sending = self->d->sendOrder();
            co_await std::move(sending);
        };
        // run locks save for the whole of sendOrder, including the success dialog that follows.
        auto running = actions->run(save, std::move(work));
        (void)co_await std::move(running);
    }

    // Sends one create request built from the draft, then shows a success dialog and leaves the
    // page.
    QCoro::Task<> sendOrder() {
        // Checked again inside the locked run, for a click that was queued before the flag was
        // set.
        if (unanswered) co_return;
        // A reason the draft gives for not saving is shown as a snack, and no request is sent.
        if (const std::optional<QString> refused = draft.refusal()) {
            common::showAppSnack(q, *refused, true);
            co_return;
        }
        QPointer<ManualOrderScreen> self(q);
        const Json body = draft.body();
        auto creating = OrderToolsService::createManual(body);
        auto attempting = async::attempt(std::move(creating));
        auto created = co_await std::move(attempting);
        if (!self) co_return;
        if (!created) {
            const async::Failure& f = created.failure();
            // No answer, or an answer that does not read as an order: the server may have
            // recorded it, so a second save could make a second order.
            if (!f.fromServer || !f.status || f.as<OutcomeUnknownError>()) {
                unanswered = true;
                // Every list of orders reads its rows again: the order may be among them.
                services::changes::orders().bump();
                // With no server answer there is no message to show, so only the banner speaks.
                if (f.fromServer) common::showAppSnack(q, f.message, true);
            } else {
                // A clear refusal from the server: save comes back once the run ends, so the
                // merchant can correct the form and try again.
                common::showAppSnack(q, f.message, true);
            }
            // Shows the banner and hides save at once when unanswered is set, without waiting for
            // the run to end.
            refreshSave();
            co_return;
        }
        // The order is made: the question after it shows no pulse on the locked save.
        kit::QuietBusy asking;
        auto showing = showSuccess(*created);
        const app_sheet::Result choice = co_await std::move(showing);
        if (!self) co_return;
        Navigator* nav = Navigator::of(q);
        if (!nav) co_return;
        // "open" replaces this page with the new order's details; "ok" or anything else pops the
        // page with true.
        if (choice && choice->toString() == QLatin1String("open")) {
            (void)nav->replace(screens::open(routes::OrderDetail{created->id}));
        } else {
            nav->pop(QVariant(true));
        }
    }

    // A non-dismissible dialog, so the merchant must choose between opening the order and closing
    // the page.
    QCoro::Task<app_sheet::Result> showSuccess(const CreatedManualOrder& order) {
        auto* dialog = new AlertDialog(u("حُفظ الطلب ") + order.number);
        dialog->setObjectName(QStringLiteral("manualOrderSaved"));
        auto* content = new QWidget;
        auto* v = new QVBoxLayout(content);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(AppTheme::space::sm);
        v->addWidget(kit::icon(QStringLiteral("checkmark_circle:filled"), AppTheme::size::appBar, AppTheme::success), 0,
                     Qt::AlignHCenter);
        QString text = u("المجموع ") + Fmt::money(order.total, ApiClient::currency);
        // Pickup orders name the pickup instead of a fee; shipping is mentioned only when above
        // zero.
        if (order.fulfillment == QLatin1String("pickup"))
            text += u(" — استلام من المحل");
        else if (order.shipping > 0)
            text += u(" (منها شحن ") + Fmt::money(order.shipping, ApiClient::currency) + u(")");
        text += u("\nنقص المخزون، ويظهر الطلب في قائمة الطلبات مثل أي طلب.");
        kit::Label* message = kit::paragraph(text, TextRole::Body);
        message->setObjectName(QStringLiteral("manualOrderSavedText"));
        v->addWidget(message);
        dialog->setContent(content);
        dialog->addAction(u("افتح الطلب"), QStringLiteral("open"))->setObjectName(QStringLiteral("openCreatedOrder"));
        dialog->addAction(u("حسنًا"), QStringLiteral("ok"), AlertDialog::ActionKind::Filled)
            ->setObjectName(QStringLiteral("createdOrderOk"));
        return app_sheet::showAppDialog(q, dialog, {.isDismissible = false});
    }
};

// build comes first, because loadOptions fills and shows the widgets it creates.
ManualOrderScreen::ManualOrderScreen(QWidget* parent)
    : kit::Page(QString::fromUtf8("طلب جديد"), Body::Scroll, parent), d(std::make_unique<Impl>(this)) {
    setObjectName(QStringLiteral("manualOrderScreen"));
    setPageKey(QStringLiteral("orders.manual"), Aid::Lesson);
    d->build();
    async::spawn(d->loadOptions());
}

// The form's children go while the state they report to still exists.
ManualOrderScreen::~ManualOrderScreen() {
    // Deleting the guard deletes the stack and the form inside it, whose handlers reach into d.
    // Doing it in the body, before the unique_ptr member is destroyed, keeps d alive while they
    // go; the bar is deleted the same way.
    delete d->guard;
    delete d->bar;
}
