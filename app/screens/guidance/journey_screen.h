#pragma once

#include <chrono>
#include <memory>

#include "kit/page.h"

struct JourneyState;

// The new store's programme: today's task with everything needed to do it, the phases and
// every day. It reloads when the merchant comes back from a screen it opened, and celebrates
// tasks the server reports as newly completed.
class JourneyScreen : public kit::Page {
    Q_OBJECT
public:
    explicit JourneyScreen(QWidget* parent = nullptr);
    ~JourneyScreen() override;
    void reload();
    const JourneyState* state() const;

    // How long the completion banner stays, read on the app clock, and how often that is checked.
    static inline std::chrono::milliseconds bannerFor{6000};
    static inline std::chrono::milliseconds bannerTick{250};

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
