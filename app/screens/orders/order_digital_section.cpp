/*
 * Shows an order's digital entitlements in one section card and runs the merchant's actions on
 * them. Impl::load fetches the order's digital state once, at construction. draw() throws away the
 * previous card and rebuilds it from that state, and hides the whole widget when there is nothing
 * to show. Every button is made by action(), which registers its coroutine with the shared
 * SubmitGroup, so only one action runs at a time. Actions that change entitlements go through
 * run(), which replaces the state with the service's answer, redraws and reports in a snack;
 * resend only reports.
 */
#include "screens/orders/order_digital_section.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "platform/platform.h"
#include "screens/orders/order_ui.h"
#include "screens/orders/orders_style.h"
#include "services/digital_service.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "ui/snack.h"
#include "widgets/card_frame.h"
#include "widgets/section_card.h"
#include "widgets/status_chip.h"

namespace {

using AppTheme::TextRole;
using AppTheme::Tone;

// The text and colour of an entitlement's status chip.
struct ChipLook {
    QString label;
    QColor color;
};

// Maps a status to its chip. Any status not matched here, an empty one included, falls through to
// the last look with the danger colour.
ChipLook chipOf(const QString& status) {
    if (status == QLatin1String("active")) return {QStringLiteral("مُسلَّم"), AppTheme::success};
    if (status == QLatin1String("awaiting_delivery")) return {QStringLiteral("بانتظار تسليمك"), AppTheme::warning};
    if (status == QLatin1String("awaiting_stock")) return {QStringLiteral("بانتظار الأكواد"), AppTheme::warning};
    if (status == QLatin1String("expired")) return {QStringLiteral("انتهت المدّة"), AppTheme::muted};
    return {QStringLiteral("مسحوب"), AppTheme::danger};
}

// A kind not listed here is shown as its raw value rather than dropped.
QString kindLabel(const QString& kind) {
    if (kind == QLatin1String("file")) return QStringLiteral("ملف");
    if (kind == QLatin1String("codes")) return QStringLiteral("كود");
    if (kind == QLatin1String("manual")) return QStringLiteral("خدمة يدوية");
    if (kind == QLatin1String("membership")) return QStringLiteral("عضوية");
    return kind;
}

}  // namespace

namespace order_digital {
// The grey detail line of an entitlement.
QString detailLine(const DigitalEntitlement& e) {
    // The kind always comes first; the other parts are added only when they apply, so a membership
    // with no end date and no reason yields just its kind label. For example, a file downloaded 2
    // times with a limit of 5 and an end date gives three parts: the kind, the count with its
    // limit tail, and the short date, joined by the dot separator.
    QStringList parts{kindLabel(e.kind)};
    if (e.kind == QLatin1String("file")) {
        QString s = QStringLiteral("نزّل ") + QString::number(e.downloadCount);
        // Without a download limit, only the count is shown.
        if (e.downloadLimit) s += QStringLiteral(" من ") + QString::number(*e.downloadLimit);
        parts << s;
    }
    if (e.kind == QLatin1String("codes")) {
        parts << QString::number(e.codesCount) + QStringLiteral(" كود");
        if (e.codesRevealed) parts << QStringLiteral("انشاف");
    }
    // The promised time is shown only while a manual delivery is still awaited.
    if (e.kind == QLatin1String("manual") && e.deliveryEta && e.status == QLatin1String("awaiting_delivery"))
        parts << QStringLiteral("الوعد: ") + *e.deliveryEta;
    if (e.expiresAt) parts << QStringLiteral("حتى ") + Fmt::shortDate(*e.expiresAt);
    if (e.revokeReason) parts << *e.revokeReason;
    return parts.join(QStringLiteral(" · "));
}
}  // namespace order_digital

// Holds the loaded state and the card built from it. q points back to the owning widget and is set
// by the constructor before load starts.
struct OrderDigitalSection::Impl {
    OrderDigitalSection* q = nullptr;
    QString orderId;
    // Empty until the first successful load. Each successful action replaces it with the service's
    // answer.
    std::optional<OrderDigital> state;
    // The card currently drawn inside the section's layout. draw() deletes it before every
    // rebuild.
    QWidget* card = nullptr;
    // Every action of the section: one at a time, the question or sheet before it included.
    kit::SubmitGroup* group = nullptr;

    QCoro::Task<> load() {
        // The widget may be destroyed while the call is pending. The QPointer turns that into a
        // quiet return instead of touching a dead Impl.
        QPointer<OrderDigitalSection> self(q);
        auto call = DigitalService::forOrder(orderId);
        auto calling = async::attempt(std::move(call));
        auto answer = co_await std::move(calling);
        if (!self || !answer) co_return;  // a failed load leaves the section hidden
        state = *answer;
        draw();
    }

    // A button whose work runs in the section's lock; `work` gets the section's state.
    QPushButton* action(const QString& name, const QString& text, const QString& kind, const QString& icon,
                        std::function<QCoro::Task<>(Impl*)> work) {
        // The button is returned to the caller for placement; its click is owned by the group, not
        // connected here.
        QPushButton* b = order_ui::button(name, text, kind, icon, 0);
        QPointer<OrderDigitalSection> self(q);
        // The coroutine captures the widget pointer, not this Impl. It reaches the Impl through
        // self->d only after checking that the widget is still alive.
        group->submit(b, [self, work = std::move(work)]() -> QCoro::Task<> {
            if (!self) co_return;
            auto running = work(self->d.get());
            co_await std::move(running);
        });
        return b;
    }

    void draw() {
        // Drops the previous card with all its buttons. Drawing is always a full rebuild, never a
        // patch.
        delete card;
        card = nullptr;
        // With no state (the load failed or has not finished), or an order with no digital goods,
        // the whole section is hidden.
        if (!state || state->isEmpty()) {
            q->hide();
            return;
        }
        q->show();
        auto* body = new QWidget;
        auto* v = new QVBoxLayout(body);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(AppTheme::space::sm);
        QWidget* trailing = nullptr;
        bool anyActive = false;
        // Resending the link is offered once for the whole order, and only when at least one
        // entitlement is active.
        for (const DigitalEntitlement& e : state->entitlements) anyActive = anyActive || e.status == QLatin1String("active");
        if (anyActive)
            trailing = action(QStringLiteral("digitalResend"), QStringLiteral("أرسل الرابط"), QStringLiteral("text"),
                              QStringLiteral("send"), [](Impl* d) { return d->resend(); });
        // There are three cases. If the order is not ready, a waiting note is shown. If it is
        // ready with no entitlements, a manual fulfil button is offered. If it is ready with
        // entitlements, neither appears, only the boxes below.
        if (!state->ready) {
            kit::Label* wait = kit::paragraph(QStringLiteral("يُسلَّم تلقائيًا فور تأكيد الطلب (بعد التحقّق من الدفع)."),
                                              TextRole::Label, Tone::Warning);
            wait->setObjectName(QStringLiteral("digitalWaiting"));
            v->addWidget(wait);
        } else if (state->entitlements.empty()) {
            v->addWidget(action(QStringLiteral("digitalFulfill"), QStringLiteral("سلّم المنتجات الرقمية"),
                                QStringLiteral("filled"), QString(), [](Impl* d) {
                                    auto work = DigitalService::fulfill(d->orderId);
                                    return d->run(std::move(work), QStringLiteral("سُلّم."));
                                }));
        }
        for (const DigitalEntitlement& e : state->entitlements) v->addWidget(entitlementBox(e));
        auto* section = new SectionCard(QStringLiteral("التسليم الرقمي"), body, trailing);
        section->setObjectName(QStringLiteral("digitalCard"));
        card = new QWidget;
        auto* wrap = new QVBoxLayout(card);
        // The top margin separates this card from whatever sits above the section in the parent.
        wrap->setContentsMargins(0, orders_style::blockGap, 0, 0);
        wrap->addWidget(section);
        // Appended to the section's own layout, which the constructor leaves empty for this card
        // alone.
        q->layout()->addWidget(card);
    }

    QWidget* entitlementBox(const DigitalEntitlement& e) {
        CardFrame* box = order_ui::box(AppTheme::surface, AppTheme::lightDivider, orders_style::boxRadius);
        box->setObjectName(QStringLiteral("entitlement"));
        box->setProperty("entitlementId", e.entitlementId);
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::md, AppTheme::space::sm);
        v->setSpacing(AppTheme::space::xs);
        auto* top = new QHBoxLayout;
        top->addWidget(kit::label(e.productName, TextRole::BodyStrong), 1);
        const ChipLook look = chipOf(e.status);
        auto* chip = new StatusChip(look.label, look.color);
        chip->setObjectName(QStringLiteral("entitlementStatus"));
        top->addWidget(chip);
        v->addLayout(top);
        kit::Label* detail = kit::paragraph(order_digital::detailLine(e), TextRole::Meta, Tone::Muted);
        detail->setObjectName(QStringLiteral("entitlementDetail"));
        v->addWidget(detail);
        const bool manual = e.kind == QLatin1String("manual");
        // Delivered text is shown only for manual entitlements, and it can be selected with the
        // mouse.
        if (manual && e.deliveredText) {
            kit::Label* text = kit::paragraph(*e.deliveredText, TextRole::Body);
            text->setObjectName(QStringLiteral("entitlementDelivered"));
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            v->addWidget(text);
        }
        auto* row = new QHBoxLayout;
        row->setSpacing(AppTheme::space::xs);
        // The button lambdas capture this copy by value: draw() replaces state, and the
        // entitlement e refers to would not outlive the next redraw.
        const DigitalEntitlement copy = e;
        const bool revoked = e.status == QLatin1String("revoked");
        // A manual entitlement that is not revoked gets a deliver button. Its label depends on
        // whether delivery is still awaited, and the same sheet serves both a first delivery and
        // an edit.
        if (manual && !revoked) {
            const QString label = e.status == QLatin1String("awaiting_delivery") ? QStringLiteral("سلّم الآن")
                                                                                  : QStringLiteral("عدّل التسليم");
            row->addWidget(action(QStringLiteral("digitalDeliver"), label, QStringLiteral("text"), QString(),
                                  [copy](Impl* d) { return d->deliver(copy); }));
        }
        // A revoked entitlement can only be restored. Every other status, expired included, offers
        // revocation instead.
        if (revoked) {
            row->addWidget(action(QStringLiteral("digitalRestore"), QStringLiteral("أعد الوصول"), QStringLiteral("text"),
                                  QString(), [copy](Impl* d) {
                                      auto work = DigitalService::restore(d->orderId, copy.entitlementId);
                                      return d->run(std::move(work), QStringLiteral("عاد الوصول."));
                                  }));
        } else {
            QPushButton* revoke = action(QStringLiteral("digitalRevoke"), QStringLiteral("اسحب الوصول"),
                                         QStringLiteral("dangerOutline"), QString(),
                                         [copy](Impl* d) { return d->revokeAccess(copy); });
            row->addWidget(revoke);
        }
        row->addStretch(1);
        v->addLayout(row);
        return box;
    }

    QCoro::Task<> run(QCoro::Task<OrderDigital> work, QString done) {
        QPointer<OrderDigitalSection> self(q);
        auto attempt = async::attempt(std::move(work));
        auto answer = co_await std::move(attempt);
        if (!self) co_return;
        // A failure leaves state and the drawn card as they were and shows the error in a snack
        // flagged as an error.
        if (!answer) {
            common::showAppSnack(q, answer.error(), true);
            co_return;
        }
        // Success replaces the whole state with the service's answer before redrawing, so every
        // box reflects the server's view.
        state = *answer;
        draw();
        common::showAppSnack(q, done);
    }

    // Resend changes no entitlement, so nothing is redrawn. The snack shows the service's text on
    // success or its error on failure, with the error flag set only in the failure case.
    QCoro::Task<> resend() {
        QPointer<OrderDigitalSection> self(q);
        auto call = DigitalService::resend(orderId);
        auto attempt = async::attempt(std::move(call));
        auto answer = co_await std::move(attempt);
        if (!self) co_return;
        common::showAppSnack(q, answer ? *answer : answer.error(), !answer);
    }

    QCoro::Task<> revokeAccess(DigitalEntitlement e) {
        QPointer<OrderDigitalSection> self(q);
        // The question itself holds the section: a second action cannot start meanwhile.
        auto asking = common::confirmDelete(q, QStringLiteral("هل نسحب وصول الزبون إلى «") + e.productName + QStringLiteral("»؟"));
        const std::optional<bool> yes = co_await std::move(asking);
        // An unanswered question (no value) and a "no" both end here without calling the service.
        if (!self || !yes || !*yes) co_return;
        const QString done = QStringLiteral("سُحب الوصول.");
        auto work = DigitalService::revoke(orderId, e.entitlementId);
        // Awaited, not spawned, so the section's lock stays held until the revoke has finished and
        // been drawn.
        auto revoking = run(std::move(work), done);
        co_await std::move(revoking);
    }

    QCoro::Task<> deliver(DigitalEntitlement e) {
        QPointer<OrderDigitalSection> self(q);
        // Builds a throwaway sheet: a headline, each checkout value the customer entered as
        // selectable text, a text box prefilled with any earlier delivery, an optional picture and
        // a send button.
        auto* sheet = new QWidget;
        sheet->setObjectName(QStringLiteral("deliverSheet"));
        auto* v = new QVBoxLayout(sheet);
        v->setContentsMargins(AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg);
        v->setSpacing(AppTheme::space::md);
        v->addWidget(kit::paragraph(QStringLiteral("سلّم «") + e.productName + QStringLiteral("»"), TextRole::Headline));
        for (const auto& [key, value] : e.checkoutValues) {
            kit::Label* l = kit::paragraph(key + QStringLiteral(": ") + value, TextRole::BodyStrong, Tone::Primary);
            l->setObjectName(QStringLiteral("deliverCheckoutValue"));
            l->setTextInteractionFlags(Qt::TextSelectableByMouse);
            v->addWidget(l);
        }
        auto* text = new QPlainTextEdit(e.deliveredText.value_or(QString()));
        text->setObjectName(QStringLiteral("deliverText"));
        text->setPlaceholderText(QStringLiteral("ماذا تريد أن تسلّم؟ (الحساب، رابط، رقم عملية الشحن…)"));
        // The text box is bounded between three and six lines of its font, plus padding.
        const int line = text->fontMetrics().lineSpacing();
        text->setMinimumHeight(3 * line + 2 * AppTheme::space::md);
        text->setMaximumHeight(6 * line + 2 * AppTheme::space::md);
        v->addWidget(text);
        // Shared by the picker's coroutine and this one, so a picture chosen while the sheet is
        // open is still readable after it closes.
        auto picture = std::make_shared<std::optional<QString>>();
        QPushButton* attach = order_ui::button(QStringLiteral("deliverAttach"), QStringLiteral("أرفق صورة (اختياري)"),
                                               QString(), QString(), 0);
        QObject::connect(attach, &QPushButton::clicked, attach, [attach, picture] {
            // The picker runs as its own coroutine. A cancelled pick or an empty path leaves the
            // slot and the button text unchanged, and the QPointer skips the update if the button
            // is already gone.
            auto pick = [](QPointer<QPushButton> attach, std::shared_ptr<std::optional<QString>> picture) -> QCoro::Task<> {
                auto picking = platform::filePicker().pickImage(0, 85);
                const std::optional<QString> path = co_await std::move(picking);
                if (!attach || !path || path->isEmpty()) co_return;
                *picture = *path;
                attach->setText(QStringLiteral("تم إرفاق صورة ✓"));
            };
            async::spawn(pick(attach, picture));
        });
        v->addWidget(attach);
        QPushButton* send = order_ui::button(QStringLiteral("deliverSend"), QStringLiteral("سلّم وأبلغ الزبون"),
                                             QStringLiteral("filled"), QStringLiteral("send"), orders_style::tallButton);
        // The sheet's content goes with the sheet: the text travels in its answer.
        QObject::connect(send, &QPushButton::clicked, send, [send, text] { app_sheet::close(send, QVariant(text->toPlainText())); });
        v->addWidget(send);
        auto showing = app_sheet::showAppSheet(q, sheet);
        const app_sheet::Result closed = co_await std::move(showing);
        // A sheet closed without the send button gives no result, and nothing is sent.
        if (!self || !closed) co_return;
        const QString typed = closed->toString();
        const std::optional<QString> path = *picture;
        // With empty text, no picture and no earlier delivery there is nothing to send. When an
        // earlier delivery exists, an empty text still goes to the service.
        if (typed.trimmed().isEmpty() && !path && !e.deliveredText) co_return;
        const QString done = QStringLiteral("سُلّم، ووصل الإشعار إلى الزبون.");
        auto work = DigitalService::deliver(orderId, e.entitlementId, typed, path);
        auto delivering = run(std::move(work), done);
        co_await std::move(delivering);
    }
};

// Impl gets its back-pointer, order id and lock before load is spawned, since load, draw and
// action use all three.
OrderDigitalSection::OrderDigitalSection(const QString& orderId, QWidget* parent)
    : QWidget(parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("orderDigitalSection"));
    d->q = this;
    d->orderId = orderId;
    d->group = new kit::SubmitGroup(this);
    // The layout starts empty; draw() adds the card to it.
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    // Stays hidden until a successful load draws something.
    hide();
    async::spawn(d->load());
}

OrderDigitalSection::~OrderDigitalSection() = default;
