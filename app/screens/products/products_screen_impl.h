#pragma once

// The state of the product list, shared by the list itself and its row and bulk actions.

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <optional>
#include <vector>

#include "models/product.h"
#include "screens/products/products_screen.h"
#include "services/change_counter.h"
#include "ui/back_handlers.h"

class QHBoxLayout;
class QLayout;
class QLineEdit;
class QPushButton;
class QToolButton;
class ChoiceChip;
class ProductListView;
class BusyPulse;
namespace kit {
class BusyButton;
class Label;
class SubmitGroup;
template <typename T>
class PagedList;
}

struct ProductsScreen::Impl {
    ProductsScreen* q = nullptr;

    // State, as the list keeps it.
    std::optional<QString> status;  // "active", "draft" or none
    QString search;
    std::optional<QString> categoryId;
    std::vector<ProductCategory> categories;
    QStringList selection;  // in the order chosen
    BackHandlers::Token backToken;
    services::ChangeFollower* productChanges = nullptr;  // another screen's product writes

    // Widgets.
    QLineEdit* searchField = nullptr;
    QToolButton* clearSearch = nullptr;
    QList<ChoiceChip*> statusChips;
    QHBoxLayout* categoryRow = nullptr;
    QPushButton* categoriesChip = nullptr;
    QList<ChoiceChip*> categoryChips;
    kit::PagedList<Product>* paged = nullptr;
    ProductListView* list = nullptr;
    QWidget* normalActions = nullptr;
    QWidget* selectionActions = nullptr;
    QWidget* bottomBar = nullptr;
    kit::BusyButton* bulkButton = nullptr;
    // The bulk action and the selection's controls: one bulk action at a time.
    kit::SubmitGroup* bulkActions = nullptr;

    // The page in named parts (products_screen.cpp).
    void buildAppBar();
    QCoro::Task<> openTools();
    QWidget* buildSearchRow();
    QLayout* buildStatusRow();
    QWidget* buildCategoryStrip();
    QWidget* buildList();
    void buildBulkBar();
    void followListGestures();

    // The list (products_screen.cpp).
    [[nodiscard]] QString cacheKey() const;
    [[nodiscard]] bool filtered() const;
    void load();
    void runSearch(const QString& text);
    QCoro::Task<> loadCategories();
    QCoro::Task<> openCategories();
    QCoro::Task<> openAdd();
    QCoro::Task<> openEdit(QString productId);
    void toggleSelect(const QString& id);
    void selectAll();
    void clearSelection();
    bool onBack();
    void syncSelection();
    void syncChips();
    void rebuildCategoryChips();
    QWidget* emptyState(bool filtered);

    // Row and bulk actions (product_actions.cpp).
    QCoro::Task<> showActions(Product product);
    QCoro::Task<> duplicate(Product product);
    QCoro::Task<> saveTemplate(Product product);
    QCoro::Task<> toggle(Product product);
    QCoro::Task<> toggleSoon(Product product);
    QCoro::Task<> move(Product product, bool up);
    QCoro::Task<> confirmDelete(Product product);
    QCoro::Task<> bulkMenu();
    QCoro::Task<> exportSheet();
    QCoro::Task<> sendPriceList();
};

namespace products_actions {

// The price-list request's message (user and store names, "" when unknown).
QString priceListMessage(const std::optional<QString>& userName, const std::optional<QString>& storeName);

}  // namespace products_actions
