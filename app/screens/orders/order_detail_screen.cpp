/*
 * Shows one order, fetched by id through OrdersService::detail inside a LoadView, as a column of
 * cards: header, status moves, edit button, customer, shipment, payment, lines, notes, extras and
 * digital sections. Impl holds the state, and fill() clears and rebuilds every block each time an
 * order arrives, so pointers such as editButton and confirmButton are good only until the next
 * fill. Status moves and the edit share one SubmitGroup; a move asks for confirmation, calls
 * updateStatus, then reloads. Reloads also come from the shipment section, from a ChangeFollower
 * on the orders change notice, and from the public reload(). Callbacks hold a QPointer to the
 * screen and do nothing once it is gone.
 */
#include "screens/orders/order_detail_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "core/phone_text.h"
#include "core/platform_env.h"
#include "platform/platform.h"
#include "screens/common/order_contact.h"
#include "screens/orders/order_digital_section.h"
#include "screens/orders/order_extras_section.h"
#include "screens/orders/order_ui.h"
#include "screens/orders/orders_style.h"
#include "screens/orders/shipment_section.h"
#include "screens/orders/whatsapp_draft.h"
#include "screens/screen_registry.h"
#include "services/change_notices.h"
#include "services/orders_service.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "kit/ask.h"
#include "kit/load_view.h"
#include "kit/submit.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "ui/tap_surface.h"
#include "widgets/busy_pulse.h"
#include "widgets/card_frame.h"
#include "widgets/fade_image.h"
#include "widgets/list_skeleton.h"
#include "widgets/section_card.h"
#include "widgets/status_chip.h"
#include "screens/orders/orders_routes.h"

namespace {

using AppTheme::TextRole;
using AppTheme::Tone;

// True only for a JSON object that holds the key with a non-null value; a null or non-object
// address gives false before any lookup.
bool present(const Json& obj, const char* key) { return obj.is_object() && obj.contains(key) && !obj[key].is_null(); }

// Compares the status with each key in turn; an empty list gives false.
bool oneOf(const QString& status, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        if (status == QLatin1String(k)) return true;
    return false;
}

// Centres a widget in a muted, rounded box of fixed height, so the inline receipt's loading and
// failed states take a steady amount of room.
QWidget* receiptBox(int height, QWidget* inside) {
    CardFrame* box = order_ui::box(AppTheme::tileBg(AppTheme::muted), {}, orders_style::boxRadius);
    box->setFixedHeight(height);
    auto* l = new QVBoxLayout(box);
    l->addWidget(inside, 0, Qt::AlignCenter);
    return box;
}

// The full variant is for the dark viewer: no corner radius, and a failure shows as a bare label
// in the on-primary tone. The inline variant is rounded and boxes its failure in muted tones. The
// object names tell the two apart.
FadeImage* receiptImage(const QString& url, bool full) {
    FadeImage::Options o;
    o.fit = ImageFit::Contain;
    o.full = full;
    o.radius = full ? 0 : orders_style::boxRadius;
    // Only the store API's own address receives the bearer token.
    o.headers = ApiClient::imageAuthHeaders(QUrl(url));
    // The loading placeholder is boxed in both variants; only the error builder depends on full.
    o.loadingBuilder = [] {
        auto* pulse = new BusyPulse;
        pulse->setFixedSize(AppTheme::size::busy, AppTheme::size::busy);
        return receiptBox(orders_style::receiptLoading, pulse);
    };
    o.errorBuilder = [full] {
        kit::Label* failed = kit::label(QStringLiteral("تعذّر تحميل الإيصال"), TextRole::Label,
                                        full ? Tone::OnPrimary : Tone::Muted);
        failed->setObjectName(QStringLiteral("receiptFailed"));
        return full ? static_cast<QWidget*>(failed) : receiptBox(orders_style::receiptFailed, failed);
    };
    FadeImage* image = FadeImage::network(url, o);
    image->setObjectName(full ? QStringLiteral("receiptFull") : QStringLiteral("receiptImage"));
    return image;
}

// The receipt at the pane's size, zoomed by the wheel up to four times.
class ReceiptZoom : public QScrollArea {
public:
    // The image becomes the scroll area's widget and is refitted once it loads, because its pixel
    // size is unknown until then.
    explicit ReceiptZoom(FadeImage* image) : image_(image) {
        setObjectName(QStringLiteral("receiptZoom"));
        setFrameShape(QFrame::NoFrame);
        setAlignment(Qt::AlignCenter);
        setWidget(image);
        QObject::connect(image, &FadeImage::loaded, this, [this] { fit(); });
    }
    double scale() const { return scale_; }

protected:
    void wheelEvent(QWheelEvent* e) override {
        // Before the image loads, or for a purely horizontal wheel, the event falls through to
        // ordinary scrolling.
        if (!image_->isLoaded() || e->angleDelta().y() == 0) return QScrollArea::wheelEvent(e);
        // Each notch multiplies the scale by 1.25 to zoom in or by 0.8 to zoom out, clamped to the
        // range 1 to 4. Example: 1.0 becomes 1.25 and then 1.5625; six notches reach about 3.81,
        // and a seventh would be 4.77, which is clamped to 4. Zooming out from 1.0 gives 0.8,
        // which is clamped back to 1.
        scale_ = std::clamp(scale_ * (e->angleDelta().y() > 0 ? 1.25 : 0.8), 1.0, 4.0);
        fit();
        e->accept();
    }
    // A resized pane refits the image, so the scale always counts from the current viewport.
    void resizeEvent(QResizeEvent* e) override {
        QScrollArea::resizeEvent(e);
        fit();
    }

private:
    // Before loading, the image fills the viewport so its placeholder sits in the middle of the
    // pane. After loading, its pixel size is scaled to fit the viewport with the aspect ratio
    // kept, then multiplied by scale_. Example: a 2000×1000 image in an 800×600 viewport gives
    // 800×400; at scale 1.5625 it becomes 1250×625, and scroll bars appear.
    void fit() {
        if (!image_->isLoaded()) {
            image_->setFixedSize(viewport()->size());
            return;
        }
        const QSize base = image_->image().size().scaled(viewport()->size(), Qt::KeepAspectRatio);
        image_->setFixedSize(base * scale_);
    }
    FadeImage* image_;
    double scale_ = 1.0;
};

// The receipt over a dark scrim, as large as the window allows.
QCoro::Task<> showReceiptFull(QWidget* context, QString url) {
    // The frame is drawn in ink with no radius and carries a close button above the zoomable
    // receipt.
    auto* frame = order_ui::box(AppTheme::ink, {}, 0);
    frame->setObjectName(QStringLiteral("receiptViewer"));
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("closeReceipt"));
    close->setToolTip(QStringLiteral("إغلاق الصورة"));
    close->setIcon(app_icon::icon(QStringLiteral("dismiss"), AppTheme::onPrimary, AppTheme::size::icon));
    close->setAutoRaise(true);
    // The button closes the sheet that contains it; using the button as the connection context
    // ties the connection to the button's lifetime.
    QObject::connect(close, &QToolButton::clicked, close, [close] { app_sheet::close(close); });
    v->addWidget(close, 0, Qt::AlignLeft);
    // The viewer builds its own full-variant image, so the inline one is left untouched.
    auto* scroll = new ReceiptZoom(receiptImage(url, true));
    scroll->setMinimumSize(orders_style::receiptViewerWidth, orders_style::receiptViewerHeight);
    v->addWidget(scroll, 1);
    // Waits until the dialog is dismissed. The result is discarded, and url is held by value so it
    // stays valid across the wait.
    auto showing = app_sheet::showAppDialog(context, frame);
    (void)co_await std::move(showing);
}

}  // namespace

// Private state of the screen. q points back to the owning page, and the page's unique_ptr keeps
// this object alive exactly as long as the page.
struct OrderDetailScreen::Impl {
    OrderDetailScreen* q = nullptr;
    // The order id used by the fetch, the status and confirmation calls, the routes and the child
    // sections.
    QString id;
    // The status moves and the edit: one at a time, and none while a move runs.
    kit::SubmitGroup* statusActions = nullptr;
    // Follows the orders change notice; reload() calls covered() on it before each fetch.
    services::ChangeFollower* changes = nullptr;
    // Stays empty until the first successful load; fill() dereferences it, so fill() runs only
    // from the apply step of a load.
    std::optional<OrderDetail> order;

    kit::LoadView* view = nullptr;
    QWidget* content = nullptr;
    QVBoxLayout* blocks = nullptr;
    // These three point into the current blocks; clear() forgets them because the widgets they
    // name are deleted there.
    QList<QPushButton*> statusButtons;
    QPushButton* editButton = nullptr;
    QPushButton* confirmButton = nullptr;

    // view->run calls fetch and passes its result to apply. apply first checks self, because the
    // page may be destroyed while the fetch is running and me is valid only while the page lives;
    // when the page is gone it returns false and stores nothing.
    QCoro::Task<> reload() {
        if (changes) changes->covered();
        QPointer<OrderDetailScreen> self(q);
        Impl* me = this;
        auto fetch = [me] { return OrdersService::detail(me->id); };
        auto apply = [self, me](const OrderDetail& detail) {
            if (!self) return false;
            me->order = detail;
            me->fill();
            return true;
        };
        auto running = view->run(fetch, apply);
        co_await std::move(running);
    }

    // Deletes every block widget and resets the lists and pointers that referred to them.
    void clear() {
        kit::clearLayout(blocks);
        statusButtons.clear();
        editButton = nullptr;
        confirmButton = nullptr;
    }

    void add(QWidget* w) { blocks->addWidget(w); }

    // Cards appear in this order: header; the status card when a next status exists; the edit
    // button in early statuses; customer; shipment unless the order is a pickup; payment; lines;
    // notes when they are non-empty; then the extras and digital sections.
    void fill() {
        // A redraw (after a status change, an edit, a dispatch) keeps the reader where they
        // were. The keyboard moves to the page first: a focused button that goes with the
        // old blocks would hand the focus to a later control and scroll the page to it.
        auto* scroll = q->findChild<QScrollArea*>(QStringLiteral("pageScroll"), Qt::FindDirectChildrenOnly);
        // With no page scroll area there is nothing to restore, and at stays 0.
        QScrollBar* bar = scroll ? scroll->verticalScrollBar() : nullptr;
        const int at = bar ? bar->value() : 0;
        if (QWidget* focus = q->window()->focusWidget(); focus && content->isAncestorOf(focus)) q->setFocus();
        clear();
        // order must hold a value here, which holds because fill() is reached only after apply has
        // stored one.
        const OrderDetail& o = *order;
        const QString status = o.summary.status;
        add(header(o));
        // A status with no next status, as listed by OrderStatusInfo::nextOf, gets no status card
        // at all.
        if (!OrderStatusInfo::nextOf(status).isEmpty()) add(statusCard(status));
        // Editing is offered only while the order is pending, confirmed or processing. The button
        // joins statusActions, so it is held back while a move runs.
        if (oneOf(status, {"pending", "confirmed", "processing"})) {
            editButton = order_ui::button(QStringLiteral("editOrder"), QStringLiteral("تعديل الطلب"), QString(),
                                          QStringLiteral("edit"), orders_style::tallButton);
            statusActions->add(editButton);
            QObject::connect(editButton, &QPushButton::clicked, q, [this] { openEdit(); });
            add(editButton);
        }
        add(customerCard(o));
        // An order the customer collects at the shop has nothing to ship.
        if (!o.isPickup()) {
            QPointer<OrderDetailScreen> self(q);
            // The shipment section asks for a reload through the public reload(), guarded by the
            // QPointer so a late call after the page closes does nothing.
            add(new ShipmentSection(id, [self] {
                if (self) self->reload();
            }));
        }
        add(paymentCard(o));
        add(linesCard(o));
        // A missing note and an empty note are both left out.
        if (o.notes && !o.notes->isEmpty()) {
            kit::Label* notes = kit::paragraph(*o.notes, TextRole::Body, Tone::Muted);
            notes->setObjectName(QStringLiteral("orderNotesText"));
            auto* card = new SectionCard(QStringLiteral("ملاحظات"), notes);
            card->setObjectName(QStringLiteral("orderNotes"));
            add(card);
        }
        // Rebuilt with every load: another order or another status starts them afresh.
        add(new OrderExtrasSection(id));
        auto* digital = new OrderDigitalSection(id);
        // The key joins the id and the status, for example "digital-42-shipped", so a change of
        // status gives the section a new key.
        digital->setProperty("sectionKey", QStringLiteral("digital-") + id + QLatin1Char('-') + status);
        blocks->addWidget(digital);
        // The trailing stretch keeps a short column pinned to the top of the page.
        blocks->addStretch(1);
        // The old position is put back after the rebuild; QAbstractSlider clamps it to the bar's
        // current range.
        if (bar) bar->setValue(at);
    }

    // Shows the order number, the creation time when one is known, and a chip carrying the status
    // label and colour.
    QWidget* header(const OrderDetail& o) {
        auto* card = new CardFrame;
        card->setObjectName(QStringLiteral("orderHeader"));
        auto* h = new QHBoxLayout(card);
        h->setContentsMargins(AppTheme::space::lg, AppTheme::space::md, AppTheme::space::lg, AppTheme::space::md);
        auto* col = new QVBoxLayout;
        col->setSpacing(AppTheme::space::xxs);
        kit::Label* number = kit::label(o.summary.number, TextRole::Headline);
        number->setObjectName(QStringLiteral("orderNumber"));
        col->addWidget(number);
        if (o.summary.createdAt) col->addWidget(kit::label(Fmt::dateTime(*o.summary.createdAt), TextRole::Meta, Tone::Muted));
        h->addLayout(col, 1);
        auto* chip = new StatusChip(OrderStatusInfo::label(o.summary.status), common::orderStatusColor(o.summary.status));
        chip->setObjectName(QStringLiteral("orderStatusChip"));
        h->addWidget(chip);
        return card;
    }

    // Builds one button per next status. Cancelled and refunded use the danger outline style and
    // all others are filled. Each button submits through statusActions and takes its own copy of
    // next.
    QWidget* statusCard(const QString& status) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(AppTheme::space::sm);
        for (const QString& next : OrderStatusInfo::nextOf(status)) {
            const bool destructive = next == QLatin1String("cancelled") || next == QLatin1String("refunded");
            QPushButton* b = order_ui::button(QStringLiteral("moveTo_") + next, OrderStatusInfo::label(next),
                                              destructive ? QStringLiteral("dangerOutline") : QStringLiteral("filled"),
                                              QString(), orders_style::statusButton);
            // The target status is also stored on the button as a property.
            b->setProperty("status", next);
            QPointer<OrderDetailScreen> self(q);
            statusActions->submit(b, [self, next]() -> QCoro::Task<> {
                // The task reaches changeStatus through self->d, so a click that fires after the
                // page is gone ends at once.
                if (!self) co_return;
                auto changing = self->d->changeStatus(next);
                co_await std::move(changing);
            });
            statusButtons << b;
            h->addWidget(b, 1);
        }
        auto* card = new SectionCard(QStringLiteral("تغيير حالة الطلب"), row);
        card->setObjectName(QStringLiteral("statusCard"));
        return card;
    }

    // Holds the customer's name, or a dash when it is empty, and then the contact actions. Many of
    // its rows and buttons appear only when their data or the status allows them.
    QWidget* customerCard(const OrderDetail& o) {
        auto* body = new QWidget;
        auto* v = new QVBoxLayout(body);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(AppTheme::space::sm);
        const QString status = o.summary.status;
        v->addWidget(order_ui::infoRow(QStringLiteral("customerName"), QStringLiteral("person"),
                                       o.summary.customer.isEmpty() ? QStringLiteral("—") : o.summary.customer));
        QPointer<OrderDetailScreen> self(q);
        // The phone row is added only when a phone is known; a tap opens the phone actions, and
        // the number is shown through phone_text::shown.
        if (!o.phone.isEmpty()) {
            const QString phone = o.phone;
            v->addWidget(order_ui::infoRow(QStringLiteral("customerPhone"), QStringLiteral("phone"), phone_text::shown(phone),
                                           [self, phone] {
                                               if (self) async::spawn(order_contact::showPhoneActions(self, phone));
                                           },
                                           true));
        }
        // The WhatsApp draft is added even when the phone is empty.
        v->addWidget(new WhatsappDraft(o.summary.number, o.phone));
        // A review request is offered only for a delivered order.
        if (status == QLatin1String("delivered")) v->addWidget(new ReviewRequestButton(id));
        QPushButton* invoice = order_ui::button(QStringLiteral("openInvoice"), QStringLiteral("الفاتورة"), QString(),
                                                QStringLiteral("document_text"), orders_style::wideButton);
        const QString number = o.summary.number;
        // Capturing this is sound here because Impl lives as long as q, and q is the connection
        // context, so the lambda cannot run after the page is gone.
        QObject::connect(invoice, &QPushButton::clicked, q, [this, number] {
            if (Navigator* nav = Navigator::of(q))
                (void)nav->push(screens::open(routes::OrderInvoice{.orderId = id, .number = number}));
        });
        v->addWidget(invoice);
        // Both the email row and the confirmation button depend on having an email; without one,
        // confirmButton stays null and sendConfirmation has no button to relabel.
        if (!o.email.isEmpty()) {
            v->addWidget(order_ui::infoRow(QStringLiteral("customerEmail"), QStringLiteral("mail"), o.email, {}, true));
            confirmButton = order_ui::button(QStringLiteral("sendConfirmation"), QStringLiteral("إرسال تأكيد بالبريد"),
                                             QString(), QStringLiteral("send"), orders_style::wideButton);
            QPointer<OrderDetailScreen> self(q);
            kit::submit(confirmButton, [self]() -> QCoro::Task<> {
                if (!self) co_return;
                auto sending = self->d->sendConfirmation();
                co_await std::move(sending);
            });
            v->addWidget(confirmButton);
        }
        const Json& a = o.shippingAddress;
        // Joins the non-empty address and city with an Arabic comma. Example: address "X" and city
        // "Y" give "X، Y". When both are empty the row is still added, with empty text.
        if (a.is_object() && !a.empty()) {
            QStringList parts;
            for (const char* key : {"address", "city"}) {
                const QString t = formatters::asString(json::field(a, key));
                if (!t.isEmpty()) parts << t;
            }
            const QString text = parts.join(QStringLiteral("، "));
            v->addWidget(order_ui::infoRow(QStringLiteral("customerAddress"), QStringLiteral("location"), text, [self, text] {
                if (self) order_contact::copyWithSnack(self, text);
            }));
        }
        // Courier and map serve a delivery; a pickup order is handed over at the counter.
        const bool delivery = !o.isPickup();
        // The courier button is offered for a delivery order from pending through shipped.
        if (delivery && oneOf(status, {"pending", "confirmed", "processing", "shipped"})) {
            QPushButton* courier = order_ui::button(QStringLiteral("shareToCourier"), QStringLiteral("ابعت للمندوب"),
                                                    QStringLiteral("tonal"), QStringLiteral("send"), orders_style::wideButton);
            QObject::connect(courier, &QPushButton::clicked, q, [this] {
                // Reads the order current at click time and copies it, so a reload that replaces
                // order cannot change what the running share coroutine sees.
                const OrderDetail copy = *order;
                async::spawn(order_contact::shareToCourier(copy));
            });
            v->addWidget(courier);
        }
        // The map button needs both coordinates to be present and non-null, and only a delivery
        // order gets one.
        if (delivery && present(a, "lat") && present(a, "lng")) {
            QPushButton* map = order_ui::button(QStringLiteral("openMap"), QStringLiteral("افتح موقع الزبون على الخريطة"),
                                                QString(), QStringLiteral("location"), orders_style::wideButton);
            // The link is built once, when the card is filled, and is also stored on the button as
            // a property.
            const QString link = order_contact::mapLink(formatters::asString(a["lat"]), formatters::asString(a["lng"]));
            map->setProperty("link", link);
            QObject::connect(map, &QPushButton::clicked, q, [link] {
                const std::optional<QString> url = link;
                async::spawn(platform_env::launchExternalSafe(url));
            });
            v->addWidget(map);
        }
        auto* card = new SectionCard(QStringLiteral("العميل"), body);
        card->setObjectName(QStringLiteral("customerCard"));
        return card;
    }

    // Lists the payment method, then whichever of these the order carries: the customer's
    // presentment currency with its rate, the transfer company, the deposit, the receipt and the
    // Sham Cash reference.
    QWidget* paymentCard(const OrderDetail& o) {
        auto* body = new QWidget;
        auto* v = new QVBoxLayout(body);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(AppTheme::space::sm);
        const QString currency = ApiClient::currency;
        v->addWidget(order_ui::infoRow(QStringLiteral("paymentMethod"), QStringLiteral("money"),
                                       QStringLiteral("الطريقة: ") + o.paymentMethodLabel()));
        if (o.presentment) {
            const Json& p = *o.presentment;
            const QString storeSymbol = Fmt::currencySymbol(currency);
            const QString theirs = formatters::asString(json::field(p, "symbol"));
            // The rate is described from the store's currency symbol, the customer's symbol and
            // the numeric rate.
            const std::optional<QString> rate = order_ui::describeRate(storeSymbol, theirs, formatters::asDouble(json::field(p, "rate")));
            // A missing or broken rate hides the line rather than showing an infinite one.
            if (rate)
                v->addWidget(order_ui::infoRow(QStringLiteral("paymentPresentment"), QStringLiteral("arrow_sync"),
                                               QStringLiteral("يدفع الزبون: ") + formatters::asString(json::field(p, "label")) +
                                                   QStringLiteral(" (") + *rate + QStringLiteral(")")));
        }
        if (!o.paymentCompany.isEmpty())
            v->addWidget(order_ui::infoRow(QStringLiteral("paymentCompany"), QStringLiteral("building_shop"),
                                           QStringLiteral("شركة الحوالة: ") + o.paymentCompany));
        // The deposit box appears only when a deposit amount is set.
        if (o.depositAmount) v->addWidget(depositBox(o));
        // A receipt needs both the flag and a non-empty URL; either one alone shows nothing.
        if (o.hasReceipt && !o.receiptUrl.isEmpty()) receipt(v, o.receiptUrl);
        // The Sham Cash box appears for that method even without a reference, so a missing
        // reference is shown rather than hidden.
        if (o.paymentMethod == QLatin1String("sham_cash")) v->addWidget(shamCashBox(o));
        auto* card = new SectionCard(QStringLiteral("الدفع"), body);
        card->setObjectName(QStringLiteral("paymentCard"));
        return card;
    }

    // The deposit paid, and what is left to collect on delivery.
    QWidget* depositBox(const OrderDetail& o) {
        const QString currency = ApiClient::currency;
        CardFrame* box = order_ui::box(AppTheme::tileBg(AppTheme::warning), AppTheme::warning, orders_style::boxRadius);
        box->setObjectName(QStringLiteral("depositBox"));
        auto* b = new QVBoxLayout(box);
        b->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::md, AppTheme::space::sm);
        // Each line is a stretched label with its amount at the end; the amount's object name lets
        // it be found later.
        auto line = [](const QString& label, const QString& amount, const QString& name) {
            auto* r = new QHBoxLayout;
            kit::Label* l = kit::label(label, TextRole::LabelStrong, Tone::Warning);
            r->addWidget(l, 1);
            kit::Label* a = kit::label(amount, TextRole::LabelStrong, Tone::Warning);
            a->setObjectName(name);
            r->addWidget(a);
            return r;
        };
        QString paid = QStringLiteral("عربون مدفوع");
        if (!o.depositMethodLabel.isEmpty()) paid += QStringLiteral(" (") + o.depositMethodLabel + QStringLiteral(")");
        b->addLayout(line(paid, Fmt::money(*o.depositAmount, currency), QStringLiteral("depositAmount")));
        // A missing remaining amount is shown as zero.
        b->addLayout(line(QStringLiteral("الباقي نقداً عند الاستلام"), Fmt::money(o.remainingCod.value_or(0.0), currency),
                          QStringLiteral("remainingCod")));
        return box;
    }

    // The customer's receipt, to check before confirming; a tap shows it whole.
    void receipt(QVBoxLayout* v, const QString& url) {
        v->addWidget(kit::label(QStringLiteral("إيصال الدفع — تحقّق منه قبل تأكيد الطلب"), TextRole::LabelStrong));
        QPointer<OrderDetailScreen> self(q);
        // A tap opens the full viewer, guarded by the QPointer.
        auto* tap = new TapSurface([self, url] {
            if (self) async::spawn(showReceiptFull(self, url));
        });
        tap->setObjectName(QStringLiteral("receiptTap"));
        auto* t = new QVBoxLayout(tap);
        t->setContentsMargins(0, 0, 0, 0);
        t->addWidget(receiptImage(url, false));
        v->addWidget(tap);
        v->addWidget(kit::label(QStringLiteral("اضغط الصورة لعرضها بالحجم الكامل"), TextRole::Caption, Tone::Muted));
    }

    // The Sham Cash operation number, to check in its app, with a copy button.
    QWidget* shamCashBox(const OrderDetail& o) {
        CardFrame* box = order_ui::box(AppTheme::tileBg(AppTheme::primary), {}, orders_style::boxRadius);
        box->setObjectName(QStringLiteral("shamCashBox"));
        auto* b = new QVBoxLayout(box);
        b->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::md, AppTheme::space::sm);
        b->addWidget(kit::paragraph(QStringLiteral("رقم عملية شام كاش (تحقّق منه في تطبيق شام كاش قبل التأكيد)"),
                                    TextRole::Caption, Tone::Muted));
        // With no reference the box shows a notice instead of the copy row.
        if (o.paymentReference.isEmpty()) {
            kit::Label* none = kit::label(QStringLiteral("لم يُدخِل الزبون رقم العملية"), TextRole::Body, Tone::Muted);
            none->setObjectName(QStringLiteral("shamCashMissing"));
            b->addWidget(none);
        } else {
            auto* r = new QHBoxLayout;
            kit::Label* ref = kit::label(o.paymentReference, TextRole::Heading, Tone::Primary);
            ref->setObjectName(QStringLiteral("shamCashReference"));
            // The reference is laid out left to right so its digits keep their order inside the
            // right-to-left page, and it is aligned to the logical right.
            ref->setLayoutDirection(Qt::LeftToRight);
            ref->setLogicalAlignment(Qt::AlignRight | Qt::AlignVCenter);
            r->addWidget(ref, 1);
            auto* copy = new QToolButton;
            copy->setObjectName(QStringLiteral("copyReference"));
            copy->setToolTip(QStringLiteral("نسخ"));
            copy->setIcon(app_icon::icon(QStringLiteral("copy"), AppTheme::primary, AppTheme::size::iconSm));
            copy->setAutoRaise(true);
            const QString reference = o.paymentReference;
            QPointer<OrderDetailScreen> self(q);
            QObject::connect(copy, &QToolButton::clicked, q, [self, reference] {
                // The clipboard is set even if the page has closed; only the snack needs the page.
                platform::clipboard().setText(reference);
                if (self) common::showAppSnack(self, QStringLiteral("تم نسخ رقم العملية"));
            });
            r->addWidget(copy);
            b->addLayout(r);
        }
        return box;
    }

    QWidget* linesCard(const OrderDetail& o) {
        const QString currency = ApiClient::currency;
        auto* body = new QWidget;
        auto* v = new QVBoxLayout(body);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(AppTheme::space::sm);
        // Each line shows the product name, the SKU when it has one, "quantity × unit price", and
        // the line total set to the top. Its checkout values follow in a box only when there are
        // any.
        for (const OrderItemLine& line : o.items) {
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("orderLine"));
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            auto* col = new QVBoxLayout;
            col->setSpacing(AppTheme::space::xxs);
            col->addWidget(kit::paragraph(line.productName, TextRole::BodyStrong));
            if (!line.sku.isEmpty()) {
                kit::Label* sku = kit::label(line.sku, TextRole::Caption, Tone::Hint);
                // SKUs and checkout values are set left to right, like the Sham Cash reference.
                sku->setLayoutDirection(Qt::LeftToRight);
                sku->setLogicalAlignment(Qt::AlignRight | Qt::AlignVCenter);
                col->addWidget(sku);
            }
            kit::Label* qty = kit::label(Fmt::number(line.quantity) + QStringLiteral(" × ") + Fmt::money(line.unitPrice, currency),
                                         TextRole::Meta, Tone::Muted);
            qty->setObjectName(QStringLiteral("orderLineQuantity"));
            col->addWidget(qty);
            h->addLayout(col, 1);
            kit::Label* total = kit::label(Fmt::money(line.totalPrice, currency), TextRole::BodyStrong);
            total->setObjectName(QStringLiteral("orderLineTotal"));
            h->addWidget(total, 0, Qt::AlignTop);
            v->addWidget(row);
            if (!line.checkoutValues.empty()) {
                CardFrame* box = order_ui::box(AppTheme::tileBg(AppTheme::primary), {}, AppTheme::radiusCard);
                box->setObjectName(QStringLiteral("checkoutValues"));
                auto* b = new QVBoxLayout(box);
                b->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::md, AppTheme::space::sm);
                for (const CheckoutValue& cv : line.checkoutValues) {
                    auto* r = new QHBoxLayout;
                    r->addWidget(kit::label(cv.label + QStringLiteral(": "), TextRole::Meta, Tone::Muted));
                    kit::Label* value = kit::label(cv.value, TextRole::MetaStrong);
                    value->setLayoutDirection(Qt::LeftToRight);
                    value->setLogicalAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                    r->addWidget(value, 1);
                    b->addLayout(r);
                }
                v->addWidget(box);
            }
        }
        v->addWidget(kit::divider());
        auto* totalRow = new QHBoxLayout;
        totalRow->addWidget(kit::label(QStringLiteral("الإجمالي"), TextRole::BodyStrong), 1);
        // The grand total is taken from the order summary and is not summed from the lines.
        kit::Label* total = kit::label(Fmt::money(o.summary.total, currency), TextRole::Heading, Tone::Primary);
        total->setObjectName(QStringLiteral("orderTotal"));
        totalRow->addWidget(total);
        v->addLayout(totalRow);
        // The card title carries the number of lines, for example 3 lines give "(3)" after the
        // title.
        auto* card = new SectionCard(QStringLiteral("الأصناف (") + Fmt::number(static_cast<int64_t>(o.items.size())) +
                                         QLatin1Char(')'),
                                     body);
        card->setObjectName(QStringLiteral("linesCard"));
        return card;
    }

    // What the edit changes comes back through the orders' change notice.
    void openEdit() {
        // Without a navigator above the page, the tap does nothing.
        if (Navigator* nav = Navigator::of(q)) (void)nav->push(screens::open(routes::OrderEdit{.orderId = id}));
    }

    // Runs in the status lock: the other moves and the edit wait for it.
    QCoro::Task<> changeStatus(QString status) {
        QPointer<OrderDetailScreen> self(q);
        const QString label = OrderStatusInfo::label(status);
        // Cancelled and refunded make the confirm dialog destructive, matching the style of their
        // buttons.
        const bool destructive = status == QLatin1String("cancelled") || status == QLatin1String("refunded");
        QString text;
        // Only delivered and cancelled get explanatory text; every other status confirms with an
        // empty body.
        if (status == QLatin1String("delivered")) text = QStringLiteral("سيُسجَّل البيع والضريبة وتكلفة البضاعة في المحاسبة تلقائياً.");
        if (status == QLatin1String("cancelled")) text = QStringLiteral("سيُعاد المخزون لكل أصناف هذا الطلب.");
        kit::ConfirmOptions options;
        options.objectName = QStringLiteral("statusDialog");
        options.cancelText = QStringLiteral("تراجع");
        auto confirming = kit::confirm(q, QStringLiteral("تغيير الحالة إلى «") + label + QStringLiteral("»؟"), text, label,
                                       destructive, options);
        const bool yes = co_await std::move(confirming);
        // A declined dialog, or a page closed while the dialog was open, ends the move before any
        // call is made.
        if (!self || !yes) co_return;
        auto call = OrdersService::updateStatus(id, status);
        // attempt turns the call into a result that holds either a value or an error text.
        auto calling = async::attempt(std::move(call));
        auto done = co_await std::move(calling);
        if (!self) co_return;
        // A failed call shows its error and keeps the current blocks, without reloading.
        if (!done) {
            common::showAppSnack(q, done.error(), true);
            co_return;
        }
        common::showAppSnack(q, QStringLiteral("تم تغيير حالة الطلب إلى «") + label + QStringLiteral("»"));
        // Awaiting the reload keeps this task, and so the status lock, running until the new
        // blocks are drawn.
        auto reloading = reload();
        co_await std::move(reloading);
    }

    QCoro::Task<> sendConfirmation() {
        QPointer<OrderDetailScreen> self(q);
        // The button is held by QPointer because a reload during the call can rebuild the blocks
        // and delete it.
        QPointer<QPushButton> button(confirmButton);
        if (button) button->setText(QStringLiteral("جارٍ الإرسال…"));
        auto call = OrdersService::sendConfirmation(id);
        auto calling = async::attempt(std::move(call));
        auto done = co_await std::move(calling);
        if (button) button->setText(QStringLiteral("إرسال تأكيد بالبريد"));
        if (!self) co_return;
        // On success the returned text is shown, and on failure the error is shown with the error
        // flag set.
        common::showAppSnack(q, done ? *done : done.error(), !done);
    }
};

// Builds the content column inside a LoadView that shows a four-card skeleton while loading, sets
// up the status lock and the change follower, and starts the first load.
OrderDetailScreen::OrderDetailScreen(const QString& id, QWidget* parent)
    : kit::Page(QStringLiteral("تفاصيل الطلب"), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("orderDetailScreen"));
    // q and id must be set before anything else, because every builder and the load read them.
    d->q = this;
    d->id = id;
    d->content = new QWidget;
    d->blocks = new QVBoxLayout(d->content);
    d->blocks->setContentsMargins(0, 0, 0, 0);
    d->blocks->setSpacing(orders_style::blockGap);
    d->view = new kit::LoadView(d->content, new CardsSkeleton(false, 4));
    d->view->setObjectName(QStringLiteral("orderDetailView"));
    column()->addWidget(d->view, 1);
    d->statusActions = new kit::SubmitGroup(this);
    QPointer<OrderDetailScreen> self(this);
    // A change made on a page opened from here (the edit) shows when it moves the notice.
    d->changes = new services::ChangeFollower(services::changes::orders(), this, [self] {
        if (self) self->reload();
    });
    // The first load starts last, after view and changes exist, since reload() uses both.
    async::spawn(d->reload());
}

// Defined here, where Impl is a complete type, as std::unique_ptr needs for its destructor.
OrderDetailScreen::~OrderDetailScreen() = default;

// Starts a load without waiting for it; callers get no result.
void OrderDetailScreen::reload() { async::spawn(d->reload()); }
