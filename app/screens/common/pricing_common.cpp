/*
 * Small builders for the pricing controls: a rounding drop-down whose item data holds each step,
 * helpers that select and read that step without emitting signals, a captioned field box and a
 * numeric line edit.
 */
#include "screens/common/pricing_common.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "models/category_pricing.h"
#include "kit/controls.h"
#include "widgets/help_tip.h"

namespace pricing_ui {

QComboBox* roundingList(const QString& objectName, const std::vector<double>& steps) {
    auto* list = new QComboBox;
    list->setObjectName(objectName);
    list->setMinimumHeight(AppTheme::size::fieldHeight);
    // Each item's data is the step itself, which showRounding compares and chosenRounding reads
    // back.
    for (double step : steps) list->addItem(PricingSettings::roundingLabel(step), step);
    return list;
}

void showRounding(QComboBox* list, double rounding) {
    const QSignalBlocker quiet(list);
    int at = -1;
    int zero = -1;
    for (int i = 0; i < list->count(); ++i) {
        const double step = list->itemData(i).toDouble();
        // Exact double comparison; with duplicate steps the last match wins, since the loop keeps
        // overwriting at.
        if (step == rounding) at = i;
        if (step == 0) zero = i;
    }
    // With neither a match nor a 0 step, index -1 leaves no current item, and chosenRounding then
    // reads that as 0.
    list->setCurrentIndex(at >= 0 ? at : zero);
}

double chosenRounding(const QComboBox* list) {
    const QVariant v = list->currentData();
    return v.isValid() ? v.toDouble() : 0;
}

QWidget* captioned(const QString& caption, QWidget* field, const QString& help) {
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(AppTheme::space::xs);
    // Without help text a plain label is used; otherwise a TipLabel carries the help.
    if (help.isEmpty())
        v->addWidget(kit::label(caption, AppTheme::TextRole::MetaStrong, AppTheme::Tone::Ink));
    else
        v->addWidget(new TipLabel(caption, help, AppTheme::font(AppTheme::TextRole::MetaStrong), AppTheme::ink));
    v->addWidget(field);
    return box;
}

QLineEdit* numberField(const QString& objectName, const QString& hint) {
    // Written left to right like the forms' prices, so "-15" keeps its minus in front.
    auto* e = kit::ltrField(objectName, hint);
    e->setMinimumHeight(AppTheme::size::fieldHeight);
    e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return e;
}

}  // namespace pricing_ui
