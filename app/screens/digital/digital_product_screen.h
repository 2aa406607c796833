#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "kit/page.h"

// How a product reaches its buyer: a file, codes, a manual delivery or a membership, with
// the kind's options, the product's files and samples, and its codes.
class DigitalProductScreen : public kit::Page {
    Q_OBJECT
public:
    DigitalProductScreen(QString productId, QString productName, std::optional<QString> suggestedKind,
                         QWidget* parent = nullptr);
    ~DigitalProductScreen() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
