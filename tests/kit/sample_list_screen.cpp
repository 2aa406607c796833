#include "sample_list_screen.h"

#include <QPointer>
#include <QVBoxLayout>

#include "core/api_client.h"
#include "core/formatters.h"
#include "ui/kit/controls.h"
#include "ui/kit/load_view.h"
#include "ui/kit/submit.h"
#include "widgets/list_skeleton.h"
#include "widgets/sticky_action_bar.h"

SampleListScreen::SampleListScreen(QWidget* parent)
    : kit::Page(QStringLiteral("الكوبونات"), Body::Scroll, parent) {
    setObjectName(QStringLiteral("sampleListScreen"));
    auto* list = new QWidget;
    rows_ = new QVBoxLayout(list);
    rows_->setContentsMargins(0, 0, 0, 0);
    view_ = new kit::LoadView(list, new ListSkeleton);
    view_->setEmptyMessage(QStringLiteral("لا توجد كوبونات بعد"));
    column()->addWidget(view_, 1);

    auto* pause = new kit::BusyButton(QStringLiteral("إيقاف الكل"), QStringLiteral("pauseAll"));
    QPointer<SampleListScreen> self(this);
    kit::submit(pause, [self]() -> QCoro::Task<> {
        const QString path = QStringLiteral("/coupons/pause");
        const Json body = Json::object();
        (void)co_await ApiClient::post(path, body);
        if (self) self->refresh();
    });
    setStickyBar(new StickyActionBar(pause));
    refresh();
}

void SampleListScreen::refresh() {
    view_->load([] { return ApiClient::get(QStringLiteral("/coupons")); },
                [this](const Json& answer) { return fill(answer); });
}

bool SampleListScreen::fill(const Json& answer) {
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QList<QWidget*> rows;
    for (const Json& c : json::field(answer, "data")) {
        rows << kit::linkRow(QStringLiteral("coupon"), QStringLiteral("tag"), formatters::asString(json::field(c, "code")),
                             formatters::asString(json::field(c, "label")), {});
    }
    if (!rows.isEmpty()) rows_->addWidget(kit::card(rows));
    return !rows.isEmpty();
}
