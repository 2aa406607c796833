#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/json.h"

// The panel the product forms put under the product name: a tone and one button, and the
// service writes the description from the name, price and photo. What the form does with
// the written texts is its own business (the result action, once per successful press).
class AiWriteButton : public QWidget {
    Q_OBJECT
public:
    using OnResult = std::function<void(const Json& data)>;
    AiWriteButton(QString name, std::optional<double> price, std::optional<QString> imagePath,
                  std::optional<QString> productId, OnResult onResult, QWidget* parent = nullptr);
    ~AiWriteButton() override;

    // The form's values as they change; the tone and the last outcome stay.
    void setName(const QString& name);
    void setPrice(std::optional<double> price);
    void setImagePath(std::optional<QString> imagePath);

    QString tone() const;

private:
    struct State;
    std::unique_ptr<State> d;
    void refresh();
};
