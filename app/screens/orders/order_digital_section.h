#pragma once

#include <QWidget>
#include <memory>

// The digital goods of an order: each entitlement with its delivery state, and the one
// action at a time the merchant may take on them. Shows nothing for an order without any.
class OrderDigitalSection : public QWidget {
    Q_OBJECT
public:
    explicit OrderDigitalSection(const QString& orderId, QWidget* parent = nullptr);
    ~OrderDigitalSection() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

struct DigitalEntitlement;

namespace order_digital {
// The grey line under an entitlement's name: kind, downloads or codes, promise, end date
// and why access was withdrawn, joined with " · ".
QString detailLine(const DigitalEntitlement& e);
}  // namespace order_digital
