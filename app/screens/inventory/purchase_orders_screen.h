#pragma once

#include <QColor>
#include <QString>
#include <memory>

#include "kit/page.h"

class QListView;

// The store's purchase orders (the first page the server gives), each opening its page;
// the app bar leads to a return to a supplier without an order.
class PurchaseOrdersScreen : public kit::Page {
    Q_OBJECT
public:
    explicit PurchaseOrdersScreen(QWidget* parent = nullptr);
    ~PurchaseOrdersScreen() override;

    void reload();
    [[nodiscard]] QListView* list() const;

    // The colour of an order's status chip, here and on the order's page.
    [[nodiscard]] static QColor statusColor(const QString& status);

private:
    void open(const QString& id);
    struct Impl;
    std::unique_ptr<Impl> d;
};
