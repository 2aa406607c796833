#pragma once

#include <memory>

#include "kit/page.h"

// "النطاق الخاص": claiming the store's own domain, the DNS records to create at the
// provider, the check of them, the live domain, unlinking, and help from support.
class DomainScreen : public kit::Page {
    Q_OBJECT
public:
    explicit DomainScreen(QWidget* parent = nullptr);
    ~DomainScreen() override;

    void reload();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
