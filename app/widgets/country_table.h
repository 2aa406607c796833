#pragma once

#include <QList>
#include <QString>

namespace country_phone_field {

struct Country {
    QString iso;          // ISO 3166-1 alpha-2
    QString code;         // calling code, digits only
    QString name;         // Arabic name shown in the picker
    QString englishName;  // also matched by the picker's search
    QString flagFile;     // the flag picture (SVG, 4:3) in the resources
};

// The 243 countries in their fixed order.
const QList<Country>& countries();
const Country* countryByIso(const QString& iso);

}  // namespace country_phone_field
