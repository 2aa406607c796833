/*
 * Builds the description-writer panel: a row of tone chips made from kTones, a busy button, a hint
 * line and an error line, all tracked in the private State. A chip click sets the tone. The button
 * runs State::write through kit::runSubmit; write copies the inputs, awaits
 * AiWriterService::productContent and passes the answer's data object to the form's callback.
 * Every change ends in refresh, which redraws the chips, the button's enabled state, the hint and
 * the error from State.
 */
#include "screens/ai_tools/writer_button.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "core/async.h"
#include "core/attempt.h"
#include "models/ai_tools_rules.h"
#include "screens/ai_tools/ai_tools_style.h"
#include "screens/common/utf8.h"
#include "services/ai_import_service.h"
#include "ui/app_icon.h"
#include "widgets/choice_chip.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "widgets/card_frame.h"

namespace {

struct WritingTone {
    const char* key;
    const char* label;
};
// Order matters: refresh matches chip i to kTones[i], so the chips must be created in this order.
constexpr WritingTone kTones[] = {{"simple", "بسيط"}, {"warm", "ودّي"}, {"luxury", "راقي"}, {"playful", "مرح"}};
}  // namespace

// Holds the inputs set through the constructor and setters, the chosen tone, the last outcome
// (done, usedImage, error) and the widgets that refresh writes to.
struct AiWriteButton::State {
    QString name;
    std::optional<double> price;
    std::optional<QString> imagePath;
    std::optional<QString> productId;
    OnResult onResult;
    QString tone = QStringLiteral("simple");
    // done is reset at the start of each write and set only on success; usedImage keeps its last
    // value until the next success overwrites it.
    bool done = false;
    bool usedImage = false;
    QString error;

    std::vector<ChoiceChip*> chips;
    kit::BusyButton* button = nullptr;
    kit::Label* hint = nullptr;
    kit::Label* errorLine = nullptr;

    // A photo counts as known when either a local image path or a product id is set; only the hint
    // uses this.
    bool hasPhoto() const { return imagePath.has_value() || productId.has_value(); }

    // Asks for the description in the tone chosen; the answer goes to the form, a failure
    // under the button.
    static QCoro::Task<> write(QPointer<AiWriteButton> self);
};

QCoro::Task<> AiWriteButton::State::write(QPointer<AiWriteButton> self) {
    if (!self) co_return;
    State& s = *self->d;
    // Clearing error and done and refreshing before the call hides the previous outcome while the
    // request runs.
    s.error.clear();
    s.done = false;
    self->refresh();
    // The inputs are copied into locals before the await, so the request uses the values at the
    // moment of the press even if the setters change State meanwhile.
    const std::optional<QString> image = s.imagePath;
    const QString name = s.name.trimmed();
    const std::optional<double> price = s.price;
    const std::optional<QString> productId = s.productId;
    const QString tone = s.tone;
    auto call = AiWriterService::productContent(image, name, price, productId, tone);
    auto calling = async::attempt(std::move(call));
    auto answer = co_await std::move(calling);
    // The widget can be destroyed during the call; the QPointer is then null and the answer is
    // dropped. State is looked up again after the await rather than reusing s.
    if (!self) co_return;
    State& after = *self->d;
    if (!answer) {
        after.error = answer.error();
        self->refresh();
        co_return;
    }
    // A missing or non-object data field still reaches the callback, as an empty object.
    const Json data = json::field(*answer, "data");
    const Json result = data.is_object() ? data : Json::object();
    if (after.onResult) after.onResult(result);
    // onResult runs form code that may delete this widget, so self is checked again before State
    // is touched.
    if (!self) co_return;
    self->d->done = true;
    // Only a used_image that is exactly JSON true counts; any other value, or none, gives false.
    self->d->usedImage = json::field(*answer, "used_image") == Json(true);
    self->refresh();
}

AiWriteButton::AiWriteButton(QString name, std::optional<double> price, std::optional<QString> imagePath,
                             std::optional<QString> productId, OnResult onResult, QWidget* parent)
    : QWidget(parent), d(std::make_unique<State>()) {
    setObjectName(QStringLiteral("aiWriteButton"));
    d->name = std::move(name);
    d->price = price;
    d->imagePath = std::move(imagePath);
    d->productId = std::move(productId);
    d->onResult = std::move(onResult);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new CardFrame;
    panel->setFill(AppTheme::tileBg(AppTheme::primary));
    panel->setBorderless();
    outer->addWidget(panel);
    auto* col = new QVBoxLayout(panel);
    col->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
    col->setSpacing(AppTheme::space::sm);
    col->addWidget(kit::label(u("نبرة الوصف"), kit::TextRole::CaptionStrong, kit::Tone::Muted));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(AppTheme::space::xs);
    // The lambdas capture a QPointer rather than this, so a click or a finishing task after
    // destruction returns early.
    QPointer<AiWriteButton> self(this);
    for (const WritingTone& t : kTones) {
        const QString key = QString::fromLatin1(t.key);
        auto* chip = new ChoiceChip(u(t.label), QStringLiteral("tone_") + key);
        connect(chip, &QPushButton::clicked, this, [self, key] {
            if (!self) return;
            self->d->tone = key;
            self->refresh();
        });
        d->chips.push_back(chip);
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    col->addLayout(chips);

    d->button = new kit::BusyButton(u("اكتب لي الوصف"), QStringLiteral("aiWriteRun"));
    d->button->setIcon(app_icon::icon(QStringLiteral("sparkle"), AppTheme::onPrimary));
    col->addWidget(d->button);
    d->hint = kit::paragraph(QString(), kit::TextRole::Caption, kit::Tone::Muted);
    d->hint->setObjectName(QStringLiteral("aiWriteHint"));
    col->addWidget(d->hint);
    d->errorLine = kit::paragraph(QString(), kit::TextRole::CaptionStrong, kit::Tone::Danger);
    d->errorLine->setObjectName(QStringLiteral("aiWriteError"));
    col->addWidget(d->errorLine);

    kit::SubmitWork work = [self] { return State::write(self); };
    connect(d->button, &QPushButton::clicked, this, [self, work] {
        if (!self) return;
        // self and work are coroutine parameters rather than lambda captures, so they are copied
        // into the coroutine frame and outlive the temporary lambda.
        async::spawn([](QPointer<AiWriteButton> self, kit::SubmitWork work) -> QCoro::Task<> {
            QPointer<QAbstractButton> button(self->d->button);
            auto running = kit::runSubmit(button, std::move(work));
            (void)co_await std::move(running);
            // Once the submit ends, refresh reapplies the enabled state that it skipped while the
            // button was busy.
            if (self) self->refresh();
        }(self, work));
    });
    refresh();
}

AiWriteButton::~AiWriteButton() = default;

void AiWriteButton::setName(const QString& name) {
    d->name = name;
    refresh();
}

// The price plays no part in refresh, so no redraw follows; it is read only at the next write.
void AiWriteButton::setPrice(std::optional<double> price) { d->price = price; }

void AiWriteButton::setImagePath(std::optional<QString> imagePath) {
    d->imagePath = std::move(imagePath);
    refresh();
}

QString AiWriteButton::tone() const { return d->tone; }

void AiWriteButton::refresh() {
    for (size_t i = 0; i < d->chips.size(); ++i) d->chips[i]->setChecked(d->tone == QLatin1String(kTones[i].key));
    const bool ready = writer_rules::ready(d->name);
    // While the button is busy, its enabled state is left alone so the running press is not
    // disturbed; readiness depends on the name alone.
    if (!d->button->isBusy()) d->button->setEnabled(ready);
    // writer_rules::hint chooses the text and look from readiness, the last outcome and whether a
    // photo is known; the switch maps each look to a caption role and tone.
    const writer_rules::Hint hint = writer_rules::hint(ready, d->done, d->usedImage, d->hasPhoto());
    d->hint->setText(hint.text);
    switch (hint.look) {
    case writer_rules::HintLook::Plain:
        d->hint->setRole(kit::TextRole::Caption);
        d->hint->setTone(kit::Tone::Muted);
        break;
    case writer_rules::HintLook::Done:
        d->hint->setRole(kit::TextRole::CaptionStrong);
        d->hint->setTone(kit::Tone::Success);
        break;
    case writer_rules::HintLook::Warning:
        d->hint->setRole(kit::TextRole::CaptionStrong);
        d->hint->setToneColor(ai_tools_palette::amber);
        break;
    }
    // The error line is hidden whenever error is empty, which write ensures at the start of each
    // press.
    d->errorLine->setText(d->error);
    d->errorLine->setVisible(!d->error.isEmpty());
}
