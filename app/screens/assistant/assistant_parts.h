#pragma once

// The assistant screen's own parts, shared by its files only: the screen's state, the
// conversation's flows (turns, actions, decisions, setup saves) in assistant_flows.cpp, the
// drawing of the conversation from the state in assistant_drawing.cpp, and the page around it
// in assistant_screen.cpp.

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <optional>
#include <vector>

#include "core/formatters.h"
#include "core/json.h"
#include "models/assistant_conversation.h"
#include "models/assistant_rules.h"
#include "screens/assistant/assistant_screen.h"
#include "screens/assistant/conversation_list.h"
#include "services/insights_service.h"

class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QWidget;
namespace async {
struct Failure;
}
namespace kit {
class BusyButton;
class Label;
class SubmitGroup;
}
namespace routes {
class Route;
}

struct AssistantScreen::Impl {
    using Id = AssistantConversation::Id;
    bool setup = false;
    std::optional<QString> page;
    AssistantConversation conversation;
    bool busy = false;  // a turn is in flight
    std::optional<Json> quota;
    Json hub = Json::object();
    std::vector<AssistantMention> mentions;
    // One proposed settings change or zone at a time: every such button of the conversation
    // is off while one runs, the ones drawn meanwhile too.
    kit::SubmitGroup* applyLock = nullptr;
    // One product published at a time, and one decision on proposed changes at a time (a
    // confirmation, a refusal, a preview or all at once): a second press waits for nothing.
    kit::SubmitGroup* publishLock = nullptr;
    kit::SubmitGroup* decisions = nullptr;
    // One setup card's answer saved at a time (a currency, a colour, the logo).
    kit::SubmitGroup* setupLock = nullptr;
    // What runs now, for the busy text of its button when its entry is drawn again.
    std::optional<Id> publishing;
    bool applyingAll = false;
    QString deciding;
    std::optional<Id> decidingEntry;  // the entry whose write `deciding` names
    std::optional<Id> setupSaving;    // the setup card whose answer is being saved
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

namespace assistant_ui {

using Self = QPointer<AssistantScreen>;
using Id = AssistantConversation::Id;
using Key = ConversationList::Key;

// The list's items besides the entries (whose keys are their ids, counted up from 1).
inline constexpr Key kIntroKey = ~Key(0) - 1;
inline constexpr Key kThinkingKey = ~Key(0);

inline AssistantScreen::Impl& st(AssistantScreen* s) { return s->impl(); }

// The member as text ("" when it is missing).
inline QString fieldText(const Json& obj, const char* key) { return formatters::asString(json::field(obj, key)); }

QString failureText(const async::Failure& f);
// A button of the conversation: text, object name, its kind ("filled", "outlined", "text"),
// an optional icon, and the parent it is made in.
QPushButton* button(const QString& text, const QString& name, const QString& kind, const QString& iconName = {},
                    QWidget* parent = nullptr);
// The same for an action that runs through a lock: it shows the work in progress.
kit::BusyButton* busyButton(const QString& text, const QString& name, const QString& kind, const QString& iconName,
                            QWidget* parent);
void pushRoute(QWidget* from, const routes::Route& route);

// Drawing from the state. Every part is made inside the `parent` it is shown in (the list's
// pane for an entry), never moved there afterwards: a move polishes every label in it again.
struct Ui {
    // The list's keys and the parts around it follow the state; no entry is built anew.
    static void sync(AssistantScreen* s);
    // The entry is drawn anew from the state (a mark, a pick, a save in flight).
    static void touch(AssistantScreen* s, Id entry);
    // Every drawn entry for which `offers` is true is drawn anew (a flag its buttons follow).
    static void touchWhere(AssistantScreen* s, bool (*offers)(const AssistantEntry&));
    static QWidget* item(AssistantScreen* s, Key key, QWidget* parent);
    static QWidget* entry(AssistantScreen* s, Id id, QWidget* parent);
    static QWidget* bubble(AssistantScreen* s, const QString& text, bool user, QWidget* parent);
    static QWidget* thinking(AssistantScreen* s, QWidget* parent);
    static QWidget* intro(QWidget* parent);
    static QWidget* emptyState(AssistantScreen* s);
    static void rebuildEmpty(AssistantScreen* s);
    static void rebuildShortcuts(AssistantScreen* s);
    static QWidget* actionControl(AssistantScreen* s, Id id, const AssistantEntry& entry, QWidget* parent);
    static QList<QWidget*> writeCards(AssistantScreen* s, Id id, const AssistantEntry& entry, QWidget* parent);
    static QWidget* writeCard(AssistantScreen* s, Id id, const AssistantWrite& write, QWidget* parent);
    static QWidget* colorPreview(AssistantScreen* s, Id id, const QString& writeId, uint32_t color, QWidget* parent);
    static QList<QWidget*> images(const QStringList& links, QWidget* parent);
    static QWidget* setupUi(AssistantScreen* s, Id id, const AssistantEntry& entry, QWidget* parent);
    static QWidget* currencyCard(AssistantScreen* s, Id id, QWidget* parent);
    static QWidget* colourCard(AssistantScreen* s, Id id, const Json& ui, QWidget* parent);
    static QWidget* logoCard(AssistantScreen* s, Id id, const Json& ui, QWidget* parent);
    static QWidget* choices(AssistantScreen* s, Id id, const Json& ui, QWidget* parent);
    static QWidget* addonSetup(AssistantScreen* s, const AssistantAddonSetup& setup, QWidget* parent);
    static void useCapability(AssistantScreen* s, const assistant_rules::Capability& c);
    static QStringList suggestions(AssistantScreen* s);
};

// What an entry offers that a flag of the screen turns off while it runs.
inline bool offersApplyAll(const AssistantEntry& e) { return e.undecidedIds().size() >= 2; }
inline bool offersChoices(const AssistantEntry& e) { return e.uiType() == QLatin1String("choices"); }

// The conversation's flows. Each checks that the screen is still there after every wait.
QCoro::Task<> loadHub(Self self);
QCoro::Task<> sendTurn(Self self, QString raw);
// The hidden turn that tells the assistant a setup step is done.
QCoro::Task<> continueSetup(Self self, std::optional<QString> said);
QCoro::Task<> confirmApply(Self self, Id id);
QCoro::Task<> addShippingZone(Self self, Id id);
QCoro::Task<> createProduct(Self self, Id id);
// `override`: the colour picked on the card, sent in place of the proposed one.
QCoro::Task<> decideWrite(Self self, Id entryId, QString id, bool approve, std::optional<QString> override);
QCoro::Task<> applyAll(Self self, Id entryId, QStringList ids);
QCoro::Task<> openPreview(Self self, Id entryId, QString id, QString link);
QCoro::Task<> uploadLogo(Self self, Id id);
QCoro::Task<> applySetupCall(Self self, Id id, bool colour, QString value);
QCoro::Task<> openWheel(Self self, Id id, uint32_t color);
QCoro::Task<> openColorPicker(Self self, Id entry, QString writeId, uint32_t color);
QCoro::Task<> pickMoreCurrencies(Self self, Id id);
QCoro::Task<> pickMention(Self self);
// Needs no screen: the merchant hears how the save ended even after the screen closed.
QCoro::Task<> savePost(QString link);
// The card's answer, in place of the card, for as long as its entry is there.
void answerSetup(Self self, Id id, const QString& answer);
// The colour picked on a proposed write's card, shown and sent in place of the proposed one.
void overrideColour(Self self, Id entry, const QString& writeId, uint32_t colour);

}  // namespace assistant_ui
