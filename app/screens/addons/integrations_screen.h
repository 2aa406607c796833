#pragma once

#include <memory>

#include "kit/page.h"

// Outside services the store API acts on: the Meta pixel id and order notifications by
// WhatsApp through the merchant's own messaging instance; also the Instagram tile (soon).
class IntegrationsScreen : public kit::Page {
    Q_OBJECT
public:
    explicit IntegrationsScreen(QWidget* parent = nullptr);
    ~IntegrationsScreen() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
