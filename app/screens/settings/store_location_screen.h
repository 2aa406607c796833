#pragma once

#include <optional>

#include "kit/page.h"

class TileMap;

// The map on which the merchant places the store: drag until the pin stands on the shop,
// then save; the point goes to the store settings at once. Closes with the saved pair, an
// empty list after a removal, nothing when the merchant went back.
class StoreLocationScreen : public kit::Page {
    Q_OBJECT
public:
    StoreLocationScreen(std::optional<double> lat, std::optional<double> lng, QWidget* parent = nullptr);
    ~StoreLocationScreen() override;

    TileMap* map() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};
