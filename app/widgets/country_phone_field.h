#pragma once

#include <QCoroTask>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace country_phone_field {

struct Country;

struct Split {
    QString iso;
    QString national;
    bool operator==(const Split&) const = default;
};

// A stored number broken into a country and a national part. "+" and digits: the entry
// whose calling code begins the digits (the longest code wins, then the first in the
// table). Anything else, or no match: (defaultIso, the trimmed text).
Split splitPhone(const std::optional<QString>& text,
                 const QString& defaultIso = QStringLiteral("SY"));

// "+" + code + the national digits without leading zeros; empty when no digit is left.
QString internationalPhone(const QString& code, const QString& national);

// The picker's list for a query, sorted by Arabic name: digits match calling codes,
// anything else the Arabic or English name (ignoring case); empty shows all.
QList<const Country*> searchCountries(const QString& query);

// The country's flag drawn at `size` logical pixels (4:3), with a hairline edge so white
// flags stand out; an empty pixmap for an unknown country.
QPixmap flagPixmap(const QString& iso, QSize size, double dpr = 1.0);

}  // namespace country_phone_field

struct CountryPhoneFieldOptions {
    std::optional<QString> initial;  // a stored number
    QString label;
    QString help;                                   // a line under the field
    QString defaultCountry = QStringLiteral("SY");  // when the number names none
    // The digit-count warning under the field; off where the form checks the number itself.
    bool lengthWarning = true;
    // The picker lists the countries by their English names, under "Search country".
    bool englishPicker = false;
};

// A telephone input: a country button ("+" and its calling code) and the national number,
// laid out left to right. After every change it hands the owner the number in
// international form, and shows the digit-count warning under the field (unless its
// owner checks the number itself).
class CountryPhoneField : public QWidget {
    Q_OBJECT
public:
    using Options = CountryPhoneFieldOptions;

    explicit CountryPhoneField(std::function<void(const QString&)> onChanged, Options options = {},
                               QWidget* parent = nullptr);

    QString countryIso() const { return iso_; }
    QString dial() const { return dial_; }
    QString national() const { return national_; }
    std::optional<QString> error() const { return error_; }

    QLineEdit* field() const { return field_; }
    QPushButton* countryButton() const { return button_; }

    // What choosing a country in the picker does.
    void selectCountry(const QString& iso);
    // Opens the searchable country picker and applies the choice.
    QCoro::Task<> pickCountry();

Q_SIGNALS:
    void phoneChanged(const QString& international);

private:
    void emitChange();
    void refreshButton();

    std::function<void(const QString&)> onChanged_;
    bool lengthWarning_ = true;
    bool englishPicker_ = false;
    QString iso_;
    QString dial_;
    QString national_;
    std::optional<QString> error_;
    QPushButton* button_;
    QLineEdit* field_;
    QLabel* help_;
    QLabel* errorLabel_;
};
