/*
 * Holds two order widgets. WhatsappDraft starts as one button that opens a panel, where the
 * merchant picks a message purpose, asks AiWriterService for a draft, edits it, and then opens
 * WhatsApp with it or copies it; closing clears the text. sync recomputes every visible part of
 * that panel from the chosen intent, the last error and the message text. ReviewRequestButton
 * shows a pulse while it loads the order's review request from OrdersService. It then shows either
 * a hint, or a button that opens the request's WhatsApp link along with an optional preview of its
 * message, and a failed load hides it.
 */
#include "screens/orders/whatsapp_draft.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "core/platform_env.h"
#include "core/wa_phone.h"
#include "models/customer_records.h"
#include "platform/platform.h"
#include "screens/orders/order_ui.h"
#include "screens/orders/orders_style.h"
#include "services/ai_import_service.h"
#include "services/orders_service.h"
#include "widgets/choice_chip.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "ui/app_icon.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "widgets/busy_pulse.h"
#include "widgets/card_frame.h"

namespace {

using AppTheme::TextRole;
using AppTheme::Tone;

struct Intent {
    const char* key;
    const char* label;
};
// Each key is the intent sent to the writer service and stored on its chip, and each label is the
// chip's text; the array order is the chip order.
const Intent kIntents[] = {{"confirm", "تأكيد الطلب"},
                           {"shipping_update", "تحديث الشحن"},
                           {"delay_apology", "اعتذار تأخير"},
                           {"ask_payment", "طلب التحويل"},
                           {"thanks", "شكر بعد التسليم"}};

// A digit anywhere counts, so "abc1" passes; this only decides whether the open-WhatsApp button is
// offered, and waLink may still reject the number.
bool hasDigit(const QString& text) {
    for (const QChar c : text)
        if (c.isDigit()) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------- WhatsApp draft

struct WhatsappDraft::Impl {
    WhatsappDraft* q = nullptr;
    QString orderNumber;
    QString phone;
    // Default purpose matching the first chip, so one chip is checked before any click.
    QString intent = QStringLiteral("confirm");
    // Text of the last draft failure, cleared at the start of each draft.
    QString error;
    QPushButton* opener = nullptr;
    CardFrame* panel = nullptr;
    std::vector<ChoiceChip*> chips;
    kit::BusyButton* compose = nullptr;
    kit::Label* errorLine = nullptr;
    QPlainTextEdit* message = nullptr;
    // Holds the message editor and its actions, and is shown only while the message has text.
    QWidget* editing = nullptr;

    void sync() {
        // Checked state comes from intent rather than from the chip's own toggle, so clicking the
        // already chosen chip leaves it checked and exactly one chip is checked.
        for (ChoiceChip* chip : chips) chip->setChecked(chip->property("intent").toString() == intent);
        const bool hasText = !message->toPlainText().isEmpty();
        // Once a message exists, the compose label switches to asking for another one.
        compose->setLabel(hasText ? QStringLiteral("اكتب واحدة أخرى") : QStringLiteral("اكتب الرسالة"));
        errorLine->setText(error);
        errorLine->setVisible(!error.isEmpty());
        editing->setVisible(hasText);
    }

    void setOpen(bool open) {
        opener->setVisible(!open);
        panel->setVisible(open);
        // Closing drops the written message, so reopening starts with an empty editor; clear()
        // also fires textChanged, which runs sync.
        if (!open) message->clear();
        sync();
    }

    // Runs in the compose button's submit: a second press while it writes does nothing. A
    // failure is said in the panel, where the message would have been.
    QCoro::Task<> draft() {
        QPointer<WhatsappDraft> self(q);
        // Clearing the error first hides an earlier failure while the new draft is being written.
        error.clear();
        sync();
        auto call = AiWriterService::whatsappDraft(intent, orderNumber, phone);
        auto calling = async::attempt(std::move(call));
        auto reply = co_await std::move(calling);
        if (!self) co_return;
        if (reply) {
            const Json& data = json::field(*reply, "data");
            // The text is the string at data.message of the reply; when data is not an object the
            // editor is emptied, which hides the editing area.
            const QString text = data.is_object() ? formatters::asString(json::field(data, "message")) : QString();
            message->setPlainText(text);
        } else {
            // On failure any previous message stays in the editor, and the error line shows under
            // the compose button.
            error = reply.error();
        }
        sync();
    }

    QCoro::Task<> openWhatsapp() {
        // The link is built from the phone and the current text, including the merchant's edits.
        const std::optional<QString> link = wa_phone::waLink(phone, message->toPlainText());
        if (!link) co_return;  // a phone that cannot form a number: nothing happens
        auto opening = platform_env::launchExternalSafe(link);
        (void)co_await std::move(opening);
    }

    // ---- building

    // The purpose chips and the compose button, with the line that says a failure.
    void buildPanel() {
        panel = order_ui::box(AppTheme::draftFill, AppTheme::draftLine, 16);
        panel->setObjectName(QStringLiteral("draftPanel"));
        auto* p = new QVBoxLayout(panel);
        p->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
        p->setSpacing(AppTheme::space::sm);
        kit::Label* ask = kit::label(QStringLiteral("ما نوع الرسالة؟"), TextRole::BodyStrong);
        ask->setToneColor(AppTheme::draftInk);
        p->addWidget(ask);
        auto* chipRow = new QHBoxLayout;
        chipRow->setSpacing(AppTheme::space::xs + AppTheme::space::xxs);
        for (const Intent& i : kIntents) {
            const QString key = QLatin1String(i.key);
            // The object name is intent_ followed by the key, for example intent_thanks.
            auto* chip = new ChoiceChip(QString::fromUtf8(i.label), QStringLiteral("intent_") + key);
            chip->setCheckable(true);
            chip->setProperty("intent", key);
            QObject::connect(chip, &QPushButton::clicked, q, [this, key] {
                intent = key;
                sync();
            });
            chipRow->addWidget(chip);
            chips.push_back(chip);
        }
        chipRow->addStretch(1);
        p->addLayout(chipRow);
        compose = new kit::BusyButton(QStringLiteral("اكتب الرسالة"), QStringLiteral("draftCompose"));
        compose->setKind(QStringLiteral("whatsapp"));
        compose->setIcon(app_icon::icon(QStringLiteral("chat"), AppTheme::onPrimary, AppTheme::size::iconSm));
        QPointer<WhatsappDraft> self(q);
        // The work reaches Impl only through the QPointer, so it stops if the widget was destroyed
        // before it started.
        kit::submit(compose, [self]() -> QCoro::Task<> {
            if (!self) co_return;
            auto drafting = self->d->draft();
            co_await std::move(drafting);
        });
        p->addWidget(compose, 0, Qt::AlignLeading);
        errorLine = kit::paragraph(QString(), TextRole::BodyStrong);
        errorLine->setObjectName(QStringLiteral("draftError"));
        errorLine->setToneColor(AppTheme::draftError);
        p->addWidget(errorLine);
        buildEditing();
        p->addWidget(editing);
    }

    // The written message, to edit, then send from WhatsApp or copy.
    void buildEditing() {
        editing = new QWidget;
        auto* e = new QVBoxLayout(editing);
        e->setContentsMargins(0, 0, 0, 0);
        e->setSpacing(AppTheme::space::sm);
        message = new QPlainTextEdit;
        message->setObjectName(QStringLiteral("draftMessage"));
        const int line = message->fontMetrics().lineSpacing();
        // The editor grows from three to five text lines plus padding; with 20-pixel lines and a
        // 12-pixel md space that is 84 to 124 pixels, and beyond that it scrolls.
        message->setMinimumHeight(3 * line + 2 * AppTheme::space::md);
        message->setMaximumHeight(5 * line + 2 * AppTheme::space::md);
        // Every edit reruns sync, so emptying the text by hand hides the editing area and resets
        // the compose label.
        QObject::connect(message, &QPlainTextEdit::textChanged, q, [this] { sync(); });
        e->addWidget(message);
        kit::Label* note = kit::paragraph(QStringLiteral("عدّلها كما تشاء — يتم الإرسال من واتساب بيدك."), TextRole::Meta);
        note->setToneColor(AppTheme::draftInk);
        e->addWidget(note);
        auto* actions = new QHBoxLayout;
        actions->setSpacing(AppTheme::space::sm);
        // Whether the phone has a digit is decided once, when the panel is built; without one, a
        // note replaces the open-WhatsApp button and copying is the only way to send.
        if (hasDigit(phone)) {
            QPushButton* open = order_ui::button(QStringLiteral("draftWhatsapp"), QStringLiteral("افتح واتساب"),
                                                 QStringLiteral("whatsapp"), QStringLiteral("chat"), 0);
            QObject::connect(open, &QPushButton::clicked, q, [this] { async::spawn(openWhatsapp()); });
            actions->addWidget(open);
        } else {
            kit::Label* none = kit::paragraph(QStringLiteral("لا يوجد رقم جوال في هذا الطلب — انسخ الرسالة وأرسلها بيدك."),
                                              TextRole::Meta, Tone::Muted);
            none->setObjectName(QStringLiteral("draftNoPhone"));
            actions->addWidget(none, 1);
        }
        QPushButton* copy = order_ui::button(QStringLiteral("draftCopy"), QStringLiteral("انسخ"), QString(),
                                             QStringLiteral("copy"), 0);
        QObject::connect(copy, &QPushButton::clicked, q, [this] {
            // Copies whatever the editor holds, edits included, even when it is empty.
            platform::clipboard().setText(message->toPlainText());
            common::showAppSnack(q, QStringLiteral("نسخنا الرسالة"));
        });
        actions->addWidget(copy);
        QPushButton* close = order_ui::button(QStringLiteral("draftClose"), QStringLiteral("إغلاق"), QStringLiteral("text"),
                                              QString(), 0);
        QObject::connect(close, &QPushButton::clicked, q, [this] { setOpen(false); });
        actions->addWidget(close);
        actions->addStretch(1);
        e->addLayout(actions);
    }
};

WhatsappDraft::WhatsappDraft(const QString& orderNumber, const QString& phone, QWidget* parent)
    : QWidget(parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("whatsappDraft"));
    d->q = this;
    d->orderNumber = orderNumber;
    d->phone = phone;
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    d->opener = order_ui::button(QStringLiteral("draftOpen"), QStringLiteral("اكتب لي ردّ واتساب للزبون"), QString(),
                                 QStringLiteral("chat"), orders_style::tallButton);
    // The lambda captures Impl directly; its connection context is this widget, which owns Impl
    // through d, so the connection ends along with both.
    Impl* me = d.get();
    QObject::connect(d->opener, &QPushButton::clicked, this, [me] { me->setOpen(true); });
    v->addWidget(d->opener);
    // The panel must be built before setOpen, because sync reads the chips, compose button, error
    // line and editor that it creates.
    d->buildPanel();
    v->addWidget(d->panel);
    d->setOpen(false);
}

WhatsappDraft::~WhatsappDraft() = default;

// ---------------------------------------------------------------- review request

struct ReviewRequestButton::Impl {
    ReviewRequestButton* q = nullptr;
    QString orderId;
    std::optional<ReviewRequest> request;
    // Whether the message preview is expanded; kept across redraws because draw reads it.
    bool messageShown = false;
    QVBoxLayout* column = nullptr;
    QWidget* content = nullptr;

    QCoro::Task<> load() {
        QPointer<ReviewRequestButton> self(q);
        auto call = OrdersService::reviewRequest(orderId);
        auto calling = async::attempt(std::move(call));
        auto answer = co_await std::move(calling);
        if (!self) co_return;
        if (!answer) {
            // A failed load hides the whole widget instead of showing an error.
            q->hide();
            co_return;
        }
        request = *answer;
        draw();
    }

    void draw() {
        // Each draw replaces the whole content; deleting the old holder removes its buttons and
        // preview with it, and on the first call content is still null.
        delete content;
        content = new QWidget;
        auto* v = new QVBoxLayout(content);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(AppTheme::space::sm);
        // Three states: not yet loaded shows a pulse, a request that cannot be sent shows its
        // hint, and a sendable one shows the ask button and the preview toggle.
        if (!request) {
            v->setContentsMargins(0, AppTheme::space::sm + AppTheme::space::xxs, 0, AppTheme::space::sm + AppTheme::space::xxs);
            auto* pulse = new BusyPulse;
            pulse->setObjectName(QStringLiteral("reviewLoading"));
            pulse->setFixedSize(orders_style::smallPulse, orders_style::smallPulse);
            v->addWidget(pulse, 0, Qt::AlignCenter);
        } else if (!request->can) {
            v->setContentsMargins(0, AppTheme::space::sm, 0, 0);
            CardFrame* box = order_ui::box(AppTheme::noteFill, {}, orders_style::boxRadius);
            box->setObjectName(QStringLiteral("reviewHint"));
            auto* b = new QVBoxLayout(box);
            b->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::md, AppTheme::space::sm);
            kit::Label* hint = kit::paragraph(request->hint, TextRole::Label);
            hint->setToneColor(AppTheme::noteInk);
            b->addWidget(hint);
            v->addWidget(box);
        } else {
            v->setContentsMargins(0, AppTheme::space::sm, 0, 0);
            QPushButton* ask = order_ui::button(QStringLiteral("askReview"), QStringLiteral("اطلب تقييمًا من الزبون"),
                                                QStringLiteral("whatsapp"), QStringLiteral("star"), orders_style::wideButton);
            const QString link = request->waLink;
            QObject::connect(ask, &QPushButton::clicked, q, [link] {
                // With an empty link the button does nothing.
                if (link.isEmpty()) return;
                const std::optional<QString> url = link;
                async::spawn(platform_env::launchExternalSafe(url));
            });
            v->addWidget(ask);
            QPushButton* toggle = order_ui::button(QStringLiteral("reviewToggle"),
                                                   messageShown ? QStringLiteral("إخفاء الرسالة")
                                                                : QStringLiteral("شاهد الرسالة قبل إرسالها"),
                                                   QStringLiteral("text"), QString(), 0);
            QObject::connect(toggle, &QPushButton::clicked, q, [this] {
                messageShown = !messageShown;
                // The redraw is queued because draw deletes the content holding this toggle while
                // its click is still being handled.
                QMetaObject::invokeMethod(q, [this] { draw(); }, Qt::QueuedConnection);
            });
            v->addWidget(toggle, 0, Qt::AlignLeading);
            if (messageShown) {
                CardFrame* box = order_ui::box(AppTheme::quietFill, {}, orders_style::boxRadius);
                box->setObjectName(QStringLiteral("reviewMessage"));
                auto* b = new QVBoxLayout(box);
                b->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
                kit::Label* text = kit::paragraph(request->message, TextRole::Body);
                // Selectable, so the merchant can copy parts of the preview.
                text->setTextInteractionFlags(Qt::TextSelectableByMouse);
                b->addWidget(text);
                v->addWidget(box);
            }
        }
        column->addWidget(content);
    }
};

ReviewRequestButton::ReviewRequestButton(const QString& orderId, QWidget* parent)
    : QWidget(parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("reviewRequest"));
    d->q = this;
    d->orderId = orderId;
    d->column = new QVBoxLayout(this);
    d->column->setContentsMargins(0, 0, 0, 0);
    // The first draw shows the loading pulse, and load replaces it once the request arrives.
    d->draw();
    async::spawn(d->load());
}

ReviewRequestButton::~ReviewRequestButton() = default;
