/*
 * Splits stored telephone numbers into a country and a national part and joins them back. It also
 * filters and sorts the country table for a search and draws cached flag pictures. CountryPicker
 * shows that search as a list in a dialog and closes with the chosen ISO code. CountryPhoneField
 * keeps the country in iso_ and dial_ and the typed text in national_. Typing changes national_,
 * while a choice in the picker changes the country and repaints the button. Both paths end in
 * emitChange(), which hands out the international form and updates the length warning.
 */
#include "widgets/country_phone_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/async.h"
#include "core/phone_length.h"
#include "platform/desktop_plugins.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "ui/theme.h"
#include "widgets/country_table.h"

namespace country_phone_field {

namespace {
// Keeps only the ASCII digits 0 to 9, so "+963 (11) 22" gives "9631122"; spaces, brackets, dashes
// and digits of other scripts are dropped.
QString digitsOnly(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out += c;
    }
    return out;
}
}  // namespace

Split splitPhone(const std::optional<QString>& text, const QString& defaultIso) {
    const QString trimmed = text.value_or(QString()).trimmed();
    // Only text starting with "+" is parsed. If the table held codes 1 and 124 and the digits
    // began with 1245, 124 would win; between codes of equal length, the strict > keeps the first.
    if (trimmed.startsWith(QLatin1Char('+'))) {
        const QString digits = digitsOnly(trimmed.mid(1));
        const Country* best = nullptr;
        for (const Country& c : countries()) {
            if (digits.startsWith(c.code) && (!best || c.code.size() > best->code.size()))
                best = &c;
        }
        // The national part is the digits after the calling code, with formatting already removed.
        if (best) return Split{best->iso, digits.mid(best->code.size())};
    }
    // Otherwise the trimmed text is returned as typed, keeping its formatting and any leading
    // zeros.
    return Split{defaultIso, trimmed};
}

// Code "963" with national "0912 345" gives the digits 0912345; the leading zero is removed, so
// the result is "+963912345". The code may come with or without its "+".
QString internationalPhone(const QString& code, const QString& national) {
    QString digits = digitsOnly(national);
    qsizetype zeros = 0;
    while (zeros < digits.size() && digits.at(zeros) == QLatin1Char('0')) ++zeros;
    digits = digits.mid(zeros);
    // No digits, or only zeros, give an empty string rather than a bare calling code.
    if (digits.isEmpty()) return QString();
    const QString prefix = code.startsWith(QLatin1Char('+')) ? code : QStringLiteral("+") + code;
    return prefix + digits;
}

QList<const Country*> searchCountries(const QString& query) {
    const QString q = query.trimmed();
    // A query counts as digits only if every character is an ASCII digit, so "+963" contains a
    // plus and is matched against the names instead.
    const bool digits = !q.isEmpty() && digitsOnly(q) == q;
    QList<const Country*> out;
    for (const Country& c : countries()) {
        bool keep = q.isEmpty();
        // The code check is a substring match, so "96" keeps every code containing 96 anywhere.
        if (!keep && digits) keep = c.code.contains(q);
        if (!keep && !digits)
            keep = c.name.contains(q, Qt::CaseInsensitive) ||
                   c.englishName.contains(q, Qt::CaseInsensitive);
        if (keep) out.push_back(&c);
    }
    // Plain comparison of the texts by character codes.
    std::stable_sort(out.begin(), out.end(),
                     [](const Country* a, const Country* b) { return a->name < b->name; });
    // The pointers point into the table returned by countries(), and the stable sort keeps equal
    // names in table order.
    return out;
}

// Returns a cached picture when one exists for this country, size and ratio. Otherwise it renders
// the flag's SVG through the desktop Svg plugin, clipped to corners of radius 2, outlines it and
// caches the result.
QPixmap flagPixmap(const QString& iso, QSize size, double dpr) {
    const Country* c = countryByIso(iso);
    if (!c) return {};
    // The picker redraws its whole list on every key of the search: draw each flag once.
    static QHash<QString, QPixmap> drawn;
    // There is one entry per country, logical size and device pixel ratio, so the 24 by 18 list
    // flag and the 20 by 15 button flag are kept apart; entries last for the life of the process.
    const QString key = QStringLiteral("%1/%2x%3@%4").arg(c->iso).arg(size.width()).arg(size.height()).arg(dpr);
    if (const auto it = drawn.constFind(key); it != drawn.constEnd()) return *it;
    auto* svg = desktop_plugins::get<desktop_plugins::Svg>(desktop_plugins::kSvg);
    // Without the Svg plugin, or when rendering fails below, an empty pixmap is returned and
    // nothing is cached, so a later call tries again.
    if (!svg) return {};
    // The pixmap is backed at physical size: 24 by 18 at ratio 2 is 48 by 36 pixels, while drawing
    // still uses logical coordinates.
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(QPointF(0, 0), QSizeF(size));
    QPainterPath clip;
    clip.addRoundedRect(area, 2, 2);
    painter.setClipPath(clip);
    if (!svg->render(c->flagFile, painter, area)) return {};
    painter.setClipping(false);
    painter.setPen(QPen(AppTheme::outline, 1));
    painter.setBrush(Qt::NoBrush);
    // Inset by half a pixel so the 1-pixel pen falls on whole pixels inside the flag's edge rather
    // than half outside the pixmap.
    painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    // Painting is ended before the pixmap is copied into the cache and returned.
    painter.end();
    drawn.insert(key, pixmap);
    return pixmap;
}

}  // namespace country_phone_field

using country_phone_field::Country;

namespace {

// Flag sizes in the picker list and on the country button, the chevron size, and the gap between
// chevron and flag, all in logical pixels.
constexpr QSize kFlagSize(24, 18);
constexpr QSize kButtonFlagSize(20, 15);
constexpr int kChevronSize = 16;
constexpr int kChevronGap = 6;

// The picker: a search field over the sorted list; a chosen row closes it with the ISO code.
class CountryPicker : public QWidget {
public:
    // english_ chooses the placeholder language, the names shown and the sort order.
    explicit CountryPicker(bool english) : english_(english) {
        setObjectName(QStringLiteral("countryPicker"));
        setMinimumWidth(360);
        setMaximumWidth(420);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 12);
        column->setSpacing(10);
        search_ = new QLineEdit;
        search_->setObjectName(QStringLiteral("countrySearch"));
        search_->setPlaceholderText(english_ ? QStringLiteral("Search country") : QStringLiteral("ابحث عن دولة"));
        search_->addAction(app_icon::icon(QStringLiteral("search"), AppTheme::muted, 18),
                           QLineEdit::LeadingPosition);
        search_->setClearButtonEnabled(true);
        column->addWidget(search_);
        list_ = new QListWidget;
        list_->setObjectName(QStringLiteral("countryList"));
        list_->setFrameShape(QFrame::NoFrame);
        list_->setMinimumHeight(380);
        list_->setUniformItemSizes(true);
        list_->setIconSize(kFlagSize);
        list_->setStyleSheet(
            QStringLiteral("QListWidget { background: transparent; font-size: 14px; }"
                           " QListWidget::item { padding: 8px 6px; border-radius: 4px; }"
                           " QListWidget::item:hover { background: %1; }")
                .arg(AppTheme::css(AppTheme::hoverOverlay)));
        column->addWidget(list_);
        // Any edit of the search text, including the clear button, refills the list from scratch.
        connect(search_, &QLineEdit::textChanged, this, [this](const QString& q) { fill(q); });
        // Both activation and a single click end in choose().
        connect(list_, &QListWidget::itemActivated, this,
                [this](QListWidgetItem* item) { choose(item); });
        connect(list_, &QListWidget::itemClicked, this,
                [this](QListWidgetItem* item) { choose(item); });
        // The list starts with the whole table.
        fill(QString());
    }

    QSize sizeHint() const override { return QSize(400, 460); }

private:
    void fill(const QString& query) {
        list_->clear();
        QList<const Country*> found = country_phone_field::searchCountries(query);
        // English mode re-sorts by English name; because the sort is stable, countries with equal
        // English names keep their Arabic order.
        if (english_)
            std::stable_sort(found.begin(), found.end(),
                             [](const Country* a, const Country* b) { return a->englishName < b->englishName; });
        for (const Country* c : found) {
            auto* item = new QListWidgetItem(
                QStringLiteral("%1  \u2066+%2\u2069").arg(english_ ? c->englishName : c->name, c->code));
            item->setIcon(QIcon(country_phone_field::flagPixmap(c->iso, kFlagSize, devicePixelRatioF())));
            // The ISO code is stored in the user role, and choose() reads it back.
            item->setData(Qt::UserRole, c->iso);
            list_->addItem(item);
        }
    }
    void choose(QListWidgetItem* item) {
        // The sheet closes with the ISO code as a string; a null item does nothing.
        if (item) app_sheet::close(this, item->data(Qt::UserRole).toString());
    }

    bool english_;
    QLineEdit* search_;
    QListWidget* list_;
};

// A 12-pixel, regular-weight, wrapping plain-text line in one colour, used for the error line and
// the help line under the field.
QLabel* smallLine(const QColor& color, const char* name) {
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(AppTheme::font(12, 400));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(color)));
    return label;
}

}  // namespace

CountryPhoneField::CountryPhoneField(std::function<void(const QString&)> onChanged, Options options,
                                     QWidget* parent)
    : QWidget(parent),
      onChanged_(std::move(onChanged)),
      lengthWarning_(options.lengthWarning),
      englishPicker_(options.englishPicker) {
    setObjectName(QStringLiteral("countryPhoneField"));
    // An unknown default country falls back to "SY".
    const QString fallback = country_phone_field::countryByIso(options.defaultCountry)
                                 ? options.defaultCountry
                                 : QStringLiteral("SY");
    // A number starting with "+" picks its own country; anything else keeps the fallback country
    // and the text as it stands.
    const auto initial = country_phone_field::splitPhone(options.initial, fallback);
    const Country* country = country_phone_field::countryByIso(initial.iso);
    if (!country) country = country_phone_field::countryByIso(fallback);
    iso_ = country->iso;
    dial_ = QStringLiteral("+") + country->code;
    // A stored number without its plus sign still opens on its national part. What the
    // field shows is what a later change sends, so a country picked before any typing
    // does not send the calling code twice.
    QString shown = initial.national;
    // For example, with a code of 963 and stored text 963912345, the field opens on 912345.
    if (shown.startsWith(country->code)) shown = shown.mid(country->code.size());
    national_ = shown;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    if (!options.label.isEmpty()) {
        auto* label = new QLabel(options.label);
        label->setObjectName(QStringLiteral("phoneLabel"));
        label->setTextFormat(Qt::PlainText);
        label->setFont(AppTheme::font(13, 600));
        column->addWidget(label);
    }
    auto* line = new QWidget;
    line->setLayoutDirection(Qt::LeftToRight);  // left to right whatever the page's direction
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    button_ = new QPushButton;
    button_->setObjectName(QStringLiteral("countryButton"));
    button_->setCursor(Qt::PointingHandCursor);
    button_->setFont(AppTheme::font(14, 600));
    button_->setLayoutDirection(Qt::LeftToRight);
    row->addWidget(button_);
    field_ = new QLineEdit(shown);
    field_->setObjectName(QStringLiteral("phoneNumber"));
    field_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    field_->setLayoutDirection(Qt::LeftToRight);
    field_->setPlaceholderText(QStringLiteral("0912345678"));
    // This asks on-screen keyboards for a dialling pad; the field itself sets no validator.
    field_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    row->addWidget(field_, 1);
    column->addWidget(line);
    errorLabel_ = smallLine(AppTheme::danger, "phoneError");
    // The error line shows at most two lines of text, plus 2 pixels.
    errorLabel_->setMaximumHeight(errorLabel_->fontMetrics().lineSpacing() * 2 + 2);
    // The error line stays hidden until emitChange() finds a length error.
    errorLabel_->hide();
    column->addWidget(errorLabel_);
    help_ = smallLine(AppTheme::muted, "phoneHelp");
    help_->setText(options.help);
    help_->setVisible(!options.help.isEmpty());
    column->addWidget(help_);
    // The button is drawn once here; after that, only selectCountry() redraws it.
    refreshButton();

    // Only user edits reach this handler, since setText does not emit textEdited. dial_ is rebuilt
    // from iso_ each time.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        national_ = text;
        if (const Country* c = country_phone_field::countryByIso(iso_))
            dial_ = QStringLiteral("+") + c->code;
        emitChange();
    });
    connect(button_, &QPushButton::clicked, this, [this] { async::spawn(pickCountry()); });
}

void CountryPhoneField::refreshButton() {
    const Country* c = country_phone_field::countryByIso(iso_);
    // Left to right: the arrow, the flag, then "+" and the code. The arrow and the flag
    // make one picture, the button's icon.
    const double dpr = devicePixelRatioF();
    // The height is max(16, 15) = 16 and the width is 16 + 6 + 20 = 42; the chevron sits at y 0,
    // and the flag at (16 - 15) / 2 = 0 by integer division.
    const int height = std::max(kChevronSize, kButtonFlagSize.height());
    const QSize iconSize(kChevronSize + kChevronGap + kButtonFlagSize.width(), height);
    QPixmap icon(iconSize * dpr);
    icon.setDevicePixelRatio(dpr);
    icon.fill(Qt::transparent);
    {
        // The painter is scoped so that it ends before the pixmap becomes an icon.
        QPainter painter(&icon);
        painter.drawPixmap(QPoint(0, (height - kChevronSize) / 2),
                           app_icon::pixmap(QStringLiteral("chevron_down"), kChevronSize, AppTheme::muted, dpr));
        // For an unknown iso_, only the chevron is drawn.
        if (c) {
            painter.drawPixmap(QPoint(kChevronSize + kChevronGap, (height - kButtonFlagSize.height()) / 2),
                               country_phone_field::flagPixmap(c->iso, kButtonFlagSize, dpr));
        }
    }
    button_->setIconSize(iconSize);
    button_->setIcon(QIcon(icon));
    // The code is wrapped in the same left-to-right isolate as the picker rows; without a known
    // country, dial_ is shown instead.
    button_->setText(QStringLiteral("\u2066%1\u2069").arg(c ? QStringLiteral("+") + c->code : dial_));
}

void CountryPhoneField::selectCountry(const QString& iso) {
    const Country* c = country_phone_field::countryByIso(iso);
    // An unknown code is ignored: nothing changes and nothing is emitted.
    if (!c) return;
    iso_ = c->iso;
    dial_ = QStringLiteral("+") + c->code;
    refreshButton();
    // The owner hears of the new country at once, together with the current national text; if
    // nothing has been typed, that is an empty string.
    emitChange();
}

QCoro::Task<> CountryPhoneField::pickCountry() {
    // The QPointer tells whether the field still exists once the dialog returns; after the await,
    // the field is reached only through self.
    QPointer<CountryPhoneField> self(this);
    auto* picker = new CountryPicker(englishPicker_);
    const app_sheet::Result chosen = co_await app_sheet::showAppDialog(this, picker);
    // A dismissed picker, or a field destroyed in the meantime, changes nothing.
    if (!self || !chosen) co_return;
    self->selectCountry(chosen->toString());
}

void CountryPhoneField::emitChange() {
    // The callback runs before the signal, and both run before the warning is updated.
    const QString international = country_phone_field::internationalPhone(dial_, national_);
    if (onChanged_) onChanged_(international);
    Q_EMIT phoneChanged(international);
    if (!lengthWarning_) return;
    // The warning works on dial_ with its "+" and on the raw typed text, not on the international
    // form.
    const auto error = phone_length::phoneLengthError(dial_, national_);
    // The label is touched only when the message changes, so repeated keystrokes with the same
    // warning leave it as it is.
    if (error != error_) {
        error_ = error;
        errorLabel_->setText(error.value_or(QString()));
        errorLabel_->setVisible(error.has_value());
    }
}
