#pragma once

#include <memory>

#include "kit/page.h"

// Customers' wallet top-up requests by status: the receipt, approve and reject.
class WalletTopupsScreen : public kit::Page {
    Q_OBJECT
public:
    explicit WalletTopupsScreen(QWidget* parent = nullptr);
    ~WalletTopupsScreen() override;

    void reload();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
