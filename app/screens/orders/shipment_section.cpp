/*
 * Shows an order's shipping card and drives its actions. Impl::reload fetches the card from
 * ShippingService and draws a pulse meanwhile, then draw rebuilds the SectionCard in one of three
 * states: shipping not set up, ready to dispatch, or a live shipment with its banners, facts,
 * proofs, buttons and event history. Dispatch, waybill and cancel run as work inside one
 * SubmitGroup, and a successful dispatch or cancel reloads the card and calls the onChanged
 * callback given to the constructor. A Latest ticket lets only the newest reload draw, and
 * QPointer checks stop coroutines from touching a destroyed section.
 */
#include "screens/orders/shipment_section.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/api_client.h"
#include "core/api_exception.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "core/phone_text.h"
#include "core/platform_env.h"
#include "platform/platform.h"
#include "screens/orders/order_ui.h"
#include "screens/orders/orders_style.h"
#include "services/shipping_service.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "kit/ask.h"
#include "kit/latest.h"
#include "ui/snack.h"
#include "ui/tap_surface.h"
#include "ui/theme.h"
#include "widgets/busy_pulse.h"
#include "widgets/card_frame.h"
#include "widgets/fade_image.h"
#include "widgets/section_card.h"
#include "widgets/status_chip.h"

namespace {

using AppTheme::TextRole;
using AppTheme::Tone;

// Maps the server's colour key for a shipment state to a theme colour; any key not listed,
// including an empty one, falls back to muted.
QColor stateColor(const QString& key) {
    if (key == QLatin1String("green")) return AppTheme::success;
    if (key == QLatin1String("blue")) return AppTheme::orderBlue;
    if (key == QLatin1String("indigo")) return AppTheme::primary;
    if (key == QLatin1String("yellow")) return AppTheme::warning;
    if (key == QLatin1String("red")) return AppTheme::danger;
    return AppTheme::muted;
}

// "$" and the cost as a plain decimal: a whole amount keeps ".0".
QString dollars(double cost) {
    // Prints up to 15 significant digits without trailing zeros: 12 prints as "12" and becomes
    // "$12.0", 12.5 stays "$12.5", and a value printed in exponent form such as "1e+20" gets no
    // suffix.
    QString text = QString::number(cost, 'g', 15);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
    return QStringLiteral("$") + text;
}

QWidget* centredNote(const QString& text) {
    kit::Label* l = kit::paragraph(text, TextRole::Label, Tone::Muted);
    l->setLogicalAlignment(Qt::AlignCenter);
    return l;
}

}  // namespace

struct ShipmentSection::Impl {
    ShipmentSection* q = nullptr;
    QString orderId;
    std::function<void()> onChanged;
    // Default name used in texts until a load brings the carrier's own label.
    QString carrierLabel = QStringLiteral("شركة الشحن");
    // Dispatch, waybill and cancel, with their questions: one runs at a time, also across a
    // redraw of the card.
    kit::SubmitGroup* group = nullptr;
    // Each reload takes a new ticket, and a reply whose ticket is no longer the newest is dropped,
    // so a slow older load cannot overwrite a newer one.
    kit::Latest seq;
    // Empty while loading; draw dereferences it, so draw runs only after a reply has filled it.
    std::optional<ShipmentCard> card;
    // The card currently in the layout; replaceBody deletes it before adding the next one.
    SectionCard* frame = nullptr;

    void reload() {
        const int ticket = seq.ask();
        // The card is cleared and the pulse drawn at once, so the old content never stays on
        // screen during a reload.
        card.reset();
        drawLoading();
        QPointer<ShipmentSection> self(q);
        // A captureless lambda takes its state as parameters, which are copied into the coroutine
        // frame and so outlive this call; d is only used after self is checked, because Impl lives
        // as long as the widget.
        auto run = [](QPointer<ShipmentSection> self, Impl* d, QString id, int ticket) -> QCoro::Task<> {
            auto call = ShippingService::card(id);
            auto calling = async::attempt(std::move(call));
            auto answer = co_await std::move(calling);
            if (!self || !d->seq.isNewest(ticket)) co_return;
            if (!answer) {
                self->hide();  // a failed load shows nothing at all
                co_return;
            }
            d->card = *answer;
            // The shipment's own carrier label wins over the card's, and an empty result falls
            // back to the default name.
            d->carrierLabel = answer->shipment ? answer->shipment->carrierLabel : answer->carrierLabel;
            if (d->carrierLabel.isEmpty()) d->carrierLabel = QStringLiteral("شركة الشحن");
            d->draw();
        };
        async::spawn(run(self, this, orderId, ticket));
    }

    void replaceBody(QWidget* body, QWidget* trailing = nullptr) {
        // Deleting the old frame also deletes every widget built into it, including the buttons
        // handed to the group; q must already have a layout, which the constructor creates before
        // its first reload.
        delete frame;
        frame = new SectionCard(QStringLiteral("الشحن"), body, trailing);
        frame->setObjectName(QStringLiteral("shipmentCard"));
        q->layout()->addWidget(frame);
    }

    void drawLoading() {
        auto* holder = new QWidget;
        auto* v = new QVBoxLayout(holder);
        v->setContentsMargins(0, AppTheme::space::gutter, 0, AppTheme::space::gutter);
        auto* pulse = new BusyPulse;
        pulse->setObjectName(QStringLiteral("shipmentLoading"));
        pulse->setFixedSize(orders_style::sectionPulse, orders_style::sectionPulse);
        v->addWidget(pulse, 0, Qt::AlignCenter);
        replaceBody(holder);
    }

    void draw() {
        auto* body = new QWidget;
        auto* v = new QVBoxLayout(body);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(AppTheme::space::sm);
        QWidget* trailing = nullptr;
        // Three states: no shipment and no way to dispatch explains how to enable shipping, no
        // shipment with dispatch allowed shows the dispatch button, and an existing shipment puts
        // its state chip in the card header above the tracking content.
        if (!card->shipment && !card->canDispatch) {
            v->addWidget(kit::icon(QStringLiteral("vehicle_truck"), 28, AppTheme::muted), 0, Qt::AlignHCenter);
            auto* off = centredNote(QStringLiteral("الشحن عبر شركة غير مفعّل في متجرك."));
            off->setObjectName(QStringLiteral("shipmentNotConfigured"));
            v->addWidget(off);
            v->addWidget(centredNote(QStringLiteral("فعّله من الإعدادات ← الشحن، وحدّد من أين يأخذ المندوب الطرود.")));
        } else if (!card->shipment) {
            auto* note = centredNote(QStringLiteral("جهّز الطرد واضغط الزر — تُسجَّل الشحنة لدى ") + carrierLabel +
                                     QStringLiteral(" وتحصل على بوليصة تطبعها."));
            note->setObjectName(QStringLiteral("shipmentHint"));
            v->addWidget(note);
            auto* send = new kit::BusyButton(QStringLiteral("أرسل للشحن"), QStringLiteral("dispatchOrder"));
            send->setProperty("iconName", QStringLiteral("vehicle_truck"));
            send->setFixedHeight(orders_style::tallButton);
            // Each click spawns dispatch, and whether a second run may start is left to the group
            // the button is added to.
            QObject::connect(send, &QPushButton::clicked, q, [this, send] { async::spawn(dispatch(send)); });
            group->add(send);
            v->addWidget(send);
        } else {
            const Shipment& s = *card->shipment;
            auto* chip = new StatusChip(s.stateLabel, stateColor(s.stateColor));
            chip->setObjectName(QStringLiteral("shipmentState"));
            trailing = chip;
            tracking(v, s);
        }
        replaceBody(body, trailing);
    }

    // The shipment's page: its notices, the waybill number, the facts, the proofs, what can
    // be done with it, and its history.
    void tracking(QVBoxLayout* v, const Shipment& s) {
        // Parts appear in a fixed order, each only when its data is present: test, failure and
        // notes banners, then the waybill number, the fact lines, the proofs, the actions, and the
        // event history behind a divider.
        if (s.isTest)
            v->addWidget(order_ui::banner(QStringLiteral("shipmentTest"), AppTheme::warning, QStringLiteral("warning"),
                                          QStringLiteral("شحنة اختبار — أُرسلت من بيئة تجريبية.")));
        if (!s.failureReason.isEmpty())
            v->addWidget(order_ui::banner(QStringLiteral("shipmentFailure"), AppTheme::danger,
                                          QStringLiteral("error_circle"), s.failureReason));
        if (!s.notes.isEmpty())
            v->addWidget(order_ui::banner(QStringLiteral("shipmentNotes"), AppTheme::orderBlue, QStringLiteral("info"), s.notes));
        if (!s.barcode.isEmpty()) v->addWidget(waybillNumber(s.barcode));
        if (!s.areaLabel.isEmpty()) v->addWidget(order_ui::factLine(QStringLiteral("shipArea"), QStringLiteral("المنطقة"), s.areaLabel));
        // Cash on delivery shows only when positive, while a cost of zero still shows as "$0.0"
        // because only its presence is checked.
        if (s.cod > 0)
            v->addWidget(order_ui::factLine(QStringLiteral("shipCod"), QStringLiteral("التحصيل"), Fmt::money(s.cod, ApiClient::currency)));
        if (s.cost)
            v->addWidget(order_ui::factLine(QStringLiteral("shipFee"), QStringLiteral("أجور ") + s.carrierLabel, dollars(*s.cost)));
        if (!s.driverName.isEmpty())
            v->addWidget(order_ui::factLine(QStringLiteral("shipDriver"), QStringLiteral("السائق"), s.driverName));
        if (!s.driverPhone.isEmpty())
            v->addWidget(order_ui::factLine(QStringLiteral("shipDriverPhone"), QStringLiteral("هاتف السائق"), phone_text::shown(s.driverPhone)));
        if (s.dispatchedAt)
            v->addWidget(order_ui::factLine(QStringLiteral("shipSent"), QStringLiteral("أُرسلت"), Fmt::dateTime(*s.dispatchedAt)));
        if (s.deliveredAt)
            v->addWidget(order_ui::factLine(QStringLiteral("shipDelivered"), QStringLiteral("تسلّمها الزبون"),
                                            Fmt::dateTime(*s.deliveredAt)));
        if (!s.proofUrls.empty()) proofStrip(v, s);
        shipmentActions(v, s);
        if (!s.events.empty()) {
            v->addWidget(kit::divider());
            for (const ShipmentEvent& e : s.events) v->addWidget(eventRow(e));
        }
    }

    // The waybill's number; a tap copies it.
    QWidget* waybillNumber(const QString& barcode) {
        QPointer<ShipmentSection> self(q);
        // The barcode is captured by value and the section by QPointer, so a tap after the section
        // is gone still copies but shows no snack.
        auto* tap = new TapSurface([self, barcode] {
            platform::clipboard().setText(barcode);
            if (self) common::showAppSnack(self, QStringLiteral("نُسخ رقم البوليصة"));
        });
        tap->setObjectName(QStringLiteral("waybillNumber"));
        auto* h = new QHBoxLayout(tap);
        h->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::md, AppTheme::space::sm);
        h->addWidget(kit::icon(QStringLiteral("qr_code"), AppTheme::size::icon, AppTheme::primary));
        kit::Label* number = kit::label(barcode, TextRole::Figure);
        // Keeps the number's characters in left-to-right order whatever the direction of the
        // surrounding layout.
        number->setLayoutDirection(Qt::LeftToRight);
        QFont f = number->font();
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        number->setFont(f);
        h->addWidget(number, 1);
        h->addWidget(kit::icon(QStringLiteral("copy"), AppTheme::size::iconSm, AppTheme::muted));
        CardFrame* frame = order_ui::box(AppTheme::tileBg(AppTheme::primary));
        auto* fl = new QVBoxLayout(frame);
        fl->setContentsMargins(0, 0, 0, 0);
        fl->addWidget(tap);
        return frame;
    }

    void proofStrip(QVBoxLayout* v, const Shipment& s) {
        v->addWidget(kit::label(QStringLiteral("إثبات التسليم"), TextRole::CaptionStrong, Tone::Muted));
        auto* strip = new QWidget;
        strip->setObjectName(QStringLiteral("shipmentProofs"));
        strip->setFixedHeight(orders_style::proofSide);
        auto* h = new QHBoxLayout(strip);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(AppTheme::space::sm);
        for (const QString& url : s.proofUrls) {
            FadeImage::Options o;
            o.width = orders_style::proofSide;
            o.height = orders_style::proofSide;
            o.fit = ImageFit::Cover;
            o.radius = orders_style::proofRadius;
            // Each image request carries the auth headers that ApiClient gives for its URL.
            o.headers = ApiClient::imageAuthHeaders(QUrl(url));
            // When an image fails to load, a muted tile with an image icon takes its place, with
            // the same rounded corners.
            o.errorBuilder = [] {
                CardFrame* f = order_ui::box(AppTheme::tileBg(AppTheme::muted), {}, orders_style::proofRadius);
                auto* l = new QHBoxLayout(f);
                l->addWidget(kit::icon(QStringLiteral("image"), AppTheme::size::icon, AppTheme::muted), 0, Qt::AlignCenter);
                return static_cast<QWidget*>(f);
            };
            FadeImage* img = FadeImage::network(url, o);
            img->setFixedSize(orders_style::proofSide, orders_style::proofSide);
            h->addWidget(img);
        }
        // The stretch packs the images at the leading edge instead of spreading them across the
        // strip.
        h->addStretch(1);
        v->addWidget(strip);
    }

    void shipmentActions(QVBoxLayout* v, const Shipment& s) {
        QPushButton* waybill = order_ui::button(QStringLiteral("openWaybill"), QStringLiteral("البوليصة"), QString(),
                                                QStringLiteral("document_text"), orders_style::wideButton);
        // The lambdas get a copy because s refers into card, which the next reload resets, so a
        // reference would dangle by the time a button is pressed.
        const Shipment copy = s;
        QObject::connect(waybill, &QPushButton::clicked, q, [this, copy] { async::spawn(openWaybill(copy)); });
        group->add(waybill);
        v->addWidget(waybill);
        // Cancel is offered when allowed; otherwise a recall hint shows only if recall is possible
        // and the hint has text, and nothing appears when neither holds.
        if (s.canCancel) {
            QPushButton* cancel = order_ui::button(QStringLiteral("cancelShipment"), QStringLiteral("ألغِ الشحنة"),
                                                   QStringLiteral("dangerOutline"), QString(), orders_style::wideButton);
            QObject::connect(cancel, &QPushButton::clicked, q, [this, copy] { async::spawn(cancelShipment(copy)); });
            group->add(cancel);
            v->addWidget(cancel);
        } else if (s.canRecall && !s.recallHint.isEmpty()) {
            v->addWidget(order_ui::banner(QStringLiteral("shipmentRecall"), AppTheme::muted, QStringLiteral("info"), s.recallHint));
        }
    }

    static QWidget* eventRow(const ShipmentEvent& e) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("shipmentEvent"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, AppTheme::space::xs, 0, AppTheme::space::xs);
        h->setSpacing(AppTheme::space::sm);
        // An empty icon box of side eventDot with half that as its radius, which draws a round dot
        // aligned to the top of the event.
        h->addWidget(kit::iconBox(QString(), 0, AppTheme::muted, AppTheme::muted, orders_style::eventDot,
                                  orders_style::eventDot / 2.0),
                     0, Qt::AlignTop);
        auto* col = new QVBoxLayout;
        col->setSpacing(AppTheme::space::xxs);
        auto* top = new QHBoxLayout;
        // Falls back to the raw status when the event has no label; an unrecognised event also
        // gets a warning question mark.
        kit::Label* title = kit::label(e.label.isEmpty() ? e.status : e.label, TextRole::LabelStrong);
        title->setObjectName(QStringLiteral("shipmentEventTitle"));
        top->addWidget(title);
        if (e.unrecognised) {
            QLabel* mark = kit::icon(QStringLiteral("question_circle"), AppTheme::size::iconXs, AppTheme::warning);
            mark->setObjectName(QStringLiteral("shipmentEventUnknown"));
            top->addWidget(mark);
        }
        top->addStretch(1);
        col->addLayout(top);
        if (!e.notes.isEmpty()) col->addWidget(kit::paragraph(e.notes, TextRole::Caption, Tone::Muted));
        if (e.occurredAt) col->addWidget(kit::label(Fmt::dateTime(*e.occurredAt), TextRole::Caption, Tone::Muted));
        h->addLayout(col, 1);
        return row;
    }

    // Asks first: the question belongs to the locked action, so a second press cannot open a
    // second one.
    static QCoro::Task<bool> confirm(QWidget* parent, const QString& title, const QString& text, const QString& yes,
                                     bool danger, const QString& name) {
        kit::ConfirmOptions options;
        options.objectName = name;
        options.cancelText = QStringLiteral("تراجع");
        // The cancel text and object name are the same for every question; only the title, body,
        // confirm text and danger styling differ between callers.
        auto asking = kit::confirm(parent, title, text, yes, danger, options);
        const bool go = co_await std::move(asking);
        co_return go;
    }

    // After a dispatch or a cancellation: the section and the order reload; a failure (any
    // kind) says so, and the buttons come back in every outcome.
    QCoro::Task<> dispatch(QPointer<QAbstractButton> pressed) {
        QPointer<ShipmentSection> self(q);
        // The work gets copies of label and id, so it never reads Impl fields after the question
        // opens.
        const QString label = carrierLabel;
        const QString id = orderId;
        kit::SubmitWork work = [self, label, id]() -> QCoro::Task<> {
            if (!self) co_return;
            auto asking = confirm(self, QStringLiteral("أرسل الطلب إلى ") + label + QStringLiteral("؟"),
                                  QStringLiteral("ستُسجَّل الشحنة لديهم وتحصل على بوليصة تطبعها وتلصقها على الطرد.\n\n"
                                                 "يأتي المندوب ليأخذها تلقائيًا — لا تحتاج إلى التواصل مع أحد."),
                                  QStringLiteral("أرسل"), false, QStringLiteral("dispatchDialog"));
            const bool go = co_await std::move(asking);
            // self is checked after every await, because the section can be destroyed while the
            // dialog or the request is pending.
            if (!self || !go) co_return;
            auto call = ShippingService::dispatchOrder(id);
            auto calling = async::attempt(std::move(call));
            auto sent = co_await std::move(calling);
            // Rethrowing hands the failure to the group running the work instead of dropping it
            // here.
            if (!sent) std::rethrow_exception(sent.failure().error);
            if (!self) co_return;
            // The snack names the barcode from the dispatch reply; reload then redraws the card,
            // and onChanged lets the owner refresh the order.
            common::showAppSnack(self, QStringLiteral("سُجّلت الشحنة — بوليصة ") + sent->barcode);
            self->d->reload();
            if (self->d->onChanged) self->d->onChanged();
        };
        // pressed turns null if its button was deleted, for example by a redraw, and the run is
        // then given a null button.
        auto running = group->run(pressed.data(), std::move(work));
        (void)co_await std::move(running);
    }

    QCoro::Task<> cancelShipment(Shipment s) {
        QPointer<ShipmentSection> self(q);
        kit::SubmitWork work = [self, s]() -> QCoro::Task<> {
            if (!self) co_return;
            auto asking = confirm(self, QStringLiteral("إلغاء الشحنة؟"),
                                  QStringLiteral("ستُلغى الشحنة لدى ") + s.carrierLabel +
                                      QStringLiteral(" ويمكنك إرسالها من جديد.\n\nيبقى الطلب كما هو — لا نلغيه ولا نعيد المخزون."),
                                  QStringLiteral("ألغِ الشحنة"), true, QStringLiteral("cancelShipmentDialog"));
            const bool go = co_await std::move(asking);
            if (!self || !go) co_return;
            auto call = ShippingService::cancel(s.id);
            // The call is not wrapped in attempt, so an error thrown by it leaves the work and
            // reaches the group directly.
            co_await std::move(call);
            if (!self) co_return;
            common::showAppSnack(self, QStringLiteral("أُلغيت الشحنة"));
            self->d->reload();
            if (self->d->onChanged) self->d->onChanged();
        };
        auto running = group->run(nullptr, std::move(work));
        (void)co_await std::move(running);
    }

    QCoro::Task<> openWaybill(Shipment s) {
        kit::SubmitWork work = [id = s.id]() -> QCoro::Task<> {
            auto call = ShippingService::waybillUrls(QStringList{id});
            const QStringList urls = co_await std::move(call);
            // A reply with no links, or whose first link is empty, counts as a failure with a
            // message for the merchant.
            if (urls.isEmpty() || urls.first().isEmpty()) throw ApiException(QStringLiteral("لم يُرجَع رابط للبوليصة."));
            // A link that is not https with a host counts as no link: nothing is opened and the merchant is told.
            for (const QString& url : urls)
                if (!platform_env::safeExternalUrl(url)) throw ApiException(QStringLiteral("لم يُرجَع رابط للبوليصة."));
            // Links open one after another, each launch awaited before the next starts.
            for (const QString& url : urls) {
                // Links from the server open only through the safe launcher.
                const std::optional<QString> link = url;
                auto opening = platform_env::launchExternalSafe(link);
                (void)co_await std::move(opening);
            }
        };
        auto running = group->run(nullptr, std::move(work));
        (void)co_await std::move(running);
    }
};

ShipmentSection::ShipmentSection(const QString& orderId, std::function<void()> onChanged, QWidget* parent)
    : QWidget(parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("shipmentSection"));
    d->q = this;
    d->orderId = orderId;
    d->onChanged = std::move(onChanged);
    // The group is parented to the section, so it is deleted with the widget.
    d->group = new kit::SubmitGroup(this);
    // The layout must exist before reload, because replaceBody adds each new card to it.
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    d->reload();
}

ShipmentSection::~ShipmentSection() = default;
