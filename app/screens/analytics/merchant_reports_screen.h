#pragma once

#include <memory>

#include "core/json.h"
#include "kit/page.h"

// The store's detailed reports for a period: sales, orders, product visits and, with the
// brand and supplier tool, sales by supplier or brand; the first three export to a
// spreadsheet.
class MerchantReportsScreen : public kit::Page {
    Q_OBJECT
public:
    explicit MerchantReportsScreen(int initialTab = 0, QWidget* parent = nullptr);
    ~MerchantReportsScreen() override;

    int tab() const;
    int days() const;
    QString grouping() const;
    void refresh();

    // "قطعة واحدة", "قطعتان", "3 قطع", "11 قطعة".
    static QString pieces(int64_t n);

private:
    struct Impl;
    void load();
    void render();
    void exportSheet();

    std::unique_ptr<Impl> d;
};
