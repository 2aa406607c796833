/*
 * Shows and saves the welcome discount of the store's referral programme, and builds the referral
 * page from that card and a list of referral links. ReferralProgramCard keeps the loaded programme
 * and the two typed amounts in its Impl, and rebuilds its whole column through render() after
 * every change, so the widgets hold no state of their own. load() fetches the programme in the
 * background and tags each request with a sequence number. save() parses the typed text, checks it
 * and runs the upload through the kit's submit runner on the current save button.
 */
#include "screens/analytics/referral_links_screen.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <optional>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "models/traffic_records.h"
#include "screens/analytics/store_links_list.h"
#include "services/traffic_service.h"
#include "widgets/choice_chip.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "ui/snack.h"
#include "widgets/app_switch.h"
#include "widgets/card_frame.h"
#include "widgets/section_card.h"
#include "widgets/shimmer.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;

namespace {

// Whole numbers without decimals (10.0 reads 10), others in their shortest form.
QString num(double x) { return Fmt::trimNum(x); }

// Builds a left-to-right number field preset with the given text. The validator below is parented
// to the field, so it is deleted with it.
QLineEdit* numberField(const QString& objectName, const QString& text, const QString& hint) {
    auto* f = kit::ltrField(objectName, hint);
    f->setText(text);
    f->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Digits (Latin or Arabic-Indic) and the point, as the merchant types them.
    f->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9٠-٩.٫]*")), f));
    return f;
}

}  // namespace

// Holds everything render() needs to rebuild the card. program stays empty until the first
// successful load, and loadError is set only when a load fails. When both are empty, the card is
// loading.
struct ReferralProgramCard::Impl {
    std::optional<ReferralProgram> program;
    std::optional<QString> loadError;
    // The amounts are kept as typed text rather than in program. A re-render after a chip or
    // switch change can then put the merchant's unsaved typing back into the new fields.
    QString valueText;
    QString minText;
    // Each load() increments this counter. A finished request whose ticket no longer matches is
    // dropped, so a slow older answer cannot overwrite a newer one.
    int seq = 0;
    QVBoxLayout* column = nullptr;
    // Points at the button of the current render only. render() clears it first, and save()
    // refuses to run without it.
    kit::BusyButton* saveButton = nullptr;

    QWidget* typeChips(ReferralProgramCard* q);
    QWidget* amountFields(ReferralProgramCard* q);
};

ReferralProgramCard::ReferralProgramCard(QWidget* parent) : QWidget(parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("referralProgramCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new CardFrame;
    outer->addWidget(card);
    d->column = new QVBoxLayout(card);
    d->column->setContentsMargins(space::lg, space::lg, space::lg, space::lg);
    d->column->setSpacing(space::md);
    // Starts the first fetch at once. Until it answers, render() shows the skeleton because
    // neither program nor loadError is set.
    load();
}

ReferralProgramCard::~ReferralProgramCard() = default;

void ReferralProgramCard::load() {
    // Clearing the error before rendering turns a failed card back into the skeleton while a retry
    // runs. A programme that has already loaded stays on screen.
    d->loadError.reset();
    render();
    const int ticket = ++d->seq;
    QPointer<ReferralProgramCard> self(this);
    async::spawn([](QPointer<ReferralProgramCard> self, int ticket) -> QCoro::Task<> {
        auto call = TrafficService::program();
        auto loading = async::attempt(std::move(call));
        auto answer = co_await std::move(loading);
        // Either the widget was destroyed during the await or a newer load() has started. In both
        // cases this answer is ignored.
        if (!self || ticket != self->d->seq) co_return;
        if (!answer) {
            // No default record here: saving one would overwrite the store's programme.
            self->d->loadError = answer.error();
            self->render();
            co_return;
        }
        const ReferralProgram& p = *answer;
        self->d->program = p;
        // An unset or zero value offers 10 as a starting point, and a zero minimum order shows as
        // an empty field. For example, value 12.0 becomes "12" and minOrder 0 becomes "".
        self->d->valueText = p.value > 0 ? num(p.value) : QStringLiteral("10");
        self->d->minText = p.minOrder > 0 ? num(p.minOrder) : QString();
        self->render();
    }(self, ticket));
}

namespace {

// The card's shape while the programme loads.
QWidget* programSkeleton() {
    auto* blocks = new QWidget;
    auto* b = new QVBoxLayout(blocks);
    b->setContentsMargins(0, 0, 0, 0);
    b->setSpacing(space::sm);
    b->addWidget(new SkeletonBox(48));
    b->addWidget(new SkeletonBox(42));
    b->addWidget(new SkeletonBox(46));
    // The shimmer wraps the blocks widget and is the widget returned, so the three placeholder
    // rows animate together.
    auto* pulse = new Shimmer(blocks);
    pulse->setObjectName(QStringLiteral("programSkeleton"));
    return pulse;
}

// A field under its caption (named after the field, + "Label"), with a hint below.
QWidget* programField(const QString& caption, QLineEdit* field, const QString& hint) {
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(space::xs);
    QWidget* captioned = kit::captioned(caption, field);
    if (auto* name = captioned->findChild<QLabel*>()) name->setObjectName(field->objectName() + QStringLiteral("Label"));
    v->addWidget(captioned);
    // A hint line is added only when one is given. Of the two amount fields, only the minimum
    // order passes a hint.
    if (!hint.isEmpty()) v->addWidget(kit::label(hint, TextRole::Caption, Tone::Hint));
    return box;
}

}  // namespace

// A percentage or a fixed amount.
QWidget* ReferralProgramCard::Impl::typeChips(ReferralProgramCard* q) {
    QPointer<ReferralProgramCard> self(q);
    auto* types = new QWidget;
    auto* row = new QHBoxLayout(types);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(space::sm);
    // The group is owned by the row widget and makes the two chips mutually exclusive.
    auto* group = new QButtonGroup(types);
    const std::pair<QString, QString> choices[] = {{QStringLiteral("percent"), QStringLiteral("نسبة ٪")},
                                                   {QStringLiteral("fixed"), QStringLiteral("مبلغ ثابت")}};
    for (const auto& [key, text] : choices) {
        auto* chip = new ChoiceChip(text, QStringLiteral("type_") + key);
        chip->setCheckable(true);
        // If the stored type matches neither key, no chip starts checked.
        chip->setChecked(program->type == key);
        group->addButton(chip);
        const QString chosen = key;
        QObject::connect(chip, &QPushButton::clicked, q, [self, chosen] {
            // Clicking the chip already in force does nothing. A real change re-renders, so the
            // value caption switches between the currency and the percent sign.
            if (!self || !self->d->program || self->d->program->type == chosen) return;
            self->d->program->type = chosen;
            self->render();
        });
        row->addWidget(chip);
    }
    row->addStretch(1);
    return types;
}

// The discount's value and the smallest order it applies to.
QWidget* ReferralProgramCard::Impl::amountFields(ReferralProgramCard* q) {
    const QString currency = ApiClient::currency;
    auto* fields = new QWidget;
    auto* f = new QHBoxLayout(fields);
    f->setContentsMargins(0, 0, 0, 0);
    f->setSpacing(space::md);
    auto* value = numberField(QStringLiteral("programValue"), valueText, QString());
    // Each keystroke updates the Impl copy immediately. Nothing is parsed until save().
    QObject::connect(value, &QLineEdit::textChanged, q, [this](const QString& t) { valueText = t; });
    auto* minOrder = numberField(QStringLiteral("programMinOrder"), minText, QString());
    QObject::connect(minOrder, &QLineEdit::textChanged, q, [this](const QString& t) { minText = t; });
    // The caption follows the chosen type. A "fixed" discount is shown in the store currency, and
    // any other type is read as a percentage.
    f->addWidget(programField(program->type == QLatin1String("fixed") ? QStringLiteral("القيمة (") + currency + QStringLiteral(")")
                                                                      : QStringLiteral("القيمة (٪)"),
                              value, QString()),
                 1);
    f->addWidget(programField(QStringLiteral("أقل طلب (") + currency + QStringLiteral(")"), minOrder,
                              QStringLiteral("فارغ = بلا حدّ")),
                 1);
    return fields;
}

void ReferralProgramCard::render() {
    QVBoxLayout* col = d->column;
    // Every render starts from an empty column, and all widgets below are rebuilt from Impl state.
    kit::clearLayout(col);
    d->saveButton = nullptr;
    QPointer<ReferralProgramCard> self(this);

    if (!d->program && !d->loadError) {
        col->addWidget(programSkeleton());
        return;
    }
    // The save button is created in both the error state and the loaded state, so the card keeps
    // the same shape.
    auto* save = new kit::BusyButton(QStringLiteral("حفظ"), QStringLiteral("saveProgram"));
    d->saveButton = save;
    if (!d->program) {
        auto* error = kit::paragraph(*d->loadError, TextRole::Body, Tone::Danger);
        error->setObjectName(QStringLiteral("programError"));
        col->addWidget(error);
        auto* retry = kit::link(QStringLiteral("إعادة المحاولة"), QStringLiteral("programRetry"));
        connect(retry, &QPushButton::clicked, this, [self] {
            if (self) self->load();
        });
        col->addWidget(retry, 0, Qt::AlignLeading);
        // No programme read: nothing may be saved over the store's own.
        save->setEnabled(false);
        col->addWidget(save);
        return;
    }

    ReferralProgram& p = *d->program;
    auto* toggle = new AppSwitchListTile(
        QStringLiteral("خصم ترحيبي (اختياري)"), p.welcomeEnabled,
        [self](bool on) {
            if (!self || !self->d->program) return;
            self->d->program->welcomeEnabled = on;
            self->render();
        },
        QStringLiteral("الزبون الجديد الذي يدخل من رابط إحالة يحصل على خصم على أول طلب. يُحسب تلقائيًا عند الدفع، ومرة واحدة لكل زبون."));
    toggle->setObjectName(QStringLiteral("welcomeSwitch"));
    col->addWidget(toggle);
    // The type chips and amount fields exist only while the welcome discount is on. Their typed
    // text survives in Impl while they are hidden.
    if (p.welcomeEnabled) {
        col->addWidget(d->typeChips(this));
        col->addWidget(d->amountFields(this));
    }
    connect(save, &QPushButton::clicked, this, [self] {
        if (self) self->save();
    });
    col->addWidget(save);
}

void ReferralProgramCard::save() {
    // Does nothing before a programme has loaded, when no button is rendered, or while a previous
    // save is still busy.
    if (!d->program || !d->saveButton || d->saveButton->isBusy()) return;
    ReferralProgram& p = *d->program;
    // Text that does not parse counts as zero. An empty value with the discount on is refused
    // below, while an empty minimum order is sent as 0. The parsed numbers are written into
    // program even when the check then fails.
    p.value = formatters::parseTypedNumber(d->valueText.trimmed()).value_or(0);
    p.minOrder = formatters::parseTypedNumber(d->minText.trimmed()).value_or(0);
    if (p.welcomeEnabled && !(p.value > 0)) {
        common::showAppSnack(this, QStringLiteral("اكتب قيمة الخصم"), true);
        return;
    }
    QPointer<ReferralProgramCard> self(this);
    // The coroutine works on its own copy, so later edits do not change what is being sent. The
    // server's answer then replaces program.
    const ReferralProgram sending = p;
    kit::SubmitWork work = [self, sending]() -> QCoro::Task<> {
        auto call = TrafficService::saveProgram(sending);
        const ReferralProgram saved = co_await std::move(call);
        if (!self) co_return;
        self->d->program = saved;
        common::showAppSnack(self, QStringLiteral("حُفظت إعدادات الإحالة"));
    };
    QPointer<QAbstractButton> button(d->saveButton);
    // The work runs through kit::runSubmit with the button that was current when save started. The
    // button is held through a QPointer because a re-render deletes it.
    async::spawn([](QPointer<QAbstractButton> button, kit::SubmitWork work) -> QCoro::Task<> {
        auto sending = kit::runSubmit(button, std::move(work));
        (void)co_await std::move(sending);
    }(button, std::move(work)));
}

// The referral page places the programme card above a list of links of kind "referral". The
// stretch keeps both at the top of the scroll area.
ReferralLinksScreen::ReferralLinksScreen(QWidget* parent)
    : kit::Page(QStringLiteral("روابط الإحالة"), Body::Scroll, parent) {
    setObjectName(QStringLiteral("referralLinksScreen"));
    setPageKey(QStringLiteral("referrals"), Aid::Lesson);
    column()->addWidget(new ReferralProgramCard);
    column()->addWidget(new SectionCard(QStringLiteral("روابطك"), new StoreLinksList(QStringLiteral("referral"))));
    column()->addStretch(1);
}
