#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <vector>

#include "models/stock.h"
#include "kit/paged_list.h"

// The loaded stock rows as one list model, whatever their number; the stock list's pager
// fills it.
class StockListModel : public kit::PagedModel<StockLevel> {
    Q_OBJECT
public:
    using kit::PagedModel<StockLevel>::PagedModel;

    void setRows(std::vector<StockLevel> rows, bool many);
    // Two or more warehouses: each card tells its places.
    void setMany(bool many) { many_ = many; }
    [[nodiscard]] bool many() const { return many_; }

    QVariant data(const QModelIndex& index, int role) const override;

private:
    bool many_ = false;
};

// Paints one stock card: name, variant and SKU, the per-warehouse line (two or more
// warehouses), the quantity, its status chip and the pencil.
class StockRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The texts a card shows (tests read them).
    [[nodiscard]] static QString detailLine(const StockLevel& row);
    [[nodiscard]] static QString placesLine(const StockLevel& row);
    [[nodiscard]] static QString statusLabel(const QString& status);
    [[nodiscard]] static QColor statusColor(const QString& status);
};

class StockListView : public QListView {
    Q_OBJECT
public:
    explicit StockListView(QWidget* parent = nullptr);
    [[nodiscard]] StockListModel* stockModel() const { return model_; }

Q_SIGNALS:
    void rowActivated(int row);
    // The view came within the paging margin of its end.
    void nearEnd();

private:
    StockListModel* model_;
};
