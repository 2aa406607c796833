/*
 * Builds an orders list page with a search field above a paged list. The list's fetch and cache
 * key both read the search text each time they are called, so pressing Return restarts the list
 * with whatever is typed. The reload hook calls reload instead of restart. The filtered empty
 * state is chosen whenever the search text is non-empty, and the constructor starts the first load
 * itself.
 */
#include "sample_list_screen.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "services/orders_service.h"
#include "kit/controls.h"
#include "kit/paged_list.h"
#include "kit/reload.h"
#include "widgets/empty_state.h"
#include "widgets/list_skeleton.h"

SampleListScreen::SampleListScreen(QWidget* parent)
    : kit::Page(QStringLiteral("الطلبات"), Body::Fill, parent) {
    setObjectName(QStringLiteral("sampleListScreen"));
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(AppTheme::space::gutter, AppTheme::space::sm, AppTheme::space::gutter, 0);
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("sampleSearch"));
    search_->setPlaceholderText(QStringLiteral("ابحث برقم الطلب"));
    col->addWidget(search_);

    list_ = new kit::PagedList<OrderSummary>(new ListSkeleton);
    list_->setFetch([this](int page) {
        const QString text = search_->text();
        return OrdersService::list(text, std::nullopt, page);
    });
    // Each search text gets its own cache entry; typing "99" gives the key "sample|orders|99".
    list_->setCacheKey([this] { return QStringLiteral("sample|orders|") + search_->text(); });
    list_->setRow([](const OrderSummary& o) {
        return kit::linkRow(QStringLiteral("order"), QStringLiteral("document_text"), o.number, o.customer, {});
    });
    list_->setEmpty(new EmptyState(QStringLiteral("لا توجد طلبات بعد")));
    list_->setFilteredEmpty(new EmptyState(QStringLiteral("لا توجد طلبات مطابقة")));
    list_->setFilteredWhen([this] { return !search_->text().isEmpty(); });
    col->addWidget(list_, 1);
    setBody(body);

    connect(search_, &QLineEdit::returnPressed, list_, [this] { list_->restart(); });
    kit::setReload(this, [this] { list_->reload(); });
    list_->restart();
}
