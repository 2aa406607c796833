#pragma once

#include <QCoroTask>
#include <memory>

#include "kit/page.h"

// The store's tax rates: one default, each for sales, purchases or both.
class TaxRatesScreen : public kit::Page {
    Q_OBJECT
public:
    explicit TaxRatesScreen(QWidget* parent = nullptr);
    ~TaxRatesScreen() override;

    void reload();
    // The same, awaited: ends when the answer is on screen (or its failure).
    QCoro::Task<> reloaded();

private:
    void showRows();

    struct Impl;
    std::unique_ptr<Impl> d;
};

namespace tax_rates_screen {

// The label of what a rate applies to ("كلاهما" for anything but sales and purchases).
QString appliesLabel(const QString& appliesTo);

}  // namespace tax_rates_screen
