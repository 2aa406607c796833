#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

#include "core/json.h"
#include "models/currency_settings.h"

class QLineEdit;
class QVBoxLayout;
class FlowLayout;

// The currencies customers may see and pay in besides the store's own, the merchant's own
// rate for each and the margin on market rates. It owns no data: it shows the value it is
// given and reports every edit as a new value; the form keeps it and saves it.
class CurrencyAcceptEditor : public QWidget {
    Q_OBJECT
public:
    using OnChanged = std::function<void(const FxConfig&)>;
    CurrencyAcceptEditor(const QString& currency, const FxConfig& value, OnChanged onChanged,
                         std::vector<Json> preview, QWidget* parent = nullptr);

    // The form's next value (after an edit here or elsewhere). A rate field keeps what was
    // typed in it: its text is set only when it is first made.
    void setInputs(const QString& currency, const FxConfig& value, std::vector<Json> preview);

private:
    void render();
    QLineEdit* rateField(const QString& code);
    void add();

    QString currency_;
    FxConfig value_;
    OnChanged onChanged_;
    std::vector<Json> preview_;

    QWidget* title_ = nullptr;
    QWidget* chips_ = nullptr;
    FlowLayout* chipFlow_ = nullptr;
    QWidget* previewBox_ = nullptr;
    QVBoxLayout* previewLines_ = nullptr;
    QVBoxLayout* rates_ = nullptr;
    QLineEdit* markup_ = nullptr;
    std::map<QString, QWidget*> rateRows_;  // kept for the editor's life, also once removed
    std::map<QString, QLineEdit*> rateFields_;
};
