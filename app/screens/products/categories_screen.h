#pragma once

#include <memory>

#include "kit/page.h"

// The store's categories as a two-level tree: create and edit them (name, parent, picture),
// delete them, feature up to eight on the storefront's home page, and open their products.
// With `popWithId` the screen chooses a category for the product list and closes with its
// id ("" for all categories); without it, it opens the product list itself.
class CategoriesScreen : public kit::Page {
    Q_OBJECT
public:
    explicit CategoriesScreen(bool popWithId = false, QWidget* parent = nullptr);
    ~CategoriesScreen() override;

    void reload();
    // Whether showing products closes the screen with the category id.
    bool popWithId() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
