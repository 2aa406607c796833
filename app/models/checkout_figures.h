#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "models/currency_config.h"

// The money of one checkout, shared by the counter's checkout and the invoice correction: what
// the sheet shows and whether the sale may be confirmed, from what the cashier entered.
namespace checkout {

inline const QString kCash = QStringLiteral("cash");
inline const QString kCard = QStringLiteral("card");
inline const QString kBankTransfer = QStringLiteral("bank_transfer");
inline const QString kAccount = QStringLiteral("account");

inline const QString kShortMessage = QStringLiteral("المبلغ المدفوع أقل من الإجمالي — أو اختر «على الحساب»");
inline const QString kNoDebtorMessage = QStringLiteral("اختر الزبون أو اكتب اسمه — يجب أن يكون الدين على شخص");
inline const QString kOverpaidOnAccountMessage = QStringLiteral("المدفوع أكبر من الإجمالي — اختر «نقدي»");

// Paid counts as the total when it falls short by less than this; a sale on account may be
// overpaid by no more than this.
inline constexpr double kPayTolerance = 0.005;
// Change is given only above this.
inline constexpr double kChangeTolerance = 0.004;

// Half a cent goes away from zero, as the amount written with two decimals reads: 1.005 is
// 1.01 although its binary value lies a hair below.
[[nodiscard]] double round2(double v);

struct Line {
    double price = 0;  // before tax, store currency
    double quantity = 0;
    double taxRate = 0;  // percent
};

struct Input {
    std::vector<Line> lines;
    double discount = 0;  // as typed; clamped to 0..subtotal
    QString method = kCash;
    double basePaid = 0;
    double altPaid = 0;  // counts only with two currencies
    // Given only while the counter sells in two currencies.
    std::optional<PosCurrencyConfig> fx;
    // The currency in which change is given (two currencies only); the base when empty.
    QString changeCurrency;
    // The debtor's name as the picker last reported it; none before it reported anything.
    std::optional<QString> debtorName;
};

struct Figures {
    bool twoCurrencies = false;
    double subtotal = 0;
    double discount = 0;
    double tax = 0;
    double total = 0;
    double paid = 0;  // in the base currency
    double change = 0;
    double credit = 0;
    double missing = 0;
    // Two currencies only: the total and the missing amount as due in the alternate currency,
    // and the change in the chosen change currency.
    std::optional<double> totalDueAlt;
    std::optional<double> missingDueAlt;
    std::optional<double> changeInChangeCurrency;
    // Why the sale cannot be confirmed yet; none when it can.
    std::optional<QString> blocker;
};

[[nodiscard]] Figures compute(const Input& in);

// A whole amount without decimals, anything else with exactly two: what a paid field shows.
[[nodiscard]] QString trimZeros(double amount);

// What the paid fields are filled with for a total.
struct PaidTexts {
    QString base;
    QString alt;
};
[[nodiscard]] PaidTexts prefill(const Figures& f, const std::optional<PosCurrencyConfig>& fx, bool altShown);

}  // namespace checkout
