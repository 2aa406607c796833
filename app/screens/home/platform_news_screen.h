#pragma once

#include <memory>

#include "kit/page.h"

// The service's news for its merchants, one card per item; loading it clears the badge.
class PlatformNewsScreen : public kit::Page {
    Q_OBJECT
public:
    explicit PlatformNewsScreen(QWidget* parent = nullptr);
    ~PlatformNewsScreen() override;

    // Loads the feed again from the web site (the retry, F5).
    void refresh();

    // "5 مارس 2026" for a date the card can read, else the text as it came.
    static QString formatDate(const QString& date);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
