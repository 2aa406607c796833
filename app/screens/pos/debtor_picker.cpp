/*
 * Builds the debtor picker, which has two views: a typing view and a picked card that replaces it.
 * The typing view holds a name field, a busy pulse, suggestion chips, a phone field and an offline
 * note. Each edit of the name reports the choice at once and restarts a single-shot debounce
 * timer; when it fires, a search runs with the field's text as it is then. Only the newest
 * search's answer becomes chips. A chip picks that customer, "change" unpicks, and every change
 * goes through emitChoice to the report callback. The first search runs on the first show, not at
 * construction.
 */
#include "screens/pos/debtor_picker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "core/api_client.h"
#include "core/api_exception.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "core/phone_text.h"
#include "kit/controls.h"
#include "screens/common/timing.h"
#include "screens/pos/counter_widgets.h"
#include "screens/pos/pos_style.h"
#include "services/debt_service.h"
#include "widgets/busy_pulse.h"
#include "widgets/card_frame.h"
#include "widgets/country_phone_field.h"
#include "kit/latest.h"

namespace {
// Shared by every picker; the constructor reads it once, so setSearchDelayForTest affects only
// pickers built after the call.
int debtorPickerSearchDelayMs = timing::kDebtorSearchMs;
}

struct DebtCustomerPicker::State {
    DebtCustomerPicker* self = nullptr;
    // May be empty; emitChoice checks it before calling.
    std::function<void(const DebtorChoice&)> report;
    QWidget* typing = nullptr;
    QLineEdit* name = nullptr;
    BusyPulse* busy = nullptr;
    QWidget* chips = nullptr;
    QHBoxLayout* chipRow = nullptr;
    kit::Label* offlineNote = nullptr;
    CardFrame* pickedBox = nullptr;
    kit::Label* pickedName = nullptr;
    kit::Label* pickedLine = nullptr;
    // Each keystroke restarts it, so three letters typed within one interval lead to a single
    // search.
    QTimer debounce;
    // The last number the phone field reported, stored as given; it is trimmed only when a choice
    // is built.
    QString phone;
    std::vector<DebtCustomer> suggestions;
    std::optional<DebtCustomer> picked;
    // Each search takes a ticket from it, so a slow older answer cannot replace the chips of a
    // newer one.
    kit::Latest searches;
    bool asked = false;  // the first suggestions were asked for

    // With a pick, the typed name is ignored, and the customer's own phone wins unless it is
    // absent or empty; then the typed phone is used. Without a pick, both come from what was
    // typed.
    void emitChoice() {
        DebtorChoice c;
        c.customer = picked;
        if (picked) {
            c.name = picked->name;
            c.phone = picked->phone && !picked->phone->isEmpty() ? *picked->phone : phone.trimmed();
        } else {
            c.name = name->text().trimmed();
            c.phone = phone.trimmed();
        }
        if (report) report(c);
    }

    // Old chips are cleared first, so an empty answer leaves no stale chips. A chip shows the
    // balance only when it is above zero.
    void showSuggestions() {
        kit::clearLayout(chipRow);
        int i = 0;
        for (const DebtCustomer& c : suggestions) {
            const bool owes = c.balance > 0;
            auto* chip = new QPushButton(owes ? c.name + QStringLiteral(" · ") + Fmt::money(c.balance, ApiClient::currency)
                                              : c.name);
            // Names run debtorChip0, debtorChip1, … in the order of the suggestions.
            chip->setObjectName(QStringLiteral("debtorChip%1").arg(i++));
            chip->setProperty("kind", QStringLiteral("outlined"));
            // Captured as a copy because the next search replaces the suggestions vector.
            const DebtCustomer picked_ = c;
            QObject::connect(chip, &QPushButton::clicked, self, [this, picked_] { pick(picked_); });
            chipRow->addWidget(chip);
        }
        // The stretch keeps the chips packed at the start of the row instead of spread across it.
        chipRow->addStretch(1);
        chips->setVisible(!suggestions.empty());
    }

    // A positive balance is shown in the warning tone. Otherwise the line shows the formatted
    // phone, or a muted "owes nothing" text when there is no phone.
    void pick(const DebtCustomer& c) {
        picked = c;
        pickedName->setText(c.name);
        if (c.balance > 0) {
            pickedLine->setText(QStringLiteral("عليه الآن ") + Fmt::money(c.balance, ApiClient::currency));
            pickedLine->setTone(kit::Tone::Warning);
        } else {
            pickedLine->setText(c.phone && !c.phone->isEmpty() ? phone_text::shown(*c.phone) : QStringLiteral("لا شيء عليه"));
            pickedLine->setTone(kit::Tone::Muted);
        }
        // The typing view is hidden rather than cleared, so the typed name and phone are still
        // there after an unpick.
        typing->hide();
        pickedBox->show();
        emitChoice();
    }

    // Reports again after clearing, so the caller falls back to the still-typed name and phone.
    void unpick() {
        picked.reset();
        pickedBox->hide();
        typing->show();
        emitChoice();
    }

    // Takes the text by value because the coroutine outlives the caller's string.
    QCoro::Task<> search(QString text) {
        const int seq = searches.ask();
        // Guards the await: the picker can be destroyed before the service answers.
        QPointer<DebtCustomerPicker> alive(self);
        busy->show();
        auto call = DebtService::pick(text);
        auto picking = async::attempt(std::move(call));
        auto answer = co_await std::move(picking);
        // A stale answer returns before hiding the pulse; the newest search hides it when it
        // finishes.
        if (!alive || !searches.isNewest(seq)) co_return;
        busy->hide();
        // Only a request that got no answer at all means the counter is offline.
        const bool offline = !answer && answer.failure().fromServer && !answer.failure().status;
        // Any failure, offline or not, becomes an empty list, which clears the earlier chips.
        std::vector<DebtCustomer> found = answer ? std::move(*answer) : std::vector<DebtCustomer>{};
        // Only the first kMaxSuggestions entries are kept, in the order the service sent them.
        if (found.size() > static_cast<size_t>(pos_style::kMaxSuggestions)) found.resize(pos_style::kMaxSuggestions);
        suggestions = std::move(found);
        offlineNote->setVisible(offline);
        showSuggestions();
    }
};

// Builds both views. The typing view is shown first and the picked card stays hidden until pick().
DebtCustomerPicker::DebtCustomerPicker(std::function<void(const DebtorChoice&)> report, QWidget* parent)
    : QWidget(parent), d(std::make_unique<State>()) {
    d->self = this;
    d->report = std::move(report);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    d->typing = new QWidget;
    auto* col = new QVBoxLayout(d->typing);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(pos_style::kRowGap);
    col->addWidget(kit::label(QStringLiteral("على حساب مَن؟"), kit::TextRole::CaptionStrong, kit::Tone::Muted));
    auto* nameRow = new QHBoxLayout;
    d->name = new QLineEdit;
    d->name->setObjectName(QStringLiteral("debtorName"));
    d->name->setPlaceholderText(QStringLiteral("اسم الزبون أو رقمه"));
    d->name->setFont(AppTheme::font(kit::TextRole::Body));
    d->name->setMinimumHeight(AppTheme::size::fieldHeight);
    nameRow->addWidget(d->name, 1);
    d->busy = new BusyPulse(AppTheme::primary);
    d->busy->setFixedSize(AppTheme::size::iconSm, AppTheme::size::iconSm);
    d->busy->hide();
    nameRow->addWidget(d->busy);
    col->addLayout(nameRow);

    d->chips = new QWidget;
    d->chipRow = new QHBoxLayout(d->chips);
    d->chipRow->setContentsMargins(0, 0, 0, 0);
    d->chips->hide();
    col->addWidget(d->chips);

    CountryPhoneField::Options phoneOptions;
    phoneOptions.label = QStringLiteral("رقم هاتفه (اختياري)");
    phoneOptions.help = QStringLiteral("زبون جديد؟ الاسم يكفي، والرقم لتذكيره عبر واتساب");
    phoneOptions.defaultCountry = QStringLiteral("SY");
    auto* phone = new CountryPhoneField(
        [this](const QString& number) {
            d->phone = number;
            d->emitChoice();
        },
        phoneOptions);
    phone->setObjectName(QStringLiteral("debtorPhone"));
    col->addWidget(phone);

    d->offlineNote = kit::paragraph(QStringLiteral("دون إنترنت: اكتب الاسم (والرقم) — يُحفظ عنده عندما يعود الاتصال."),
                                    kit::TextRole::CaptionStrong, kit::Tone::Warning);
    d->offlineNote->setObjectName(QStringLiteral("debtorOffline"));
    d->offlineNote->hide();
    col->addWidget(d->offlineNote);
    outer->addWidget(d->typing);

    d->pickedBox = new CardFrame;
    d->pickedBox->setObjectName(QStringLiteral("debtorPicked"));
    d->pickedBox->setFill(AppTheme::tileBg(AppTheme::primary));
    auto* box = new QHBoxLayout(d->pickedBox);
    auto* texts = new QVBoxLayout;
    d->pickedName = kit::label({}, kit::TextRole::Headline);
    d->pickedLine = kit::label({}, kit::TextRole::Caption, kit::Tone::Muted);
    texts->addWidget(d->pickedName);
    texts->addWidget(d->pickedLine);
    box->addLayout(texts, 1);
    auto* change = new QPushButton(QStringLiteral("غيّر"));
    change->setObjectName(QStringLiteral("debtorUnpick"));
    change->setProperty("kind", QStringLiteral("text"));
    // Unpicking keeps the earlier typed text.
    connect(change, &QPushButton::clicked, this, [this] { d->unpick(); });
    box->addWidget(change);
    d->pickedBox->hide();
    outer->addWidget(d->pickedBox);

    d->debounce.setSingleShot(true);
    d->debounce.setInterval(debtorPickerSearchDelayMs);
    // Reads the name when the timer fires, so the search uses the text as it is at the end of the
    // pause.
    connect(&d->debounce, &QTimer::timeout, this, [this] { async::spawn(d->search(d->name->text())); });
    // textEdited fires only for user edits, so setting the text from code neither reports nor
    // searches. The choice goes out before the search so the caller already has the typed name.
    connect(d->name, &QLineEdit::textEdited, this, [this] {
        d->emitChoice();
        d->debounce.start();
    });
}

DebtCustomerPicker::~DebtCustomerPicker() = default;

// The first suggestions are asked for when the picker is first shown, not when it is
// built: a checkout builds it hidden, and a cash or card sale never needs them.
void DebtCustomerPicker::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // It appears when the merchant chose to sell on account: the name is what comes next.
    if (!event->spontaneous() && !d->typing->isHidden()) d->name->setFocus();
    // asked makes this block run only on the first show; later shows only refocus the field.
    if (d->asked) return;
    d->asked = true;
    // Skipped when a debounced search has already been asked, so typing before the first show does
    // not trigger an extra search.
    if (!d->searches.askedYet()) async::spawn(d->search(d->name->text()));
}

// Sets the shared delay that constructors read.
void DebtCustomerPicker::setSearchDelayForTest(int ms) { debtorPickerSearchDelayMs = ms; }
