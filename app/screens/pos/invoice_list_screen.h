#pragma once

#include <memory>

#include "kit/page.h"

// The counter's invoices as the store keeps them: today's or all, page by page, narrowed
// by a search over the loaded rows; a row opens the invoice sheet.
class PosInvoicesScreen : public kit::Page {
    Q_OBJECT
public:
    explicit PosInvoicesScreen(QWidget* parent = nullptr);
    ~PosInvoicesScreen() override;

    // Reloads from page 1 (also after a void, a return or a correction).
    void reload();

private:
    struct State;
    std::unique_ptr<State> d;
};
