#pragma once

#include <memory>

#include "kit/page.h"

// Moderation of the storefront's product reviews: a summary, filter chips, and per review
// reply, hide or show, and delete.
class ReviewsScreen : public kit::Page {
    Q_OBJECT
public:
    explicit ReviewsScreen(QWidget* parent = nullptr);
    ~ReviewsScreen() override;

    void reload();
    QString filter() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
