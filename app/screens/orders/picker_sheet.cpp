/*
 * Builds the body of a search sheet, laid out from top to bottom: a search field with a hidden
 * busy pulse beside it, a count caption, a divider, then a scroll area of rows and a message label
 * that take turns being visible. Callers reach the field through field() and toggle the pulse and
 * the count line while a search runs. They then hand over either a finished row list through
 * setRows or text through setMessage, and both of these first empty the list. row builds the
 * tappable rows that callers later pass into setRows.
 */
#include "screens/orders/picker_sheet.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/app_icon.h"
#include "kit/controls.h"
#include "widgets/busy_pulse.h"

namespace {
constexpr int kPulse = 20;
// Preferred width reported by sizeHint; the height comes from the window instead.
constexpr int kPickerSheetWidth = 520;
}  // namespace

PickerSheet::PickerSheet(const QString& objectName, const QString& hint, double heightShare, QWidget* parent)
    : QWidget(parent), share_(heightShare) {
    setObjectName(objectName);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::sm);
    col->setSpacing(AppTheme::space::sm);

    auto* fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(AppTheme::space::sm);
    field_ = new QLineEdit;
    field_->setObjectName(objectName + QStringLiteral("Search"));
    field_->setPlaceholderText(hint);
    field_->setMinimumHeight(AppTheme::size::fieldHeight);
    field_->addAction(app_icon::icon(QStringLiteral("search"), AppTheme::muted, AppTheme::size::iconSm),
                      QLineEdit::LeadingPosition);
    fieldRow->addWidget(field_, 1);
    busy_ = new BusyPulse(AppTheme::primary);
    busy_->setObjectName(objectName + QStringLiteral("Busy"));
    busy_->setFixedSize(kPulse, kPulse);
    busy_->hide();
    fieldRow->addWidget(busy_);
    col->addLayout(fieldRow);

    count_ = kit::label(QString(), AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
    count_->setObjectName(objectName + QStringLiteral("Count"));
    count_->hide();
    col->addWidget(count_);
    col->addWidget(kit::divider());

    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    list_ = new QWidget;
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    // The trailing stretch holds rows at the top when there are too few to fill the area, and
    // every insert goes just before it, at count() - 1.
    rows_->addStretch(1);
    scroll_->setWidget(list_);
    col->addWidget(scroll_, 1);

    message_ = kit::paragraph(QString(), AppTheme::TextRole::Body, AppTheme::Tone::Muted);
    message_->setObjectName(objectName + QStringLiteral("Message"));
    message_->setLogicalAlignment(Qt::AlignHCenter | Qt::AlignTop);
    message_->hide();
    // Takes the same stretch factor as the scroll area, since only one of the two is shown at a
    // time once setRows or setMessage has run.
    col->addWidget(message_, 1);
    // A picker is opened to search: the keyboard goes to its field.
    field_->setFocus();
}

void PickerSheet::setBusy(bool busy) { busy_->setVisible(busy); }

void PickerSheet::setCountLine(const QString& text) {
    count_->setText(text);
    count_->setVisible(!text.isEmpty());
}

void PickerSheet::clearList() {
    // The rows go; the stretch that keeps them at the top comes back.
    kit::clearLayout(rows_);
    rows_->addStretch(1);
}

void PickerSheet::setRows(const QList<QWidget*>& rows) {
    clearList();
    for (int i = 0; i < rows.size(); ++i) {
        // A divider goes between two neighbours only when neither has a true "header" property, so
        // rows [header, A, B] become header, A, divider, B.
        if (i > 0 && rows[i]->property("header").toBool() == false && rows[i - 1]->property("header").toBool() == false)
            rows_->insertWidget(rows_->count() - 1, kit::divider());
        rows_->insertWidget(rows_->count() - 1, rows[i]);
    }
    // Showing rows always switches away from any message shown before.
    message_->hide();
    scroll_->show();
}

void PickerSheet::setMessage(const QString& line, const QString& second) {
    clearList();
    // A non-empty second line goes under the first after a newline; with an empty second, only the
    // first line shows.
    message_->setText(second.isEmpty() ? line : line + QLatin1Char('\n') + second);
    message_->show();
    scroll_->hide();
}

QWidget* PickerSheet::row(const QString& objectName, const QStringList& lines, std::function<void()> onTap,
                          QWidget* leading, QWidget* trailing) {
    auto* card = new kit::TapCard;
    card->setObjectName(objectName);
    card->setBorderless();
    card->setOnTap(std::move(onTap));
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(AppTheme::space::sm, AppTheme::space::sm, AppTheme::space::sm, AppTheme::space::sm);
    h->setSpacing(AppTheme::space::md);
    if (leading) h->addWidget(leading);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(AppTheme::space::xxs);
    for (int i = 0; i < lines.size(); ++i) {
        // The first line is the strong title and the rest are muted meta lines; object names end
        // in Title for the first and Line for every other, so all later lines share one name.
        kit::Label* l = i == 0 ? kit::label(lines[i], AppTheme::TextRole::BodyStrong)
                               : kit::label(lines[i], AppTheme::TextRole::Meta, AppTheme::Tone::Muted);
        l->setObjectName(objectName + (i == 0 ? QStringLiteral("Title") : QStringLiteral("Line")));
        texts->addWidget(l);
    }
    h->addLayout(texts, 1);
    if (trailing) h->addWidget(trailing);
    return card;
}

QSize PickerSheet::sizeHint() const {
    // Height is the window's height times the share given to the constructor, or 600 times the
    // share when there is no window; a share of 0.6 in an 800-pixel window gives 520 by 480.
    const int windowHeight = window() ? window()->height() : 600;
    return {kPickerSheetWidth, int(windowHeight * share_)};
}
