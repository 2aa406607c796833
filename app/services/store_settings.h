#pragma once

#include <QString>
#include <QStringList>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/api_exception.h"
#include "core/json.h"
#include "models/category_pricing.h"
#include "models/shipping.h"

// The store settings record is read whole and written in parts: every screen sends only
// the keys it owns, and the server keeps the rest. StoreSettings reads a fetched record
// with the defaults every reader shares; StoreSettingsPatch builds the body of one PUT
// with the writing rules (trimming, blanks as null, bounds, keys that are left out).

struct ShippingZone {
    QString name;
    double fee = 0;
    double perKg = 0;
};

struct FaqEntry {
    QString q;
    QString a;
};

class StoreSettings {
public:
    // Write-only secrets that are never kept from an answer, shown or logged.
    static const std::vector<std::string>& writeOnlyKeys();
    // The record without its write-only secrets; "whatsapp_api_token_set" tells whether
    // the gateway token was stored (the courier password has "mirsal_password_set").
    static Json withoutSecrets(const Json& record);

    StoreSettings() = default;
    explicit StoreSettings(const Json& record);

    const Json& record() const { return record_; }
    bool has(std::string_view key) const;

    // Generic readers: missing or null keys give the defaults.
    QString text(std::string_view key) const;            // ""
    bool flag(std::string_view key) const;               // false; true only for JSON true
    bool flagOn(std::string_view key) const;             // true; false only for JSON false
    std::optional<double> number(std::string_view key) const;
    std::optional<int64_t> integer(std::string_view key) const;
    // A number for a form field: "" when missing, null or 0.
    QString numberField(std::string_view key) const;

    // Profile
    QString phoneDialCode() const;  // "963"
    QString storeType() const;      // "retail"
    std::optional<double> businessLat() const;
    std::optional<double> businessLng() const;
    QString returnDaysField() const;  // "" when missing

    // Currency
    QString currency() const;  // "SYP", also for an empty text
    QString fxPair() const;    // "TRY" only when exactly that, else "SYP"
    CountryPricing countryPricing() const;
    bool hasCurrencyCatalog() const;  // the accepted-currencies card is shown
    QStringList currencies() const;
    std::map<QString, double> fxManualRates() const;  // rates above 0 only
    double fxMarkupPercent() const;
    std::vector<Json> fxPreview() const;

    // Shipping
    std::vector<ShippingZone> shippingZones() const;
    bool hasShippingMode() const;
    QString shippingMode() const;  // "carrier" or "self"
    bool mirsalPasswordSet() const;
    bool whatsappApiTokenSet() const;
    MirsalSetup mirsalSetup() const;

    // Assistant
    QStringList assistantFeatured() const;
    std::vector<FaqEntry> faq() const;

    // Design
    QString theme() const;  // "classic"
    std::vector<Json> homeSections() const;
    QString primaryColor() const;  // "#4338CA"
    QString accentColor() const;   // "#F59E0B"
    Json pageConfig() const;       // {"product": {}, "listing": {}} at least

    // Payments
    QString codDepositType() const;  // "percent"
    QString moneyTransferCompaniesText() const;  // joined with "، "

    // Pop-up: the stored members over the defaults.
    Json popup() const;

private:
    Json record_ = Json::object();
    bool tokenSet_ = false;
};

// A typed text that is no number: shown to the user, nothing is sent.
class TypedNumberError : public UserFacingError {
public:
    explicit TypedNumberError(QString key);

    static inline const QString kMessage = QStringLiteral("أدخل رقمًا صالحًا — النص المكتوب ليس رقمًا.");
    QString key;  // the field
};

class StoreSettingsPatch {
public:
    const Json& body() const { return body_; }
    bool isEmpty() const { return body_.empty(); }

    // ---- generic rules
    StoreSettingsPatch& trimmedText(const char* key, const QString& value);
    // Trimmed; null when blank.
    StoreSettingsPatch& textOrNull(const char* key, const QString& value);
    StoreSettingsPatch& flag(const char* key, bool value);
    // A typed number; throws TypedNumberError when the text cannot be read as one.
    StoreSettingsPatch& typedNumber(const char* key, const QString& typed);
    StoreSettingsPatch& raw(const char* key, const Json& value);

    // ---- profile and search engines
    // Digits only.
    StoreSettingsPatch& phoneDialCode(const QString& code);
    StoreSettingsPatch& location(double lat, double lng);
    StoreSettingsPatch& removeLocation();
    // The token alone (taken out of a pasted meta tag); only Latin letters, digits, "_"
    // and "-" survive, since the storefront prints it into its pages. Null when blank.
    StoreSettingsPatch& siteVerification(const char* key, const QString& typed);
    static QString verificationToken(const QString& typed);
    // Whole number bounded to 0..365; null when not a whole number.
    StoreSettingsPatch& returnDays(const QString& typed);

    // ---- currency
    StoreSettingsPatch& fxPair(const QString& pair);
    StoreSettingsPatch& fxManualRate(const QString& typed);
    StoreSettingsPatch& countryPricing(const CountryPricing& pricing);
    // Sends currencies, fx_manual_rates and fx_markup_percent only when the loaded record
    // had a currency catalogue; the store currency is left out of the accepted list.
    StoreSettingsPatch& acceptedCurrencies(const StoreSettings& loaded, const QString& storeCurrency,
                                           const QStringList& codes, const std::map<QString, double>& rates,
                                           double markupPercent);

    // ---- shipping
    StoreSettingsPatch& shippingZones(const std::vector<ShippingZone>& zones);
    // Sent only when the loaded record had "shipping_mode".
    StoreSettingsPatch& shippingMode(const StoreSettings& loaded, const QString& mode, bool mirsalEnabled);
    // Only a newly typed password is sent; an empty field keeps the stored one.
    StoreSettingsPatch& mirsalPassword(const QString& typed);
    StoreSettingsPatch& mirsalPickupArea(std::optional<int64_t> villageId, std::optional<int64_t> cityId,
                                         std::optional<int64_t> regionId);

    // ---- tax, checkout and storefront switches
    // Blank label saved as "ضريبة"; the rate only when tax is on and the rate is a number,
    // bounded to 0..100.
    StoreSettingsPatch& tax(bool enabled, const QString& label, const QString& typedRate);
    // Turning the wallet on turns customer accounts on.
    StoreSettingsPatch& wallet(bool walletEnabled, bool customerAccountsEnabled);
    // Left out for point-of-sale-only accounts.
    StoreSettingsPatch& whatsappSwitches(bool posOnly, bool ordering, bool contact);
    StoreSettingsPatch& socialLink(bool posOnly, const char* key, const QString& typed);
    static QString socialUrl(const QString& typed);

    // ---- storefront assistant
    StoreSettingsPatch& faq(const std::vector<FaqEntry>& entries);

    // ---- payments
    static bool isDigitalStore(const QString& storeType);
    StoreSettingsPatch& cashOnDelivery(const QString& storeType, bool enabled, bool depositEnabled,
                                       const QString& depositType, const QString& typedDepositValue);
    StoreSettingsPatch& moneyTransferCompanies(const QString& typed);
    static QStringList splitCompanies(const QString& typed);

    // ---- integrations
    // Only a newly typed token is sent; the stored one is never shown, so a blank field
    // means "unchanged".
    StoreSettingsPatch& whatsappApiToken(const QString& typed);

private:
    Json body_ = Json::object();
};
