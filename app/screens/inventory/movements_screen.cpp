#include "screens/inventory/movements_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "screens/inventory/inventory_style.h"
#include "services/inventory_service.h"
#include "ui/kit/controls.h"
#include "ui/kit/load_view.h"
#include "widgets/busy_pulse.h"
#include "widgets/list_skeleton.h"

namespace {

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

struct MovementsScreen::State {
    kit::LoadView* view = nullptr;
    QScrollArea* scroll = nullptr;
    QVBoxLayout* rows = nullptr;
    BusyPulse* more = nullptr;
    int page = 1;
    int lastPage = 1;
    bool loadingMore = false;
};

MovementsScreen::MovementsScreen(QWidget* parent)
    : kit::Page(QStringLiteral("حركات المخزون"), Body::Fill, parent), d_(std::make_unique<State>()) {
    setObjectName(QStringLiteral("movementsScreen"));
    setPageKey(QStringLiteral("movements"), Aid::Lesson);
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(AppTheme::space::gutter, AppTheme::space::md, AppTheme::space::gutter, AppTheme::space::md);
    d_->rows = new QVBoxLayout;
    d_->rows->setSpacing(AppTheme::space::sm);
    column->addLayout(d_->rows);
    d_->more = new BusyPulse;
    d_->more->hide();
    column->addWidget(d_->more, 0, Qt::AlignHCenter);
    column->addStretch(1);
    d_->scroll = new QScrollArea;
    d_->scroll->setObjectName(QStringLiteral("movementsScroll"));
    d_->scroll->setWidgetResizable(true);
    d_->scroll->setFrameShape(QFrame::NoFrame);
    d_->scroll->setWidget(list);
    ListSkeleton::Options skeleton;
    skeleton.count = 7;
    d_->view = new kit::LoadView(d_->scroll, new ListSkeleton(skeleton));
    d_->view->setEmptyMessage(QStringLiteral("لا توجد حركات بعد"));
    setBody(d_->view);
    QScrollBar* bar = d_->scroll->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        if (value >= bar->maximum() - inventory_style::pagingMargin) loadMore();
    });
    reload();
}

MovementsScreen::~MovementsScreen() = default;

void MovementsScreen::reload() {
    d_->loadingMore = false;
    d_->view->load([] { return InventoryAdminService::movements(1); },
                   [this](const services::Page<InventoryMovement>& answer) {
                       while (QLayoutItem* item = d_->rows->takeAt(0)) {
                           delete item->widget();
                           delete item;
                       }
                       d_->page = 1;
                       d_->lastPage = answer.lastPage;
                       for (const InventoryMovement& m : answer.items) d_->rows->addWidget(movementRow(m));
                       return !answer.items.empty();
                   });
}

void MovementsScreen::loadMore() {
    if (d_->loadingMore || d_->page >= d_->lastPage || d_->view->state() != kit::LoadView::State::Content) return;
    d_->loadingMore = true;
    d_->more->show();
    auto run = [](QPointer<MovementsScreen> self, int generation, int page) -> QCoro::Task<> {
        auto fetching = InventoryAdminService::movements(page);
        auto tried = async::attempt(std::move(fetching));
        auto answer = co_await std::move(tried);
        if (!self || generation != self->d_->view->loadsStarted()) co_return;
        State& d = *self->d_;
        d.loadingMore = false;
        d.more->hide();
        if (!answer) co_return;  // silent; the next scroll may try again
        d.page = page;
        d.lastPage = answer->lastPage;
        for (const InventoryMovement& m : answer->items) d.rows->addWidget(movementRow(m));
    };
    async::spawn(run(QPointer<MovementsScreen>(this), d_->view->loadsStarted(), d_->page + 1));
}
