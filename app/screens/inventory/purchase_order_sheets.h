#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

struct PurchaseOrderItem;

// What the payment sheet closes with: a positive amount, "cash", "bank_transfer" or "card",
// and the trimmed note.
struct PurchasePayment {
    double amount = 0;
    QString method;
    QString note;
};

// What the return sheet closes with: (line id, count) in the order the lines were first
// raised, and the trimmed note.
struct PurchaseReturn {
    std::vector<std::pair<QString, int64_t>> items;
    QString note;
};

// The amount, method and note of a payment to the supplier, or in refund mode of money the
// supplier gave back. It only collects: the order's page sends.
class PurchasePaySheet : public QWidget {
    Q_OBJECT
public:
    PurchasePaySheet(double limit, bool refund, QWidget* parent = nullptr);
    ~PurchasePaySheet() override;

private:
    void submit();
    struct Impl;
    std::unique_ptr<Impl> d;
};

// How many received units of each line go back to the supplier.
class PurchaseReturnSheet : public QWidget {
    Q_OBJECT
public:
    explicit PurchaseReturnSheet(const std::vector<PurchaseOrderItem>& lines, QWidget* parent = nullptr);
    ~PurchaseReturnSheet() override;

private:
    void refresh();
    struct Impl;
    std::unique_ptr<Impl> d;
};
