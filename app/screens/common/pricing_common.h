#pragma once

#include <QString>
#include <functional>
#include <vector>

class QComboBox;
class QLineEdit;
class QWidget;

// Controls the pricing screen, its sheet and the purchase pricing card share.
namespace pricing_ui {

// A drop-down of rounding steps ("بلا تقريب", "لأقرب 5", …) whose item data is the step.
QComboBox* roundingList(const QString& objectName, const std::vector<double>& steps);
// Shows `rounding` when it is one of the steps, else the 0 entry; emits nothing.
void showRounding(QComboBox* list, double rounding);
// The chosen step; 0 for an empty choice.
double chosenRounding(const QComboBox* list);
// A number field with its caption above it.
QWidget* captioned(const QString& caption, QWidget* field, const QString& help = {});
QLineEdit* numberField(const QString& objectName, const QString& hint);

}  // namespace pricing_ui
