// The deliveries tab: the figures of waiting deliveries, the last period's digital sales, the
// queue of items that wait for the merchant (each opens its order) and the stock of codes.

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "core/api_client.h"
#include "core/formatters.h"
#include "screens/digital/digital_style.h"
#include "screens/digital/hub_common.h"
#include "screens/digital/hub_tabs.h"
#include "services/digital_hub_service.h"
#include "screens/screen_registry.h"
#include "services/digital_service.h"
#include "kit/controls.h"
#include "ui/navigator.h"
#include "widgets/card_frame.h"
#include "screens/orders/orders_routes.h"

namespace digital_hub_ui {

namespace {

// Keeps only the object elements of the array under key; a non-array field or non-object entries
// give fewer items or none, with no error.
std::vector<Json> objectsOf(const Json& j, const char* key) {
    std::vector<Json> out;
    const Json& list = json::field(j, key);
    if (list.is_array())
        for (const Json& e : list)
            if (e.is_object()) out.push_back(e);
    return out;
}

// A null field reads as an empty QString; any other value goes through asString.
QString textOf(const Json& j, const char* key) {
    const Json& v = json::field(j, key);
    return v.is_null() ? QString() : formatters::asString(v);
}

class DeliveriesTab : public HubTab {
public:
    // Loading starts as soon as the tab is built.
    DeliveriesTab() : HubTab(QStringLiteral("deliveriesTab")) { reload(); }

    void reload() override {
        QPointer<DeliveriesTab> self(this);
        // apply holds only a QPointer, so an answer arriving after the tab is destroyed is
        // dropped.
        load([] { return DigitalSetupService::overview(); },
             [self](const Json& data) {
                 if (self) self->fill(data);
             });
    }

private:
    // orderId is taken by value because the coroutine outlives the tap's frame; once the awaited
    // push finishes, the tab reloads so the queue shows the order's current state.
    QCoro::Task<> openOrder(QString orderId) {
        QPointer<DeliveriesTab> self(this);
        Navigator* nav = Navigator::of(this);
        // With no Navigator above this widget the tap does nothing.
        if (!nav) co_return;
        const routes::OrderDetail route{orderId};
        auto pushing = nav->push(screens::open(route));
        (void)co_await std::move(pushing);
        if (self) self->reload();
    }

    // A figure tile shows the integer at key, coloured by colour(n), above a muted centred
    // caption.
    QWidget* box(const char* name, const Json& data, const char* key, const QString& label,
                 const std::function<QColor(int64_t)>& colour) {
        auto* card = new CardFrame;
        card->setObjectName(QString::fromLatin1(name));
        auto* col = new QVBoxLayout(card);
        col->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
        const int64_t n = formatters::asInt(json::field(data, key));
        auto* number = kit::label(QString::number(n), AppTheme::TextRole::Display);
        number->setObjectName(QString::fromLatin1(name) + QStringLiteral("Number"));
        number->setToneColor(colour(n));
        number->setAlignment(Qt::AlignCenter);
        col->addWidget(number);
        auto* caption = kit::label(label, AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
        caption->setAlignment(Qt::AlignCenter);
        col->addWidget(caption);
        return card;
    }

    void fill(const Json& data) {
        // Each fill rebuilds the whole body, so a refresh does not duplicate cards.
        clearBody();
        auto* figures = new QWidget;
        auto* row = new QHBoxLayout(figures);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(digital_style::figureGap);
        // Three tiles with equal stretch; the waiting counts turn amber or red only above zero,
        // and the member count is always indigo.
        row->addWidget(box("awaitingDelivery", data, "awaiting_delivery", QStringLiteral("بانتظار تسليمك"),
                           [](int64_t n) { return n > 0 ? digital_style::amber : digital_style::ink; }), 1);
        row->addWidget(box("awaitingStock", data, "awaiting_stock", QStringLiteral("بانتظار الأكواد"),
                           [](int64_t n) { return n > 0 ? digital_style::red : digital_style::ink; }), 1);
        row->addWidget(box("activeMembers", data, "active_members", QStringLiteral("أعضاء"),
                           [](int64_t) { return digital_style::indigo; }), 1);
        body()->addWidget(figures);

        const Json& stats = json::field(data, "stats");
        // The sales card appears only when stats is an object that reports at least one order for
        // the period.
        if (stats.is_object() && formatters::asInt(json::field(stats, "orders")) > 0) {
            const int64_t days = formatters::asInt(json::field(stats, "days"));
            QVBoxLayout* content = nullptr;
            QWidget* card = hubCard(QStringLiteral("salesSummary"),
                                    QStringLiteral("آخر ") + Fmt::count(days, QStringLiteral("يوم"), QStringLiteral("يومين"),
                                                                       QStringLiteral("أيام"), QStringLiteral("يومًا")),
                                    &content);
            auto* text = kit::paragraph(digital_hub::salesLine(stats));
            text->setObjectName(QStringLiteral("salesSummaryText"));
            content->addWidget(text);
            body()->addWidget(card);
        }

        QVBoxLayout* waiting = nullptr;
        // The waiting card is always added; an empty queue gets one muted line instead of rows.
        body()->addWidget(hubCard(QStringLiteral("waitingCard"), QStringLiteral("بانتظارك"), &waiting));
        const std::vector<Json> queue = objectsOf(data, "queue");
        if (queue.empty()) {
            auto* none = kit::paragraph(QStringLiteral("لا شيء بالانتظار — سُلّمت كل الطلبات المؤكّدة ✓"),
                                        AppTheme::TextRole::Body, AppTheme::Tone::Muted);
            none->setObjectName(QStringLiteral("queueEmpty"));
            waiting->addWidget(none);
        }
        for (const Json& entry : queue) {
            QString title = textOf(entry, "product_name");
            const int64_t quantity = formatters::asInt(json::field(entry, "quantity"));
            // The quantity is appended only above one, so a quantity of 3 turns the name into
            // "name ×3".
            if (quantity > 1) title += QStringLiteral(" ×") + QString::number(quantity);
            // Any status other than awaiting_stock is shown in amber as ready to hand over.
            const bool noStock = textOf(entry, "status") == QLatin1String("awaiting_stock");
            QLabel* end = endText(QStringLiteral("queueStatus"), noStock ? QStringLiteral("بانتظار كود") : QStringLiteral("سلّم"),
                                  noStock ? digital_style::red : digital_style::amber);
            QWidget* row = hubRow(QStringLiteral("queueRow"), title, digital_hub::queueSubtitle(entry), end);
            // The row sits in a borderless TapCard so the whole entry can be tapped; the tap
            // spawns openOrder with the entry's order_id.
            auto* tap = new kit::TapCard;
            tap->setObjectName(QStringLiteral("queueEntry"));
            tap->setBorderless();
            auto* inside = new QVBoxLayout(tap);
            inside->setContentsMargins(0, 0, 0, 0);
            inside->addWidget(row);
            const QString orderId = textOf(entry, "order_id");
            QPointer<DeliveriesTab> self(this);
            // Tapping after the tab is gone does nothing.
            QObject::connect(tap, &kit::TapCard::tapped, this, [self, orderId] {
                if (self) async::spawn(self->openOrder(orderId));
            });
            waiting->addWidget(tap);
        }

        const std::vector<Json> stock = objectsOf(data, "code_stock");
        // The code-stock card is left out entirely when the list is empty.
        if (!stock.empty()) {
            QVBoxLayout* content = nullptr;
            body()->addWidget(hubCard(QStringLiteral("codeStockCard"), QStringLiteral("مخزون الأكواد"), &content));
            for (const Json& s : stock) {
                const int64_t available = formatters::asInt(json::field(s, "available"));
                const QString end = available == 0 ? QStringLiteral("نفدت") : QString::number(available) + QStringLiteral(" متوفّر");
                // 0 is red with the sold-out text, any other value below 5 is amber, and 5 or more
                // is green; available 3 gives amber "3 متوفّر".
                const QColor colour = available == 0 ? digital_style::red : available < 5 ? digital_style::amber : digital_style::green;
                content->addWidget(hubRow(QStringLiteral("codeStockRow"), textOf(s, "name"), QString(),
                                          endText(QStringLiteral("codeStockCount"), end, colour)));
            }
        }
        // The trailing stretch keeps the cards at the top when the content is shorter than the
        // view.
        body()->addStretch(1);
    }
};

}  // namespace

HubTab* makeDeliveriesTab() { return new DeliveriesTab; }

}  // namespace digital_hub_ui
