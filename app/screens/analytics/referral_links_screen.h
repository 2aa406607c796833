#pragma once

#include <memory>

#include "kit/page.h"

// The customer referral programme: its welcome discount and the store's referral links.
class ReferralLinksScreen : public kit::Page {
    Q_OBJECT
public:
    explicit ReferralLinksScreen(QWidget* parent = nullptr);
};

// The welcome discount of the referral programme. Its save stays off until the store's
// programme has loaded, so defaults never overwrite what the server holds.
class ReferralProgramCard : public QWidget {
    Q_OBJECT
public:
    explicit ReferralProgramCard(QWidget* parent = nullptr);
    ~ReferralProgramCard() override;

    void load();

private:
    struct Impl;
    void render();
    void save();

    std::unique_ptr<Impl> d;
};
