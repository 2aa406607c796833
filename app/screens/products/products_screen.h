#pragma once

#include <QString>
#include <memory>

#include "kit/page.h"

// The store's catalogue: search, status and category filters, pages of twenty appended
// while scrolling, selection for bulk actions, and the way into the product forms, the
// categories and the product tools. An empty category id lists every category.
class ProductsScreen : public kit::Page {
    Q_OBJECT
public:
    explicit ProductsScreen(QString categoryId = {}, QWidget* parent = nullptr);
    ~ProductsScreen() override;

    // Runs the first-page load again.
    void reload();

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};
