#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "screens/products/variants_model.h"

class QHBoxLayout;
class QVBoxLayout;
class QPushButton;
class QLineEdit;

// The variants part of both product forms: option groups, their generated combinations,
// and a price, a quantity and a switch per combination. It edits the host's two lists in
// place and calls `onChange` after every change it makes.
class VariantsSection : public QWidget {
    Q_OBJECT
public:
    VariantsSection(std::vector<OptionGroup>* groups, std::vector<VariantCombo>* combos, std::function<void()> onChange,
                    bool trackInventory, bool physical, QString currency, QWidget* parent = nullptr);

    void setTrackInventory(bool on);
    // After the host changed the lists itself (a load, a template).
    void reload();
    // Runs the generation as the button does; a refusal is shown as a red snack.
    void generate();

private:
    void rebuildGroups();
    QWidget* groupCard(int i);
    QHBoxLayout* valueChips(int i);
    void rebuildCombos();
    QWidget* commonRow();
    QWidget* comboCard(int i, const QString& priceLabel);
    void refreshGenerate();
    void addValues(int groupIndex);
    void changed();
    [[nodiscard]] bool stockShown() const { return physical_ && track_; }

    std::vector<OptionGroup>* groups_;
    std::vector<VariantCombo>* combos_;
    std::function<void()> onChange_;
    bool track_;
    bool physical_;
    QString currency_;
    QVBoxLayout* groupsBox_;
    QPushButton* generate_;
    QWidget* trackingNote_;
    QVBoxLayout* combosBox_;
    QLineEdit* commonPrice_ = nullptr;
    QLineEdit* commonQty_ = nullptr;
};
