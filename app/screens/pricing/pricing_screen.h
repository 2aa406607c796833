#pragma once

#include <QCoroTask>
#include <QPointer>
#include <memory>

#include "kit/page.h"

class QVBoxLayout;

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
    // The page in named parts, built top to bottom.
    void buildMarkupCard(QVBoxLayout* col);
    void buildBulkCard(QVBoxLayout* col);
    void buildModes(QVBoxLayout* bulk);
    void buildValueRow(QVBoxLayout* bulk);
    void buildScope(QVBoxLayout* bulk);
    void buildOptionRows(QVBoxLayout* bulk);
    void buildPreviewAndApply(QVBoxLayout* bulk);
    void buildHistoryCard(QVBoxLayout* col);
    std::unique_ptr<Impl> d;
};
