#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/json.h"
#include "models/category_pricing.h"
#include "models/currency_settings.h"
#include "models/shipping.h"

// The store settings form's values, read from the flat settings record by the form's own
// rules (which differ from key to key: some switches are on unless the record says false,
// numbers show empty for 0, a few keys must have the right type or the form is not shown).
namespace settings_form {

// What the form says when the record has a value of a type it cannot show.
inline const QString kReadFailed = QStringLiteral("تعذّرت قراءة الإعدادات. حدّث التطبيق أو حاول مرة أخرى.");

struct DialCode {
    const char* code;
    const char* label;
};
// The 26 dialling codes of the phone row, in the drop-down's order.
const std::vector<DialCode>& dialCodes();
bool isDialCode(const QString& code);

struct ZoneRow {
    QString name, fee, perKg;  // as the fields show them
};
struct FaqRow {
    QString q, a;
};

struct Values {
    // Texts, as the fields show them.
    QString storeName, storeDescription, subdomain, seoTitle, seoDescription, googleVerification,
        bingVerification;
    QString contactPhone, whatsappNumber, contactEmail, city, address;
    QString facebook, instagram, tiktok, youtube, twitter, snapchat;
    QString fxManualRate, taxLabel, taxRate;
    QString shippingCost, freeShippingThreshold, mirsalEmail, mirsalPassword, mirsalPickupBusiness,
        mirsalPickupContact, mirsalPickupPhone, mirsalPickupAddress;
    QString returnDays;
    QString assistantGreeting, assistantPromo;

    QString dialCode = QStringLiteral("963");
    std::optional<double> lat, lng;
    QString storeType = QStringLiteral("retail");
    bool showPhone = true, showEmail = true, whatsappOrder = true, whatsappContact = true;

    QString currency = QStringLiteral("SYP");
    bool hasCatalog = false;
    bool fxEnabled = false;
    bool showSecondPrice = false;
    QString fxPair = QStringLiteral("SYP");
    FxConfig fx;
    std::vector<Json> fxPreview;
    CountryPricing countryPricing;
    bool taxEnabled = false;

    QString shippingMode = QStringLiteral("self");
    bool shippingModeSupported = false;
    bool freeShipping = false;
    std::vector<ZoneRow> zones;
    bool mirsalEnabled = false;
    bool mirsalPasswordSet = false;
    std::optional<int64_t> mirsalVillageId, mirsalCityId, mirsalRegionId;
    QString mirsalAreaLabel;
    MirsalSetup mirsalSetup;
    QString courierPanel = QStringLiteral("babel");
    bool babelActive = false;

    std::optional<QString> logoUrl, faviconUrl;

    bool orderEmails = false, customerAccounts = false, wallet = false, checkoutEmail = false;
    std::vector<FaqRow> faq;
    bool assistantOn = true;
    QStringList featuredIds;
};

// Reads the record; `subdomain` is the session's store subdomain (the store link field).
// Throws DecodeError for a value whose type the form cannot take (a coordinate or a courier
// id that is not a number; a list key holding something else).
Values read(const Json& record, const QString& subdomain);

// A number for a field: numbers and numeric texts in their shortest form without ".0"; 0,
// absent and unreadable values give an empty text.
QString numStr(const Json& value);

// The 36 items that decide on their own whether the form holds unsaved edits (25 texts, the
// currency and ten switches), joined with U+0001. Typing a text back to what it was leaves
// this unchanged.
QString coreSignature(const Values& v);
// The other values the merchant edits here that are worth a question before leaving
// (dialling code, questions, featured products, accepted currencies, country pricing, the
// delivery mode, the zones and the courier fields, ...): every edit the save would send. Of
// the courier password only whether one was typed.
QString extraSignature(const Values& v);

// ---- the keys

// Which signature carries a key's value: the core of 36 items, the rest, or none (a key the
// form only shows, or one saved elsewhere).
enum class Compared { Core, Extra, No };

// One key of the settings record as the form takes it. Every key is stated once, in fields():
// read(), saveBody() and both signatures walk that table, so whatever the save sends for a
// key is also what the unsaved-changes guard compares for it.
struct Field {
    const char* key;
    Compared compared = Compared::No;
    // Fills its values from the record; none when another key's reading fills them.
    std::function<void(const Json& record, Values& v)> read;
    // What the save sends for the key; none for a key the save never sends, nullopt when it
    // is left out this time (a point-of-sale account, a record without the key's feature).
    std::function<std::optional<Json>(const Values& v, bool posOnly)> write;
    // What the guard compares: for the core a text or a switch; none when not compared.
    std::function<Json(const Values& v)> compare;
};
// The form's keys, in the order the save body sends them; the keys only read come last.
const std::vector<Field>& fields();

// ---- tabs

enum Tab { Store = 0, Contact = 1, Pricing = 2, Shipping = 3, Orders = 4, Assistant = 5 };

// The tabs this account and store have, in order: a point-of-sale-only account has the first
// three; a digital or top-up store has no shipping tab.
std::vector<int> visibleTabs(const QString& accountKind, const QString& storeType);
bool hidesPhysical(const QString& storeType);
// "contact" 1, "pricing" 2, "shipping" 3, "orders" 4, "assistant" 5, anything else 0.
int tabIndex(const QString& tab);
QString tabLabel(int tab);

enum class Section { Identity, ContactNumbers, DeliveryFees };
struct Focus {
    int tab;
    Section section;
};
// "logo", "contact" and "shipping" name a section; anything else none.
std::optional<Focus> focusOf(const QString& focus);

// Where a load leaves the form: the tab to show and the section to scroll to (none when
// the section's tab is not offered).
struct Landing {
    int tab = 0;
    std::optional<Section> scrollTo;
};
Landing land(const QString& tab, const QString& focus, int currentTab, const std::vector<int>& tabs);

// n with Arabic-Indic digits ("١٢").
QString arDigits(int n);

}  // namespace settings_form

// ---- the save
namespace settings_form {

// The contact phone passes with no digit 0-9 at all or with 6 to 15 of them (blanks,
// signs and other scripts are not counted).
bool phoneOk(const QString& typed);
// A social link: trimmed; none when blank; "https://" put in front unless it starts with
// "http://" or "https://" (any case).
std::optional<QString> linkOrNull(const QString& typed);
// A site verification code: the content attribute of a pasted meta tag, or the text
// itself, kept to ASCII letters, digits, "_" and "-"; none when the field is blank.
std::optional<QString> verifyCode(const QString& typed);
// The one settings body of the form's save, its keys in the order the server documents.
// The courier password goes only when one was typed: the load always empties the field,
// and an empty one keeps the stored password.
Json saveBody(const Values& v, bool posOnly);

}  // namespace settings_form
