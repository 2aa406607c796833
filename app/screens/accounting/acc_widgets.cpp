/*
 * Builds the shared widgets of the accounting pages: a searchable account picker shown in a sheet,
 * the period chip bar, a centred page body, titled cards, amount rows, empty states and the
 * helpers for short record lists. The picker filters its own copy of the accounts on each
 * keystroke by restarting its paged list, whose fetch hands back the already filtered vector; a
 * tap closes the sheet with a copy of that account. PeriodBar only reports a choice through its
 * callback and marks a period when setPeriod is called, so the owning page has to call setPeriod
 * back after storing the new period. acc_list::addView hands out the layout that acc_list::show
 * later clears and fills, so addView comes first.
 */
#include "screens/accounting/acc_widgets.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/bidi_text.h"
#include "core/api_client.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "screens/accounting/accounting_style.h"
#include "ui/app_sheet.h"
#include "widgets/date_range_picker.h"
#include "widgets/filter_chip.h"
#include "ui/app_icon.h"
#include "kit/controls.h"
#include "kit/load_view.h"
#include "kit/page.h"
#include "kit/reload.h"
#include "kit/paged_list.h"
#include "widgets/card_frame.h"
#include "widgets/list_skeleton.h"

namespace {

// The picker sheet: a title, a search field and the matching accounts. Typing filters the
// list at once; a tap closes the sheet with that account.
class AccountPicker : public QWidget {
public:
    // The accounts are held by value, so every search filters this copy and later changes to the
    // caller's vector do not reach the picker.
    explicit AccountPicker(std::vector<CoaAccount> accounts) : accounts_(std::move(accounts)) {
        setObjectName(QStringLiteral("accountPicker"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::sm);
        column->setSpacing(AppTheme::space::sm);
        column->addWidget(kit::label(QStringLiteral("اختر حسابًا"), AppTheme::TextRole::Heading));
        search_ = new QLineEdit;
        search_->setObjectName(QStringLiteral("accountSearch"));
        search_->setPlaceholderText(QStringLiteral("ابحث بالاسم أو الرمز"));
        search_->setClearButtonEnabled(true);
        column->addWidget(search_);
        list_ = new kit::PagedList<CoaAccount>(new ListSkeleton);
        list_->scrollArea()->setObjectName(QStringLiteral("accountPickerScroll"));
        list_->setRowsInCard(true);
        // The page index is ignored: each fetch yields every account matching the search text as
        // it stands when the fetch runs.
        list_->setFetch([this](int) { return matching(acc_rules::matchingAccounts(accounts_, search_->text())); });
        list_->setRow([this](const CoaAccount& a) { return row(a); });
        list_->setEmpty(kit::label(QStringLiteral("لا توجد حسابات مطابقة"), AppTheme::TextRole::Meta,
                                   AppTheme::Tone::Muted));
        column->addWidget(list_, 1);
        // A keystroke restarts the list so the fetch above runs with the new text; the restart
        // below fills the list once before anything is typed.
        connect(search_, &QLineEdit::textChanged, this, [this] { list_->restart(); });
        list_->restart();
        search_->setFocus();
    }

    QSize sizeHint() const override {
        const QWidget* top = window();
        // The sheet is 480 wide and as tall as the window's height times pickerHeightShare,
        // truncated to an int; for example a share of 0.5 and a 901-pixel window give 450.
        const int h = top ? static_cast<int>(top->height() * accounting_style::pickerHeightShare) : 480;
        return {480, h};
    }

private:
    // The fetch has to return a task, so the already computed vector is wrapped in one that
    // completes without suspending.
    static QCoro::Task<std::vector<CoaAccount>> matching(std::vector<CoaAccount> found) { co_return found; }

    QWidget* row(const CoaAccount& a) {
        auto* tile = new kit::TapCard;
        // Each row gets an object name of its own built from the account code, so a row can be
        // found by the code it shows.
        tile->setObjectName(QStringLiteral("pickAccount_") + a.code);
        tile->setBorderless();
        tile->setMinimumHeight(accounting_style::pickerRow);
        auto* text = new QVBoxLayout(tile);
        text->setContentsMargins(AppTheme::space::md, AppTheme::space::xs, AppTheme::space::md, AppTheme::space::xs);
        text->setSpacing(0);
        text->addWidget(kit::label(a.name, AppTheme::TextRole::BodyStrong));
        text->addWidget(kit::label(bidi_text::ltr(a.code) + QStringLiteral(" · ") + accounting_api::accountTypeLabel(a.type),
                                   AppTheme::TextRole::Meta, AppTheme::Tone::Muted));
        // The account is copied into the handler so the tap still has it after a new search
        // rebuilds the rows; the guarded pointer drops a tap that arrives once the picker is gone.
        const CoaAccount chosen = a;
        QPointer<AccountPicker> self(this);
        connect(tile, &kit::TapCard::tapped, this, [self, chosen] {
            if (self) app_sheet::closeWith(self.data(), chosen);
        });
        return tile;
    }

    std::vector<CoaAccount> accounts_;
    QLineEdit* search_;
    kit::PagedList<CoaAccount>* list_;
};

}  // namespace

namespace acc_widgets {

// Formats with Fmt::money in ApiClient's currency; a zero or positive amount is returned as
// formatted, only a negative one is rewritten.
QString money(double amount) {
    // A negative amount as one island in an Arabic line: a leading direction mark would make
    // the whole line a left-to-right one and move the currency to the other side.
    const QString text = Fmt::money(amount, ApiClient::currency);
    return amount < 0 ? bidi_text::isolateLatinRuns(bidi_text::plain(text)) : text;
}

// A fixed first day, used as the earliest date the custom range picker offers.
QDate firstDay() { return QDate(2020, 1, 1); }

// Zero counts as a profit: profitColor(0) gives success, profitColor(-0.01) gives danger.
QColor profitColor(double net) { return net >= 0 ? AppTheme::success : AppTheme::danger; }

// The width is read from the button's current text, so a button whose text changes needs this call
// again.
void fitText(QPushButton* button) {
    const int text = QFontMetrics(AppTheme::font(AppTheme::TextRole::BodyStrong)).horizontalAdvance(button->text());
    const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + AppTheme::space::sm;
    // Minimum width is text advance, plus icon width and a small gap when there is an icon, plus
    // two large paddings and one small; with sm 8 and lg 16, an 80-pixel text and a 16-pixel icon
    // give 80 + 24 + 32 + 8 = 144.
    button->setMinimumWidth(text + icon + 2 * AppTheme::space::lg + AppTheme::space::sm);
}

// The sheet is started before the await, and its result passes through unchanged: empty when the
// sheet closed without a tap.
QCoro::Task<std::optional<CoaAccount>> pickAccount(QWidget* context, std::vector<CoaAccount> accounts) {
    auto* picker = new AccountPicker(std::move(accounts));
    app_sheet::SheetOptions options;
    options.backgroundColor = AppTheme::surface;
    auto showing = app_sheet::showAppSheet<CoaAccount>(context, picker, options);
    co_return co_await std::move(showing);
}

}  // namespace acc_widgets

// The chips sit in a strip that scrolls sideways, so every preset stays reachable in a narrow
// pane; chips_ keeps each preset under its key and the custom chip under "custom".
PeriodBar::PeriodBar(const AccPeriod& period, std::function<void(AccPeriod)> onChanged, QWidget* parent)
    : QWidget(parent), period_(period), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("periodBar"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("periodScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(accounting_style::chipGap);
    // The chip handlers go through a guarded pointer and do nothing once the bar is gone.
    QPointer<PeriodBar> self(this);
    for (const auto& [key, label] : acc_rules::periodChips()) {
        auto* chip = new FilterChip(label, QStringLiteral("period_") + key);
        const QString k = key;
        connect(chip, &FilterChip::clicked, this, [self, k] {
            // Chosen again, a preset is computed afresh: after midnight it moves.
            if (self && self->onChanged_) self->onChanged_(AccPeriod::preset(k));
        });
        chips_[key] = chip;
        row->addWidget(chip);
    }
    // The custom chip is created without text; setPeriod at the end of the constructor gives it
    // its label.
    auto* custom = new FilterChip(QString(), QStringLiteral("period_custom"));
    connect(custom, &FilterChip::clicked, this, [self] {
        if (self) self->chooseCustom();
    });
    chips_[QStringLiteral("custom")] = custom;
    row->addWidget(custom);
    row->addStretch(1);
    scroll->setWidget(strip);
    // The height is fixed to one chip plus a small gap, since the vertical scroll bar is off and
    // the strip must not grow taller.
    scroll->setFixedHeight(custom->sizeHint().height() + AppTheme::space::xs);
    outer->addWidget(scroll);
    setPeriod(period);
}

void PeriodBar::setPeriod(const AccPeriod& period) {
    period_ = period;
    // Selection is by key alone: only the chip whose key equals period.key is marked, and a key
    // with no chip marks none.
    for (auto& [key, chip] : chips_) chip->setSelected(key == period.key);
    FilterChip* custom = chips_[QStringLiteral("custom")];
    const bool isCustom = period.key == QLatin1String("custom");
    // A custom period shows its own range label on the chip, any other shows the invitation text;
    // the label's width changes, hence the geometry update below.
    custom->setText((isCustom ? bidi_text::isolateLatinRuns(period.label()) : QStringLiteral("فترة مخصّصة…")));
    custom->setAccessibleName(custom->text());
    custom->updateGeometry();
}

// find rather than operator[], so an unknown key gives null without adding an empty entry to
// chips_.
FilterChip* PeriodBar::chip(const QString& key) const {
    const auto it = chips_.find(key);
    return it == chips_.end() ? nullptr : it->second;
}

void PeriodBar::chooseCustom() {
    // The coroutine takes the pointer and the request by value because it outlives this call; when
    // the bar is gone, the picker closed without a range or there is no callback, nothing is
    // reported.
    auto run = [](QPointer<PeriodBar> self, date_range::Ask ask) -> QCoro::Task<> {
        auto picking = date_range::pick(self, ask);
        const std::optional<date_range::Range> range = co_await std::move(picking);
        if (!self || !range || !self->onChanged_) co_return;
        self->onChanged_(AccPeriod::custom(range->from, range->to));
    };
    date_range::Ask ask;
    ask.first = acc_widgets::firstDay();
    // The last day offered is the date 86400 seconds after app_clock's now: at 23:00 on one day
    // that is the next day.
    ask.last = app_clock::now().addSecs(86400).date();
    // The picker opens on the current period's first and last dates, times dropped.
    ask.initial = {period_.from.date(), period_.to.date()};
    async::spawn(run(QPointer<PeriodBar>(this), ask));
}

AccBody::AccBody(QWidget* child, int maxWidth, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    child->setMaximumWidth(maxWidth);
    child->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The content takes the pane's width up to its widest, centred by the two stretches (an
    // alignment would hold it at its preferred width, a narrow column in a wide pane).
    row->addStretch(1);
    // With stretch 1000 against 1 on each side the child takes nearly all spare width until it
    // reaches maxWidth; past that the two stretches split the rest evenly and keep it centred.
    row->addWidget(child, 1000);
    row->addStretch(1);
}

AccCard::AccCard(const QString& title, QWidget* child, QWidget* trailing, int inset, QWidget* parent)
    : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    // The bottom margin gives the gap between cards stacked one under another.
    outer->setContentsMargins(0, 0, 0, accounting_style::cardGap);
    auto* frame = new CardFrame;
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(0);
    if (!title.isEmpty()) {
        auto* head = new QHBoxLayout;
        auto* name = kit::label(title, AppTheme::TextRole::Figure);
        name->setObjectName(QStringLiteral("accCardTitle"));
        head->addWidget(name, 1);
        // The trailing control is only placed in the title row, so it is not shown when the title
        // is empty.
        if (trailing) head->addWidget(trailing);
        column->addLayout(head);
        column->addSpacing(accounting_style::titleGap);
    }
    column->addWidget(child);
    outer->addWidget(frame);
}

AmountRow::AmountRow(const QString& label, double amount, const std::optional<QString>& caption, bool bold,
                     const std::optional<QColor>& color, QWidget* parent)
    : QWidget(parent) {
    // bold picks the Figure role for both the label and the amount; the caption keeps its own
    // muted caption style.
    const AppTheme::TextRole role = bold ? AppTheme::TextRole::Figure : AppTheme::TextRole::LabelStrong;
    const QColor tone = color.value_or(AppTheme::ink);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, accounting_style::amountRowPad, 0, accounting_style::amountRowPad);
    auto* text = new QVBoxLayout;
    text->setSpacing(0);
    auto* name = kit::label(label, role);
    name->setToneColor(tone);
    name->setObjectName(QStringLiteral("amountRowLabel"));
    text->addWidget(name);
    if (caption) text->addWidget(kit::label(*caption, AppTheme::TextRole::Caption, AppTheme::Tone::Muted));
    row->addLayout(text, 1);
    auto* figure = kit::label(acc_widgets::money(amount), role);
    figure->setToneColor(tone);
    figure->setObjectName(QStringLiteral("amountRowAmount"));
    // The amount's label is kept so amountLabel can hand it out after construction.
    amount_ = figure;
    row->addWidget(figure);
}

AccEmpty::AccEmpty(const QString& message, const QString& icon, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("accEmpty"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, accounting_style::emptyPad, 0, accounting_style::emptyPad);
    column->setSpacing(AppTheme::space::sm);
    QColor faded = AppTheme::muted;
    // The empty state's icon is the muted colour at 60 percent opacity.
    faded.setAlphaF(0.6f);
    auto* picture = kit::icon(icon, accounting_style::emptyIcon, faded);
    picture->setObjectName(QStringLiteral("accEmptyIcon"));
    column->addWidget(picture, 0, Qt::AlignHCenter);
    auto* text = kit::paragraph(message, AppTheme::TextRole::Label, AppTheme::Tone::Muted);
    text->setLogicalAlignment(Qt::AlignCenter);
    text->setObjectName(QStringLiteral("accEmptyMessage"));
    column->addWidget(text);
    // In a taller pane (a list's empty slot) the icon and its message stay together at the top.
    column->addStretch(1);
}

namespace acc_list {

kit::LoadView* addView(kit::Page* page, QVBoxLayout** content, const QString& errorName, std::function<void()> reload,
                       int skeletonRows) {
    // content points at the holder's layout on return, so the caller's pointer must be valid to
    // write through.
    auto* holder = new QWidget;
    *content = new QVBoxLayout(holder);
    (*content)->setContentsMargins(0, 0, 0, 0);
    (*content)->setSpacing(AppTheme::space::md);
    ListSkeleton::Options skeleton;
    skeleton.count = skeletonRows;
    auto* view = new kit::LoadView(holder, new ListSkeleton(skeleton));
    view->setErrorName(errorName);
    page->column()->addWidget(view);
    // The stretch after the view keeps spare height below the list rather than spread through it.
    page->column()->addStretch(1);
    kit::setReload(page, std::move(reload));
    return view;
}

void show(QVBoxLayout* content, const QString& intro, const QList<QWidget*>& rows, const QString& emptyMessage,
          const QString& emptyIcon) {
    // Each call clears everything and draws again, so the intro, card or empty state of an earlier
    // call never stays behind.
    kit::clearLayout(content);
    if (!intro.isEmpty()) content->addWidget(kit::paragraph(intro, AppTheme::TextRole::Caption, AppTheme::Tone::Muted));
    if (rows.isEmpty()) content->addWidget(new AccEmpty(emptyMessage, emptyIcon));
    else content->addWidget(new AccCard(QString(), kit::card(rows), nullptr, 0));
    // The load view is as tall as its tallest state (the skeleton): the card keeps the
    // height of its rows and the rest stays empty below it.
    content->addStretch(1);
}

QHBoxLayout* rowLine(QWidget* row, const QString& title, const QString& titleName, const QString& subtitle,
                     const QString& subtitleName, int endInset) {
    // The layout is installed on row itself, so row must not have a layout already; endInset is
    // the caller's, so controls can reach the row's far edge.
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, endInset, AppTheme::space::sm);
    auto* text = new QVBoxLayout;
    text->setSpacing(0);
    auto* head = kit::label(title, AppTheme::TextRole::BodyStrong);
    head->setObjectName(titleName);
    text->addWidget(head);
    auto* sub = kit::label(subtitle, AppTheme::TextRole::Meta, AppTheme::Tone::Muted);
    sub->setObjectName(subtitleName);
    text->addWidget(sub);
    line->addLayout(text, 1);
    return line;
}

QPushButton* binButton(const QString& objectName) {
    auto* remove = new QPushButton;
    remove->setObjectName(objectName);
    remove->setProperty("kind", QStringLiteral("icon"));
    remove->setIcon(app_icon::icon(QStringLiteral("delete"), AppTheme::danger, AppTheme::size::iconSm));
    remove->setToolTip(QStringLiteral("حذف"));
    // The accessible name is the tooltip's text, so the icon-only button still has a spoken name.
    remove->setAccessibleName(remove->toolTip());
    return remove;
}

}  // namespace acc_list
