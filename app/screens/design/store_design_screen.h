#pragma once

#include <memory>

#include "kit/page.h"

// The storefront's look: theme, brand colours, header and footer with the announcement bar,
// the home-page sections, and the product and listing pages. Everything is edited in memory
// and written at once by the save button; the preview shows the unsaved look.
class StoreDesignScreen : public kit::Page {
    Q_OBJECT
public:
    // `initialArea`: one of the six area keys; anything else opens the theme area.
    explicit StoreDesignScreen(const QString& initialArea = {}, QWidget* parent = nullptr);
    ~StoreDesignScreen() override;

    QString area() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
