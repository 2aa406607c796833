#pragma once

#include <QString>
#include <optional>

#include "models/model_fwd.h"

// The counter's setup for selling in two currencies: the base currency in which the server keeps
// every amount, and an alternate one converted with one rate quoted against the US dollar.
struct PosCurrencyConfig {
    bool enabled = false;
    QString base = QStringLiteral("SYP");
    QString alt = QStringLiteral("USD");
    QString local = QStringLiteral("SYP");  // the one of the pair that is not the US dollar
    std::optional<double> rate;             // local units per US dollar
    std::optional<QString> rateSource;      // "market", else the merchant's own rate
    std::optional<double> manualRate;
    std::optional<QString> saleCurrency;

    static PosCurrencyConfig fromJson(const Json& j);
    // All eight keys, absent values as null; fromJson reads it back unchanged.
    [[nodiscard]] Json toJson() const;

    // An amount in `currency`, in the base currency, rounded to cents.
    [[nodiscard]] double toBase(const QString& currency, double amount) const;
    // A base amount in `currency`, rounded to cents.
    [[nodiscard]] double fromBase(const QString& currency, double baseAmount) const;
    // What a buyer paying in `currency` must hand over at least: rounded up to cents.
    [[nodiscard]] double dueIn(const QString& currency, double baseAmount) const;
    [[nodiscard]] QString rateLabel() const;
};
