#pragma once

#include <QObject>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "core/json.h"
#include "models/price_tiers.h"

class QVBoxLayout;
namespace kit {
class Label;
}
class QPushButton;

// The quantity prices of the product being edited: at most five rows added by hand (any
// number when loaded), each a quantity text and a price text, kept in the order they came.
class PriceTiersController : public QObject {
    Q_OBJECT
public:
    explicit PriceTiersController(QObject* parent = nullptr);

    void add();
    void removeAt(int index);
    // Replaces every row with the stored tiers (object elements only, no limit).
    void load(const Json& list);
    void setQty(int index, const QString& text);
    void setPrice(int index, const QString& text);

    [[nodiscard]] Json payload() const { return price_tiers::payload(rows_); }
    [[nodiscard]] std::optional<QString> error(double basePrice) const { return price_tiers::error(rows_, basePrice); }
    const std::vector<price_tiers::Row>& rows() const { return rows_; }
    int size() const { return static_cast<int>(rows_.size()); }
    // Bumped whenever rows come or go (not when their text changes).
    int generation() const { return generation_; }

Q_SIGNALS:
    void changed();

private:
    std::vector<price_tiers::Row> rows_;
    int generation_ = 0;
};

// The card of the tiers: its rows with their saving badges, the add button while there is
// room, and the first problem in red. Edits go straight to the controller.
class PriceTiersCard : public QWidget {
    Q_OBJECT
public:
    PriceTiersCard(PriceTiersController* controller, double basePrice, QWidget* parent = nullptr);
    void setBasePrice(double basePrice);

private:
    void rebuild();
    void refresh();

    PriceTiersController* controller_;
    double basePrice_;
    int shownGeneration_ = -1;
    QVBoxLayout* rows_;
    QPushButton* add_;
    kit::Label* error_;
};
