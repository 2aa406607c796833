#pragma once


#include "kit/page.h"
#include <chrono>
#include <memory>

// Searches orders, products and customers at once from one field: 400 ms after the last
// keystroke (or at once on Enter), three requests in parallel, at most eight hits of each
// kind; answers of older searches are dropped.
class GlobalSearchScreen : public kit::Page {
    Q_OBJECT
public:
    static inline std::chrono::milliseconds debounce{400};
    static constexpr int kHitsPerGroup = 8;

    explicit GlobalSearchScreen(QWidget* parent = nullptr);
    ~GlobalSearchScreen() override;

private:
    struct State;
    std::unique_ptr<State> d;
    void changed();
    void run();
    void rebuildBody();
};
