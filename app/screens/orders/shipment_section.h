#pragma once

#include <QWidget>
#include <functional>
#include <memory>

// The order's shipping card: hand the order to the courier, follow the shipment, open its
// waybill, cancel it. Hidden when its first load fails.
class ShipmentSection : public QWidget {
    Q_OBJECT
public:
    ShipmentSection(const QString& orderId, std::function<void()> onChanged, QWidget* parent = nullptr);
    ~ShipmentSection() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
