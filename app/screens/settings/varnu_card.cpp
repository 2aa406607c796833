/*
 * Fetches the offers-bot status from kPath once when the card is made, and shows it as a switch
 * above one or more status lines. The card stays hidden until that fetch answers, and for good if
 * it fails. A change of the switch is shown at once and sent with a PATCH. It is then replaced by
 * the server's reply, or by the previous status on failure. While it is being sent, the switch
 * accepts no further change.
 */
#include "screens/settings/varnu_card.h"

#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "kit/controls.h"
#include "ui/snack.h"
#include "widgets/app_switch.h"
#include "widgets/card_frame.h"

namespace {

using AppTheme::TextRole;
using AppTheme::Tone;

const QString kPath = QStringLiteral("/dashboard/varnu");

// Both helpers need a real JSON boolean. A missing field, or one of another type, is neither true
// nor false, which lets callers pick the default.
bool isTrue(const Json& status, const char* key) {
    const Json& v = json::field(status, key);
    return v.is_boolean() && v.get<bool>();
}
bool isFalse(const Json& status, const char* key) {
    const Json& v = json::field(status, key);
    return v.is_boolean() && !v.get<bool>();
}

}  // namespace

struct VarnuCard::Impl {
    VarnuCard* q;
    std::optional<Json> data;
    bool hidden = false;
    bool busy = false;
    CardFrame* box = nullptr;
    AppSwitchListTile* tile = nullptr;
    QVBoxLayout* lines = nullptr;

    void render() {
        q->setVisible(!hidden && data.has_value());
        if (hidden || !data) return;
        // enabled defaults to on: only an explicit false turns it off. blocked needs an explicit
        // true.
        const bool enabled = !isFalse(*data, "enabled");
        const bool blocked = isTrue(*data, "blocked");
        tile->setValue(enabled && !blocked);
        // Dropping the handler while saving or blocked stops a second change from being sent. A
        // blocked store's switch shows off whatever enabled says.
        if (busy || blocked) {
            tile->setOnChanged({});
        } else {
            Impl* me = this;
            tile->setOnChanged([me](bool value) { me->set(value); });
        }
        // The status lines are rebuilt from scratch on every render.
        kit::clearLayout(lines);
        // live_count is truncated toward zero, so 3.9 shows as 3.
        const int64_t live = static_cast<int64_t>(std::trunc(formatters::asDouble(json::field(*data, "live_count"))));
        if (blocked) {
            auto* l = kit::paragraph(QStringLiteral("المنصّة أوقفت النشر لمتجرك."), TextRole::Meta, Tone::Muted);
            l->setObjectName(QStringLiteral("varnuBlocked"));
            lines->addWidget(l);
        } else if (enabled && live > 0) {
            auto* l = kit::label(QStringLiteral("منشور حالياً: ") + QString::number(live) + QStringLiteral(" عرض"), TextRole::MetaStrong,
                                 Tone::Primary);
            l->setObjectName(QStringLiteral("varnuLive"));
            lines->addWidget(l);
        } else if (enabled) {
            const Json& blockers = json::field(*data, "blockers");
            if (blockers.is_array()) {
                for (const Json& b : blockers) {
                    if (!b.is_object()) continue;
                    auto* l = kit::paragraph(QStringLiteral("• ") + formatters::asString(json::field(b, "message")), TextRole::Meta,
                                             Tone::Muted);
                    l->setObjectName(QStringLiteral("varnuBlocker"));
                    lines->addWidget(l);
                }
            }
        }
    }

    // save is started with async::spawn and not awaited, so the switch's callback returns at once.
    void set(bool value) { async::spawn(save(value)); }

    QCoro::Task<> save(bool value) {
        QPointer<VarnuCard> self(q);
        // before holds the last status for the rollback. save is reached only through the handler,
        // which render installs only when data is present.
        const Json before = *data;
        Json optimistic = before;
        optimistic["enabled"] = value;
        busy = true;
        data = optimistic;
        render();
        const Json body = {{"enabled", value}};
        const QString path = kPath;
        auto call = async::attempt(ApiClient::patch(path, body));
        auto reply = co_await std::move(call);
        // The card may be destroyed while the request runs. Only the QPointer is safe to read
        // before Impl is used again.
        if (!self) co_return;
        if (reply) {
            data = *reply;
            common::showAppSnack(q, value ? QStringLiteral("رجعنا ننشر عروضك ببوت فارنو")
                                          : QStringLiteral("وقّفنا نشر عروضك — انحذفت من البوت"));
        } else {
            data = before;
            // A failure from the server shows the server's own message. Any other failure shows a
            // generic retry message.
            common::showAppSnack(q, reply.failure().fromServer ? reply.error() : QStringLiteral("ما انحفظ التغيير، جرّب مرّة تانية"),
                                 true);
        }
        busy = false;
        render();
    }

    QCoro::Task<> load() {
        QPointer<VarnuCard> self(q);
        const QString path = kPath;
        auto call = async::attempt(ApiClient::get(path));
        auto reply = co_await std::move(call);
        if (!self) co_return;
        if (reply) data = *reply;
        else hidden = true;
        render();
    }
};

VarnuCard::VarnuCard(QWidget* parent) : QWidget(parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("varnuCard"));
    d->q = this;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    d->box = new CardFrame;
    d->box->setFill(AppTheme::tileBg(AppTheme::primary));
    d->box->setBorderless();
    outer->addWidget(d->box);
    auto* col = new QVBoxLayout(d->box);
    col->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::md, AppTheme::space::md);
    col->setSpacing(AppTheme::space::xs);
    d->tile = new AppSwitchListTile(
        QStringLiteral("عروضك ببوت «فارنو»"), false, {},
        QStringLiteral("تسويق إضافي من كافريل: منتجاتك اللي عليها خصم بتظهر لمتابعي البوت على تلغرام مع رقمك ورابط منتجك، "
                       "وبتنحذف لحالها لمّا يخلص الخصم أو ينفد المنتج. تقدر توقّفها بأي وقت."));
    d->tile->setObjectName(QStringLiteral("varnuSwitch"));
    d->tile->setActiveColor(AppTheme::primary);
    col->addWidget(d->tile);
    d->lines = new QVBoxLayout;
    d->lines->setContentsMargins(AppTheme::space::lg, 0, AppTheme::space::lg, 0);
    col->addLayout(d->lines);
    // Hidden until load has an answer and render decides.
    hide();
    async::spawn(d->load());
}

VarnuCard::~VarnuCard() = default;
