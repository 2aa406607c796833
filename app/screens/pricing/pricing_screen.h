#pragma once

#include <QCoroTask>
#include <QPointer>
#include <memory>

#include "ui/kit/page.h"

// The merchant's page for store-wide price work: the exchange-rate banner, the store
// markup, bulk price changes previewed by the server before they apply, and their history
// with undo.
class PricingScreen : public kit::Page {
    Q_OBJECT
public:
    explicit PricingScreen(QWidget* parent = nullptr);
    ~PricingScreen() override;

private:
    struct Impl;
    static QCoro::Task<> askFxGuard(QPointer<PricingScreen> self);
    static QCoro::Task<> runPreview(QPointer<PricingScreen> self);
    static QCoro::Task<> apply(QPointer<PricingScreen> self);
    static QCoro::Task<> undo(QPointer<PricingScreen> self, QString id, qint64 productsCount);
    static QCoro::Task<> reloadHistory(QPointer<PricingScreen> self);
    static QCoro::Task<> editSettings(QPointer<PricingScreen> self);
    void load();
    std::unique_ptr<Impl> d;
};
