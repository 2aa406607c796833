#pragma once

#include <QLabel>
#include <QWidget>
#include <optional>

class FadeImage;

// The 44 × 44 thumbnail of an order line, rounded at 10; a soft placeholder when there
// is no picture or it fails to load.
class ItemThumb : public QWidget {
    Q_OBJECT
public:
    explicit ItemThumb(std::optional<QString> url = std::nullopt, QWidget* parent = nullptr);

    FadeImage* image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FadeImage* image_ = nullptr;
};

// "SKU: " and the code, left to right, under a thumbnail; no room at all without a code.
class SkuLine : public QLabel {
    Q_OBJECT
public:
    explicit SkuLine(std::optional<QString> sku = std::nullopt, QWidget* parent = nullptr);
    void setSku(std::optional<QString> sku);
};
