/*
 * Gives the digital hub's tabs their shared helpers. It turns a failure into display text, copies
 * text with a confirmation snack, and runs export and action tasks that report only while their
 * widget survives. It also offers a searchable customer picker shown in an app sheet, the HubTab
 * base, and card, row and end-text builders. The runners and the picker keep a QPointer across
 * each co_await, so a widget destroyed while a request is pending is not touched after it. HubTab
 * puts a body column in a scroll area inside a kit::LoadView, and subclasses fill that column from
 * their load callbacks.
 */
#include "screens/digital/hub_common.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/api_exception.h"
#include "platform/platform.h"
#include "screens/digital/digital_style.h"
#include "services/customers_service.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "kit/latest.h"
#include "kit/load_view.h"
#include "widgets/progress_line.h"
#include "ui/snack.h"
#include "widgets/list_skeleton.h"
#include "widgets/card_frame.h"
#include "widgets/section_card.h"

namespace digital_hub_ui {

// Only a failure marked fromServer passes its own message through; every other failure reads as
// kHubError.
QString handle(const async::Failure& failure) { return failure.fromServer ? failure.message : kHubError; }

void copy(QWidget* place, const QString& text) {
    platform::clipboard().setText(text);
    // The clipboard is set either way; the snack appears only when place is non-null and visible,
    // so a copy from a hidden widget is silent.
    if (place && place->isVisible()) common::showAppSnack(place, QStringLiteral("نُسخ ✓"));
}

QCoro::Task<> runExport(QPointer<QWidget> place, std::function<QCoro::Task<>()> operation) {
    // operation() is called here, before the await, so the export starts at once; attempt turns a
    // thrown exception into a result that can be tested.
    auto running = async::attempt(operation());
    auto result = co_await std::move(running);
    // Success shows nothing here; a failure is reported only while place still exists and is
    // visible, with the server's message or the fixed download text.
    if (result || !place || !place->isVisible()) co_return;
    const QString text = result.failure().fromServer ? result.failure().message : QStringLiteral("لم يُنزَّل الملف.");
    common::showAppSnack(place, text, true);
}

QCoro::Task<bool> announce(QPointer<QWidget> place, QCoro::Task<QString> action) {
    auto running = async::attempt(std::move(action));
    auto result = co_await std::move(running);
    // The widget may have been destroyed during the await; false then also tells the caller there
    // is nothing to refresh.
    if (!place) co_return false;
    if (!result) {
        // Failures use the error style (third argument true) with the text chosen by handle.
        common::showAppSnack(place, handle(result.failure()), true);
        co_return false;
    }
    // On success the string the action returned is shown as it is.
    common::showAppSnack(place, *result);
    co_return true;
}

namespace {

// The customer picker: a search field, a thin progress line while a search runs, and the
// results; every keystroke searches, and only the newest search's answer is shown.
class CustomerPicker : public QWidget {
public:
    // Rows are inserted above a trailing stretch in rows_, so results pack at the top of the
    // scroll area.
    CustomerPicker() {
        setObjectName(QStringLiteral("customerPicker"));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg);
        col->setSpacing(AppTheme::space::sm);
        search_ = new QLineEdit;
        search_->setObjectName(QStringLiteral("customerPickerSearch"));
        search_->setPlaceholderText(QStringLiteral("اسم أو رقم الزبون"));
        col->addWidget(search_);
        progress_ = new ProgressLine(1.0);
        progress_->setObjectName(QStringLiteral("customerPickerBusy"));
        col->addWidget(progress_);
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* holder = new QWidget;
        rows_ = new QVBoxLayout(holder);
        rows_->setContentsMargins(0, 0, 0, 0);
        rows_->setSpacing(0);
        rows_->addStretch(1);
        scroll->setWidget(holder);
        col->addWidget(scroll, 1);
        QWidget* window = QApplication::activeWindow();
        // The height is a share of the active window with a floor: a window 800 tall and a share
        // of 0.6 would give 480, used only if it is above pickerMinHeight; with no active window
        // the floor alone applies.
        const int tall = window ? static_cast<int>(window->height() * digital_style::pickerShare) : 0;
        setMinimumHeight(std::max(digital_style::pickerMinHeight, tall));
        // Every text change spawns a fresh search without cancelling earlier ones; find's ticket
        // decides which answer is displayed.
        connect(search_, &QLineEdit::textChanged, this, [this] { async::spawn(find()); });
        // A first search runs with the empty query so the list is filled before the user types.
        async::spawn(find());
        search_->setFocus();
    }

private:
    QCoro::Task<> find() {
        QPointer<CustomerPicker> self(this);
        // Each call takes a new ticket. After the await, an answer whose ticket is no longer seq_
        // has been overtaken and is dropped: typing "a" then "ab" gives tickets 1 and 2, and if 1
        // answers last it is ignored.
        const int ticket = ++seq_;
        progress_->setVisible(true);
        const QString text = search_->text().trimmed();
        auto call = async::attempt(CustomersService::list(text));
        auto answer = co_await std::move(call);
        // The sheet may be closed and the picker deleted before the answer arrives.
        if (!self) co_return;
        if (ticket != seq_) co_return;
        // Only the newest search hides the progress line, so it stays visible until that search
        // answers.
        progress_->setVisible(false);
        // A failed newest search hides the line but keeps the previous rows and shows no error.
        if (answer) show(answer->items);
    }

    void show(const std::vector<Customer>& customers) {
        // The closing stretch stays.
        kit::clearLayout(rows_, {.keepTrailing = 1, .deleteNow = false});
        // An empty result leaves a single centred muted notice above the stretch.
        if (customers.empty()) {
            auto* none = kit::label(QStringLiteral("لم نعثر على زبون."), AppTheme::TextRole::Body, AppTheme::Tone::Muted);
            none->setObjectName(QStringLiteral("customerPickerNone"));
            none->setAlignment(Qt::AlignCenter);
            rows_->insertWidget(0, none);
            return;
        }
        int at = 0;
        for (const Customer& c : customers) {
            // Each row captures its own guard and a copy of the customer, so a tap closes the
            // sheet with that customer as its result, and does nothing once the picker is gone.
            QPointer<CustomerPicker> self(this);
            const Customer picked = c;
            kit::LinkRowOptions options;
            options.subtitleLtr = true;
            QWidget* row = kit::linkRow(QStringLiteral("customerPickerRow"), QStringLiteral("person"), c.name,
                                        c.phone.value_or(QString()),
                                        [self, picked] {
                                            if (self) app_sheet::closeWith<Customer>(self, picked);
                                        },
                                        options);
            // at counts up from 0, so rows keep the service's order above the stretch.
            rows_->insertWidget(at++, row);
        }
    }

    QLineEdit* search_;
    ProgressLine* progress_;
    QVBoxLayout* rows_;
    // The ticket counter for find; it only grows.
    int seq_ = 0;
};

}  // namespace

// The sheet's optional is empty when it is dismissed without a row calling closeWith.
QCoro::Task<std::optional<Customer>> pickCustomer(QWidget* place) {
    auto* picker = new CustomerPicker;
    app_sheet::SheetOptions options;
    options.backgroundColor = AppTheme::surface;
    auto showing = app_sheet::showAppSheet<Customer>(place, picker, options);
    std::optional<Customer> chosen = co_await std::move(showing);
    co_return chosen;
}

// The body column sits in a scroll area that the LoadView wraps with a CardsSkeleton; its error
// view is compact and named objectName + "Error".
HubTab::HubTab(const QString& objectName, QWidget* parent) : QWidget(parent) {
    setObjectName(objectName);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    body_ = new QVBoxLayout(content);
    body_->setContentsMargins(AppTheme::space::gutter, AppTheme::space::md, AppTheme::space::gutter, AppTheme::space::md);
    body_->setSpacing(digital_style::cardGap);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    view_ = new kit::LoadView(scroll, new CardsSkeleton(false, 3, 3));
    view_->setErrorLook(kit::LoadView::ErrorLook::Compact);
    view_->setErrorName(objectName + QStringLiteral("Error"));
    outer->addWidget(view_);
}

void HubTab::forget() { view_->forget(); }

// Each fill in the tabs calls this first and rebuilds the whole body.
void HubTab::clearBody() { kit::clearLayout(body_); }

// content is an out-parameter set before either branch, so the caller always gets the inner column
// to fill, whichever card type is returned.
QWidget* hubCard(const QString& objectName, const QString& title, QVBoxLayout** content, QWidget* trailing) {
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, AppTheme::space::sm, 0, 0);
    col->setSpacing(AppTheme::space::sm);
    *content = col;
    // Only a card with neither a title nor a trailing control takes the plain CardFrame path; a
    // trailing control alone still yields a SectionCard.
    if (title.isEmpty() && !trailing) {
        // No heading: no empty band above the content either.
        auto* card = new CardFrame;
        card->setObjectName(objectName);
        auto* frame = new QVBoxLayout(card);
        frame->setContentsMargins(AppTheme::space::md, AppTheme::space::xs, AppTheme::space::md, AppTheme::space::sm);
        frame->addWidget(inner);
        return card;
    }
    // A Latin heading ("Webhooks") still stands at the start of the right-to-left card: the
    // mark gives its paragraph the card's direction.
    const QString heading = title.isRightToLeft() ? title : QString(QChar(0x200F)) + title;
    auto* card = new SectionCard(heading, inner, trailing);
    card->setObjectName(objectName);
    return card;
}

QWidget* hubRow(const QString& objectName, const QString& title, const QString& subtitle, QWidget* trailing,
                bool subtitleLtr) {
    auto* row = new QWidget;
    row->setObjectName(objectName);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, AppTheme::space::xs, 0, AppTheme::space::xs);
    h->setSpacing(AppTheme::space::sm);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(AppTheme::space::xxs);
    auto* t = kit::label(title, AppTheme::TextRole::BodyStrong);
    t->setObjectName(objectName + QStringLiteral("Title"));
    texts->addWidget(t);
    auto* s = kit::label(subtitle, AppTheme::TextRole::Meta, AppTheme::Tone::Muted);
    s->setObjectName(objectName + QStringLiteral("Subtitle"));
    // Keeps Latin or numeric subtitles in left-to-right order inside the right-to-left row.
    if (subtitleLtr) s->setLayoutDirection(Qt::LeftToRight);
    // The subtitle label always exists, so findChild lookups by its name work, but it is hidden
    // when empty so no blank line follows the title.
    s->setVisible(!subtitle.isEmpty());
    texts->addWidget(s);
    // Stretch 1 on the texts pushes the trailing widget to the row's end.
    h->addLayout(texts, 1);
    if (trailing) h->addWidget(trailing);
    return row;
}

QLabel* endText(const QString& objectName, const QString& text, const QColor& color) {
    auto* l = kit::label(text, AppTheme::TextRole::BodyStrong);
    // The given colour replaces the label's default tone; callers pass status colours such as red
    // or amber.
    l->setToneColor(color);
    l->setObjectName(objectName);
    return l;
}

}  // namespace digital_hub_ui
