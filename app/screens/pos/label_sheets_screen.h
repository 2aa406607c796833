#pragma once

#include <memory>

#include "kit/page.h"

// Price-and-barcode labels for the store's variants: search, copies per variant, quick
// selection, barcodes made for the variants that lack one, then print or share.
class BarcodeLabelsScreen : public kit::Page {
    Q_OBJECT
public:
    explicit BarcodeLabelsScreen(QWidget* parent = nullptr);
    ~BarcodeLabelsScreen() override;

    // The pause after typing before a search is sent.
    static void setSearchDelayForTest(int ms);

private:
    struct State;
    std::unique_ptr<State> d;
};
