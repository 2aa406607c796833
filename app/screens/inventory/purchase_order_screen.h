#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <memory>

#include "kit/page.h"

struct PurchaseOrder;

// One purchase order with exactly the actions its state allows. Going back gives whether
// anything was changed, so the list reloads.
class PurchaseOrderScreen : public kit::Page {
    Q_OBJECT
public:
    explicit PurchaseOrderScreen(QString id, QWidget* parent = nullptr);
    ~PurchaseOrderScreen() override;

    [[nodiscard]] const PurchaseOrder* order() const;
    [[nodiscard]] bool changed() const;
    [[nodiscard]] bool busy() const;

private:
    void rebuild();
    static QCoro::Task<> perform(QPointer<PurchaseOrderScreen> self, int action);
    // The order as the store now has it; the buttons follow it.
    static QCoro::Task<> readAgain(QPointer<PurchaseOrderScreen> self);
    struct Impl;
    std::unique_ptr<Impl> d;
};
