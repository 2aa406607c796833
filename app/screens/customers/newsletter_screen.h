#pragma once

#include <memory>

#include "kit/page.h"

// The newest newsletter subscribers, to copy one address or all of them.
class NewsletterScreen : public kit::Page {
    Q_OBJECT
public:
    explicit NewsletterScreen(QWidget* parent = nullptr);
    ~NewsletterScreen() override;

    void reload();

    // A subscription time as "2025-03-07" in local time; "" when it does not parse.
    static QString day(const QString& iso);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
