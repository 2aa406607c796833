/*
 * Builds the read-only, paged log of stock movements. The constructor sets up a paged list whose
 * fetch asks the inventory service for each page and whose row builder turns each movement into a
 * card. Loading starts at once through restart. reload is also reached through the kit reload hook
 * and refetches through the same list.
 */
#include "screens/inventory/movements_screen.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/formatters.h"
#include "screens/inventory/inventory_style.h"
#include "services/inventory_service.h"
#include "kit/controls.h"
#include "kit/paged_list.h"
#include "kit/reload.h"
#include "widgets/empty_state.h"
#include "widgets/list_skeleton.h"

namespace {

// Draws one movement as a card. A zero or positive change counts as incoming: it gets the success
// tone, the downward-trend icon and an added plus sign, so 0 shows as "+0" and 5 as "+5". A
// negative change gets the danger tone and no added sign.
QWidget* movementRow(const InventoryMovement& m) {
    const bool incoming = m.quantityChange >= 0;
    const QColor tone = incoming ? AppTheme::success : AppTheme::danger;
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("movementRow"));
    auto* line = new QHBoxLayout(inner);
    line->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::md, AppTheme::space::sm);
    line->addWidget(kit::iconBox(incoming ? QStringLiteral("arrow_trending_down") : QStringLiteral("arrow_trending"),
                                 AppTheme::size::iconSm, tone, AppTheme::tileBg(tone), AppTheme::size::tileBox,
                                 AppTheme::radiusCard));
    auto* text = new QVBoxLayout;
    text->addWidget(kit::label(m.name, AppTheme::TextRole::BodyStrong));
    QString details = m.typeLabel();
    // The performer and the time join the type label only when present, so a movement with neither
    // shows the type alone.
    if (m.performer) details += QStringLiteral(" · ") + *m.performer;
    if (m.createdAt) details += QStringLiteral(" · ") + Fmt::timeAgo(*m.createdAt);
    auto* detailLine = kit::label(details, AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
    detailLine->setObjectName(QStringLiteral("movementDetails"));
    text->addWidget(detailLine);
    line->addLayout(text, 1);
    auto* end = new QVBoxLayout;
    auto* change = kit::label(incoming ? QStringLiteral("+") + Fmt::number(m.quantityChange) : Fmt::number(m.quantityChange),
                              AppTheme::TextRole::BodyStrong, incoming ? AppTheme::Tone::Success : AppTheme::Tone::Danger);
    change->setObjectName(QStringLiteral("movementChange"));
    // Forced left-to-right so the sign stays before the digits inside the right-to-left layout.
    change->setLayoutDirection(Qt::LeftToRight);
    end->addWidget(change, 0, Qt::AlignLeft);
    auto* balance = kit::label(QStringLiteral("الرصيد: ") + Fmt::number(m.quantityAfter), AppTheme::TextRole::Caption,
                               AppTheme::Tone::Muted);
    balance->setObjectName(QStringLiteral("movementBalance"));
    end->addWidget(balance);
    line->addLayout(end);
    return kit::card({inner});
}

}  // namespace

struct MovementsScreen::Impl {
    kit::PagedList<InventoryMovement>* list = nullptr;
};

MovementsScreen::MovementsScreen(QWidget* parent)
    : kit::Page(QStringLiteral("حركات المخزون"), Body::Fill, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("movementsScreen"));
    setPageKey(QStringLiteral("movements"), Aid::Lesson);
    ListSkeleton::Options skeleton;
    skeleton.count = 7;
    // Seven placeholder rows show while the first page loads.
    d->list = new kit::PagedList<InventoryMovement>(new ListSkeleton(skeleton));
    d->list->scrollArea()->setObjectName(QStringLiteral("movementsScroll"));
    d->list->rowsLayout()->setContentsMargins(AppTheme::space::gutter, AppTheme::space::md, AppTheme::space::gutter,
                                               AppTheme::space::md);
    d->list->rowsLayout()->setSpacing(AppTheme::space::sm);
    // The next page is requested once scrolling comes within the style's paging margin of the end.
    d->list->setLoadMoreEdge(inventory_style::pagingMargin);
    d->list->setFetch([](int page) { return InventoryAdminService::movements(page); });
    d->list->setRow([](const InventoryMovement& m) { return movementRow(m); });
    d->list->setEmpty(new EmptyState(QStringLiteral("لا توجد حركات بعد")));
    setBody(d->list);
    // Outside reloads through the kit hook go to reload below; no refresh action is attached.
    kit::setReload(this, [this] { reload(); }, kit::RefreshAction::None);
    // Runs only after fetch, row and empty are all set, so the first page uses them.
    d->list->restart();
}

MovementsScreen::~MovementsScreen() = default;

void MovementsScreen::reload() { d->list->reload(); }
