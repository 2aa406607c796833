#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QSet>
#include <QStyledItemDelegate>
#include <QStringList>
#include <vector>

#include "models/product.h"
#include "kit/paged_list.h"

class QPainterPath;
class QTimer;

// The loaded products as one list model: a row of data per product, whatever the count.
// The product list's pager fills it.
class ProductListModel : public kit::PagedModel<Product> {
    Q_OBJECT
public:
    using kit::PagedModel<Product>::PagedModel;

    void setProducts(std::vector<Product> products) { setItems(std::move(products)); }
    [[nodiscard]] const std::vector<Product>& products() const { return items(); }
    [[nodiscard]] int rowOf(const QString& id) const;

    // Marks rows as chosen (the selection lives with the screen; the model only paints it).
    void setSelected(const QSet<QString>& ids);
    [[nodiscard]] bool isSelected(const QString& id) const { return selected_.contains(id); }
    // The store's currency and whether stock lines are shown, read when the list is built.
    void setDisplay(const QString& currency, bool showStock);
    [[nodiscard]] const QString& currency() const { return currency_; }
    [[nodiscard]] bool showStock() const { return showStock_; }

    QVariant data(const QModelIndex& index, int role) const override;

private:
    QSet<QString> selected_;
    QString currency_;
    bool showStock_ = true;
};

// Paints one product card: the check mark when chosen, the thumbnail (decoded once at a
// small width, lazily, only when its row is painted), name, price line, status chip and
// the options button.
class ProductRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ProductRowDelegate(QListView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the options button of a card stands, for a card at `rect`.
    [[nodiscard]] static QRect menuRect(const QRect& rect, Qt::LayoutDirection direction);
    // The texts a card shows (tests and accessibility read them).
    [[nodiscard]] static QString priceLine(const Product& p, const QString& currency, bool showStock);
    [[nodiscard]] static QString statusLabel(const Product& p);
    [[nodiscard]] static QColor statusColor(const Product& p);

private:
    void requestPicture(const QString& url) const;
    void paintThumb(QPainter* p, const QRect& pic, const QPainterPath& picPath, const QString& url) const;
    QListView* view_;
};

// The list: one or two cards a row (two from 760 wide), a tap opens or toggles, a long
// press or a right click toggles, the options button opens the row's actions.
class ProductListView : public QListView {
    Q_OBJECT
public:
    explicit ProductListView(QWidget* parent = nullptr);

    [[nodiscard]] ProductListModel* productModel() const { return model_; }
    [[nodiscard]] int columns() const { return columns_; }
    // Where a card and its options button stand (tests click them).
    [[nodiscard]] QRect cardRect(int row) const;
    [[nodiscard]] QRect menuButtonRect(int row) const;

Q_SIGNALS:
    void tapped(int row);
    void toggled(int row);
    void menuRequested(int row);
    void nearEnd();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void fitColumns();
    void checkNearEnd();

    ProductListModel* model_;
    ProductRowDelegate* delegate_;
    QTimer* longPress_;
    int pressedRow_ = -1;
    bool longPressed_ = false;
    int columns_ = 1;
};
