#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

struct PurchaseOrder;
struct PurchaseOrderItem;

// What the purchase-order screens derive from an order and from what the merchant typed.
namespace purchase_rules {

// The buttons an order's page offers.
struct Actions {
    bool send = false;
    bool receive = false;
    bool giveBack = false;  // return received goods
    bool cancel = false;
    bool paymentCard = false;
    bool pay = false;
    bool refund = false;
};
[[nodiscard]] Actions actionsFor(const PurchaseOrder& order);

// The last row of the payment card: what is still owed, or what the supplier owes back.
struct Standing {
    QString label;  // "المتبقي للمورد" or "لك عند المورد"
    double amount = 0;  // never negative
    bool supplierOwes = false;
};
[[nodiscard]] Standing standingOf(const PurchaseOrder& order);

// "cash" "نقداً", "bank_transfer" "حوالة بنكية", "card" "بطاقة", others as they are.
[[nodiscard]] QString methodLabel(const QString& method);
// The grey line under a line's name: "مستلَم 3 من 10 · مرتجع 1".
[[nodiscard]] QString lineProgress(const PurchaseOrderItem& item);

// The amount field's first text: whole limits without decimals, others with two.
[[nodiscard]] QString amountPrefill(double limit);
// An amount as typed: Latin or Arabic-Indic digits, "." or "٫", an optional sign; no
// thousands separators. None when it is not such a number.
[[nodiscard]] std::optional<double> parseAmount(const QString& text);
// The amount the sheet may close with, or the message it shows under the field.
struct AmountCheck {
    std::optional<double> amount;
    QString error;
};
[[nodiscard]] AmountCheck checkAmount(const QString& text, double limit, bool refund);

// The counts of a return to the supplier: at most what each line has returnable; the result
// lists the lines in the order they were first raised, without those brought back to 0.
class ReturnPicks {
public:
    explicit ReturnPicks(const std::vector<PurchaseOrderItem>& lines);
    [[nodiscard]] int64_t countOf(const QString& lineId) const;
    [[nodiscard]] int64_t maxOf(const QString& lineId) const;
    [[nodiscard]] bool canRaise(const QString& lineId) const;
    [[nodiscard]] bool canLower(const QString& lineId) const;
    void raise(const QString& lineId);
    void lower(const QString& lineId);
    [[nodiscard]] int64_t total() const;
    [[nodiscard]] std::vector<std::pair<QString, int64_t>> result() const;

private:
    std::vector<std::pair<QString, int64_t>> limits_;
    std::vector<std::pair<QString, int64_t>> picked_;  // in the order first raised
};

// A return price as typed (Arabic-Indic digits too); none when it is not a number above 0.
[[nodiscard]] std::optional<double> returnPrice(const QString& text);

// The settlement choices of a supplier return, in the order of their chips.
struct Settlement {
    const char* key;
    const char* label;
    const char* hint;
};
[[nodiscard]] const std::vector<Settlement>& settlements();
[[nodiscard]] QString settlementHint(const QString& key);

// A search result's title: the product, then " — " and the variant unless it is empty or "Default".
[[nodiscard]] QString resultTitle(const QString& productName, const QString& variantName);

}  // namespace purchase_rules
