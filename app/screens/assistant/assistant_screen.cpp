#include "screens/assistant/assistant_screen.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtMath>
#include <algorithm>
#include <memory>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "models/assistant_conversation.h"
#include "models/assistant_rules.h"
#include "platform/platform.h"
#include "screens/assistant/assistant_cards.h"
#include "screens/assistant/conversation_list.h"
#include "screens/assistant/conversation_style.h"
#include "screens/common/page_help.h"
#include "screens/screen_registry.h"
#include "services/addons_service.h"
#include "services/insights_service.h"
#include "services/post_image_saver.h"
#include "services/products_service.h"
#include "services/settings_service.h"
#include "ui/alert_dialog.h"
#include "ui/app_icon.h"
#include "ui/color_picker.h"
#include "ui/app_sheet.h"
#include "ui/kit/controls.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "widgets/busy_pulse.h"
#include "widgets/card_frame.h"
#include "widgets/fade_image.h"
#include "widgets/flow_layout.h"
#include "widgets/mascot.h"
#include "screens/addons/addons_routes.h"
#include "screens/analytics/analytics_routes.h"
#include "screens/coupons/coupons_routes.h"
#include "screens/customers/customers_routes.h"
#include "screens/design/design_routes.h"
#include "screens/digital/digital_routes.h"
#include "screens/inventory/inventory_routes.h"
#include "screens/orders/orders_routes.h"
#include "screens/pos/pos_routes.h"
#include "screens/products/products_routes.h"
#include "screens/settings/settings_routes.h"

namespace cs = conversation_style;
namespace rules = assistant_rules;
using AppTheme::space::lg;
using AppTheme::space::md;
using AppTheme::space::sm;
using AppTheme::space::xs;

struct AssistantScreen::State {
    using Id = AssistantConversation::Id;
    bool setup = false;
    std::optional<QString> page;
    AssistantConversation conversation;
    bool busy = false;
    std::optional<Json> quota;
    Json hub = Json::object();
    std::vector<AssistantMention> mentions;
    bool applying = false, publishing = false, applyingAll = false;
    QString deciding;
    std::optional<Id> decidingEntry;  // the entry whose write `deciding` names
    QMap<QString, uint32_t> colorOverrides;
    QMap<Id, QString> setupAnswers;
    std::optional<Id> setupSaving;
    // What the list last drew as the conversation's end: the answer choices stand only under
    // the last entry and are enabled only between turns.
    std::optional<Id> shownLast;
    bool shownBusy = false;

    ConversationList* list = nullptr;
    QStackedWidget* stack = nullptr;
    QScrollArea* emptyScroll = nullptr;
    kit::Label* quotaLine = nullptr;
    QScrollArea* shortcuts = nullptr;
    QPlainTextEdit* input = nullptr;
    QPushButton* sendButton = nullptr;
    std::vector<QPointer<QPushButton>> turnChips;  // the chips that send: off during a turn
};

namespace {

using Self = QPointer<AssistantScreen>;
using Id = AssistantConversation::Id;
using Key = ConversationList::Key;

// The list's items besides the entries (whose keys are their ids, counted up from 1).
constexpr Key kIntroKey = ~Key(0) - 1;
constexpr Key kThinkingKey = ~Key(0);

QString assistantTextOf(const Json& obj, const char* key) { return formatters::asString(json::field(obj, key)); }

QString failureText(const async::Failure& f) { return f.fromServer || f.forUser ? f.message : f.detail; }

QPushButton* button(const QString& text, const QString& name, const QString& kind, const QString& iconName = {}) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setProperty("kind", kind);
    if (!iconName.isEmpty())
        b->setIcon(app_icon::icon(iconName, kind == QLatin1String("filled") ? AppTheme::onPrimary : AppTheme::primary));
    b->setMinimumHeight(AppTheme::size::fieldHeight);
    return b;
}

void pushRoute(QWidget* from, const routes::Route& route) {
    Navigator* nav = Navigator::of(from);
    if (!nav) return;
    async::spawn(nav->push(screens::open(route)));
}

QString navLabel(const QString& target) {
    static const QMap<QString, QString> labels = {
        {QStringLiteral("products"), QStringLiteral("افتح المنتجات")},
        {QStringLiteral("orders"), QStringLiteral("افتح الطلبات")},
        {QStringLiteral("settings"), QStringLiteral("افتح الإعدادات")},
        {QStringLiteral("shipping"), QStringLiteral("افتح إعدادات الشحن")},
        {QStringLiteral("payments"), QStringLiteral("افتح طرق الدفع")},
        {QStringLiteral("coupons"), QStringLiteral("افتح الكوبونات")},
        {QStringLiteral("customers"), QStringLiteral("افتح العملاء")},
    };
    return labels.value(target, QStringLiteral("افتح الصفحة"));
}

std::optional<routes::Route> navRoute(const QString& target) {
    if (target == QLatin1String("products")) return routes::Products{};
    if (target == QLatin1String("orders")) return routes::Orders{.status = QString()};
    if (target == QLatin1String("settings") || target == QLatin1String("shipping") || target == QLatin1String("payments"))
        return routes::Settings{};
    if (target == QLatin1String("coupons")) return routes::Coupons{};
    if (target == QLatin1String("customers")) return routes::Customers{};
    return std::nullopt;
}

// A single child at the left or right edge, as wide as it asks (a bubble) or as wide as the
// row allows up to a share of the window (a column of cards).
class SideRow : public QWidget {
public:
    SideRow(QWidget* child, bool right, int maxWidth, bool fixedWidth)
        : child_(child), right_(right), maxWidth_(maxWidth), fixed_(fixedWidth) {
        child_->setParent(this);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        const int cw = childWidth(w);
        return child_->hasHeightForWidth() ? child_->heightForWidth(cw) : child_->sizeHint().height();
    }
    QSize sizeHint() const override { return {maxWidth_, heightForWidth(maxWidth_)}; }

protected:
    void resizeEvent(QResizeEvent*) override {
        const int cw = childWidth(width());
        child_->setGeometry(right_ ? width() - cw : 0, 0, cw, height());
    }

private:
    int childWidth(int w) const {
        const int limit = std::min(w, maxWidth_);
        return fixed_ ? std::min(limit, child_->minimumWidth()) : limit;
    }
    QWidget* child_;
    bool right_;
    int maxWidth_;
    bool fixed_;
};

// The answer buttons under the assistant's question: as wide as one line of them, so that they
// stand on the assistant's side under its bubble, wrapping only when the column is narrower.
class HuggingRow : public QWidget {
public:
    QSize sizeHint() const override {
        auto* flow = static_cast<FlowLayout*>(layout());
        const int w = flow->singleLineWidth();
        return {w, flow->heightForWidth(w)};
    }
};

// The three dots and the sparkles while the assistant thinks.
class AssistantThinking : public QWidget {
public:
    AssistantThinking() {
        setObjectName(QStringLiteral("assistantThinking"));
        setAccessibleName(QStringLiteral("المساعد عم يفكّر"));
        const int w = cs::thinkingIcon + cs::thinkingGap + 3 * cs::thinkingDot + 2 * cs::thinkingDotGap;
        setFixedSize(w, cs::thinkingIcon + cs::thinkingLift);
        anim_ = new QVariantAnimation(this);
        anim_->setDuration(cs::thinkingPeriodMs);
        anim_->setStartValue(0.0);
        anim_->setEndValue(1.0);
        anim_->setLoopCount(-1);
        connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            t_ = v.toDouble();
            update();
        });
        anim_->start();
        icon_ = app_icon::pixmap(QStringLiteral("sparkle"), cs::thinkingIcon, cs::indigo, devicePixelRatioF());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double s = std::sin(2 * M_PI * t_);
        const double pulse = 0.5 + 0.5 * s;
        const QPointF c(cs::thinkingIcon / 2.0, height() / 2.0);
        p.save();
        p.setOpacity(0.65 + 0.35 * pulse);
        p.translate(c);
        p.rotate(qRadiansToDegrees(0.35 * s));
        p.scale(0.9 + 0.18 * pulse, 0.9 + 0.18 * pulse);
        p.drawPixmap(QPointF(-cs::thinkingIcon / 2.0, -cs::thinkingIcon / 2.0), icon_);
        p.restore();
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 3; ++i) {
            double phase = std::fmod(t_ - 0.14 * i, 1.0);
            if (phase < 0) phase += 1.0;
            const double h = phase < 0.5 ? std::sin(2 * M_PI * phase) : 0.0;
            const double x = cs::thinkingIcon + cs::thinkingGap + i * (cs::thinkingDot + cs::thinkingDotGap);
            const double y = height() / 2.0 - cs::thinkingDot / 2.0 - cs::thinkingLift * h;
            p.setOpacity(0.35 + 0.65 * h);
            p.setBrush(cs::indigo);
            p.drawEllipse(QRectF(x, y, cs::thinkingDot, cs::thinkingDot));
        }
    }

private:
    QVariantAnimation* anim_;
    QPixmap icon_;
    double t_ = 0;
};

// The composer's field: Enter sends, Shift+Enter starts a new line; 1 to 5 lines high.
class ComposerField : public QPlainTextEdit {
public:
    std::function<void()> onSubmit;
    ComposerField() {
        setObjectName(QStringLiteral("assistantInput"));
        setPlaceholderText(QStringLiteral("اكتب رسالة"));
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setTabChangesFocus(true);
        connect(this, &QPlainTextEdit::textChanged, this, [this] { fit(); });
        fit();
    }
    void fit() {
        const int lines = std::clamp(static_cast<int>(document()->documentLayout()->documentSize().height()), 1,
                                     cs::composerLines);
        const int h = fontMetrics().lineSpacing() * lines + 2 * static_cast<int>(document()->documentMargin()) +
                      2 * frameWidth();
        setFixedHeight(h);
    }

protected:
    // The field's font and margins are final only once the style has polished it: measured in
    // the constructor, the empty field was too short to show its hint until the first keystroke.
    bool event(QEvent* e) override {
        const bool handled = QPlainTextEdit::event(e);
        if (e->type() == QEvent::Polish || e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) fit();
        return handled;
    }
    void keyPressEvent(QKeyEvent* e) override {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & Qt::ShiftModifier)) {
            if (onSubmit) onSubmit();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }
};

// The product picker of a mention: a search paused 250 ms after each change; answers are
// applied as they arrive.
class MentionSheet : public QWidget {
public:
    MentionSheet() {
        setObjectName(QStringLiteral("mentionSheet"));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(lg, lg, lg, lg);
        col->setSpacing(sm);
        field_ = new QLineEdit;
        field_->setObjectName(QStringLiteral("mentionSearch"));
        field_->setPlaceholderText(QStringLiteral("ابحث عن منتج"));
        col->addWidget(field_);
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setFixedHeight(cs::mentionList);
        auto* holder = new QWidget;
        rows_ = new QVBoxLayout(holder);
        rows_->setContentsMargins(0, 0, 0, 0);
        rows_->setSpacing(0);
        rows_->addStretch(1);
        scroll->setWidget(holder);
        col->addWidget(scroll);
        timer_ = new QTimer(this);
        timer_->setSingleShot(true);
        timer_->setInterval(cs::mentionPauseMs);
        connect(field_, &QLineEdit::textChanged, this, [this] { timer_->start(); });
        connect(timer_, &QTimer::timeout, this, [this] { search(field_->text()); });
        search(QString());
        QTimer::singleShot(0, field_, [f = QPointer<QLineEdit>(field_)] {
            if (f) f->setFocus();
        });
    }
    QSize sizeHint() const override { return {AppTheme::size::formWidth, cs::mentionList + AppTheme::size::fieldHeight * 2}; }

private:
    void search(const QString& text) {
        QPointer<MentionSheet> self(this);
        async::spawn([](QPointer<MentionSheet> sheet, QString q) -> QCoro::Task<> {
            auto finding = async::attempt(InsightsService::mentionProducts(q));
            auto found = co_await std::move(finding);
            if (!sheet || !found) co_return;
            sheet->showResults(*found);
        }(self, text));
    }
    void showResults(const std::vector<Json>& products) {
        while (rows_->count() > 1) {
            QLayoutItem* item = rows_->takeAt(0);
            if (QWidget* w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
        int at = 0;
        for (const Json& p : products) {
            const AssistantMention m{formatters::asString(json::field(p, "id")), assistantTextOf(p, "name")};
            auto* row = new kit::TapCard;
            row->setObjectName(QStringLiteral("mentionRow"));
            row->setBorderless();
            row->setFill(cs::white);
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(md, md, md, md);
            h->addWidget(kit::label(m.name), 1);
            QPointer<MentionSheet> self(this);
            connect(row, &kit::TapCard::tapped, this, [self, m] {
                if (self) app_sheet::closeWith(self.data(), QStringList{m.id, m.name});
            });
            rows_->insertWidget(at++, row);
        }
    }

    QLineEdit* field_;
    QVBoxLayout* rows_;
    QTimer* timer_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The screen's parts that need its state.

namespace {

struct Ui {
    // The list's keys and the parts around it follow the state; no entry is built anew.
    static void sync(AssistantScreen* s);
    // The entry is drawn anew from the state (a mark, a pick, a save in flight).
    static void touch(AssistantScreen* s, Id entry);
    // Every drawn entry for which `offers` is true is drawn anew (a flag its buttons follow).
    static void touchWhere(AssistantScreen* s, bool (*offers)(const Json&));
    static QWidget* item(AssistantScreen* s, Key key);
    static QWidget* entry(AssistantScreen* s, Id id);
    static QWidget* bubble(AssistantScreen* s, const QString& text, bool user, QWidget* content = nullptr);
    static QWidget* intro();
    static QWidget* emptyState(AssistantScreen* s);
    static void rebuildEmpty(AssistantScreen* s);
    static void rebuildShortcuts(AssistantScreen* s);
    static QWidget* actionControl(AssistantScreen* s, Id id, const Json& entry, const Json& action);
    static QList<QWidget*> writeCards(AssistantScreen* s, Id id, const Json& entry);
    static QWidget* colorPreview(AssistantScreen* s, Id id, const QString& writeId, uint32_t color);
    static QList<QWidget*> images(AssistantScreen* s, const Json& value);
    static QWidget* setupUi(AssistantScreen* s, Id id, const Json& entry);
    static QWidget* addonSetup(AssistantScreen* s, const Json& value);
    static void useCapability(AssistantScreen* s, const rules::Capability& c);
    static QStringList suggestions(AssistantScreen* s);
};

AssistantScreen::State& st(AssistantScreen* s) { return s->state(); }

// What an entry offers that a flag of the screen turns off while it runs.
QString actionType(const Json& e) { return assistantTextOf(json::field(e, "action"), "type"); }
bool offersApply(const Json& e) {
    const QString type = actionType(e);
    return (type == QLatin1String("apply") || type == QLatin1String("add_shipping_zone")) &&
           json::field(e, "applied") != Json(true);
}
bool offersPublish(const Json& e) {
    return actionType(e) == QLatin1String("create_product") && json::field(e, "created") != Json(true);
}
bool offersApplyAll(const Json& e) { return rules::undecidedIds(e).size() >= 2; }
bool offersChoices(const Json& e) { return assistantTextOf(json::field(e, "ui"), "type") == QLatin1String("choices"); }

// ---- turns

QCoro::Task<> loadHub(Self self) {
    auto loading = async::attempt(InsightsService::assistantHub());
    auto hub = co_await std::move(loading);
    if (!self || !hub) co_return;
    st(self).hub = *hub;
    Ui::rebuildShortcuts(self);
    Ui::rebuildEmpty(self);
}

void afterTurn(Self self, const Json& reply) {
    const Json& tools = json::field(reply, "used_tools");
    if (!tools.is_array()) return;
    auto used = [&](const char* name) { return std::find(tools.begin(), tools.end(), Json(name)) != tools.end(); };
    if (used("enable_addon")) async::spawn(AddonsService::refresh());
    if (self && !st(self).setup && (used("save_skill") || used("assistant_memory") || used("automation")))
        async::spawn(loadHub(self));
}

std::vector<AssistantMessage> windowOf(const std::vector<Json>& messages) {
    std::vector<AssistantMessage> out;
    for (const auto& [role, text] : rules::apiWindow(messages)) out.push_back({role, text});
    return out;
}

void appendAssistant(Self self, const QString& text) {
    Json e = Json::object();
    e["role"] = "assistant";
    e["text"] = text.toStdString();
    st(self).conversation.append(std::move(e));
}

QCoro::Task<> sendTurn(Self self, QString raw) {
    auto& s = st(self);
    const QString text = raw.trimmed();
    if (text.isEmpty() || s.busy) co_return;
    const std::vector<AssistantMention> mentions = s.mentions;
    Json user = Json::object();
    user["role"] = "user";
    user["text"] = text.toStdString();
    s.conversation.append(std::move(user));
    s.busy = true;
    s.input->clear();
    const bool hadMentions = !s.mentions.empty();
    s.mentions.clear();
    if (hadMentions) Ui::rebuildShortcuts(self);
    Ui::sync(self);
    s.list->scrollToEnd(true);

    const std::vector<AssistantMessage> window = windowOf(s.conversation.entries());
    const std::optional<QString> mode =
        s.setup ? std::optional<QString>(QStringLiteral("setup")) : std::optional<QString>();
    const std::optional<QString> page = s.page;
    auto asking = async::attempt(InsightsService::ask(window, mode, page, mentions));
    auto reply = co_await std::move(asking);
    if (!self) co_return;
    if (reply) {
        self->appendReply(*reply);
        afterTurn(self, *reply);
    } else {
        appendAssistant(self, rules::friendlyError(failureText(reply.failure())));
    }
    st(self).busy = false;
    Ui::sync(self);
    st(self).list->scrollToEnd(true);
}

// The hidden turn that tells the assistant a setup step is done.
QCoro::Task<> continueSetup(Self self, std::optional<QString> said) {
    if (!self || st(self).busy) co_return;
    auto& s = st(self);
    Json hidden = Json::object();
    hidden["role"] = "user";
    hidden["text"] = rules::continueLine(said).toStdString();
    hidden["hidden"] = true;
    s.conversation.append(std::move(hidden));
    s.busy = true;
    Ui::sync(self);
    s.list->scrollToEnd(true);
    const std::vector<AssistantMessage> window = windowOf(s.conversation.entries());
    const std::optional<QString> mode = QStringLiteral("setup");
    const std::optional<QString> page = s.page;
    const std::vector<AssistantMention> none;
    auto asking = async::attempt(InsightsService::ask(window, mode, page, none));
    auto reply = co_await std::move(asking);
    if (!self) co_return;
    if (reply) {
        self->appendReply(*reply);
        afterTurn(self, *reply);
    } else {
        // Entries keep their ids: whatever waits on an entry after this still finds it.
        (void)st(self).conversation.removeIf([](const Json& e) { return json::field(e, "hidden") == Json(true); });
    }
    st(self).busy = false;
    Ui::sync(self);
    st(self).list->scrollToEnd(true);
}

// ---- actions

QCoro::Task<bool> confirm(QWidget* context, QString title, QString text) {
    auto* dialog = new AlertDialog(title, text);
    dialog->setObjectName(QStringLiteral("assistantConfirm"));
    dialog->addAction(QStringLiteral("إلغاء"), false)->setObjectName(QStringLiteral("confirmCancel"));
    dialog->addAction(QStringLiteral("تأكيد"), true, AlertDialog::ActionKind::Filled)
        ->setObjectName(QStringLiteral("confirmOk"));
    auto showing = app_sheet::showAppDialog(context, dialog);
    const app_sheet::Result answer = co_await std::move(showing);
    co_return answer && answer->toBool();
}

void plainSnack(const QString& text) { common::showAppSnack(text); }

// Marks the entry when it is still there; gives whether it was.
bool markEntry(Self self, Id id, const char* key) {
    Json* entry = st(self).conversation.find(id);
    if (!entry) return false;
    (*entry)[key] = true;
    Ui::touch(self, id);
    return true;
}

QCoro::Task<> confirmApply(Self self, Id id, Json action) {
    const Json& summary = json::field(action, "summary");
    const Json settings = json::field(action, "settings");
    // The whole settings object is sent: the merchant sees every key it changes, not only
    // the assistant's own summary of them.
    const QString text = rules::applyConfirmText(summary.is_null() ? std::optional<QString>() : formatters::asString(summary),
                                                 settings);
    auto asking = confirm(self, QStringLiteral("تأكيد التطبيق"), text);
    const bool yes = co_await std::move(asking);
    if (!yes || !self) co_return;
    st(self).applying = true;
    Ui::touchWhere(self, offersApply);
    bool ok = false;
    if (settings.is_object() && !settings.empty()) {
        auto updating = async::attempt(SettingsService::update(settings));
        ok = static_cast<bool>(co_await std::move(updating));
    }
    if (!self) co_return;
    if (ok) {
        markEntry(self, id, "applied");
        plainSnack(QStringLiteral("تم تطبيق الإعداد ✅"));
    } else {
        plainSnack(QStringLiteral("تعذّر التطبيق، حاول من الإعدادات"));
    }
    st(self).applying = false;
    Ui::touchWhere(self, offersApply);
}

QCoro::Task<bool> appendZone(Json zone) {
    auto fetching = SettingsService::fetch();
    const Json stored = co_await std::move(fetching);
    Json zones = Json::array();
    const Json& old = json::field(stored, "shipping_zones");
    if (old.is_array())
        for (const Json& z : old)
            if (z.is_object()) zones.push_back(z);
    Json added = Json::object();
    added["name"] = json::field(zone, "name");
    added["fee"] = json::field(zone, "fee");
    const Json& perKg = json::field(zone, "per_kg");
    added["per_kg"] = perKg.is_null() ? Json(0) : perKg;
    zones.push_back(added);
    Json body = Json::object();
    body["shipping_zones"] = zones;
    auto updating = SettingsService::update(body);
    co_await std::move(updating);
    co_return true;
}

QCoro::Task<> addShippingZone(Self self, Id id, Json action) {
    const Json zone = json::field(action, "zone");
    if (!zone.is_object()) co_return;
    const QString text = QStringLiteral("إضافة «") + assistantTextOf(zone, "name") + QStringLiteral("» بتكلفة شحن ") +
                         rules::amountText(json::field(zone, "fee"), ApiClient::currency) + QStringLiteral("؟");
    auto asking = confirm(self, QStringLiteral("إضافة منطقة شحن"), text);
    const bool yes = co_await std::move(asking);
    if (!yes || !self) co_return;
    st(self).applying = true;
    Ui::touchWhere(self, offersApply);
    auto adding = async::attempt(appendZone(zone));
    const auto added = co_await std::move(adding);
    if (!self) co_return;
    if (added) {
        markEntry(self, id, "applied");
        plainSnack(QStringLiteral("تمت إضافة منطقة الشحن ✅"));
    } else {
        plainSnack(QStringLiteral("تعذّرت الإضافة، حاول من الإعدادات"));
    }
    st(self).applying = false;
    Ui::touchWhere(self, offersApply);
}

QCoro::Task<std::optional<QString>> publish(Json product, QString image) {
    const Json& price = json::field(product, "price");
    if (!price.is_number()) throw UserFacingError(QStringLiteral("السعر غير صالح"));
    const Json& stockValue = json::field(product, "stock");
    if (!stockValue.is_null() && !stockValue.is_number_integer()) throw UserFacingError(QStringLiteral("الكمية غير صالحة"));
    const int64_t stock = stockValue.is_null() ? 0 : stockValue.get<int64_t>();
    Json variant = Json::object();
    variant["name"] = "افتراضي";
    variant["initial_stock"] = stock;
    variant["is_active"] = true;
    Json variants = Json::array();
    variants.push_back(variant);
    const QString name = assistantTextOf(product, "name");
    const QString description = assistantTextOf(product, "description");
    const QStringList images{image};
    const bool track = !ApiClient::isDigitalOrService();
    const double basePrice = price.get<double>();
    auto creating = ProductsService::createProduct(true, name, description, basePrice, track, variants, images);
    const std::optional<QString> id = co_await std::move(creating);
    co_return id;
}

QCoro::Task<> createProduct(Self self, Id id, Json product) {
    auto picker = platform::get().filePicker;
    if (!picker || !self) co_return;
    auto picking = picker->pickImage(0, 85);
    const std::optional<QString> image = co_await std::move(picking);
    if (!image || !self) co_return;
    st(self).publishing = true;
    Ui::touchWhere(self, offersPublish);
    auto publishing = async::attempt(publish(product, *image));
    const auto done = co_await std::move(publishing);
    if (!self) co_return;
    if (done) {
        markEntry(self, id, "created");
        plainSnack(QStringLiteral("تم نشر المنتج بنجاح 🎉"));
    } else {
        plainSnack(QStringLiteral("تعذّر نشر المنتج: ") + rules::plainFailure(failureText(done.failure())));
    }
    st(self).publishing = false;
    Ui::touchWhere(self, offersPublish);
}

// ---- writes

void setDeciding(Self self, Id entry, const QString& writeId) {
    auto& s = st(self);
    if (s.decidingEntry && *s.decidingEntry != entry) Ui::touch(self, *s.decidingEntry);
    s.deciding = writeId;
    s.decidingEntry = entry;
    Ui::touch(self, entry);
}

void endDeciding(Self self, const QString& writeId) {
    auto& s = st(self);
    if (s.deciding != writeId) return;  // another decision took its place
    s.deciding.clear();
    if (s.decidingEntry) Ui::touch(self, *s.decidingEntry);
    s.decidingEntry.reset();
}

QCoro::Task<> decideWrite(Self self, Id entryId, QString id, bool approve, std::optional<QString> override) {
    if (!self) co_return;
    setDeciding(self, entryId, id);
    std::optional<Json> overrides;
    if (override) {
        Json o = Json::object();
        o["primary_color"] = override->toStdString();
        overrides = o;
    }
    QCoro::Task<Json> call = approve ? InsightsService::confirmWrite(id, overrides) : InsightsService::rejectWrite(id);
    auto deciding = async::attempt(std::move(call));
    const auto result = co_await std::move(deciding);
    if (!self) co_return;
    auto& s = st(self);
    if (result) {
        // The entry is found by its id: hidden lines removed meanwhile moved its place.
        if (Json* entry = s.conversation.find(entryId)) {
            if (!(*entry)["decided"].is_object()) (*entry)["decided"] = Json::object();
            (*entry)["decided"][id.toStdString()] = approve ? "applied" : "rejected";
            Ui::touch(self, entryId);
        }
        if (approve) {
            const Json& message = json::field(*result, "message");
            appendAssistant(self, message.is_null() ? QStringLiteral("تم.") : formatters::asString(message));
        }
        endDeciding(self, id);
        Ui::sync(self);
        s.list->scrollToEnd(true);
        if (approve) {
            async::spawn(AddonsService::refresh());
            const Json& setup = json::field(*result, "addon_setup");
            if (!s.setup && setup.is_object()) {
                if (auto route = addons_screen::addonSetupScreen(assistantTextOf(setup, "setup"))) pushRoute(self, *route);
            }
            if (s.setup) {
                auto continuing = continueSetup(self, std::nullopt);
                co_await std::move(continuing);
            }
        }
        co_return;
    }
    appendAssistant(self, rules::plainFailure(failureText(result.failure())));
    endDeciding(self, id);
    Ui::sync(self);
    s.list->scrollToEnd(true);
}

QCoro::Task<> applyAll(Self self, Id entryId, QStringList ids) {
    st(self).applyingAll = true;
    Ui::touchWhere(self, offersApplyAll);
    auto confirming = async::attempt(InsightsService::confirmAllWrites(ids));
    const auto result = co_await std::move(confirming);
    if (!self) co_return;
    auto& s = st(self);
    if (result) {
        if (Json* entry = s.conversation.find(entryId)) {
            rules::markConfirmed(*entry, *result);
            Ui::touch(self, entryId);
        }
        appendAssistant(self, rules::confirmAllText(*result));
        async::spawn(AddonsService::refresh());
    } else {
        appendAssistant(self, rules::friendlyError(failureText(result.failure())));
    }
    s.applyingAll = false;
    Ui::touchWhere(self, offersApplyAll);
    Ui::sync(self);
    s.list->scrollToEnd(true);
}

QCoro::Task<> openPreview(Self self, Id entryId, QString id, QString link) {
    Navigator* nav = Navigator::of(self);
    if (!nav) co_return;
    auto* preview = new AssistantPreviewScreen(link);
    auto showing = nav->push(preview);
    const auto answer = co_await std::move(showing);
    if (!self || !answer || !answer->toBool()) co_return;
    auto deciding = decideWrite(self, entryId, id, true, std::nullopt);
    co_await std::move(deciding);
}

// ---- setup

void failSetup(Self self, const async::Failure& failure) {
    if (!self) return;
    auto& s = st(self);
    if (s.setupSaving) Ui::touch(self, *s.setupSaving);
    s.setupSaving.reset();
    common::showAppSnack(self, rules::friendlyError(failureText(failure)), true);
}

void startSaving(Self self, Id id) {
    st(self).setupSaving = id;
    Ui::touch(self, id);
}

// The card's answer, in place of the card, for as long as its entry is there.
void answerSetup(Self self, Id id, const QString& answer) {
    auto& s = st(self);
    if (!s.conversation.find(id)) return;
    s.setupAnswers[id] = answer;
    Ui::touch(self, id);
}

QCoro::Task<> uploadLogo(Self self, Id id) {
    auto& s = st(self);
    if (s.setupSaving || s.busy) co_return;
    auto picker = platform::get().filePicker;
    if (!picker) co_return;
    auto picking = async::attempt(picker->pickImage(1024, 88));
    const auto image = co_await std::move(picking);
    if (!self) co_return;
    if (!image) co_return failSetup(self, image.failure());
    if (!*image || st(self).setupSaving || st(self).busy || !st(self).conversation.find(id)) co_return;
    startSaving(self, id);
    auto uploading = async::attempt(SettingsService::uploadLogo(**image));
    const auto uploaded = co_await std::move(uploading);
    if (!self) co_return;
    if (!uploaded) co_return failSetup(self, uploaded.failure());
    st(self).setupSaving.reset();
    answerSetup(self, id, QStringLiteral("حُفظ شعار متجرك ✅"));
    auto continuing = continueSetup(self, QStringLiteral("رفعتُ شعار كافريل وحُفظ."));
    co_await std::move(continuing);
}

QCoro::Task<> applySetupCall(Self self, Id id, bool colour, QString value) {
    auto& s = st(self);
    // Also called after a dialog was answered: the card's entry must still be there.
    if (s.setupSaving || s.busy || !s.conversation.find(id)) co_return;
    startSaving(self, id);
    QCoro::Task<Json> call = colour ? InsightsService::setSetupColor(value) : InsightsService::setSetupCurrency(value);
    auto saving = async::attempt(std::move(call));
    const auto answer = co_await std::move(saving);
    if (!self) co_return;
    if (!answer) co_return failSetup(self, answer.failure());
    const Json& message = json::field(*answer, "message");
    const Json& said = json::field(*answer, "said");
    st(self).setupSaving.reset();
    answerSetup(self, id,
                message.is_null() ? (colour ? QStringLiteral("حُفظ اللون") : QStringLiteral("حُفظت العملة"))
                                  : formatters::asString(message));
    const QString line = said.is_null() ? (colour ? QStringLiteral("اخترتُ لون كافريل وحُفظ.")
                                                  : QStringLiteral("اخترتُ عملة كافريل."))
                                        : formatters::asString(said);
    auto continuing = continueSetup(self, line);
    co_await std::move(continuing);
}

// The colour wheel of a colour card or a proposed colour: the shared picker without palette or
// hexadecimal field, kept with "أبقِه هكذا" even when not moved.
QCoro::Task<std::optional<QColor>> pickStoreColor(QWidget* context, QColor start) {
    color_picker::Ask ask;
    ask.title = QStringLiteral("اختر لون متجرك");
    ask.start = start;
    ask.cancel = QStringLiteral("تراجع");
    ask.confirm = QStringLiteral("أبقِه هكذا");
    auto picking = color_picker::pick(context, std::move(ask));
    co_return co_await std::move(picking);
}

QCoro::Task<> openWheel(Self self, Id id, uint32_t color) {
    auto picking = pickStoreColor(self, cs::opaque(color));
    const std::optional<QColor> kept = co_await std::move(picking);
    if (!self || !kept) co_return;
    async::spawn(applySetupCall(self, id, true, rules::colorToHex(cs::valueOf(*kept))));
}

void overrideColour(Self self, Id entry, const QString& writeId, uint32_t colour) {
    st(self).colorOverrides[writeId] = colour;
    Ui::touch(self, entry);
}

QCoro::Task<> openColorPicker(Self self, Id entry, QString writeId, uint32_t color) {
    auto picking = pickStoreColor(self, cs::opaque(color));
    const std::optional<QColor> kept = co_await std::move(picking);
    if (!self || !kept) co_return;
    overrideColour(self, entry, writeId, cs::valueOf(*kept));
}

QCoro::Task<> pickMoreCurrencies(Self self, Id id) {
    auto* dialog = new AlertDialog(QStringLiteral("اختر العملة"));
    dialog->setObjectName(QStringLiteral("currencyDialog"));
    auto* list = new QWidget;
    auto* col = new QVBoxLayout(list);
    col->setContentsMargins(0, 0, 0, 0);
    const std::pair<const char*, const char*> options[] = {{"ريال سعودي", "SAR"}, {"درهم إماراتي", "AED"},
                                                           {"يورو", "EUR"},       {"دينار أردني", "JOD"},
                                                           {"جنيه مصري", "EGP"},  {"دينار كويتي", "KWD"},
                                                           {"ريال قطري", "QAR"}};
    for (const auto& [label, code] : options) {
        auto* b = button(QString::fromUtf8(label), QStringLiteral("currency_") + QLatin1String(code), QStringLiteral("text"));
        const QString c = QLatin1String(code);
        QObject::connect(b, &QPushButton::clicked, b, [b, c] { app_sheet::close(b, QVariant(c)); });
        col->addWidget(b);
    }
    dialog->setContent(list);
    auto showing = app_sheet::showAppDialog(self, dialog);
    const app_sheet::Result chosen = co_await std::move(showing);
    if (!self || !chosen) co_return;
    async::spawn(applySetupCall(self, id, false, chosen->toString()));
}

// Needs no screen: the merchant was told the picture is on its way, and hears how it ended
// even when the conversation has been closed meanwhile.
QCoro::Task<> savePost(QString link) {
    auto saving = post_image_saver::save(link);
    const post_image_saver::Outcome outcome = co_await std::move(saving);
    if (outcome.saved) common::showAppSnack(outcome.message);
    else common::showErrorSnack(outcome.message);
}

QCoro::Task<> pickMention(Self self) {
    auto* sheet = new MentionSheet;
    auto showing = app_sheet::showAppSheet<QStringList>(self, sheet);
    const std::optional<QStringList> picked = co_await std::move(showing);
    if (!self || !picked) co_return;
    const QStringList parts = *picked;
    if (parts.size() != 2) co_return;
    st(self).mentions.push_back({parts[0], parts[1]});
    Ui::rebuildShortcuts(self);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Drawing the conversation from the state.

namespace {

int bubbleMax(AssistantScreen* s) {
    const int w = s->window() ? s->window()->width() : s->width();
    return std::max(AppTheme::size::formWidth / 2, static_cast<int>(w * cs::bubbleShare));
}

QWidget* Ui::bubble(AssistantScreen* s, const QString& text, bool user, QWidget* content) {
    auto* frame = new CardFrame;
    frame->setObjectName(user ? QStringLiteral("userBubble") : QStringLiteral("assistantBubble"));
    frame->setFill(user ? AppTheme::primary : cs::assistantFill);
    frame->setRadius(AppTheme::radiusSheet / 2);
    auto* box = new QVBoxLayout(frame);
    box->setContentsMargins(md, sm + xs / 2, md, sm + xs / 2);
    const int maxW = bubbleMax(s);
    int width = maxW;
    if (content) {
        box->addWidget(content);
        width = std::max(content->sizeHint().width(), content->minimumWidth()) + 2 * md;
    } else {
        auto* label = kit::paragraph(text, kit::TextRole::Body, user ? kit::Tone::OnPrimary : kit::Tone::Ink);
        label->setObjectName(QStringLiteral("bubbleText"));
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        box->addWidget(label);
        const QRect need = label->fontMetrics().boundingRect(QRect(0, 0, maxW - 2 * md, 100000),
                                                             Qt::TextWordWrap, text.isEmpty() ? QStringLiteral(" ") : text);
        width = need.width() + 2 * md + xs;
    }
    width = std::min(width, maxW);
    frame->setMinimumWidth(width);
    frame->setMaximumWidth(width);
    return new SideRow(frame, user, maxW, true);
}

QWidget* Ui::intro() {
    auto* card = new CardFrame;
    card->setObjectName(QStringLiteral("setupIntro"));
    card->setFill(AppTheme::atAlpha(AppTheme::primary, 0.07));
    card->setBorderless();
    card->setRadius(AppTheme::radiusCard);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(lg, lg, lg, lg);
    row->setSpacing(md);
    auto* icon = new QLabel;
    icon->setPixmap(app_icon::pixmap(QStringLiteral("sparkle"), AppTheme::size::icon, AppTheme::primary, icon->devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* col = new QVBoxLayout;
    col->setSpacing(xs);
    col->addWidget(kit::paragraph(QStringLiteral("جاوب كم سؤال، ومتجرك بيطلع جاهز للبيع"), kit::TextRole::BodyStrong));
    col->addWidget(kit::paragraph(
        QStringLiteral("المساعد بيعمل الشغل بدالك: الشكل والشحن والدفع. ومع الأسئلة بيضيفلك الإضافات اللي بتناسب شغلك (كاشير "
                       "لمحلّك، محفظة لزبائنك، مساعد بيردّ عليهم…) حتى تخصّص متجرك عكيفك، وبتشيل أي وحدة وقت ما بدّك."),
        kit::TextRole::Label, kit::Tone::Muted));
    row->addLayout(col, 1);
    return card;
}

QWidget* emptyEntry(const char* name) {
    auto* none = new QWidget;
    none->setObjectName(QString::fromLatin1(name));
    none->setFixedHeight(0);
    return none;
}

QWidget* Ui::item(AssistantScreen* s, Key key) {
    if (key == kIntroKey) return intro();
    if (key == kThinkingKey) return bubble(s, {}, false, new AssistantThinking);
    return entry(s, key);
}

QWidget* Ui::entry(AssistantScreen* s, Id id) {
    const Json* found = st(s).conversation.find(id);
    if (!found) return emptyEntry("goneEntry");
    const Json& e = *found;
    if (json::field(e, "hidden") == Json(true)) return emptyEntry("hiddenEntry");
    const QString text = assistantTextOf(e, "text");
    if (assistantTextOf(e, "role") == QLatin1String("user")) return bubble(s, text, true);
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("assistantEntry"));
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(sm);
    col->addWidget(bubble(s, text, false));
    for (QWidget* image : images(s, json::field(e, "images"))) col->addWidget(image, 0, Qt::AlignLeft | Qt::AlignAbsolute);
    if (QWidget* ui = setupUi(s, id, e)) {
        // The answer buttons and the answer given stand on the assistant's side, under its bubble.
        if (ui->objectName() == QLatin1String("setupChoices") || ui->objectName() == QLatin1String("setupAnswer"))
            col->addWidget(ui, 0, Qt::AlignLeft | Qt::AlignAbsolute);
        else
            col->addWidget(ui);
    }
    if (QWidget* addon = addonSetup(s, json::field(e, "addon_setup"))) col->addWidget(addon, 0, Qt::AlignLeft | Qt::AlignAbsolute);
    for (QWidget* card : writeCards(s, id, e)) col->addWidget(card);
    const Json& action = json::field(e, "action");
    if (action.is_object())
        if (QWidget* a = actionControl(s, id, e, action)) col->addWidget(a, 0, Qt::AlignLeft | Qt::AlignAbsolute);
    return new SideRow(column, false, bubbleMax(s), false);
}

QWidget* doneLine(const QString& text, const char* name) {
    auto* l = kit::label(text, kit::TextRole::BodyStrong, kit::Tone::Success);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QWidget* Ui::actionControl(AssistantScreen* s, Id id, const Json& entryRef, const Json& action) {
    auto& d = st(s);
    Self self(s);
    const QString type = assistantTextOf(action, "type");
    if (type == QLatin1String("navigate")) {
        const QString target = assistantTextOf(action, "target");
        auto* b = button(navLabel(target), QStringLiteral("actionNavigate"), QStringLiteral("outlined"), QStringLiteral("arrow_left"));
        QObject::connect(b, &QPushButton::clicked, s, [self, target] {
            if (!self) return;
            if (auto route = navRoute(target)) pushRoute(self, *route);
        });
        return b;
    }
    if (type == QLatin1String("apply") || type == QLatin1String("add_shipping_zone")) {
        const bool zone = type == QLatin1String("add_shipping_zone");
        if (json::field(entryRef, "applied") == Json(true))
            return doneLine(zone ? QStringLiteral("تمت إضافة المنطقة ✅") : QStringLiteral("تم التطبيق ✅"), "actionDone");
        auto* b = button(zone ? QStringLiteral("تأكيد وإضافة المنطقة") : QStringLiteral("تأكيد وتطبيق"),
                         zone ? QStringLiteral("actionAddZone") : QStringLiteral("actionApply"), QStringLiteral("filled"),
                         zone ? QStringLiteral("location") : QStringLiteral("checkmark"));
        b->setEnabled(!d.applying);
        const Json copy = action;
        QObject::connect(b, &QPushButton::clicked, s, [self, id, copy, zone] {
            if (!self) return;
            if (zone) async::spawn(addShippingZone(self, id, copy));
            else async::spawn(confirmApply(self, id, copy));
        });
        return b;
    }
    if (type == QLatin1String("create_product")) {
        if (json::field(entryRef, "created") == Json(true)) return doneLine(QStringLiteral("تم نشر المنتج ✅"), "actionDone");
        const Json product = json::field(action, "product");
        if (!product.is_object()) return nullptr;
        auto* card = new CardFrame;
        card->setObjectName(QStringLiteral("productCard"));
        card->setFill(cs::white);
        card->setBorder(cs::productBorder);
        card->setRadius(AppTheme::radiusCard);
        auto* col = new QVBoxLayout(card);
        col->setContentsMargins(md, md, md, md);
        col->setSpacing(xs);
        col->addWidget(kit::paragraph(QStringLiteral("منتج جديد: ") + assistantTextOf(product, "name"), kit::TextRole::BodyStrong));
        const Json& stock = json::field(product, "stock");
        col->addWidget(kit::label(QStringLiteral("السعر: ") + rules::amountText(json::field(product, "price"), ApiClient::currency) + QStringLiteral("  ·  الكمية: ") +
                                      (stock.is_null() ? QStringLiteral("0") : formatters::asString(stock)),
                                  kit::TextRole::Meta, kit::Tone::Muted));
        QPushButton* b = nullptr;
        if (d.publishing) {
            b = button(QStringLiteral("جارٍ النشر…"), QStringLiteral("actionPublish"), QStringLiteral("filled"));
            b->setEnabled(false);
        } else {
            b = button(QStringLiteral("أضف صورة وانشر المنتج"), QStringLiteral("actionPublish"), QStringLiteral("filled"),
                       QStringLiteral("camera"));
        }
        QObject::connect(b, &QPushButton::clicked, s, [self, id, product] {
            if (self) async::spawn(createProduct(self, id, product));
        });
        col->addWidget(b);
        return card;
    }
    return nullptr;
}

QWidget* Ui::colorPreview(AssistantScreen* s, Id id, const QString& writeId, uint32_t color) {
    Self self(s);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("colorPreview"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(sm);
    auto* top = new QHBoxLayout;
    auto* sample = new CardFrame;
    sample->setFill(cs::opaque(color));
    sample->setRadius(AppTheme::radiusCard);
    sample->setFixedSize(cs::swatch, cs::swatch);
    top->addWidget(sample);
    auto* bar = new CardFrame;
    bar->setFill(cs::opaque(color));
    bar->setRadius(AppTheme::radiusCard);
    bar->setFixedHeight(cs::swatch);
    auto* bl = new QHBoxLayout(bar);
    bl->setContentsMargins(0, 0, 0, 0);
    auto* cart = kit::label(QStringLiteral("أضف إلى السلة"), kit::TextRole::BodyStrong, kit::Tone::OnPrimary);
    cart->setAlignment(Qt::AlignCenter);
    bl->addWidget(cart);
    top->addWidget(bar, 1);
    col->addLayout(top);
    auto* swatches = new QWidget;
    auto* flow = new FlowLayout(sm, swatches);
    const QString hex = rules::colorToHex(color);
    for (uint32_t c : rules::palette()) {
        auto* sw = new kit::TapCard;
        sw->setObjectName(QStringLiteral("previewSwatch"));
        sw->setProperty("hex", rules::colorToHex(c));
        sw->setFill(cs::opaque(c));
        sw->setBorder(rules::colorToHex(c) == hex ? cs::swatchRing : cs::swatchThin);
        sw->setRadius(cs::smallSwatch / 2.0);
        sw->setFixedSize(cs::smallSwatch, cs::smallSwatch);
        QObject::connect(sw, &kit::TapCard::tapped, s, [self, id, writeId, c] {
            if (self) overrideColour(self, id, writeId, c);
        });
        flow->addWidget(sw);
    }
    auto* dropper = new QPushButton;
    dropper->setObjectName(QStringLiteral("previewDropper"));
    dropper->setProperty("kind", QStringLiteral("icon"));
    dropper->setIcon(app_icon::icon(QStringLiteral("color"), AppTheme::ink));
    dropper->setFixedSize(cs::smallSwatch + xs, cs::smallSwatch + xs);
    QObject::connect(dropper, &QPushButton::clicked, s, [self, id, writeId, color] {
        if (self) async::spawn(openColorPicker(self, id, writeId, color));
    });
    flow->addWidget(dropper);
    col->addWidget(swatches);
    return box;
}

QList<QWidget*> Ui::writeCards(AssistantScreen* s, Id entryId, const Json& entry) {
    QList<QWidget*> out;
    const Json& writes = json::field(entry, "writes");
    if (!writes.is_array() || writes.empty()) return out;
    auto& d = st(s);
    Self self(s);
    const Json decided = json::field(entry, "decided");
    const QStringList undecided = rules::undecidedIds(entry);
    if (undecided.size() >= 2) {
        auto* all = button(QStringLiteral("طبّق الكل (") + QString::number(undecided.size()) + QStringLiteral(")"),
                           QStringLiteral("applyAll"), QStringLiteral("filled"), QStringLiteral("ribbon"));
        if (d.applyingAll) all->setText(QStringLiteral("…"));
        all->setEnabled(!d.applyingAll);
        QObject::connect(all, &QPushButton::clicked, s, [self, entryId, undecided] {
            if (self) async::spawn(applyAll(self, entryId, undecided));
        });
        out << all;
    }
    for (const Json& w : writes) {
        if (!w.is_object()) continue;
        const QString id = assistantTextOf(w, "id");
        auto* card = new CardFrame;
        card->setObjectName(QStringLiteral("writeCard"));
        card->setFill(cs::writeFill);
        card->setBorder(cs::writeBorder);
        card->setRadius(AppTheme::radiusCard);
        auto* col = new QVBoxLayout(card);
        col->setContentsMargins(md, md, md, md);
        col->setSpacing(sm);
        auto* head = new QHBoxLayout;
        auto* mark = new QLabel;
        mark->setPixmap(app_icon::pixmap(QStringLiteral("warning"), AppTheme::size::iconSm, cs::amberInk, mark->devicePixelRatioF()));
        head->addWidget(mark, 0, Qt::AlignTop);
        auto* summary = kit::paragraph(assistantTextOf(w, "summary"), kit::TextRole::BodyStrong);
        summary->setObjectName(QStringLiteral("writeSummary"));
        head->addWidget(summary, 1);
        col->addLayout(head);
        const std::string key = id.toStdString();
        if (decided.is_object() && decided.contains(key)) {
            col->addWidget(doneLine(decided[key] == Json("applied") ? QStringLiteral("✅ تم التنفيذ") : QStringLiteral("تجاهلته"),
                                    "writeDecided"));
            out << card;
            continue;
        }
        std::optional<uint32_t> colour;
        if (d.colorOverrides.contains(id)) colour = d.colorOverrides.value(id);
        else colour = rules::hexToColor(assistantTextOf(json::field(w, "values"), "primary_color"));
        if (colour) col->addWidget(colorPreview(s, entryId, id, *colour));
        col->addWidget(kit::paragraph(QStringLiteral("لم يتغيّر شيء بعد — يتم التغيير فقط حين تضغط تأكيد."),
                                      kit::TextRole::Caption, kit::Tone::Muted));
        auto* buttons = new QWidget;
        auto* flow = new FlowLayout(sm, buttons);
        const QString preview = assistantTextOf(w, "preview_url");
        if (!preview.isEmpty()) {
            auto* p = button(QStringLiteral("معاينة"), QStringLiteral("writePreview"), QStringLiteral("text"), QStringLiteral("eye"));
            QObject::connect(p, &QPushButton::clicked, s, [self, entryId, id, preview] {
                if (self) async::spawn(openPreview(self, entryId, id, preview));
            });
            flow->addWidget(p);
        }
        const bool busy = d.deciding == id;
        auto* ok = button(busy ? QStringLiteral("…") : QStringLiteral("تأكيد"), QStringLiteral("writeConfirm"),
                          QStringLiteral("filled"), busy ? QString() : QStringLiteral("checkmark"));
        ok->setEnabled(!busy);
        std::optional<QString> override;
        if (d.colorOverrides.contains(id)) override = rules::colorToHex(d.colorOverrides.value(id));
        QObject::connect(ok, &QPushButton::clicked, s, [self, entryId, id, override] {
            if (self) async::spawn(decideWrite(self, entryId, id, true, override));
        });
        flow->addWidget(ok);
        auto* no = button(QStringLiteral("تجاهل"), QStringLiteral("writeReject"), QStringLiteral("outlined"));
        no->setEnabled(!busy);
        QObject::connect(no, &QPushButton::clicked, s, [self, entryId, id] {
            if (self) async::spawn(decideWrite(self, entryId, id, false, std::nullopt));
        });
        flow->addWidget(no);
        col->addWidget(buttons);
        out << card;
    }
    return out;
}

// A reply's picture: loading, failed with a retry, or shown with its save button.
class ReplyImage : public QWidget {
public:
    ReplyImage(const QString& link, std::function<void(QString)> save) : link_(link), save_(std::move(save)) {
        setObjectName(QStringLiteral("replyImage"));
        logo_ = rules::isLogoPreview(link);
        col_ = new QVBoxLayout(this);
        col_->setContentsMargins(0, 0, 0, 0);
        col_->setSpacing(xs);
        load();
    }

private:
    void load() {
        while (QLayoutItem* item = col_->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
        const int side = logo_ ? cs::logoSide : cs::imageSide;
        FadeImage::Options o;
        o.width = side;
        o.height = side;
        o.fit = logo_ ? ImageFit::Contain : ImageFit::Cover;
        o.radius = AppTheme::radiusCard;
        o.cacheWidth = side * 2;
        const bool logo = logo_;
        o.loadingBuilder = [side, logo] {
            auto* well = new CardFrame;
            well->setFill(cs::imageWell);
            well->setRadius(AppTheme::radiusCard);
            well->setFixedSize(side, side);
            auto* c = new QVBoxLayout(well);
            c->addStretch(1);
            c->addWidget(new BusyPulse(AppTheme::primary), 0, Qt::AlignHCenter);
            auto* t = kit::label(logo ? QStringLiteral("ينزّل الشعار…") : QStringLiteral("تنزّل الصورة…"), kit::TextRole::Caption,
                                 kit::Tone::Muted);
            t->setAlignment(Qt::AlignCenter);
            c->addWidget(t);
            c->addStretch(1);
            return static_cast<QWidget*>(well);
        };
        QPointer<ReplyImage> self(this);
        o.errorBuilder = [self, side] {
            auto* well = new CardFrame;
            well->setObjectName(QStringLiteral("imageFailed"));
            well->setFill(cs::imageWell);
            well->setRadius(AppTheme::radiusCard);
            well->setFixedSize(side, static_cast<int>(side * 0.6));
            auto* c = new QVBoxLayout(well);
            auto* t = kit::label(QStringLiteral("تعذّر عرض الصورة"), kit::TextRole::Caption, kit::Tone::Muted);
            t->setAlignment(Qt::AlignCenter);
            c->addWidget(t);
            auto* retry = kit::link(QStringLiteral("حاول مرة أخرى"), QStringLiteral("imageRetry"));
            QObject::connect(retry, &QPushButton::clicked, well, [self] {
                if (!self) return;
                ++self->retries_;
                QTimer::singleShot(0, self, [self] {
                    if (self) self->load();
                });
            });
            c->addWidget(retry, 0, Qt::AlignHCenter);
            return static_cast<QWidget*>(well);
        };
        // A new retry count is a new picture to the cache.
        const QString url = retries_ == 0 ? link_ : link_ + QStringLiteral("#") + QString::number(retries_);
        col_->addWidget(FadeImage::network(url, o));
        if (!logo_) {
            auto* save = kit::link(QStringLiteral("تحميل المنشور"), QStringLiteral("savePost"));
            save->setIcon(app_icon::icon(QStringLiteral("arrow_sync"), AppTheme::primary));
            const QString link = link_;
            auto saver = save_;
            connect(save, &QPushButton::clicked, this, [saver, link] {
                if (saver) saver(link);
            });
            col_->addWidget(save, 0, Qt::AlignLeft | Qt::AlignAbsolute);
        }
    }

    QString link_;
    std::function<void(QString)> save_;
    bool logo_ = false;
    int retries_ = 0;
    QVBoxLayout* col_;
};

QList<QWidget*> Ui::images(AssistantScreen* s, const Json& value) {
    QList<QWidget*> out;
    for (const QString& link : rules::imageLinks(value))
        out << new ReplyImage(link, [](QString l) { async::spawn(savePost(l)); });
    return out;
}

QWidget* uiShell(const QString& title, QWidget* body, const char* name) {
    auto* f = new CardFrame;
    f->setObjectName(QString::fromLatin1(name));
    f->setFill(cs::white);
    f->setBorder(cs::cardBorder);
    f->setRadius(AppTheme::radiusCard);
    auto* col = new QVBoxLayout(f);
    col->setContentsMargins(md, md, md, md);
    col->setSpacing(sm);
    col->addWidget(kit::paragraph(title, kit::TextRole::BodyStrong));
    col->addWidget(body);
    return f;
}

QWidget* busyLine(const QString& text) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("setupSaving"));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    auto* pulse = new BusyPulse(AppTheme::primary);
    pulse->setFixedSize(AppTheme::size::busy, AppTheme::size::busy);
    h->addWidget(pulse);
    h->addWidget(kit::label(text, kit::TextRole::Meta, kit::Tone::Muted), 1);
    return w;
}

QWidget* Ui::setupUi(AssistantScreen* s, Id entryId, const Json& entry) {
    const Json& ui = json::field(entry, "ui");
    if (!ui.is_object()) return nullptr;
    auto& d = st(s);
    Self self(s);
    if (d.setupAnswers.contains(entryId)) return doneLine(QStringLiteral("✓ ") + d.setupAnswers.value(entryId), "setupAnswer");
    const QString type = assistantTextOf(ui, "type");
    const bool saving = d.setupSaving == entryId;
    if (type == QLatin1String("plan")) {
        QStringList steps;
        const Json& list = json::field(ui, "steps");
        if (list.is_array())
            for (const Json& step : list) steps << formatters::asString(step);
        return assistantPlanCard(assistantTextOf(ui, "title"), steps);
    }
    if (type == QLatin1String("chart")) return assistantChartCard(ui);
    if (type == QLatin1String("currency")) {
        auto* body = new QWidget;
        auto* col = new QVBoxLayout(body);
        col->setContentsMargins(0, 0, 0, 0);
        if (saving) {
            col->addWidget(busyLine(QStringLiteral("نحفظ العملة…")));
        } else {
            auto* row = new QWidget;
            auto* flow = new FlowLayout(sm, row);
            const std::pair<const char*, const char*> codes[] = {{"ليرة سورية", "SYP"}, {"دولار", "USD"}, {"ليرة تركية", "TRY"}};
            for (const auto& [label, code] : codes) {
                auto* b = button(QString::fromUtf8(label), QStringLiteral("currency_") + QLatin1String(code), QStringLiteral("outlined"));
                const QString c = QLatin1String(code);
                QObject::connect(b, &QPushButton::clicked, s, [self, entryId, c] {
                    if (self) async::spawn(applySetupCall(self, entryId, false, c));
                });
                flow->addWidget(b);
            }
            auto* more = button(QStringLiteral("عملة أخرى"), QStringLiteral("currencyMore"), QStringLiteral("text"));
            QObject::connect(more, &QPushButton::clicked, s, [self, entryId] {
                if (self) async::spawn(pickMoreCurrencies(self, entryId));
            });
            flow->addWidget(more);
            col->addWidget(row);
            col->addWidget(kit::label(QStringLiteral("ستُعرض كل أسعار متجرك بها."), kit::TextRole::Caption, kit::Tone::Muted));
        }
        return uiShell(QStringLiteral("بأي عملة تريد أن تعرض أسعارك؟"), body, "currencyCard");
    }
    if (type == QLatin1String("color")) {
        const uint32_t colour = rules::hexToColor(assistantTextOf(ui, "current")).value_or(rules::kDefaultColor);
        auto* body = new QWidget;
        auto* col = new QVBoxLayout(body);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(sm);
        auto* bar = new CardFrame;
        bar->setObjectName(QStringLiteral("colorSample"));
        bar->setProperty("hex", rules::colorToHex(colour));
        bar->setFill(cs::opaque(colour));
        bar->setRadius(AppTheme::radiusCard);
        bar->setFixedHeight(cs::sampleBar);
        auto* bl = new QHBoxLayout(bar);
        bl->setContentsMargins(0, 0, 0, 0);
        auto* cart = kit::label(QStringLiteral("أضف إلى السلة"), kit::TextRole::BodyStrong, kit::Tone::OnPrimary);
        cart->setAlignment(Qt::AlignCenter);
        bl->addWidget(cart);
        col->addWidget(bar);
        if (saving) {
            col->addWidget(busyLine(QStringLiteral("نحفظ اللون…")));
        } else {
            auto* row = new QWidget;
            auto* flow = new FlowLayout(sm, row);
            for (uint32_t c : rules::palette()) {
                auto* sw = new kit::TapCard;
                sw->setObjectName(QStringLiteral("colorSwatch"));
                sw->setProperty("hex", rules::colorToHex(c));
                sw->setFill(cs::opaque(c));
                sw->setBorder(cs::swatchThin);
                sw->setRadius(cs::swatch / 2.0);
                sw->setFixedSize(cs::swatch, cs::swatch);
                QObject::connect(sw, &kit::TapCard::tapped, s, [self, entryId, c] {
                    if (self) async::spawn(applySetupCall(self, entryId, true, rules::colorToHex(c)));
                });
                flow->addWidget(sw);
            }
            auto* dropper = new QPushButton;
            dropper->setObjectName(QStringLiteral("colorDropper"));
            dropper->setProperty("kind", QStringLiteral("icon"));
            dropper->setIcon(app_icon::icon(QStringLiteral("color"), AppTheme::ink));
            dropper->setFixedSize(cs::swatch, cs::swatch);
            QObject::connect(dropper, &QPushButton::clicked, s, [self, entryId, colour] {
                if (self) async::spawn(openWheel(self, entryId, colour));
            });
            flow->addWidget(dropper);
            col->addWidget(row);
        }
        col->addWidget(kit::label(QStringLiteral("اضغط على اللون ويُحفظ فورًا."), kit::TextRole::Caption, kit::Tone::Muted));
        return uiShell(QStringLiteral("اختر لون متجرك"), body, "colorCard");
    }
    if (type == QLatin1String("logo")) {
        const bool hasLogo = json::field(ui, "has_logo") == Json(true);
        auto* body = new QWidget;
        auto* col = new QVBoxLayout(body);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(sm);
        if (saving) {
            col->addWidget(busyLine(QStringLiteral("جاري رفع الشعار…")));
        } else {
            auto* up = button(hasLogo ? QStringLiteral("ارفع شعارًا جديدًا") : QStringLiteral("ارفع شعار كافريل"),
                              QStringLiteral("logoUpload"), QStringLiteral("filled"), QStringLiteral("image"));
            QObject::connect(up, &QPushButton::clicked, s, [self, entryId] {
                if (self) async::spawn(uploadLogo(self, entryId));
            });
            col->addWidget(up);
            auto* skip = button(QStringLiteral("ليس لدي شعار الآن"), QStringLiteral("logoSkip"), QStringLiteral("text"));
            QObject::connect(skip, &QPushButton::clicked, s, [self, entryId] {
                if (!self) return;
                answerSetup(self, entryId, QStringLiteral("سنكمل بلا شعار الآن"));
                async::spawn(continueSetup(self, QStringLiteral("ليس لدي شعار الآن — انتقل إلى الخطوة التالية وسأضيفه لاحقًا.")));
            });
            col->addWidget(skip, 0, Qt::AlignLeft | Qt::AlignAbsolute);
            col->addWidget(kit::label(QStringLiteral("صورة من هاتفك — وتستطيع تغييره في أي وقت من الإعدادات."), kit::TextRole::Caption,
                                      kit::Tone::Muted));
        }
        return uiShell(hasLogo ? QStringLiteral("هل تريد تغيير شعار متجرك؟") : QStringLiteral("شعار متجرك"), body, "logoCard");
    }
    if (type == QLatin1String("choices")) {
        const Json& options = json::field(ui, "options");
        if (!options.is_array() || d.conversation.lastId() != entryId) return nullptr;
        auto* row = new HuggingRow;
        row->setObjectName(QStringLiteral("setupChoices"));
        auto* flow = new FlowLayout(sm, row);
        for (const Json& o : options) {
            const QString text = formatters::asString(o);
            auto* b = button(text, QStringLiteral("setupChoice"), QStringLiteral("outlined"));
            b->setMinimumHeight(cs::suggestionHeight);
            b->setEnabled(!d.busy);
            QObject::connect(b, &QPushButton::clicked, s, [self, entryId, text] {
                if (!self) return;
                answerSetup(self, entryId, text);
                self->send(text);
            });
            flow->addWidget(b);
        }
        return row;
    }
    return nullptr;
}

QWidget* Ui::addonSetup(AssistantScreen* s, const Json& value) {
    if (!value.is_object()) return nullptr;
    const auto route = addons_screen::addonSetupScreen(assistantTextOf(value, "setup"));
    if (!route) return nullptr;
    const Json& title = json::field(value, "title");
    auto* b = button(QStringLiteral("جهّز ") + (title.is_null() ? QStringLiteral("الإضافة") : formatters::asString(title)),
                     QStringLiteral("addonSetup"), QStringLiteral("outlined"), QStringLiteral("plug_connected"));
    Self self(s);
    const routes::Route r = *route;
    QObject::connect(b, &QPushButton::clicked, s, [self, r] {
        if (self) pushRoute(self, r);
    });
    return b;
}

QStringList Ui::suggestions(AssistantScreen* s) {
    if (st(s).setup)
        return {QStringLiteral("لنبدأ"), QStringLiteral("ما بعرف شو بدّي — دلّني"), QStringLiteral("جهّزلي المتجر بأسرع طريق")};
    return page_help::suggestionsFor(st(s).page);
}

QWidget* Ui::emptyState(AssistantScreen* s) {
    auto& d = st(s);
    Self self(s);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("assistantEmpty"));
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(AppTheme::space::xl, AppTheme::space::xl, AppTheme::space::xl, AppTheme::space::xl);
    col->setSpacing(md);
    col->addWidget(new MascotHello(cs::mascot), 0, Qt::AlignHCenter);
    auto* title = kit::label(QStringLiteral("أنا مساعد متجرك"), kit::TextRole::Display);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto* line = kit::paragraph(QStringLiteral("اسألني عن منتجاتك وطلباتك ومبيعاتك، أو دعني أنجزها عنك — وأنا موجود في كل صفحة من زرّ «؟» "
                                               "في الأعلى ← «اسأل المساعد»."),
                                kit::TextRole::Body, kit::Tone::Muted);
    line->setAlignment(Qt::AlignCenter);
    col->addWidget(line);
    const Json& pulse = json::field(d.hub, "pulse");
    if (!d.setup && pulse.is_array()) {
        bool any = false;
        for (const Json& p : pulse) {
            if (!p.is_object()) continue;
            any = true;
            const Json& prompt = json::field(p, "prompt");
            const QString text = prompt.is_null() ? assistantTextOf(p, "title") : formatters::asString(prompt);
            col->addWidget(assistantPulseCard(p, [self, text] {
                if (self) self->send(text);
            }));
        }
        if (any) col->addSpacing(xs);
    }
    for (const QString& text : suggestions(s)) {
        auto* b = button(text, QStringLiteral("assistantSuggestion"), QStringLiteral("outlined"));
        b->setMinimumHeight(cs::suggestionHeight);
        QObject::connect(b, &QPushButton::clicked, s, [self, text] {
            if (self) self->send(text);
        });
        col->addWidget(b);
    }
    col->addStretch(1);
    auto* frame = new QWidget;
    auto* center = new QHBoxLayout(frame);
    center->setContentsMargins(0, 0, 0, 0);
    body->setMaximumWidth(AppTheme::size::pageWidth);
    center->addWidget(body);
    return frame;
}

void Ui::useCapability(AssistantScreen* s, const rules::Capability& c) {
    if (c.sendsAtOnce) {
        s->send(c.text);
        return;
    }
    QPlainTextEdit* input = st(s).input;
    input->setPlainText(c.text);
    input->moveCursor(QTextCursor::End);
    input->setFocus();
}

// A row of chips wider than the window scrolls sideways, with the wheel too: the row has no
// vertical scrolling of its own, so the wheel's vertical turns move it along.
class ChipScroll : public QScrollArea {
protected:
    void wheelEvent(QWheelEvent* e) override {
        QScrollBar* bar = horizontalScrollBar();
        const QPoint pixels = e->pixelDelta();
        const QPoint angle = e->angleDelta();
        int delta = 0;
        if (!pixels.isNull()) delta = std::abs(pixels.y()) > std::abs(pixels.x()) ? pixels.y() : pixels.x();
        else delta = (std::abs(angle.y()) > std::abs(angle.x()) ? angle.y() : angle.x()) * bar->singleStep() * 3 / 120;
        if (delta == 0 || bar->maximum() == 0) {
            e->ignore();
            return;
        }
        // In a right-to-left row the bar runs from the start at the right: turning the wheel
        // down (a negative delta) moves on towards the row's end either way.
        bar->setValue(bar->value() - delta);
        e->accept();
    }
};

void Ui::rebuildShortcuts(AssistantScreen* s) {
    auto& d = st(s);
    if (d.setup) return;
    Self self(s);
    d.turnChips.clear();
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(AppTheme::space::gutter, 0, AppTheme::space::gutter, 0);
    h->setSpacing(sm);
    for (size_t i = 0; i < d.mentions.size(); ++i) {
        auto* chip = button(QStringLiteral("@") + d.mentions[i].name, QStringLiteral("mentionChip"), QStringLiteral("outlined"),
                            QStringLiteral("dismiss"));
        chip->setToolTip(QStringLiteral("احذف"));
        QObject::connect(chip, &QPushButton::clicked, s, [self, i] {
            if (!self || i >= st(self).mentions.size()) return;
            st(self).mentions.erase(st(self).mentions.begin() + static_cast<std::ptrdiff_t>(i));
            Ui::rebuildShortcuts(self);
        });
        h->addWidget(chip);
    }
    const Json& skills = json::field(d.hub, "skills");
    if (skills.is_array())
        for (const Json& skill : skills) {
            if (!skill.is_object()) continue;
            const QString name = assistantTextOf(skill, "name");
            auto* chip = button(name, QStringLiteral("skillChip"), QStringLiteral("outlined"), QStringLiteral("live"));
            chip->setEnabled(!d.busy);
            QObject::connect(chip, &QPushButton::clicked, s, [self, name] {
                if (self) self->send(QStringLiteral("/") + name);
            });
            h->addWidget(chip);
            d.turnChips.emplace_back(chip);
        }
    for (const rules::Capability& c : rules::capabilities()) {
        auto* chip = button(c.label, QStringLiteral("capabilityChip"), QStringLiteral("outlined"));
        chip->setEnabled(!d.busy);
        QObject::connect(chip, &QPushButton::clicked, s, [self, c] {
            if (self) Ui::useCapability(self, c);
        });
        h->addWidget(chip);
        d.turnChips.emplace_back(chip);
    }
    h->addStretch(1);
    QWidget* old = d.shortcuts->takeWidget();
    if (old) {
        old->hide();
        old->deleteLater();
    }
    d.shortcuts->setWidget(row);
}

void Ui::rebuildEmpty(AssistantScreen* s) {
    auto& d = st(s);
    // The empty state shows only before the first entry; after it nothing draws it again.
    if (!d.conversation.empty()) return;
    QWidget* old = d.emptyScroll->takeWidget();
    if (old) {
        old->hide();
        old->deleteLater();
    }
    d.emptyScroll->setWidget(emptyState(s));
}

void Ui::touch(AssistantScreen* s, Id entry) { st(s).list->rebuild(entry); }

void Ui::touchWhere(AssistantScreen* s, bool (*offers)(const Json&)) {
    auto& d = st(s);
    d.list->rebuildWhere([&d, offers](Key key) {
        const Json* e = d.conversation.find(key);
        return e && offers(*e);
    });
}

void Ui::sync(AssistantScreen* s) {
    auto& d = st(s);
    std::vector<Key> keys;
    keys.reserve(d.conversation.size() + 2);
    if (d.setup) keys.push_back(kIntroKey);
    keys.insert(keys.end(), d.conversation.ids().begin(), d.conversation.ids().end());
    if (d.busy) keys.push_back(kThinkingKey);
    d.list->setKeys(keys);
    // The answer choices follow the end of the conversation and the turn in flight.
    const std::optional<Id> last = d.conversation.lastId();
    if (last != d.shownLast || d.busy != d.shownBusy) {
        for (const std::optional<Id>& id : {d.shownLast, last}) {
            const Json* e = id ? d.conversation.find(*id) : nullptr;
            if (e && offersChoices(*e)) d.list->rebuild(*id);
        }
        d.shownLast = last;
        d.shownBusy = d.busy;
    }
    d.stack->setCurrentIndex(d.conversation.empty() ? 0 : 1);
    const std::optional<QString> quota = rules::quotaLine(d.quota);
    d.quotaLine->setText(quota.value_or(QString()));
    d.quotaLine->setVisible(quota.has_value());
    for (const QPointer<QPushButton>& chip : d.turnChips)
        if (chip) chip->setEnabled(!d.busy);
    d.sendButton->setEnabled(!d.busy);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

AssistantScreen::AssistantScreen(bool setup, std::optional<QString> page, QWidget* parent)
    : kit::Page(setup ? QStringLiteral("تجهيز متجرك") : QStringLiteral("مساعد كافريل"), Body::Fill, parent),
      d(std::make_unique<State>()) {
    setObjectName(QStringLiteral("assistantScreen"));
    d->setup = setup;
    d->page = std::move(page);
    Self self(this);

    auto* titles = new QWidget;
    auto* tc = new QVBoxLayout(titles);
    tc->setContentsMargins(0, 0, 0, 0);
    tc->setSpacing(0);
    tc->addWidget(kit::label(title(), kit::TextRole::Title));
    tc->addWidget(kit::label(setup ? QStringLiteral("نجهّز متجرك عبر المحادثة — سؤالًا بسؤال")
                                   : QStringLiteral("يقرأ منتجاتك وطلباتك ويساعدك على بيع المزيد"),
                             kit::TextRole::Caption, kit::Tone::Muted));
    setTitleWidget(titles);
    if (!setup) {
        auto* memory = new QPushButton;
        memory->setObjectName(QStringLiteral("assistantMemory"));
        memory->setProperty("kind", QStringLiteral("icon"));
        memory->setToolTip(QStringLiteral("شو بيعرف المساعد عنك"));
        memory->setIcon(app_icon::icon(QStringLiteral("lightbulb"), AppTheme::ink));
        memory->setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
        connect(memory, &QPushButton::clicked, this, [self] {
            if (!self) return;
            std::function<void()> reload = [self] {
                if (self) async::spawn(loadHub(self));
            };
            async::spawn(showAssistantMemorySheet(self, st(self).hub, reload));
        });
        addAction(memory);
    }
    setPageKey(QStringLiteral("assistant"), Aid::Lesson);
    if (setup) {
        auto* later = new QPushButton(QStringLiteral("لاحقاً"));
        later->setObjectName(QStringLiteral("assistantLater"));
        later->setProperty("kind", QStringLiteral("text"));
        connect(later, &QPushButton::clicked, this, [self] {
            if (Navigator* nav = self ? Navigator::of(self) : nullptr) nav->pop();
        });
        addAction(later);
    }

    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, sm);
    col->setSpacing(sm);
    d->stack = new QStackedWidget;
    d->emptyScroll = new QScrollArea;
    d->emptyScroll->setWidgetResizable(true);
    d->emptyScroll->setFrameShape(QFrame::NoFrame);
    d->stack->addWidget(d->emptyScroll);
    d->list = new ConversationList([self](Key key) -> QWidget* { return self ? Ui::item(self, key) : nullptr; });
    d->stack->addWidget(d->list);
    col->addWidget(d->stack, 1);

    d->quotaLine = kit::label(QString(), kit::TextRole::Caption, kit::Tone::Muted);
    d->quotaLine->setObjectName(QStringLiteral("assistantQuota"));
    d->quotaLine->setAlignment(Qt::AlignCenter);
    col->addWidget(d->quotaLine);

    d->shortcuts = new ChipScroll;
    d->shortcuts->setObjectName(QStringLiteral("assistantShortcuts"));
    d->shortcuts->setFrameShape(QFrame::NoFrame);
    d->shortcuts->setWidgetResizable(true);
    d->shortcuts->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d->shortcuts->setFixedHeight(cs::chipRow + AppTheme::space::sm);
    d->shortcuts->setVisible(!setup);
    col->addWidget(d->shortcuts);

    auto* composer = new QHBoxLayout;
    composer->setContentsMargins(AppTheme::space::gutter, 0, AppTheme::space::gutter, 0);
    composer->setSpacing(sm);
    auto* box = new CardFrame;
    box->setFill(cs::white);
    box->setBorder(AppTheme::outline);
    box->setRadius(AppTheme::radiusSheet);
    auto* bl = new QHBoxLayout(box);
    bl->setContentsMargins(md, xs, md, xs);
    auto* input = new ComposerField;
    input->onSubmit = [self] {
        if (self) self->send(st(self).input->toPlainText());
    };
    d->input = input;
    bl->addWidget(input, 1);
    if (!setup) {
        // An icon: the "@" as text was cut by the icon button's padding.
        auto* mention = new QPushButton;
        mention->setIcon(app_icon::icon(QStringLiteral("mention"), AppTheme::muted, AppTheme::size::icon));
        mention->setObjectName(QStringLiteral("assistantMention"));
        mention->setProperty("kind", QStringLiteral("icon"));
        mention->setToolTip(QStringLiteral("أشر لمنتج"));
        mention->setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
        connect(mention, &QPushButton::clicked, this, [self] {
            if (self) async::spawn(pickMention(self));
        });
        bl->addWidget(mention, 0, Qt::AlignBottom);
    }
    composer->addWidget(box, 1);
    d->sendButton = new QPushButton;
    d->sendButton->setObjectName(QStringLiteral("assistantSend"));
    d->sendButton->setProperty("kind", QStringLiteral("filled"));
    d->sendButton->setToolTip(QStringLiteral("إرسال"));
    d->sendButton->setIcon(app_icon::icon(QStringLiteral("send"), AppTheme::onPrimary));
    d->sendButton->setFixedSize(cs::sendButton, cs::sendButton);
    connect(d->sendButton, &QPushButton::clicked, this, [self] {
        if (self) self->send(st(self).input->toPlainText());
    });
    composer->addWidget(d->sendButton, 0, Qt::AlignBottom);
    col->addLayout(composer);
    setBody(body);

    Ui::rebuildShortcuts(this);
    Ui::rebuildEmpty(this);
    Ui::sync(this);
    if (!setup) {
        async::spawn(loadHub(self));
    } else {
        QTimer::singleShot(0, this, [self] {
            if (self) self->send(QStringLiteral("بدّي جهّز كافريل"));
        });
    }
}

AssistantScreen::~AssistantScreen() = default;

void AssistantScreen::send(const QString& text) { async::spawn(sendTurn(Self(this), text)); }

const std::vector<Json>& AssistantScreen::messages() const { return d->conversation.entries(); }

ConversationList* AssistantScreen::conversation() const { return d->list; }

void AssistantScreen::appendReply(const Json& reply) {
    d->conversation.append(rules::entryFromReply(reply));
    const Json& quota = json::field(reply, "quota");
    if (quota.is_object()) d->quota = quota;
    Ui::sync(this);
}
