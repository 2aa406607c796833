#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "models/category_pricing.h"

class QLineEdit;

// The store settings' card for purchase-price pricing: the switch, the markup and rounding,
// and for a dollar store buying in dollars while selling in Syrian pounds at a rate. The
// settings form awaits saveIfDirty() before its own save.
class PurchasePricingCard : public QWidget {
    Q_OBJECT
public:
    explicit PurchasePricingCard(QWidget* parent = nullptr);
    ~PurchasePricingCard() override;

    // Sends what changed since the last load or save: the markup part first, then the sale
    // currency. Fails with an ApiException (a local message, or the server's failure); does
    // nothing while no settings are loaded.
    [[nodiscard]] QCoro::Task<> saveIfDirty();
    [[nodiscard]] bool loaded() const;

private:
    struct Impl;
    static QCoro::Task<> loadSettings(QPointer<PurchasePricingCard> self);
    static QCoro::Task<> save(QPointer<PurchasePricingCard> self);
    std::unique_ptr<Impl> d;
};

// The settings form reaches the card's state under the Part's name.
using PurchasePricingCardState = PurchasePricingCard;

// The purchase price input of the product forms: every edit writes the suggested sale
// price into the form's sale price field. It keeps the form's own cost field in step, so
// the form saves the cost as before.
class PurchasePriceField : public QWidget {
    Q_OBJECT
public:
    PurchasePriceField(QLineEdit* cost, QLineEdit* salePrice, std::optional<PricingSettings> settings,
                       const QString& currencySymbol, std::function<void()> onChanged, QWidget* parent = nullptr);

    // "قيمة غير صالحة" for a text that is neither empty nor a number of 0 or more.
    [[nodiscard]] static std::optional<QString> validate(const QString& text);
    // The sale price text to write for a typed cost; none when nothing is to be filled.
    [[nodiscard]] static std::optional<QString> suggestedText(const std::optional<PricingSettings>& settings,
                                                              const QString& costText);
    QLineEdit* input() const { return input_; }
    void showError(const std::optional<QString>& message);

private:
    void edited(const QString& text);
    QPointer<QLineEdit> cost_;
    QPointer<QLineEdit> sale_;
    std::optional<PricingSettings> settings_;
    std::function<void()> onChanged_;
    QLineEdit* input_;
    class QLabel* error_;
};
