/*
 * Builds the assistant page, which has an app bar, a stack that switches between the empty state
 * and the conversation list, a quota line, a row of shortcut chips and the composer. Every part
 * reads and writes the shared Impl through st(s), and each deferred handler captures a Self and
 * checks it before use. After any change to the state, Ui::sync brings the widgets into line with
 * it: it sets the list keys, rebuilds the answer choices, picks the stack page, updates the quota
 * line and enables or disables the turn controls. The constructor must build all the widgets
 * before the first rebuildShortcuts, rebuildEmpty and sync, because these use d.shortcuts,
 * d.emptyScroll, d.list and d.stack.
 */
#include "screens/assistant/assistant_screen.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <memory>

#include "core/async.h"
#include "core/attempt.h"
#include "screens/assistant/assistant_cards.h"
#include "screens/assistant/assistant_parts.h"
#include "screens/assistant/conversation_style.h"
#include "screens/guidance/guidance_exports.h"
#include "screens/screen_registry.h"
#include "ui/app_icon.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "ui/navigator.h"
#include "widgets/card_frame.h"
#include "widgets/mascot.h"

namespace cs = conversation_style;
namespace rules = assistant_rules;
using AppTheme::space::md;
using AppTheme::space::sm;
using AppTheme::space::xs;
using namespace assistant_ui;

namespace {

// A plain-text field that grows with its text from one line up to cs::composerLines lines, then
// scrolls. Return or Enter without Shift submits instead of breaking the line.
class ComposerField : public QPlainTextEdit {
public:
    // Called on Enter. When it is empty, Enter does nothing and inserts no line break either.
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
        // For a QPlainTextEdit the layout reports the document height in lines, so clamping it
        // gives the number of visible lines. For example, a lineSpacing of 20, 3 lines, a margin
        // of 4 and no frame give 60 + 8 + 0 = 68 pixels.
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
        // The base class handles the event first, so a new font or style is already applied when
        // fit() measures.
        const bool handled = QPlainTextEdit::event(e);
        if (e->type() == QEvent::Polish || e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) fit();
        return handled;
    }
    void keyPressEvent(QKeyEvent* e) override {
        // Key_Enter is the keypad key. Shift with either key falls through to the base class,
        // which inserts a line break.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & Qt::ShiftModifier)) {
            if (onSubmit) onSubmit();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }
};

// The product picker of a mention: a search paused 250 ms after each change; answers are
// applied as they arrive.

// A row of chips wider than the window scrolls sideways, with the wheel too: the row has no
// vertical scrolling of its own, so the wheel's vertical turns move it along.
class ChipScroll : public QScrollArea {
protected:
    // Pixel deltas from precise devices are used as they are. Angle deltas come in eighths of a
    // degree with 120 per notch, so one notch moves three single steps along the dominant axis.
    // For example, an angle y of -120 with a singleStep of 20 gives a delta of -60, and the value
    // rises by 60.
    void wheelEvent(QWheelEvent* e) override {
        QScrollBar* bar = horizontalScrollBar();
        const QPoint pixels = e->pixelDelta();
        const QPoint angle = e->angleDelta();
        int delta = 0;
        if (!pixels.isNull()) delta = std::abs(pixels.y()) > std::abs(pixels.x()) ? pixels.y() : pixels.x();
        else delta = (std::abs(angle.y()) > std::abs(angle.x()) ? angle.y() : angle.x()) * bar->singleStep() * 3 / 120;
        if (delta == 0 || bar->maximum() == 0) {
            // The event is ignored when there is no movement or nothing to scroll, so it goes on
            // to the parent widget.
            e->ignore();
            return;
        }
        // In a right-to-left row the bar runs from the start at the right: turning the wheel
        // down (a negative delta) moves on towards the row's end either way.
        bar->setValue(bar->value() - delta);
        e->accept();
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// What the screen's files share, and the page around the conversation.

namespace assistant_ui {

// Failures that came from the server or are marked for the user show their message; any other
// failure shows its detail.
QString failureText(const async::Failure& f) { return f.fromServer || f.forUser ? f.message : f.detail; }

// The "kind" property lets the style sheet pick the look. Icons are drawn in onPrimary on filled
// buttons and in primary on all others.
QPushButton* button(const QString& text, const QString& name, const QString& kind, const QString& iconName, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setProperty("kind", kind);
    if (!iconName.isEmpty())
        b->setIcon(app_icon::icon(iconName, kind == QLatin1String("filled") ? AppTheme::onPrimary : AppTheme::primary));
    b->setMinimumHeight(AppTheme::size::fieldHeight);
    return b;
}

kit::BusyButton* busyButton(const QString& text, const QString& name, const QString& kind, const QString& iconName,
                            QWidget* parent) {
    auto* b = new kit::BusyButton(text, name, parent);
    // A kind is set only when it is not "filled".
    if (kind != QLatin1String("filled")) b->setKind(kind);
    if (!iconName.isEmpty())
        b->setIcon(app_icon::icon(iconName, kind == QLatin1String("filled") ? AppTheme::onPrimary : AppTheme::primary));
    b->setMinimumHeight(AppTheme::size::fieldHeight);
    return b;
}

// If no Navigator is found, nothing happens. The push is spawned, not awaited, so the function
// returns at once.
void pushRoute(QWidget* from, const routes::Route& route) {
    Navigator* nav = Navigator::of(from);
    if (!nav) return;
    async::spawn(nav->push(screens::open(route)));
}

QStringList Ui::suggestions(AssistantScreen* s) {
    // Set-up mode always offers the same three openings. Otherwise the suggestions come from the
    // page help for the page key, which may be empty.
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
    // Pulse cards come from the hub's "pulse" array and appear only outside set-up. Entries that
    // are not objects are skipped.
    if (!d.setup && pulse.is_array()) {
        bool any = false;
        for (const Json& p : pulse) {
            if (!p.is_object()) continue;
            any = true;
            const Json& prompt = json::field(p, "prompt");
            // A card sends its "prompt", or its "title" when the prompt is null.
            const QString text = prompt.is_null() ? fieldText(p, "title") : formatters::asString(prompt);
            col->addWidget(assistantPulseCard(p, [self, text] {
                if (self) self->send(text);
            }));
        }
        // The extra gap is added only when at least one card was shown.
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
    // The body is capped at the page width and sits inside a full-width frame row.
    body->setMaximumWidth(AppTheme::size::pageWidth);
    center->addWidget(body);
    return frame;
}

void Ui::useCapability(AssistantScreen* s, const rules::Capability& c) {
    // A capability that sends at once starts a turn. Any other capability fills the composer with
    // its text and leaves the cursor at the end, so the merchant can finish the message.
    if (c.sendsAtOnce) {
        s->send(c.text);
        return;
    }
    QPlainTextEdit* input = st(s).input;
    input->setPlainText(c.text);
    input->moveCursor(QTextCursor::End);
    input->setFocus();
}

void Ui::rebuildShortcuts(AssistantScreen* s) {
    auto& d = st(s);
    // In set-up the chip row is hidden, so nothing is built.
    if (d.setup) return;
    Self self(s);
    // turnChips is refilled with the skill and capability chips only, so sync disables those while
    // a turn runs. Mention chips are not in it and stay enabled.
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
            // The index is checked against the current list before erasing. For example, with
            // mentions [A, B], clicking the chip at index 1 removes B, and the rebuild leaves a
            // single chip for A.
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
            const QString name = fieldText(skill, "name");
            auto* chip = button(name, QStringLiteral("skillChip"), QStringLiteral("outlined"), QStringLiteral("live"));
            chip->setEnabled(!d.busy);
            QObject::connect(chip, &QPushButton::clicked, s, [self, name] {
                // A skill runs as a turn whose text is "/" followed by its name.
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
        // The clicked mention chip lives in this old row and rebuilds it from inside its own
        // clicked signal. deleteLater waits until control is back in the event loop before
        // deleting the row.
        old->deleteLater();
    }
    d.shortcuts->setWidget(row);
}

void Ui::rebuildEmpty(AssistantScreen* s) {
    auto& d = st(s);
    // The empty state shows only before the first entry; after it nothing draws it again.
    if (!d.conversation.empty()) return;
    // The old widget is hidden and deleted later, in the same way as the shortcut row.
    QWidget* old = d.emptyScroll->takeWidget();
    if (old) {
        old->hide();
        old->deleteLater();
    }
    d.emptyScroll->setWidget(emptyState(s));
}

// Marks the built widget of that entry stale, so the list builds it again on its next layout.
void Ui::touch(AssistantScreen* s, Id entry) { st(s).list->rebuild(entry); }

void Ui::touchWhere(AssistantScreen* s, bool (*offers)(const AssistantEntry&)) {
    auto& d = st(s);
    // Keys with no entry in the conversation, such as the intro and thinking rows, are never
    // rebuilt here.
    d.list->rebuildWhere([&d, offers](Key key) {
        const AssistantEntry* e = d.conversation.find(key);
        return e && offers(*e);
    });
}

void Ui::sync(AssistantScreen* s) {
    auto& d = st(s);
    std::vector<Key> keys;
    // The keys are the intro key in set-up, then every entry id oldest first, then the thinking
    // key while busy. That makes at most two more keys than entries.
    keys.reserve(d.conversation.size() + 2);
    if (d.setup) keys.push_back(kIntroKey);
    keys.insert(keys.end(), d.conversation.ids().begin(), d.conversation.ids().end());
    if (d.busy) keys.push_back(kThinkingKey);
    d.list->setKeys(keys);
    // The answer choices follow the end of the conversation and the turn in flight.
    const std::optional<Id> last = d.conversation.lastId();
    if (last != d.shownLast || d.busy != d.shownBusy) {
        // When the last entry or the busy flag changes, both the old and the new last entry are
        // rebuilt, if they offer choices. For example, when the last entry moves from 7 to 8,
        // entry 7 drops its choices and entry 8 shows them.
        for (const std::optional<Id>& id : {d.shownLast, last}) {
            const AssistantEntry* e = id ? d.conversation.find(*id) : nullptr;
            if (e && offersChoices(*e)) d.list->rebuild(*id);
        }
        d.shownLast = last;
        d.shownBusy = d.busy;
    }
    // Index 0 is the empty-state scroll area and index 1 is the list, in the order
    // buildConversation added them.
    d.stack->setCurrentIndex(d.conversation.empty() ? 0 : 1);
    const std::optional<QString> quota = rules::quotaLine(d.quota);
    d.quotaLine->setText(quota.value_or(QString()));
    // The quota line is hidden whenever rules::quotaLine has nothing to show.
    d.quotaLine->setVisible(quota.has_value());
    for (const QPointer<QPushButton>& chip : d.turnChips)
        if (chip) chip->setEnabled(!d.busy);
    d.sendButton->setEnabled(!d.busy);
}

}  // namespace assistant_ui

// ---------------------------------------------------------------------------------------------

namespace assistant_ui {
namespace {

// The app bar: the title with its line under it, the memory (or, in set-up, "later").
void buildAppBar(AssistantScreen* s, bool setup) {
    // Outside set-up, the memory button opens a sheet on the current hub with a callback that
    // reloads the hub. In set-up, a "later" button pops the screen instead.
    Self self(s);
    auto* titles = new QWidget;
    auto* tc = new QVBoxLayout(titles);
    tc->setContentsMargins(0, 0, 0, 0);
    tc->setSpacing(0);
    tc->addWidget(kit::label(s->title(), kit::TextRole::Title, kit::Tone::Ink, titles));
    tc->addWidget(kit::label(setup ? QStringLiteral("نجهّز متجرك عبر المحادثة — سؤالًا بسؤال")
                                   : QStringLiteral("يقرأ منتجاتك وطلباتك ويساعدك على بيع المزيد"),
                             kit::TextRole::Caption, kit::Tone::Muted, titles));
    s->setTitleWidget(titles);
    if (!setup) {
        auto* memory = new QPushButton;
        memory->setObjectName(QStringLiteral("assistantMemory"));
        memory->setProperty("kind", QStringLiteral("icon"));
        memory->setToolTip(QStringLiteral("شو بيعرف المساعد عنك"));
        memory->setIcon(app_icon::icon(QStringLiteral("lightbulb"), AppTheme::ink));
        memory->setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
        QObject::connect(memory, &QPushButton::clicked, s, [self] {
            if (!self) return;
            std::function<void()> reload = [self] {
                // The reload is spawned and not awaited, and it checks self again when it runs.
                if (self) async::spawn(loadHub(self));
            };
            async::spawn(showAssistantMemorySheet(self, st(self).hub, reload));
        });
        s->addAction(memory);
    }
    s->setPageKey(QStringLiteral("assistant"), kit::Page::Aid::Lesson);
    if (setup) {
        auto* later = new QPushButton(QStringLiteral("لاحقاً"));
        later->setObjectName(QStringLiteral("assistantLater"));
        later->setProperty("kind", QStringLiteral("text"));
        QObject::connect(later, &QPushButton::clicked, s, [self] {
            if (Navigator* nav = self ? Navigator::of(self) : nullptr) nav->pop();
        });
        s->addAction(later);
    }
}

// The conversation (or the empty state before it), the quota line and the shortcut chips.
void buildConversation(AssistantScreen* s, QWidget* body, QVBoxLayout* col, bool setup) {
    auto& d = st(s);
    Self self(s);
    // The empty-state scroll area must go in first so it is index 0, the page that sync shows
    // while the conversation is empty.
    d.stack = new QStackedWidget(body);
    d.emptyScroll = new QScrollArea;
    d.emptyScroll->setWidgetResizable(true);
    d.emptyScroll->setFrameShape(QFrame::NoFrame);
    d.stack->addWidget(d.emptyScroll);
    d.list = new ConversationList(
        [self](Key key, QWidget* pane) -> QWidget* { return self ? Ui::item(self, key, pane) : nullptr; });
    d.stack->addWidget(d.list);
    col->addWidget(d.stack, 1);

    d.quotaLine = kit::label(QString(), kit::TextRole::Caption, kit::Tone::Muted, body);
    d.quotaLine->setObjectName(QStringLiteral("assistantQuota"));
    d.quotaLine->setAlignment(Qt::AlignCenter);
    col->addWidget(d.quotaLine);

    d.shortcuts = new ChipScroll;
    d.shortcuts->setObjectName(QStringLiteral("assistantShortcuts"));
    d.shortcuts->setFrameShape(QFrame::NoFrame);
    d.shortcuts->setWidgetResizable(true);
    d.shortcuts->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row is exactly one chip high plus a small gap, with no vertical scrolling, which is why
    // ChipScroll turns vertical wheel motion into sideways scrolling.
    d.shortcuts->setFixedHeight(cs::chipRow + AppTheme::space::sm);
    d.shortcuts->setVisible(!setup);
    col->addWidget(d.shortcuts);
}

// The composer: the field (Enter sends), the mention button outside set-up, and send.
QHBoxLayout* buildComposer(AssistantScreen* s, bool setup) {
    auto& d = st(s);
    Self self(s);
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
    // Enter and the send button both send the whole plain text of the field. Any check of that
    // text is left to the turn.
    input->onSubmit = [self] {
        if (self) self->send(st(self).input->toPlainText());
    };
    d.input = input;
    bl->addWidget(input, 1);
    if (!setup) {
        // An icon: the "@" as text was cut by the icon button's padding.
        auto* mention = new QPushButton;
        mention->setIcon(app_icon::icon(QStringLiteral("mention"), AppTheme::muted, AppTheme::size::icon));
        mention->setObjectName(QStringLiteral("assistantMention"));
        mention->setProperty("kind", QStringLiteral("icon"));
        mention->setToolTip(QStringLiteral("أشر لمنتج"));
        mention->setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
        QObject::connect(mention, &QPushButton::clicked, s, [self] {
            // The picker runs as a spawned task, and the click returns at once.
            if (self) async::spawn(pickMention(self));
        });
        // Bottom alignment keeps the icon at the foot of the field as the field grows upward.
        bl->addWidget(mention, 0, Qt::AlignBottom);
    }
    composer->addWidget(box, 1);
    d.sendButton = new QPushButton;
    d.sendButton->setObjectName(QStringLiteral("assistantSend"));
    d.sendButton->setProperty("kind", QStringLiteral("filled"));
    d.sendButton->setToolTip(QStringLiteral("إرسال"));
    d.sendButton->setIcon(app_icon::icon(QStringLiteral("send"), AppTheme::onPrimary));
    // The button is also disabled by sync while a turn is in flight.
    d.sendButton->setFixedSize(cs::sendButton, cs::sendButton);
    QObject::connect(d.sendButton, &QPushButton::clicked, s, [self] {
        if (self) self->send(st(self).input->toPlainText());
    });
    composer->addWidget(d.sendButton, 0, Qt::AlignBottom);
    return composer;
}

}  // namespace
}  // namespace assistant_ui

AssistantScreen::AssistantScreen(bool setup, std::optional<QString> page, QWidget* parent)
    : kit::Page(setup ? QStringLiteral("تجهيز متجرك") : QStringLiteral("مساعد كافريل"), Body::Fill, parent),
      d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("assistantScreen"));
    d->setup = setup;
    d->page = std::move(page);
    // The four submit groups are owned by the screen, through Qt parenting, and live as long as it
    // does.
    d->applyLock = new kit::SubmitGroup(this);
    d->publishLock = new kit::SubmitGroup(this);
    d->decisions = new kit::SubmitGroup(this);
    d->setupLock = new kit::SubmitGroup(this);
    Self self(this);

    buildAppBar(this, setup);
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, sm);
    col->setSpacing(sm);
    buildConversation(this, body, col, setup);
    col->addLayout(buildComposer(this, setup));
    setBody(body);

    // These three calls read the widgets built just above, so they must follow the build steps.
    Ui::rebuildShortcuts(this);
    Ui::rebuildEmpty(this);
    Ui::sync(this);
    if (!setup) {
        // Outside set-up the hub is loaded in the background. Its skills and pulse feed the chips
        // and the empty state.
        async::spawn(loadHub(self));
    } else {
        // The opening set-up message is posted and runs on the next pass of the event loop, after
        // the constructor has returned, rather than starting a turn during construction.
        QTimer::singleShot(0, this, [self] {
            if (self) self->send(QStringLiteral("بدّي جهّز كافريل"));
        });
    }
}

AssistantScreen::~AssistantScreen() = default;

// The turn is spawned, so send returns before the turn has finished.
void AssistantScreen::send(const QString& text) { async::spawn(sendTurn(Self(this), text)); }

const std::vector<AssistantEntry>& AssistantScreen::messages() const { return d->conversation.entries(); }

ConversationList* AssistantScreen::conversation() const { return d->list; }

void AssistantScreen::appendReply(const Json& reply) {
    d->conversation.append(AssistantEntry::fromReply(reply));
    const Json& quota = json::field(reply, "quota");
    // The stored quota is replaced only when the reply carries a quota object. Otherwise the
    // previous quota stays.
    if (quota.is_object()) d->quota = quota;
    Ui::sync(this);
}
