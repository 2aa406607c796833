#pragma once

#include <memory>

#include "core/json.h"
#include "kit/page.h"

// The correction of a completed counter invoice: lines, quantities, added products, the
// discount, the payment and the debtor. Saving replaces the invoice on the server in the
// shift open now; the page then closes with {"id", "message"} of the corrected invoice.
class PosInvoiceEditScreen : public kit::Page {
    Q_OBJECT
public:
    explicit PosInvoiceEditScreen(Json transaction, QWidget* parent = nullptr);
    ~PosInvoiceEditScreen() override;

    // The pause in typing before the add-item search (tests shorten it).
    static void setSearchDelayForTest(int ms);

private:
    struct State;
    std::unique_ptr<State> d;
};
