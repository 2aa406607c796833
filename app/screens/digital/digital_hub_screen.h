#pragma once

#include <memory>

#include "kit/page.h"

// The digital goods and loyalty hub: the delivery queue, payment auto-confirmation,
// memberships, loyalty points and the store's API keys and webhooks, as tabs that are built
// on first opening and kept while the hub is open.
class DigitalHubScreen : public kit::Page {
    Q_OBJECT
public:
    explicit DigitalHubScreen(QWidget* parent = nullptr);
    ~DigitalHubScreen() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};
