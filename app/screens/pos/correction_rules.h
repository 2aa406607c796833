#pragma once

#include <QString>
#include <exception>
#include <optional>
#include <vector>

#include "core/json.h"
#include "services/pos_invoice_edit_service.h"

// The rules of an invoice correction that do not need a screen: the lines and payment read
// from the invoice, the money (through the checkout's one formula), the note under the
// totals and the checks before a save.
namespace correction {

inline const QString kNoDebtor = QStringLiteral("اختر الزبون أو اكتب اسمه — يجب أن يكون الدين على شخص.");
inline const QString kOverpaid = QStringLiteral("المدفوع أكبر من الإجمالي — اختر «نقدي».");
inline const QString kZeroTotal =
    QStringLiteral("أصبح الإجمالي صفرًا — إذا أعاد الزبون كل شيء، ألغِ الفاتورة بدلًا من تعديلها.");
inline const QString kNoShift = QStringLiteral("افتح شفتًا أولًا — تُسجَّل الفاتورة المصحّحة في الشفت المفتوح.");
inline const QString kNoInternet = QStringLiteral("التعديل يحتاج إلى إنترنت — حاول عندما يعود الاتصال.");

// The debtor of an invoice sold on account.
struct InvoiceDebtor {
    QString id;
    QString name;
    std::optional<QString> phone;
};

// What the correction starts from.
struct Start {
    std::vector<PosEditLine> lines;
    QString discount;  // the discount field's text
    QString method;    // "cash", "card", "bank_transfer" or "account"
    QString paidNow;   // the paid-now field's text
    std::optional<InvoiceDebtor> debtor;
};
[[nodiscard]] Start startOf(const Json& transaction);

// "product (variant)", without a default variant's name.
[[nodiscard]] QString lineName(const Json& item);

struct Totals {
    double subtotal = 0;
    double discount = 0;  // clamped to 0..subtotal
    double tax = 0;
    double total = 0;
};
[[nodiscard]] Totals totalsOf(const std::vector<PosEditLine>& lines, double typedDiscount);

// A typed amount: Latin or Arabic-Indic digits with "." or "٫"; 0 when it is no number,
// and a negative amount counts as 0.
[[nodiscard]] double amountOf(const QString& text);

enum class NoteTone { Info, Due, Same };
struct Note {
    QString text;
    NoteTone tone = NoteTone::Same;
};
[[nodiscard]] Note noteOf(const QString& method, double total, double oldTotal, double paidNow, bool hadDebtor,
                          const QString& currency);

[[nodiscard]] QString methodLabel(const QString& method);

// Why a save may not start; none when it may. `debtorName` is the name the debt would go on
// (none when nobody was chosen).
[[nodiscard]] std::optional<QString> blockerOf(const QString& method, double total, double paidNow,
                                               const std::optional<QString>& debtorName);

// The text under the totals for a failed save.
[[nodiscard]] QString saveErrorOf(const std::exception_ptr& failure);

}  // namespace correction
