/*
 * Shows the payment gateways that the server lists, as one tile per gateway key stacked in a
 * scrolling column. A reload reuses each tile by key, so the inputs typed into it and its combo
 * choices outlive the refresh. A tile draws a header with a logo, name, region and methods, and a
 * status pill. When opened, it also shows countries, currencies, sign-up steps, credential inputs
 * built from the descriptor's fields, a message box and action buttons. Save, pause and unlink run
 * one at a time through a SubmitGroup. Their results go back to Impl::setAccount, which writes the
 * account into the screen's copy of the list and redraws that tile.
 */
#include "screens/channels/payment_gateways_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <map>

#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "core/platform_env.h"
#include "models/channel_rules.h"
#include "screens/channels/channels_style.h"
#include "screens/channels/channels_ui.h"
#include "screens/common/utf8.h"
#include "services/payment_gateways_service.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "kit/load_view.h"
#include "kit/reload.h"
#include "kit/submit.h"
#include "ui/alert_dialog.h"
#include "ui/app_icon.h"
#include "widgets/brand_logo.h"
#include "widgets/card_frame.h"
#include "widgets/flow_layout.h"
#include "widgets/list_skeleton.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;
namespace pal = channels_palette;

namespace {

// The key's value read from the JSON object and turned into text by formatters::asString; used for
// every descriptor and field key below.
QString textIn(const Json& o, const char* key) { return formatters::asString(json::field(o, key)); }

// Background fill and text colour of the status pill.
struct StatusLook {
    QColor fill, ink;
};
// One colour pair for each status; the return after the switch covers a value outside the enum.
StatusLook lookOf(GatewayStatus s) {
    switch (s) {
    case GatewayStatus::NotLinked: return {pal::stoneFill, pal::stoneInk};
    case GatewayStatus::Rejected: return {pal::redFill, pal::redInk};
    case GatewayStatus::Stopped: return {pal::stoneFill, pal::stoneDeep};
    case GatewayStatus::TestMode: return {pal::amberFill, pal::amberInk};
    case GatewayStatus::Live: return {pal::greenFill, pal::greenInk};
    }
    return {pal::stoneFill, pal::stoneInk};
}

// Widgets placed in a layout that is already shown only show on the next turn of the event
// loop. A layout pass in between sees the redrawn tile without its controls: the page grows
// shorter than its view for that moment and its scroll goes back to the top. They show now.
void showPlaced(QLayout* layout) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget()) {
            // A widget hidden on purpose (hidden, with the explicit show/hide flag set) stays
            // hidden; one that was only never shown yet is shown.
            if (!(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))) w->show();
        } else if (QLayout* inner = item->layout()) {
            showPlaced(inner);
        }
    }
}

// One gateway: its header row, and opened, how to link it, its credential inputs and its
// actions. Its typed texts and choices live as long as the tile, across list refreshes.
class GatewayTile : public CardFrame {
public:
    using OnAccount = std::function<void(const QString& key, const Json& account)>;
    using OnUnknownAccount = std::function<void()>;

    // The key is read first because the object name uses it; setDescriptor comes last because
    // render needs headRow_, bodyCol_ and actions_ to exist already.
    GatewayTile(Json descriptor, OnAccount onAccount, OnUnknownAccount reloadList)
        : onAccount_(std::move(onAccount)), reloadList_(std::move(reloadList)) {
        key_ = textIn(descriptor, "key");
        setObjectName(QStringLiteral("gateway_") + key_);
        setProperty("gatewayKey", key_);
        setRadius(AppTheme::radiusCard);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(channels_style::cardInset, space::sm, channels_style::cardInset, space::sm);
        col->setSpacing(space::sm);
        header_ = new kit::TapCard;
        header_->setObjectName(QStringLiteral("gatewayHeader"));
        header_->setBorderless();
        // The header fill is the surface colour with alpha 0, so the tile's own card shows through
        // the tap area.
        QColor clearFill = AppTheme::surface;
        clearFill.setAlpha(0);
        header_->setFill(clearFill);
        headRow_ = new QHBoxLayout(header_);
        headRow_->setContentsMargins(0, space::xs, 0, space::xs);
        headRow_->setSpacing(space::md);
        // A tap on the header flips open/closed and redraws the whole tile.
        QObject::connect(header_, &kit::TapCard::tapped, this, [this] {
            expanded_ = !expanded_;
            render();
        });
        col->addWidget(header_);
        body_ = new QWidget;
        body_->setObjectName(QStringLiteral("gatewayBody"));
        bodyCol_ = new QVBoxLayout(body_);
        bodyCol_->setContentsMargins(0, 0, 0, space::sm);
        bodyCol_->setSpacing(space::sm);
        col->addWidget(body_);
        // Save, pause and unlink: one at a time. The pressed button takes the keyboard back
        // once the lock lets it go.
        actions_ = new kit::SubmitGroup(this);
        QObject::connect(actions_, &kit::SubmitGroup::runningChanged, this, [this](bool running) {
            // Nothing to do while an action still runs, or when no control was parked.
            if (running || refocus_.isEmpty()) return;
            kit::restoreFocus(this, refocus_);
            refocus_.clear();
        });
        setDescriptor(std::move(descriptor));
    }

    QString key() const { return key_; }
    // Replaces the data and redraws; the inputs already made keep their typed text, because ctrl()
    // seeds a field only when it creates it.
    void setDescriptor(Json descriptor) {
        descriptor_ = std::move(descriptor);
        render();
    }
    void setExpanded(bool on) {
        expanded_ = on;
        render();
    }

private:
    // A copy of the descriptor's "account"; an account counts only when it is a JSON object, so
    // null after unlinking or a missing key means none.
    Json account() const { return json::field(descriptor_, "account"); }
    bool hasAccount() const { return account().is_object(); }

    // One line edit per field key, made on first request and kept in ctrls_ with the tile as
    // parent. Later calls return the same widget untouched. A plain field gets its stored value
    // only at creation; a later descriptor does not overwrite what was typed.
    QLineEdit* ctrl(const Json& f) {
        const QString key = textIn(f, "key");
        auto it = ctrls_.find(key);
        if (it != ctrls_.end()) return it->second;
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("gatewayField_") + key);
        e->setMinimumHeight(AppTheme::size::fieldHeight);
        e->setLayoutDirection(Qt::LeftToRight);
        e->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
        // A field is secret only when "secret" is the JSON boolean true; any other type or value
        // gives a plain field.
        const bool secret = json::field(f, "secret").is_boolean() && json::field(f, "secret").get<bool>();
        if (secret) {
            // Never filled in from the server: the stored secret only shows as its masked hint.
            e->setEchoMode(QLineEdit::Password);
            e->setProperty("secret", true);
        } else {
            e->setText(gateway_rules::storedValue(account(), key).value_or(QString()));
        }
        ctrls_[key] = e;
        return e;
    }

    void render() {
        // The pressed button (pause, save) goes with the redraw: its focus stays on the tile
        // instead of falling to a control far up, where the page would scroll.
        if (const QString parked = kit::parkFocus(this, this); !parked.isEmpty()) refocus_ = parked;
        // Inputs survive the redraw: they are the tile's, only placed in the body.
        for (auto& [k, e] : ctrls_) e->setParent(this), e->hide();
        // Both layouts are emptied and rebuilt from descriptor_ on every redraw; only the inputs
        // in ctrls_ and the open flag carry over.
        kit::clearLayout(headRow_);
        kit::clearLayout(bodyCol_);
        const QString name = textIn(descriptor_, "name");
        // A known brand for this key gets its logo; any other key gets the generic payment icon in
        // the muted colour.
        if (auto brand = brand_logo::brandFromKey(key_))
            headRow_->addWidget(new BrandLogo(*brand, channels_style::gatewayLogo));
        else
            headRow_->addWidget(kit::icon(QStringLiteral("payment"), channels_style::gatewayLogo, AppTheme::muted));
        auto* titles = new QVBoxLayout;
        titles->setSpacing(space::xxs);
        kit::Label* title = kit::label(name, TextRole::Headline);
        title->setObjectName(QStringLiteral("gatewayName"));
        titles->addWidget(title);
        // Subtitle as "region · methods"; a minimum width of 0 lets it shrink in a narrow header.
        kit::Label* sub = kit::label(textIn(descriptor_, "region") + QStringLiteral(" · ") + textIn(descriptor_, "methods"),
                                     TextRole::Caption, Tone::Muted);
        sub->setMinimumWidth(0);
        titles->addWidget(sub);
        // The titles take the stretch, so the status pill stays at the far end of the row.
        headRow_->addLayout(titles, 1);
        const GatewayStatus status = gateway_rules::status(account());
        const StatusLook look = lookOf(status);
        headRow_->addWidget(channels_ui::pill(QStringLiteral("gatewayStatus"), gateway_rules::statusLabel(status),
                                              look.ink, look.fill));
        // A closed tile builds no body, and its inputs stay hidden from the loop above.
        body_->setVisible(expanded_);
        if (expanded_) buildBody(name);
        // A tile that is not on screen yet shows its children when it is shown itself.
        if (isVisible()) {
            showPlaced(headRow_);
            showPlaced(bodyCol_);
        }
        // Busy, the pressed button is disabled: it takes the keyboard back once it is usable.
        if (!actions_->isRunning() && !refocus_.isEmpty()) {
            kit::restoreFocus(this, refocus_);
            refocus_.clear();
        }
    }

    void buildBody(const QString& name) {
        bodyCol_->addWidget(kit::paragraph(u("أين تعمل: ") + textIn(descriptor_, "countries"), TextRole::Label));
        QStringList currencies;
        const Json& cs = json::field(descriptor_, "currencies");
        // Currencies joined with " · "; a missing or non-array value leaves the line with only its
        // caption.
        if (cs.is_array())
            for (const Json& c : cs) currencies << formatters::asString(c);
        kit::Label* cur = kit::paragraph(u("العملات: ") + currencies.join(QStringLiteral(" · ")), TextRole::Caption, Tone::Muted);
        bodyCol_->addWidget(cur);
        bodyCol_->addWidget(howToCard(name));
        addFields();

        // Held here: the account is a copy, and a reference into it must outlive this line.
        const Json acct = account();
        const Json& lastError = json::field(acct, "last_error");
        // The tile's own message takes priority; otherwise the account's last_error is shown. The
        // box is green only for a message from a successful action, so a last_error on its own
        // always shows red.
        if (message_ || !lastError.is_null()) {
            const bool good = success_ && message_;
            bodyCol_->addWidget(channels_ui::tintedBox(QStringLiteral("gatewayMessage"),
                                                       message_ ? *message_ : formatters::asString(lastError),
                                                       good ? pal::greenFill : pal::redFill,
                                                       good ? pal::greenInk : pal::redInk));
        }
        // A stored error hides the pause/resume button; see actionButtons.
        bodyCol_->addWidget(actionButtons(lastError.is_null()));
    }

    // How to link an account, with the gateway's sign-up page.
    QWidget* howToCard(const QString& name) {
        auto* howTo = new CardFrame;
        howTo->setObjectName(QStringLiteral("gatewayHowTo"));
        howTo->setFill(AppTheme::backdrop);
        howTo->setBorderless();
        howTo->setRadius(channels_style::boxRadius);
        auto* hv = new QVBoxLayout(howTo);
        hv->setContentsMargins(space::md, space::sm, space::md, space::sm);
        hv->setSpacing(space::xs);
        hv->addWidget(kit::label(u("كيف تربط حسابك"), TextRole::LabelStrong));
        const Json& steps = json::field(descriptor_, "steps");
        if (steps.is_array()) {
            // Steps are numbered from 1: ["a","b"] gives "1. a" and "2. b"; a non-array "steps"
            // adds none.
            int n = 1;
            for (const Json& s : steps)
                hv->addWidget(kit::paragraph(QString::number(n++) + QStringLiteral(". ") + formatters::asString(s),
                                             TextRole::Label));
        }
        QPushButton* signup = kit::link(u("افتح حسابًا على ") + name, QStringLiteral("gatewaySignup"));
        signup->setIcon(app_icon::icon(QStringLiteral("link"), AppTheme::primary, AppTheme::size::iconXs));
        const QString signupUrl = textIn(descriptor_, "signup");
        // The sign-up address comes from the server: it opens only as an https link with a host.
        QObject::connect(signup, &QPushButton::clicked, this,
                         [signupUrl] { async::spawn(platform_env::launchExternalSafe(signupUrl)); });
        hv->addWidget(signup, 0, Qt::AlignLeading);
        return howTo;
    }

    // The account's fields as the gateway describes them: choices, texts and secrets.
    void addFields() {
        // A field whose "options" is an object becomes a combo box; every other field becomes a
        // line edit from ctrl().
        for (const Json& f : gateway_rules::fields(descriptor_)) {
            const QString key = textIn(f, "key");
            const QString label = textIn(f, "label");
            const Json& options = json::field(f, "options");
            if (options.is_object()) {
                auto* box = new QComboBox;
                box->setObjectName(QStringLiteral("gatewayChoice_") + key);
                // Each item shows the option's value and carries the option's key as its data.
                for (auto it = options.begin(); it != options.end(); ++it)
                    box->addItem(formatters::asString(it.value()), QString::fromStdString(it.key()));
                // The picked key comes first from this tile's own pick, then from the stored
                // account, then from the first option. If the key is not among the items, findData
                // gives -1 and the combo shows nothing.
                QString shown;
                if (auto c = chosen_.find(key); c != chosen_.end()) shown = c->second;
                else if (auto stored = gateway_rules::storedValue(account(), key)) shown = *stored;
                else if (!options.empty()) shown = QString::fromStdString(options.begin().key());
                box->setCurrentIndex(box->findData(shown));
                QPointer<GatewayTile> self(this);
                // Only activated, which is the user's pick, records a choice; the setCurrentIndex
                // above does not. The QPointer keeps a late signal from writing into a deleted
                // tile.
                QObject::connect(box, &QComboBox::activated, this, [self, box, key](int) {
                    if (self) self->chosen_[key] = box->currentData().toString();
                });
                bodyCol_->addWidget(kit::captioned(label, box));
                continue;
            }
            QLineEdit* e = ctrl(f);
            // A secret with a stored value shows that masked value as a hint, with a note to leave
            // the field empty to keep it; otherwise the field's own placeholder is used.
            if (e->property("secret").toBool()) {
                const std::optional<QString> masked = gateway_rules::storedValue(account(), key);
                e->setPlaceholderText(masked ? u("محفوظ ") + *masked + u(" — اتركه فارغًا لإبقائه")
                                             : textIn(f, "placeholder"));
            } else {
                e->setPlaceholderText(textIn(f, "placeholder"));
            }
            // render hid every input, so each placed input is shown again here.
            e->show();
            bodyCol_->addWidget(kit::captioned(label, e));
        }
    }

    // Save and test; pause or resume and unlink once there is an account.
    QWidget* actionButtons(bool noError) {
        auto* buttons = new QWidget;
        // FlowLayout wraps the buttons onto further lines when the tile is narrow.
        auto* flow = new FlowLayout(space::sm, buttons);
        auto* save = new kit::BusyButton(u("احفظ واختبر"), QStringLiteral("gatewaySave"));
        save->setIcon(app_icon::icon(QStringLiteral("lock_closed"), AppTheme::onPrimary, AppTheme::size::iconSm));
        QPointer<GatewayTile> self(this);
        // The work first checks that the tile still exists, then awaits the member coroutine.
        lockOnPress(save, [self]() -> QCoro::Task<> {
            if (!self) co_return;
            auto saving = self->save();
            co_await std::move(saving);
        });
        flow->addWidget(save);
        // The label follows the stored "enabled" flag, which counts only as the JSON boolean true;
        // a press sends the opposite value.
        if (hasAccount() && noError) {
            const bool enabled = json::field(account(), "enabled").is_boolean() && json::field(account(), "enabled").get<bool>();
            auto* toggle = new QPushButton(enabled ? u("أوقفها") : u("فعّلها"));
            toggle->setObjectName(QStringLiteral("gatewayToggle"));
            toggle->setProperty("kind", QStringLiteral("card"));
            lockOnPress(toggle, [self, enabled]() -> QCoro::Task<> {
                if (!self) co_return;
                auto switching = self->toggle(!enabled);
                co_await std::move(switching);
            });
            flow->addWidget(toggle);
        }
        // Unlinking stays offered even when the account has an error.
        if (hasAccount()) {
            auto* remove = new QPushButton(u("إلغاء الربط"));
            remove->setObjectName(QStringLiteral("gatewayUnlink"));
            remove->setProperty("kind", QStringLiteral("dangerOutline"));
            remove->setIcon(app_icon::icon(QStringLiteral("delete"), pal::red, AppTheme::size::iconSm));
            lockOnPress(remove, [self]() -> QCoro::Task<> {
                if (!self) co_return;
                auto removing = self->remove();
                co_await std::move(removing);
            });
            flow->addWidget(remove);
        }
        return buttons;
    }

    // The pressed button is locked (disabled) for its action; first its keyboard focus goes to
    // the tile, or Qt would hand it to the next control and the page would scroll to that.
    void lockOnPress(QPushButton* button, kit::SubmitWork work) {
        // Connected before the button is handed to the group, so parking the focus comes first in
        // Qt's connection order.
        QObject::connect(button, &QPushButton::clicked, this, [this] {
            if (const QString parked = kit::parkFocus(this, this); !parked.isEmpty()) refocus_ = parked;
        });
        actions_->submit(button, std::move(work));
    }

    // Text of every input made so far, by field key; empty secrets are included as empty strings.
    std::map<QString, QString> typed() const {
        std::map<QString, QString> out;
        for (const auto& [k, e] : ctrls_) out[k] = e->text();
        return out;
    }

    // Links the gateway with the credentials built from the inputs and picks. On success it adopts
    // the returned account, or reloads the list when none comes back. On a server failure it
    // adopts the server's stored account for this key. Either way it ends with a redraw that shows
    // the message.
    QCoro::Task<> save() {
        QPointer<GatewayTile> self(this);
        // The old result is cleared and drawn away before the request, so it does not stay on
        // screen while the request is waiting.
        message_.reset();
        render();
        // Fields never shown yet are made now, so an untouched one sends its stored value.
        for (const Json& f : gateway_rules::fields(descriptor_))
            if (!json::field(f, "options").is_object()) (void)ctrl(f);
        const Json creds = gateway_rules::credentials(descriptor_, typed(), chosen_);
        const QString key = key_;
        auto call = PaymentGatewaysService::link(key, creds);
        auto linking = async::attempt(std::move(call));
        auto answer = co_await std::move(linking);
        // The list may have dropped this tile while the request was waiting; the QPointer reads
        // null then and nothing more is touched.
        if (!self) co_return;
        if (answer) {
            if (answer->account.is_object()) {
                onAccount_(key_, answer->account);
            } else {
                // The answer does not say what was stored: ask the list rather than show
                // the gateway as not linked.
                reloadList_();
            }
            success_ = true;
            message_ = answer->message.isEmpty() ? u("تم الربط ✓") : answer->message;
            // Typed secrets are emptied after a successful link; from then on the stored one shows
            // only as the masked hint.
            for (auto& [k, e] : ctrls_)
                if (e->property("secret").toBool()) e->clear();
        } else {
            success_ = false;
            message_ = answer.error();
            if (answer.failure().fromServer) {
                // The server's view of the stored credentials: rejected keys show as such.
                auto again = PaymentGatewaysService::list();
                auto listing = async::attempt(std::move(again));
                auto list = co_await std::move(listing);
                if (!self) co_return;
                // Only the first descriptor with this key is used, and only when its account is an
                // object.
                if (list)
                    for (const Json& d : *list)
                        if (textIn(d, "key") == key_) {
                            if (json::field(d, "account").is_object()) onAccount_(key_, json::field(d, "account"));
                            break;
                        }
            }
        }
        render();
    }

    // A successful switch adopts the returned JSON as the account and leaves the message as it
    // was; a failure shows the error in red.
    QCoro::Task<> toggle(bool enabled) {
        QPointer<GatewayTile> self(this);
        const QString key = key_;
        auto call = PaymentGatewaysService::setEnabled(key, enabled);
        auto switching = async::attempt(std::move(call));
        auto answer = co_await std::move(switching);
        if (!self) co_return;
        if (answer) {
            onAccount_(key_, *answer);
        } else {
            success_ = false;
            message_ = answer.error();
        }
        render();
    }

    // Asks first; closing the dialog or pressing "لا" leaves an empty or false result and nothing
    // is sent.
    QCoro::Task<> remove() {
        QPointer<GatewayTile> self(this);
        auto* dialog = new AlertDialog(u("إلغاء ربط ") + textIn(descriptor_, "name") + u("؟"),
                                       u("تُحذف المفاتيح، ولن يراها الزبائن في صفحة الدفع."));
        dialog->setObjectName(QStringLiteral("gatewayUnlinkDialog"));
        dialog->addAction(u("لا"), false)->setObjectName(QStringLiteral("gatewayUnlinkNo"));
        dialog->addAction(u("إلغاء الربط"), true, AlertDialog::ActionKind::DangerText)
            ->setObjectName(QStringLiteral("gatewayUnlinkYes"));
        auto asking = app_sheet::showAppDialog(this, dialog);
        const app_sheet::Result sure = co_await std::move(asking);
        if (!self || !sure || !sure->toBool()) co_return;
        const QString key = key_;
        auto call = PaymentGatewaysService::unlink(key);
        auto unlinking = async::attempt(std::move(call));
        auto answer = co_await std::move(unlinking);
        if (!self) co_return;
        if (answer) {
            // A null account means hasAccount() turns false, so the next redraw drops the pause
            // and unlink buttons.
            onAccount_(key_, nullptr);
            message_.reset();
        } else {
            // Shown in the tile, not only written to the log.
            success_ = false;
            message_ = answer.error();
        }
        render();
    }

    QString key_;
    Json descriptor_;
    OnAccount onAccount_;
    OnUnknownAccount reloadList_;
    kit::TapCard* header_;
    QHBoxLayout* headRow_;
    QWidget* body_;
    QVBoxLayout* bodyCol_;
    // Inputs by field key, owned by the tile; they are made lazily and are never deleted on a
    // redraw.
    std::map<QString, QLineEdit*> ctrls_;
    // Combo picks by field key, kept for the life of the tile.
    std::map<QString, QString> chosen_;
    bool expanded_ = false;
    QString refocus_;  // the control that had the keyboard before a redraw
    kit::SubmitGroup* actions_ = nullptr;
    // Picks green or red for message_; it has no effect while message_ is empty.
    bool success_ = false;
    // Text of the last action's result; empty means the box falls back to the account's
    // last_error.
    std::optional<QString> message_;
};

}  // namespace

// descriptors stays empty until the first load answers. tiles maps gateway keys to QPointers, so a
// deleted tile reads as null.
struct PaymentGatewaysScreen::Impl {
    PaymentGatewaysScreen* q;
    std::optional<std::vector<Json>> descriptors;
    kit::LoadView* view = nullptr;
    QVBoxLayout* tilesCol = nullptr;
    std::map<QString, QPointer<GatewayTile>> tiles;

    explicit Impl(PaymentGatewaysScreen* screen) : q(screen) {}

    void build() {
        auto* list = new QWidget;
        list->setObjectName(QStringLiteral("gatewaysList"));
        auto* lv = new QVBoxLayout(list);
        lv->setContentsMargins(0, 0, 0, 0);
        lv->setSpacing(channels_style::cardGap);
        lv->addWidget(channels_ui::tintedBox(
            QStringLiteral("gatewaysInfo"),
            u("اربط حسابك ببوابة دفع معروفة، فيدفع الزبون بالبطاقة أو مدى أو Apple Pay، ويصل المال إلى حسابك لدى "
              "البوابة مباشرةً. يتأكّد الطلب تلقائيًا فقط عندما تؤكّد البوابة استلام المبلغ. تُحفظ مفاتيحك مشفّرة."),
            AppTheme::tileBg(AppTheme::primary), AppTheme::ink));
        tilesCol = new QVBoxLayout;
        tilesCol->setSpacing(channels_style::cardGap);
        lv->addLayout(tilesCol);
        lv->addStretch(1);
        view = new kit::LoadView(list, new FormSkeleton(channels_style::formFields));
        view->setObjectName(QStringLiteral("gatewaysBody"));
        view->setErrorName(QStringLiteral("gatewaysError"));
        q->column()->addWidget(view);
    }

    // Builds the column in list order, reusing any live tile with the same key. For example, old
    // keys [a,b] and new keys [b,c]: b is reused and moved first, c is made new, and a is deleted.
    // Removing and re-adding a widget moves it to the end of the column, which makes the column
    // follow the list order.
    void show() {
        QPointer<PaymentGatewaysScreen> self(q);
        std::map<QString, QPointer<GatewayTile>> kept;
        for (const Json& d : *descriptors) {
            const QString key = textIn(d, "key");
            QPointer<GatewayTile> tile;
            if (auto it = tiles.find(key); it != tiles.end() && it->second && !kept.count(key)) {
                tile = it->second;
                tile->setDescriptor(d);
            } else {
                tile = new GatewayTile(
                    d,
                    [self](const QString& k, const Json& account) {
                        if (self) self->d->setAccount(k, account);
                    },
                    [self] {
                        if (self) self->reload();
                    });
            }
            tilesCol->removeWidget(tile);
            tilesCol->addWidget(tile);
            kept[key] = tile;
        }
        for (auto& [k, t] : tiles)
            if (t && (!kept.count(k) || kept[k] != t)) t->deleteLater();
        tiles = std::move(kept);
    }

    // The tile's change written into the screen's copy, so a redraw keeps it.
    void setAccount(const QString& key, const Json& account) {
        // Ignored before the first load; otherwise only the first descriptor with this key is
        // changed and its tile redrawn.
        if (!descriptors) return;
        for (Json& d : *descriptors)
            if (textIn(d, "key") == key) {
                d["account"] = account;
                if (auto it = tiles.find(key); it != tiles.end() && it->second) it->second->setDescriptor(d);
                return;
            }
    }

    void load() {
        QPointer<PaymentGatewaysScreen> self(q);
        // The list request runs inside the LoadView; the answer replaces the copy and redraws the
        // tiles.
        view->load([] { return PaymentGatewaysService::list(); },
                   [self](const std::vector<Json>& answer) {
                       if (self) {
                           self->d->descriptors = answer;
                           self->d->show();
                       }
                       return true;
                   });
    }
};

PaymentGatewaysScreen::PaymentGatewaysScreen(QWidget* parent)
    : kit::Page(QString::fromUtf8("بوابات الدفع الإلكتروني"), Body::Scroll, parent), d(std::make_unique<Impl>(this)) {
    setObjectName(QStringLiteral("paymentGatewaysScreen"));
    // The layout is built before reload is registered and the first load starts.
    d->build();
    kit::setReload(this, [this] { reload(); });
    reload();
}

PaymentGatewaysScreen::~PaymentGatewaysScreen() = default;

void PaymentGatewaysScreen::reload() { d->load(); }
