#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>
#include <vector>

#include "models/counter_cart.h"
#include "models/pos_records.h"

// A tile's name on at most `lines` lines of `width`, the last one cut with an ellipsis.
QStringList tileNameLines(const QString& text, const QFont& font, Qt::LayoutDirection dir, int width, int lines);

// Lets go of a list of products; the last holder of a large one has a worker free it, so
// that dropping a whole catalogue does not hold up the window.
void releaseProducts(std::shared_ptr<const std::vector<PosProduct>> products);

// The counter's products as one list model drawn by one delegate, so that a catalogue of
// tens of thousands of items costs one row of data each and paints only what is visible.
class ProductGridModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setProducts(std::shared_ptr<const std::vector<PosProduct>> products);
    // A newer copy of the same list (a catalogue refresh): the rows both copies have are
    // repainted where they stand, only the difference in length is inserted or removed, so
    // the view keeps its layout instead of laying out every row again.
    void updateProducts(std::shared_ptr<const std::vector<PosProduct>> products);
    [[nodiscard]] const PosProduct* at(int row) const;
    [[nodiscard]] int count() const { return products_ ? static_cast<int>(products_->size()) : 0; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::shared_ptr<const std::vector<PosProduct>> products_;
};

// Paints one tile: the picture (decoded at most 400 pixels wide, on first sight only) or
// the name's first letter, the stock chip, the name on two lines, the price and the add mark.
class ProductTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ProductTileDelegate(QListView* view);

    void setDisplay(counter_rules::Display display) { display_ = std::move(display); }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void requestPicture(const QString& url) const;

    QListView* view_;
    counter_rules::Display display_;
};

// The grid of tiles: at most 210 wide and 196 high, 14 apart, as many to a row as fit.
class ProductGrid : public QListView {
    Q_OBJECT
public:
    explicit ProductGrid(QWidget* parent = nullptr);

    // Another list (search results, the catalogue): shown from its top.
    void setProducts(std::shared_ptr<const std::vector<PosProduct>> products);
    // A newer copy of the list shown: it stays where the cashier scrolled.
    void updateProducts(std::shared_ptr<const std::vector<PosProduct>> products);
    void setDisplay(const counter_rules::Display& display);
    [[nodiscard]] ProductGridModel* productModel() const { return model_; }
    // Where the tile of a row stands (tests click it).
    [[nodiscard]] QRect tileRect(int row) const;

Q_SIGNALS:
    void productChosen(const PosProduct& product);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitColumns();

    ProductGridModel* model_;
    ProductTileDelegate* delegate_;
};
