/*
 * Shows the invoice of one order. The constructor builds the frame: a skeleton, an empty body, and
 * a sticky bar with copy and send buttons. It then spawns load, which stores either the invoice or
 * a fixed error text. fill rebuilds the cards from that state, and sync switches between skeleton
 * and body, showing the bar only when an invoice is held. Copy and send both turn the held invoice
 * into text with order_edit::invoiceText, and the error box's retry button runs load again.
 */
#include "screens/orders/order_invoice_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "core/phone_text.h"
#include "core/platform_env.h"
#include "models/order.h"
#include "models/order_edit.h"
#include "platform/platform.h"
#include "screens/orders/order_edit_style.h"
#include "screens/orders/order_ui.h"
#include "services/orders_service.h"
#include "kit/controls.h"
#include "ui/snack.h"
#include "widgets/card_frame.h"
#include "widgets/list_skeleton.h"
#include "widgets/status_chip.h"
#include "widgets/sticky_action_bar.h"

namespace {

using AppTheme::TextRole;
using AppTheme::Tone;

// A label / value row: bold makes both heavier, big makes them larger and the value primary.
QWidget* row(const QString& objectName, const QString& label, const QString& value, bool bold = false,
             bool big = false) {
    auto* w = new QWidget;
    w->setObjectName(objectName);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, AppTheme::space::xxs, 0, AppTheme::space::xxs);
    // big outranks bold. The total row passes both flags and gets the Heading role, an ink label
    // and a primary value; a plain row gets a muted label.
    const TextRole role = big ? TextRole::Heading : (bold ? TextRole::BodyStrong : TextRole::Body);
    h->addWidget(kit::label(label, role, bold || big ? Tone::Ink : Tone::Muted));
    h->addStretch(1);
    kit::Label* v = kit::label(value, role, big ? Tone::Primary : Tone::Ink);
    // The value carries its own name, the row's name plus Value, so it can be found apart from the
    // row.
    v->setObjectName(objectName + QStringLiteral("Value"));
    h->addWidget(v);
    return w;
}

// The card's layout is a QVBoxLayout, and every card builder below relies on this when it casts
// head->layout() back with static_cast.
CardFrame* orderInvoiceCard(const QString& objectName) {
    auto* c = new CardFrame;
    c->setObjectName(objectName);
    auto* v = new QVBoxLayout(c);
    v->setContentsMargins(AppTheme::space::lg, AppTheme::space::md, AppTheme::space::lg, AppTheme::space::md);
    v->setSpacing(AppTheme::space::xs);
    return c;
}

// A wide button's icon at its start; the label stays centred.
void withIcon(QPushButton* button, const QString& icon, const QColor& color) {
    // The layout is installed on the button itself, so the icon sits over the button face. The
    // stretch holds the icon at the start edge while the button draws its own text as before.
    auto* h = new QHBoxLayout(button);
    h->setContentsMargins(AppTheme::space::md, 0, AppTheme::space::md, 0);
    h->addWidget(kit::icon(icon, AppTheme::size::iconSm, color));
    h->addStretch(1);
}

// Kept in one left-to-right run, so the groups of a number do not swap places in Arabic text.
QString ltr(const QString& text) { return QChar(0x202A) + text + QChar(0x202C); }

// A number read left to right, still at the row's start.
kit::Label* phoneLine(const QString& objectName, const QString& phone) {
    kit::Label* l = kit::label(phone_text::shown(phone), TextRole::Label, Tone::Muted);
    l->setObjectName(objectName);
    return l;
}

}  // namespace

struct InvoiceScreen::Impl {
    InvoiceScreen* q = nullptr;
    QString orderId;
    std::optional<Invoice> invoice;
    // Non-empty only after a failed load; fill then shows the error box and nothing else.
    QString error;
    // Starts true so the first sync, which runs before load, shows the skeleton.
    bool loading = true;

    QWidget* skeleton = nullptr;
    QWidget* body = nullptr;
    QVBoxLayout* cards = nullptr;
    StickyActionBar* bar = nullptr;

    // Dereferences invoice, so it is called only from card builders that fill reaches after
    // confirming an invoice is held.
    QString money(double v) const { return Fmt::money(v, invoice->currency); }

    void build() {
        auto* content = new QWidget;
        auto* v = new QVBoxLayout(content);
        v->setContentsMargins(0, 0, 0, 0);
        skeleton = new CardsSkeleton(false, 3);
        v->addWidget(skeleton);
        body = new QWidget;
        body->setObjectName(QStringLiteral("invoiceBody"));
        cards = new QVBoxLayout(body);
        cards->setContentsMargins(0, 0, 0, 0);
        cards->setSpacing(order_edit_style::cardGap);
        v->addWidget(body);
        v->addStretch(1);
        // The content takes stretch 1 in the page's column so it fills the height above the bar.
        q->column()->addWidget(content, 1);

        auto* buttons = new QWidget;
        auto* h = new QHBoxLayout(buttons);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(AppTheme::space::sm);
        QPushButton* copy = order_ui::button(QStringLiteral("copyInvoice"), QStringLiteral("انسخ"), QString(), QString(),
                                             AppTheme::size::buttonHeight);
        withIcon(copy, QStringLiteral("copy"), AppTheme::ink);
        QPushButton* send = order_ui::button(QStringLiteral("sendInvoice"), QStringLiteral("أرسلها إلى الزبون"),
                                             QStringLiteral("filled"), QString(), AppTheme::size::buttonHeight);
        withIcon(send, QStringLiteral("share"), AppTheme::onPrimary);
        h->addWidget(copy, 1);
        // With stretches 1 and 2, send gets twice the width of copy.
        h->addWidget(send, 2);
        // The connection's context is q, so it is dropped together with the screen and the Impl it
        // captures.
        QObject::connect(copy, &QPushButton::clicked, q, [this] { copyText(); });
        QPointer<InvoiceScreen> self(q);
        // share is a coroutine, so it is spawned, and only while the screen still exists.
        QObject::connect(send, &QPushButton::clicked, q, [self] {
            if (self) async::spawn(self->d->share());
        });
        bar = new StickyActionBar(buttons);
        q->setStickyBar(bar);
    }

    // The bar needs the load to be finished and an invoice to be held, so the error state hides
    // it.
    void sync() {
        skeleton->setVisible(loading);
        body->setVisible(!loading);
        bar->setVisible(!loading && invoice.has_value());
    }

    // Clears the error and shows the skeleton before the request, so a retry from the error box
    // passes through the skeleton again.
    QCoro::Task<> load() {
        QPointer<InvoiceScreen> self(q);
        loading = true;
        error.clear();
        sync();
        auto call = OrdersService::invoice(orderId);
        auto calling = async::attempt(std::move(call));
        auto answer = co_await std::move(calling);
        if (!self) co_return;
        if (answer)
            invoice = *answer;
        else
            error = QStringLiteral("تعذّر تحميل الفاتورة");  // the server's own message is not shown here
        // loading is cleared before fill and sync, so sync shows the body that fill has just
        // rebuilt.
        loading = false;
        fill();
        sync();
    }

    // The error takes priority over everything else. The header, lines and totals cards are always
    // added; the customer card needs a name or a phone, and the notes card needs notes.
    void fill() {
        kit::clearLayout(cards);
        if (!error.isEmpty()) {
            cards->addWidget(errorBox());
            return;
        }
        if (!invoice) return;
        const Invoice& inv = *invoice;
        cards->addWidget(headerCard(inv));
        if (!inv.customerName.isEmpty() || !inv.customerPhone.isEmpty()) cards->addWidget(customerCard(inv));
        cards->addWidget(linesCard(inv));
        cards->addWidget(totalsCard(inv));
        if (!inv.notes.isEmpty()) cards->addWidget(notesCard(inv));
    }

    // The store, the paid chip, and the numbers of the invoice and its order.
    QWidget* headerCard(const Invoice& inv) {
        CardFrame* head = orderInvoiceCard(QStringLiteral("invoiceHeader"));
        auto* hv = static_cast<QVBoxLayout*>(head->layout());
        auto* top = new QHBoxLayout;
        auto* store = new QVBoxLayout;
        store->setSpacing(AppTheme::space::xxs);
        kit::Label* storeName = kit::paragraph(inv.storeName, TextRole::Headline);
        storeName->setObjectName(QStringLiteral("invoiceStoreName"));
        store->addWidget(storeName);
        if (!inv.storePhone.isEmpty()) store->addWidget(phoneLine(QStringLiteral("invoiceStorePhone"), inv.storePhone));
        if (!inv.storeAddress.isEmpty()) store->addWidget(kit::paragraph(inv.storeAddress, TextRole::Label, Tone::Muted));
        if (!inv.storeTaxNumber.isEmpty())
            store->addWidget(kit::label(QStringLiteral("الرقم الضريبي: ") + ltr(inv.storeTaxNumber), TextRole::Label, Tone::Muted));
        top->addLayout(store, 1);
        auto* chip = new StatusChip(inv.isPaid ? QStringLiteral("مدفوعة") : QStringLiteral("غير مدفوعة"),
                                    inv.isPaid ? AppTheme::success : AppTheme::warning);
        chip->setObjectName(QStringLiteral("invoicePaidChip"));
        top->addWidget(chip, 0, Qt::AlignTop);
        hv->addLayout(top);
        hv->addWidget(kit::divider());
        hv->addWidget(row(QStringLiteral("invoiceNumber"), QStringLiteral("رقم الفاتورة"), inv.invoiceNumber, true));
        hv->addWidget(row(QStringLiteral("invoiceOrderNumber"), QStringLiteral("رقم الطلب"), inv.orderNumber));
        if (!inv.paymentMethod.isEmpty())
            hv->addWidget(row(QStringLiteral("invoicePayment"), QStringLiteral("طريقة الدفع"), inv.paymentMethod));
        return head;
    }

    QWidget* customerCard(const Invoice& inv) {
        CardFrame* c = orderInvoiceCard(QStringLiteral("invoiceCustomer"));
        auto* cv = static_cast<QVBoxLayout*>(c->layout());
        cv->addWidget(kit::label(QStringLiteral("الزبون"), TextRole::CaptionStrong, Tone::Muted));
        if (!inv.customerName.isEmpty()) cv->addWidget(kit::paragraph(inv.customerName, TextRole::BodyStrong));
        if (!inv.customerPhone.isEmpty()) cv->addWidget(phoneLine(QStringLiteral("invoiceCustomerPhone"), inv.customerPhone));
        if (!inv.customerAddress.isEmpty()) cv->addWidget(kit::paragraph(inv.customerAddress, TextRole::Label, Tone::Muted));
        return c;
    }

    QWidget* linesCard(const Invoice& inv) {
        CardFrame* lines = orderInvoiceCard(QStringLiteral("invoiceLines"));
        auto* lv = static_cast<QVBoxLayout*>(lines->layout());
        // A divider goes between lines, never before the first one.
        for (size_t i = 0; i < inv.lines.size(); ++i) {
            const InvoiceLine& l = inv.lines[i];
            if (i > 0) lv->addWidget(kit::divider());
            auto* line = new QWidget;
            line->setObjectName(QStringLiteral("invoiceLine"));
            auto* h = new QHBoxLayout(line);
            h->setContentsMargins(0, AppTheme::space::xs, 0, AppTheme::space::xs);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(AppTheme::space::xxs);
            texts->addWidget(kit::paragraph(l.name, TextRole::BodyStrong));
            if (!l.variant.isEmpty()) texts->addWidget(kit::label(l.variant, TextRole::Caption, Tone::Muted));
            // The caption shows unit price × quantity, while the amount on the right is the line's
            // totalPrice as sent and is not recomputed here.
            texts->addWidget(kit::label(money(l.unitPrice) + QStringLiteral(" × ") + QString::number(l.quantity),
                                        TextRole::Caption, Tone::Muted));
            h->addLayout(texts, 1);
            h->addWidget(kit::label(money(l.totalPrice), TextRole::BodyStrong), 0, Qt::AlignTop);
            lv->addWidget(line);
        }
        return lines;
    }

    QWidget* totalsCard(const Invoice& inv) {
        CardFrame* totals = orderInvoiceCard(QStringLiteral("invoiceTotals"));
        auto* tv = static_cast<QVBoxLayout*>(totals->layout());
        tv->addWidget(row(QStringLiteral("invoiceSubtotal"), QStringLiteral("المجموع الفرعي"), money(inv.subtotal)));
        // The discount, shipping and tax rows appear only when their amount is above zero, and the
        // discount is shown with a leading minus.
        if (inv.discount > 0)
            tv->addWidget(row(QStringLiteral("invoiceDiscount"), QStringLiteral("الخصم"),
                              QStringLiteral("- ") + money(inv.discount)));
        if (inv.shipping > 0)
            tv->addWidget(row(QStringLiteral("invoiceShipping"), QStringLiteral("الشحن"), money(inv.shipping)));
        // The tax row takes its label from the invoice, not from a fixed text.
        if (inv.tax > 0) tv->addWidget(row(QStringLiteral("invoiceTax"), inv.taxLabel, money(inv.tax)));
        tv->addWidget(kit::divider());
        // The total comes last, after a divider, and is the only row drawn both bold and big.
        tv->addWidget(row(QStringLiteral("invoiceTotal"), QStringLiteral("الإجمالي"), money(inv.total), true, true));
        return totals;
    }

    QWidget* notesCard(const Invoice& inv) {
        CardFrame* n = orderInvoiceCard(QStringLiteral("invoiceNotes"));
        auto* nv = static_cast<QVBoxLayout*>(n->layout());
        nv->addWidget(kit::label(QStringLiteral("ملاحظات"), TextRole::CaptionStrong, Tone::Muted));
        nv->addWidget(kit::paragraph(inv.notes));
        return n;
    }

    QWidget* errorBox() {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("invoiceError"));
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, AppTheme::space::xxl, 0, AppTheme::space::xxl);
        v->setSpacing(AppTheme::space::md);
        v->addWidget(kit::icon(QStringLiteral("document_text"), order_edit_style::docIcon, AppTheme::hint), 0,
                     Qt::AlignHCenter);
        kit::Label* message = kit::paragraph(error, TextRole::Body, Tone::Muted);
        message->setObjectName(QStringLiteral("invoiceErrorText"));
        message->setLogicalAlignment(Qt::AlignCenter);
        v->addWidget(message);
        QPushButton* retry = order_ui::button(QStringLiteral("invoiceRetry"), QStringLiteral("حاول مرة أخرى"), QString(),
                                              QString(), 0);
        retry->setFixedHeight(AppTheme::size::buttonHeight);
        QPointer<InvoiceScreen> self(q);
        // Retry checks self before spawning load, so a click that arrives after the screen has
        // closed does nothing.
        QObject::connect(retry, &QPushButton::clicked, q, [self] {
            if (self) async::spawn(self->d->load());
        });
        v->addWidget(retry, 0, Qt::AlignHCenter);
        return box;
    }

    void copyText() {
        // With no invoice held, nothing is copied and no snack is shown.
        if (!invoice) return;
        platform::clipboard().setText(order_edit::invoiceText(*invoice));
        common::showAppSnack(q, QStringLiteral("نُسخت الفاتورة"));
    }

    QCoro::Task<> share() {
        // With no invoice held, nothing is opened.
        if (!invoice) co_return;
        const QString text = order_edit::invoiceText(*invoice);
        // No recipient: the merchant picks the chat in WhatsApp.
        const std::optional<QString> link = QStringLiteral("https://wa.me/?text=") + QString::fromLatin1(QUrl::toPercentEncoding(text));
        auto opening = platform_env::launchExternalSafe(link);
        (void)co_await std::move(opening);
    }
};

InvoiceScreen::InvoiceScreen(const QString& orderId, const QString& orderNumber, QWidget* parent)
    : kit::Page(QStringLiteral("فاتورة ") + orderNumber, Body::Scroll, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("invoiceScreen"));
    d->q = this;
    d->orderId = orderId;
    // The order matters: build creates skeleton, body and bar before sync touches them, and load
    // starts only after that.
    d->build();
    d->sync();
    async::spawn(d->load());
}

InvoiceScreen::~InvoiceScreen() = default;
