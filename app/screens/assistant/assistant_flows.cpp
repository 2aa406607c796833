// The assistant's conversation as it runs: turns, the actions and proposed changes a reply
// offers, and the setup cards' saves. Each flow changes the state and asks the drawing
// (assistant_drawing.cpp) to draw again only the entries it touched.

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "platform/platform.h"
#include "screens/addons/addons_routes.h"
#include "screens/assistant/assistant_cards.h"
#include "screens/assistant/assistant_parts.h"
#include "screens/assistant/conversation_style.h"
#include "services/addons_service.h"
#include "services/insights_service.h"
#include "services/post_image_saver.h"
#include "services/products_service.h"
#include "services/settings_service.h"
#include "ui/alert_dialog.h"
#include "ui/app_sheet.h"
#include "widgets/color_picker.h"
#include "kit/ask.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "ui/navigator.h"
#include "ui/snack.h"

namespace cs = conversation_style;
namespace rules = assistant_rules;
using AppTheme::space::lg;
using AppTheme::space::md;
using AppTheme::space::sm;

namespace assistant_ui {
namespace {

// A product search sheet for mentions: each keystroke restarts a single-shot timer, so a burst of
// typing sends one search once the text has rested for cs::mentionPauseMs. Tapping a result row
// closes the sheet with a two-item list of the product's id and name, the shape pickMention checks
// for.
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
        // The first stretch keeps an empty list at the top. showResults adds its own stretch after
        // the rows once it has cleared the layout.
        rows_->addStretch(1);
        scroll->setWidget(holder);
        col->addWidget(scroll);
        timer_ = new QTimer(this);
        timer_->setSingleShot(true);
        timer_->setInterval(cs::mentionPauseMs);
        // The timer is single-shot, so start() here restarts the wait rather than queueing another
        // search.
        connect(field_, &QLineEdit::textChanged, this, [this] { timer_->start(); });
        connect(timer_, &QTimer::timeout, this, [this] { search(field_->text()); });
        // An empty query fills the list before anything is typed.
        search(QString());
        // Focus is set on the next turn of the event loop. The QPointer skips the call if the
        // field was deleted before then.
        QTimer::singleShot(0, field_, [f = QPointer<QLineEdit>(field_)] {
            if (f) f->setFocus();
        });
    }
    // The hint is the list's fixed height plus two field heights, at the form's width.
    QSize sizeHint() const override { return {AppTheme::size::formWidth, cs::mentionList + AppTheme::size::fieldHeight * 2}; }

private:
    // Searches are not cancelled. Each one that finishes redraws the rows, and the QPointer drops
    // a reply that arrives after the sheet is gone.
    void search(const QString& text) {
        QPointer<MentionSheet> self(this);
        async::spawn([](QPointer<MentionSheet> sheet, QString q) -> QCoro::Task<> {
            auto finding = async::attempt(InsightsService::mentionProducts(q));
            auto found = co_await std::move(finding);
            // A failed search keeps the rows already shown.
            if (!sheet || !found) co_return;
            sheet->showResults(*found);
        }(self, text));
    }
    void showResults(const std::vector<Json>& products) {
        kit::clearLayout(rows_);
        for (const Json& p : products) {
            // The id and the name are read as text, so a missing field gives an empty string
            // rather than an error.
            const AssistantMention m{formatters::asString(json::field(p, "id")), fieldText(p, "name")};
            auto* row = new kit::TapCard;
            row->setObjectName(QStringLiteral("mentionRow"));
            row->setBorderless();
            row->setFill(cs::white);
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(md, md, md, md);
            h->addWidget(kit::label(m.name), 1);
            QPointer<MentionSheet> self(this);
            // The lambda captures the mention by value and the sheet as a QPointer. A tap after
            // the sheet is destroyed does nothing.
            connect(row, &kit::TapCard::tapped, this, [self, m] {
                if (self) app_sheet::closeWith(self.data(), QStringList{m.id, m.name});
            });
            rows_->addWidget(row);
        }
        rows_->addStretch(1);
    }

    QLineEdit* field_;
    QVBoxLayout* rows_;
    QTimer* timer_;
};

// What a reply did elsewhere: an add-on enabled, a skill, a memory or an automation saved.
void afterTurn(Self self, const Json& reply) {
    // A reply without a used_tools array changes nothing elsewhere.
    const Json& tools = json::field(reply, "used_tools");
    if (!tools.is_array()) return;
    // A tool counts as used only when the array holds exactly that string as a JSON element.
    auto used = [&](const char* name) { return std::find(tools.begin(), tools.end(), Json(name)) != tools.end(); };
    // Add-ons are refreshed even if the screen is gone, since the refresh does not use it.
    if (used("enable_addon")) async::spawn(AddonsService::refresh());
    // The hub is reloaded only outside setup mode and while the screen exists.
    if (self && !st(self).setup && (used("save_skill") || used("assistant_memory") || used("automation")))
        async::spawn(loadHub(self));
}

// rules::apiWindow picks which entries are sent and as which role. This only repacks its pairs as
// AssistantMessage values for InsightsService::ask.
std::vector<AssistantMessage> windowOf(const std::vector<AssistantEntry>& entries) {
    std::vector<AssistantMessage> out;
    for (const auto& [role, text] : rules::apiWindow(entries)) out.push_back({role, text});
    return out;
}

void appendAssistant(Self self, const QString& text) { st(self).conversation.append(AssistantEntry::assistant(text)); }

}  // namespace

// ---- turns

QCoro::Task<> loadHub(Self self) {
    // On failure the previous hub is kept and nothing is redrawn. On success the shortcuts and the
    // empty state are rebuilt from the new hub.
    auto loading = async::attempt(InsightsService::assistantHub());
    auto hub = co_await std::move(loading);
    if (!self || !hub) co_return;
    st(self).hub = *hub;
    Ui::rebuildShortcuts(self);
    Ui::rebuildEmpty(self);
}

// The user's line is shown and the screen locked before the request, so the conversation updates
// at once. The busy flag is cleared only after the reply or the error is appended.
QCoro::Task<> sendTurn(Self self, QString raw) {
    auto& s = st(self);
    const QString text = raw.trimmed();
    // Blank input, or any input while a turn is in flight, is dropped without touching the state.
    if (text.isEmpty() || s.busy) co_return;
    // The mentions are copied before the clear below, so this turn's request still carries them.
    const std::vector<AssistantMention> mentions = s.mentions;
    s.conversation.append(AssistantEntry::user(text));
    s.busy = true;
    s.input->clear();
    // The shortcuts row is rebuilt only when it was showing mentions.
    const bool hadMentions = !s.mentions.empty();
    s.mentions.clear();
    if (hadMentions) Ui::rebuildShortcuts(self);
    Ui::sync(self);
    s.list->scrollToEnd(true);

    // The window is built after the user's entry is appended, so the new line is part of what is
    // sent.
    const std::vector<AssistantMessage> window = windowOf(s.conversation.entries());
    // The mode is "setup" only when the screen is in setup. Otherwise no mode is sent.
    const std::optional<QString> mode =
        s.setup ? std::optional<QString>(QStringLiteral("setup")) : std::optional<QString>();
    const std::optional<QString> page = s.page;
    auto asking = async::attempt(InsightsService::ask(window, mode, page, mentions));
    auto reply = co_await std::move(asking);
    // If the screen closed during the request, busy is left set on a state that no longer exists.
    if (!self) co_return;
    if (reply) {
        self->appendReply(*reply);
        afterTurn(self, *reply);
    } else {
        // A failure becomes an assistant line in the conversation rather than a snack.
        appendAssistant(self, rules::friendlyError(failureText(reply.failure())));
    }
    st(self).busy = false;
    Ui::sync(self);
    st(self).list->scrollToEnd(true);
}

// A hidden user line tells the assistant that a setup step is done, then waits for the next reply
// like sendTurn does. It takes no mentions and always asks in setup mode.
QCoro::Task<> continueSetup(Self self, std::optional<QString> said) {
    // A turn already in flight wins: the continuation is dropped, not queued.
    if (!self || st(self).busy) co_return;
    auto& s = st(self);
    // The line is appended with the flag true. On failure, every entry whose hidden flag is set is
    // removed below.
    s.conversation.append(AssistantEntry::user(rules::continueLine(said), true));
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
        (void)st(self).conversation.removeIf([](const AssistantEntry& e) { return e.hidden; });
    }
    st(self).busy = false;
    Ui::sync(self);
    st(self).list->scrollToEnd(true);
}

// ---- actions

namespace {

// The question before an action changes the store.
QCoro::Task<bool> confirmAction(QWidget* context, QString title, QString text) {
    auto asking = kit::confirm(context, title, text, QStringLiteral("تأكيد"), false,
                               {.objectName = QStringLiteral("assistantConfirm")});
    co_return co_await std::move(asking);
}

void plainSnack(const QString& text) { common::showAppSnack(text); }

// Marks the entry when it is still there.
void markEntry(Self self, Id id, bool AssistantEntry::*mark) {
    AssistantEntry* entry = st(self).conversation.find(id);
    if (!entry) return;
    entry->*mark = true;
    Ui::touch(self, id);
}

// The entry's proposal as it stands now, or none when the entry is gone.
std::optional<AssistantAction> actionOf(Self self, Id id) {
    // A copy of the action is returned, taken before any wait, so the flows below work on the
    // proposal as it was when pressed.
    const AssistantEntry* entry = self ? st(self).conversation.find(id) : nullptr;
    if (!entry) return std::nullopt;
    return entry->action;
}

}  // namespace

QCoro::Task<> confirmApply(Self self, Id id) {
    const std::optional<AssistantAction> action = actionOf(self, id);
    if (!action) co_return;
    const Json settings = action->settings;
    // The whole settings object is sent: the merchant sees every key it changes, not only
    // the assistant's own summary of them.
    const QString text = rules::applyConfirmText(action->summary, settings);
    auto asking = confirmAction(self, QStringLiteral("تأكيد التطبيق"), text);
    const bool yes = co_await std::move(asking);
    // A cancelled dialog or a closed screen ends the flow before anything is sent.
    if (!yes || !self) co_return;
    auto updating = async::attempt(SettingsService::applyProposed(settings));
    const auto applied = co_await std::move(updating);
    if (!self) co_return;
    // The save must both succeed as a call and answer true. A false answer takes the same failure
    // snack as an error.
    if (applied && *applied) {
        markEntry(self, id, &AssistantEntry::applied);
        plainSnack(QStringLiteral("تم تطبيق الإعداد ✅"));
    } else {
        plainSnack(QStringLiteral("تعذّر التطبيق، حاول من الإعدادات"));
    }
}

QCoro::Task<> addShippingZone(Self self, Id id) {
    const std::optional<AssistantAction> action = actionOf(self, id);
    // An action without a zone object has nothing to add, so no dialog is shown.
    if (!action || !action->zone.is_object()) co_return;
    const Json zone = action->zone;
    // The question names the zone and its fee, formatted with ApiClient::currency.
    const QString text = QStringLiteral("إضافة «") + fieldText(zone, "name") + QStringLiteral("» بتكلفة شحن ") +
                         rules::amountText(json::field(zone, "fee"), ApiClient::currency) + QStringLiteral("؟");
    auto asking = confirmAction(self, QStringLiteral("إضافة منطقة شحن"), text);
    const bool yes = co_await std::move(asking);
    if (!yes || !self) co_return;
    auto adding = async::attempt(SettingsService::appendShippingZone(zone));
    const auto added = co_await std::move(adding);
    if (!self) co_return;
    if (added) {
        markEntry(self, id, &AssistantEntry::applied);
        plainSnack(QStringLiteral("تمت إضافة منطقة الشحن ✅"));
    } else {
        plainSnack(QStringLiteral("تعذّرت الإضافة، حاول من الإعدادات"));
    }
}

QCoro::Task<> createProduct(Self self, Id id) {
    const std::optional<AssistantAction> action = actionOf(self, id);
    auto picker = platform::get().filePicker;
    // Without a file picker on this platform, or without the entry's action, nothing happens.
    if (!picker || !action) co_return;
    const Json product = action->product;
    std::optional<QString> image;
    {
        // The photo is asked first: the button stays locked but shows no work yet.
        kit::QuietBusy asking;
        auto picking = picker->pickImage(0, 85);
        image = co_await std::move(picking);
    }
    // A cancelled pick ends here before publishing is set, so the entry is never drawn as busy.
    if (!image || !self) co_return;
    // Setting publishing before the touch lets the redrawn button show its busy text during the
    // upload.
    st(self).publishing = id;
    Ui::touch(self, id);
    auto publishing = async::attempt(ProductsService::createProposed(product, *image));
    const auto done = co_await std::move(publishing);
    if (!self) co_return;
    // publishing is cleared before either branch. On success markEntry redraws the entry; on
    // failure the explicit touch redraws it without the busy text.
    st(self).publishing.reset();
    if (done) {
        markEntry(self, id, &AssistantEntry::created);
        plainSnack(QStringLiteral("تم نشر المنتج بنجاح 🎉"));
    } else {
        Ui::touch(self, id);
        plainSnack(QStringLiteral("تعذّر نشر المنتج: ") + rules::plainFailure(failureText(done.failure())));
    }
}

// ---- writes

namespace {

// Only one decision is tracked at a time. An earlier entry that still shows the busy state is
// redrawn so that state clears there.
void setDeciding(Self self, Id entry, const QString& writeId) {
    auto& s = st(self);
    if (s.decidingEntry && *s.decidingEntry != entry) Ui::touch(self, *s.decidingEntry);
    s.deciding = writeId;
    s.decidingEntry = entry;
    Ui::touch(self, entry);
}

// The deciding state is cleared only by the flow that set it. A later decision that replaced it is
// left alone.
void endDeciding(Self self, const QString& writeId) {
    auto& s = st(self);
    if (s.deciding != writeId) return;  // another decision took its place
    s.deciding.clear();
    if (s.decidingEntry) Ui::touch(self, *s.decidingEntry);
    s.decidingEntry.reset();
}

}  // namespace

// Approving or refusing one proposed write. On success the write is marked and, for an approval,
// the server's message is appended; add-ons are refreshed and either an add-on setup screen is
// opened or the setup conversation goes on.
QCoro::Task<> decideWrite(Self self, Id entryId, QString id, bool approve, std::optional<QString> override) {
    if (!self) co_return;
    setDeciding(self, entryId, id);
    std::optional<Json> overrides;
    if (override) {
        Json o = Json::object();
        // The override only ever replaces primary_color. Without one, overrides stays empty.
        o["primary_color"] = override->toStdString();
        overrides = o;
    }
    // A refusal sends no overrides, even if a colour was picked on the card.
    QCoro::Task<Json> call = approve ? InsightsService::confirmWrite(id, overrides) : InsightsService::rejectWrite(id);
    auto deciding = async::attempt(std::move(call));
    const auto result = co_await std::move(deciding);
    if (!self) co_return;
    auto& s = st(self);
    if (result) {
        // The entry is found by its id: hidden lines removed meanwhile moved its place.
        if (AssistantEntry* entry = s.conversation.find(entryId)) {
            // The write's decision is recorded on the entry. If the entry is gone, only the
            // message and the lock are updated.
            entry->decide(id, approve ? AssistantDecision::Applied : AssistantDecision::Rejected);
            Ui::touch(self, entryId);
        }
        if (approve) {
            const Json& message = json::field(*result, "message");
            // A null message gives a short default line. Any other value is shown as text.
            appendAssistant(self, message.is_null() ? QStringLiteral("تم.") : formatters::asString(message));
        }
        // The decision lock is released before sync, so the redrawn list shows its buttons free
        // again.
        endDeciding(self, id);
        Ui::sync(self);
        s.list->scrollToEnd(true);
        if (approve) {
            async::spawn(AddonsService::refresh());
            const Json& setup = json::field(*result, "addon_setup");
            // An add-on setup screen is opened only outside setup mode, and only when
            // addonSetupScreen knows a route for the named setup.
            if (!s.setup && setup.is_object()) {
                if (auto route = addons_screen::addonSetupScreen(fieldText(setup, "setup"))) pushRoute(self, *route);
            }
            // The set-up goes on after the decision, which lets its buttons go first.
            if (s.setup) async::spawn(continueSetup(self, std::nullopt));
        }
        co_return;
    }
    // On failure the write stays undecided and the error is appended as an assistant line.
    appendAssistant(self, rules::plainFailure(failureText(result.failure())));
    endDeciding(self, id);
    Ui::sync(self);
    s.list->scrollToEnd(true);
}

// Confirming several writes in one call. The applyingAll flag is redrawn into every entry offering
// "apply all", those with two or more undecided writes, both before and after the call.
QCoro::Task<> applyAll(Self self, Id entryId, QStringList ids) {
    st(self).applyingAll = true;
    Ui::touchWhere(self, offersApplyAll);
    auto confirming = async::attempt(InsightsService::confirmAllWrites(ids));
    const auto result = co_await std::move(confirming);
    if (!self) co_return;
    auto& s = st(self);
    if (result) {
        if (AssistantEntry* entry = s.conversation.find(entryId)) {
            // markConfirmed reads the server's result to mark the writes. What it marks depends on
            // that result.
            entry->markConfirmed(*result);
            Ui::touch(self, entryId);
        }
        appendAssistant(self, rules::confirmAllText(*result));
        async::spawn(AddonsService::refresh());
    } else {
        appendAssistant(self, rules::friendlyError(failureText(result.failure())));
    }
    // The flag is cleared on both paths, and the same entries are redrawn so their buttons come
    // back.
    s.applyingAll = false;
    Ui::touchWhere(self, offersApplyAll);
    Ui::sync(self);
    s.list->scrollToEnd(true);
}

// The preview screen is pushed and its answer awaited. Only a true answer approves the write, with
// no colour override.
QCoro::Task<> openPreview(Self self, Id entryId, QString id, QString link) {
    Navigator* nav = Navigator::of(self);
    if (!nav) co_return;
    auto* preview = new AssistantPreviewScreen(link);
    Navigator::Result answer;
    {
        // The decisions stay locked while the preview is open, without a busy pulse.
        kit::QuietBusy looking;
        auto showing = nav->push(preview);
        answer = co_await std::move(showing);
    }
    // A dismissed preview, a false answer or a closed screen leaves the write undecided.
    if (!self || !answer || !answer->toBool()) co_return;
    auto deciding = decideWrite(self, entryId, id, true, std::nullopt);
    co_await std::move(deciding);
}

// ---- setup

namespace {

// The card that was saving is redrawn without its busy state before an error snack is shown. A
// failure before any save started only shows the snack.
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

// The colour wheel of a colour card or a proposed colour: the shared picker without palette or
// hexadecimal field, kept with "أبقِه هكذا" even when not moved.
QCoro::Task<std::optional<QColor>> pickStoreColor(QWidget* context, QColor start) {
    // The ask is filled with the title, the starting colour and both button texts, and the picked
    // colour, or none on cancel, is passed back.
    color_picker::Ask ask;
    ask.title = QStringLiteral("اختر لون متجرك");
    ask.start = start;
    ask.cancel = QStringLiteral("تراجع");
    ask.confirm = QStringLiteral("أبقِه هكذا");
    auto picking = color_picker::pick(context, std::move(ask));
    co_return co_await std::move(picking);
}

}  // namespace

void answerSetup(Self self, Id id, const QString& answer) {
    AssistantEntry* entry = st(self).conversation.find(id);
    if (!entry) return;
    // The entry's answer is set and redrawn. The screen's drawing of the entry decides how that
    // answer is shown.
    entry->answer = answer;
    Ui::touch(self, id);
}

QCoro::Task<> uploadLogo(Self self, Id id) {
    auto& s = st(self);
    // A save already running or a turn in flight drops the press before the picker opens.
    if (s.setupSaving || s.busy) co_return;
    auto picker = platform::get().filePicker;
    if (!picker) co_return;
    // The optional lets the result be filled inside the QuietBusy scope and read after the scope
    // ends.
    std::optional<async::Attempt<std::optional<QString>>> picked;
    {
        // The photo is asked first: the card's buttons stay locked but show no work yet.
        kit::QuietBusy asking;
        auto picking = async::attempt(picker->pickImage(1024, 88));
        picked.emplace(co_await std::move(picking));
    }
    const auto& image = *picked;
    if (!self) co_return;
    // A failed pick is reported like a failed save.
    if (!image) co_return failSetup(self, image.failure());
    // The state is checked again after the picker: a cancel, a save or turn started meanwhile, or
    // a removed entry ends the flow.
    if (!*image || st(self).setupSaving || st(self).busy || !st(self).conversation.find(id)) co_return;
    startSaving(self, id);
    auto uploading = async::attempt(SettingsService::uploadLogo(**image));
    const auto uploaded = co_await std::move(uploading);
    if (!self) co_return;
    if (!uploaded) co_return failSetup(self, uploaded.failure());
    // The saving mark is cleared before answerSetup, so the card's redraw no longer shows it as
    // busy.
    st(self).setupSaving.reset();
    answerSetup(self, id, QStringLiteral("حُفظ شعار متجرك ✅"));
    // The set-up goes on after the save, which lets the cards' buttons go first.
    async::spawn(continueSetup(self, QStringLiteral("رفعتُ شعار كافريل وحُفظ.")));
}

// Saving a colour or a currency chosen on a setup card. The server's message, or a default,
// becomes the card's answer, and its said text, or a default, is the hidden line that continues
// setup.
QCoro::Task<> applySetupCall(Self self, Id id, bool colour, QString value) {
    auto& s = st(self);
    // Also called after a dialog was answered: the card's entry must still be there.
    if (s.setupSaving || s.busy || !s.conversation.find(id)) co_return;
    startSaving(self, id);
    // colour chooses the colour call; otherwise value is sent as a currency code.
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
    async::spawn(continueSetup(self, line));
}

// The card's colour wheel starts from the card's colour made opaque. The kept colour is sent to
// applySetupCall as hex text.
QCoro::Task<> openWheel(Self self, Id id, uint32_t color) {
    std::optional<QColor> kept;
    {
        kit::QuietBusy asking;
        auto picking = pickStoreColor(self, cs::opaque(color));
        kept = co_await std::move(picking);
    }
    if (!self || !kept) co_return;
    auto saving = applySetupCall(self, id, true, rules::colorToHex(cs::valueOf(*kept)));
    co_await std::move(saving);
}

// The picked colour is stored on the write and the entry redrawn. decideWrite sends it only when
// its caller passes it as the override.
void overrideColour(Self self, Id entry, const QString& writeId, uint32_t colour) {
    AssistantEntry* e = st(self).conversation.find(entry);
    AssistantWrite* write = e ? e->write(writeId) : nullptr;
    if (!write) return;
    write->pickedColour = colour;
    Ui::touch(self, entry);
}

// Unlike openWheel, the wait for the picker is not wrapped in QuietBusy.
QCoro::Task<> openColorPicker(Self self, Id entry, QString writeId, uint32_t color) {
    auto picking = pickStoreColor(self, cs::opaque(color));
    const std::optional<QColor> kept = co_await std::move(picking);
    if (!self || !kept) co_return;
    overrideColour(self, entry, writeId, cs::valueOf(*kept));
}

// The currency dialog lists seven fixed currencies. Each button closes the dialog with its code,
// and a chosen code is saved through applySetupCall.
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
        // The button is both the sender's context and the target of close, so the dialog closes
        // from the button that was pressed.
        QObject::connect(b, &QPushButton::clicked, b, [b, c] { app_sheet::close(b, QVariant(c)); });
        col->addWidget(b);
    }
    dialog->setContent(list);
    app_sheet::Result chosen;
    {
        kit::QuietBusy asking;
        auto showing = app_sheet::showAppDialog(self, dialog);
        chosen = co_await std::move(showing);
    }
    // A dismissed dialog saves nothing.
    if (!self || !chosen) co_return;
    auto saving = applySetupCall(self, id, false, chosen->toString());
    co_await std::move(saving);
}

QCoro::Task<> savePost(QString link) {
    auto saving = post_image_saver::save(link);
    const post_image_saver::Outcome outcome = co_await std::move(saving);
    // The outcome's own message is shown either way, as a plain snack or an error snack.
    if (outcome.saved) common::showAppSnack(outcome.message);
    else common::showErrorSnack(outcome.message);
}

QCoro::Task<> pickMention(Self self) {
    auto* sheet = new MentionSheet;
    auto showing = app_sheet::showAppSheet<QStringList>(self, sheet);
    const std::optional<QStringList> picked = co_await std::move(showing);
    if (!self || !picked) co_return;
    const QStringList parts = *picked;
    // Anything but an id and a name pair is ignored. The pick is appended without checking for an
    // earlier mention of the same product.
    if (parts.size() != 2) co_return;
    st(self).mentions.push_back({parts[0], parts[1]});
    Ui::rebuildShortcuts(self);
}

}  // namespace assistant_ui
