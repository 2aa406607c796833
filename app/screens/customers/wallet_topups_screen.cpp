/*
 * Shows customers' wallet top-up requests for one status at a time, with filter chips, a paged
 * list of cards, and approve, reject and receipt actions. The constructor builds the chips from
 * kTabs and wires up the PagedList. Its fetch asks WalletMerchantService for Impl::status. Each
 * answer passes through landed to refresh the pending count on the chips, and each row becomes a
 * card. A pending card submits both its buttons into a SubmitGroup kept per request id; that group
 * runs act, which makes the service call and then waits for the reload.
 */
#include "screens/customers/wallet_topups_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <map>
#include <set>

#include "core/api_client.h"
#include "core/async.h"
#include "core/formatters.h"
#include "core/phone_text.h"
#include "screens/common/card_ui.h"
#include "screens/customers/customers_style.h"
#include "services/customers_service.h"
#include "ui/alert_dialog.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "widgets/danger_link.h"
#include "widgets/filter_chip.h"
#include "kit/ask.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "kit/paged_list.h"
#include "kit/reload.h"
#include "ui/snack.h"
#include "widgets/card_frame.h"
#include "widgets/empty_state.h"
#include "widgets/fade_image.h"
#include "widgets/list_skeleton.h"
#include "widgets/status_chip.h"

namespace {

using AppTheme::TextRole;
using AppTheme::Tone;

// One filter chip: the status string sent to the service and stored on the chip, plus its visible
// label.
struct StatusTab {
    const char* status;
    const char* label;
};
const StatusTab kTabs[] = {{"pending", "قيد المراجعة"}, {"approved", "مقبولة"}, {"rejected", "مرفوضة"}};

// The receipt at full resolution: the wheel zooms, dragging or the scroll bars pan.
class ReceiptViewer : public QScrollArea {
public:
    // The theme's ink colour is set on both the scroll area and its viewport, so the margins
    // around a small or zoomed-out receipt stay dark. The image is fetched with the API's auth
    // headers for that URL.
    explicit ReceiptViewer(const QString& url) {
        setObjectName(QStringLiteral("receiptViewer"));
        setFrameShape(QFrame::NoFrame);
        setAlignment(Qt::AlignCenter);
        setWidgetResizable(false);
        QPalette p = palette();
        p.setColor(QPalette::Window, AppTheme::ink);
        setPalette(p);
        viewport()->setPalette(p);
        viewport()->setAutoFillBackground(true);
        FadeImage::Options o;
        o.full = true;
        o.headers = ApiClient::imageAuthHeaders(QUrl(url));
        o.errorBuilder = [] {
            auto* l = kit::label(QStringLiteral("تعذّر تحميل الإيصال"), TextRole::Body, Tone::OnPrimary);
            l->setObjectName(QStringLiteral("receiptFailed"));
            l->setLogicalAlignment(Qt::AlignCenter);
            return l;
        };
        image_ = FadeImage::network(url, o);
        image_->setObjectName(QStringLiteral("receiptImage"));
        setWidget(image_);
        // On load the image is fitted once. On failure the error widget is sized to the viewport
        // again, so it stays centred in the visible area.
        QObject::connect(image_, &FadeImage::loaded, this, [this] { fit(); });
        QObject::connect(image_, &FadeImage::failed, this, [this] { image_->resize(viewport()->size()); });
        // Until the image loads or fails, the widget fills the viewport, so its placeholder covers
        // the visible area.
        image_->resize(viewport()->size());
    }
    FadeImage* image() const { return image_; }

protected:
    // Ignored until the image has loaded, since there is no natural size to scale. Each notch
    // multiplies the zoom by 1.15 or divides it by 1.15, clamped to 0.1–8.0. The size is always
    // recomputed from the natural size. Starting from 1.0, 17 steps down would give about 0.093,
    // so it stops at 0.1.
    void wheelEvent(QWheelEvent* e) override {
        if (!image_->isLoaded()) return;
        zoom_ = std::clamp(zoom_ * (e->angleDelta().y() > 0 ? 1.15 : 1 / 1.15), 0.1, 8.0);
        image_->resize(image_->image().size() * zoom_);
        e->accept();
    }
    // Remembers the press point. Each move then scrolls by the distance since the last event,
    // opposite to the pointer, so the image follows the drag.
    void mousePressEvent(QMouseEvent* e) override { drag_ = e->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* e) override {
        const QPoint now = e->position().toPoint();
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (now - drag_).x());
        verticalScrollBar()->setValue(verticalScrollBar()->value() - (now - drag_).y());
        drag_ = now;
    }
    // After the base class resizes, an image that has not loaded yet tracks the new viewport size;
    // a loaded one keeps its zoom.
    void resizeEvent(QResizeEvent* e) override {
        QScrollArea::resizeEvent(e);
        if (!image_->isLoaded()) image_->resize(viewport()->size());
    }

private:
    // Scales the image to fit the viewport but never above its natural size. A 2000×1000 receipt
    // in an 800×600 viewport gets min(0.4, 0.6) = 0.4 and becomes 800×400. A 400×300 one would get
    // 2.0, which is capped at 1.0. An empty image leaves the zoom unchanged.
    void fit() {
        const QSize natural = image_->image().size();
        if (natural.isEmpty()) return;
        const QSize room = viewport()->size();
        zoom_ = std::min(1.0, std::min(double(room.width()) / natural.width(), double(room.height()) / natural.height()));
        image_->resize(natural * zoom_);
    }

    FadeImage* image_;
    double zoom_ = 1.0;
    QPoint drag_;
};

}  // namespace

// The screen's state behind its pointer, shared by the chip handlers, the list's callbacks and the
// card actions.
struct WalletTopupsScreen::Impl {
    WalletTopupsScreen* q;
    // The status being shown. It starts on pending and changes only through a chip click.
    QString status = QStringLiteral("pending");
    // Copied from each answer's pending field and shown in the pending chip's label.
    int pendingCount = 0;
    // Requests being approved or rejected: each stays locked until its own answer came,
    // so a top-up can never be sent for approval twice.

    std::vector<FilterChip*> chips;
    kit::PagedList<WalletTopup>* list = nullptr;
    // One lock per request: its two answers, one at a time; a card drawn again while its
    // answer runs joins locked.
    std::map<QString, kit::SubmitGroup*> groups;

    // Finds or creates the lock for a request id. The group is parented to the screen, so it
    // outlives the card widgets that a reload replaces, and a redrawn card gets the same group
    // back. Entries stay for the screen's lifetime.
    kit::SubmitGroup* groupOf(const QString& id) {
        kit::SubmitGroup*& group = groups[id];
        if (!group) group = new kit::SubmitGroup(q);
        return group;
    }

    // Selects the chip whose stored status equals the current one. The pending chip also shows the
    // count: 3 waiting gives its label followed by " (3)", and zero shows the bare label.
    // updateGeometry asks the row to lay out again because the text width changed.
    void syncChips() {
        for (FilterChip* c : chips) {
            const QString s = c->property("status").toString();
            c->setSelected(s == status);
            if (s == QLatin1String("pending")) {
                c->setText(pendingCount > 0 ? QStringLiteral("قيد المراجعة (") + QString::number(pendingCount) + QLatin1Char(')')
                                            : QStringLiteral("قيد المراجعة"));
                c->updateGeometry();
            }
        }
    }

    void load() { list->reload(); }
    // Takes the list's reload task and awaits it, so a caller can keep its lock until the new rows
    // have arrived.
    QCoro::Task<> loadAndWait() {
        auto running = list->reloaded();
        co_await std::move(running);
    }

    // What the answer carries beside its rows: the count still waiting for review.
    void landed(const WalletTopups& answer) {
        pendingCount = answer.pending;
        syncChips();
    }

    // Builds one request card: customer name, optional phone, and a method line with company and
    // reference appended after dashes when present. It also shows the current balance and, at the
    // top edge, the amount. The request id is stored on the card as a property.
    QWidget* card(const WalletTopup& t) {
        auto* c = card_ui::card(QStringLiteral("topupCard"));
        c->setProperty("topupId", t.id);
        auto* col = new QVBoxLayout(c);
        col->setContentsMargins(AppTheme::space::lg, AppTheme::space::md, AppTheme::space::lg, AppTheme::space::md);
        col->setSpacing(AppTheme::space::sm);
        auto* top = new QHBoxLayout;
        auto* facts = new QVBoxLayout;
        facts->setSpacing(AppTheme::space::xxs);
        facts->addWidget(kit::label(t.customer, TextRole::BodyStrong));
        if (!t.phone.isEmpty()) {
            auto* phone = kit::label(phone_text::shown(t.phone), TextRole::Meta, Tone::Muted);
            facts->addWidget(phone);
        }
        QString method = t.methodLabel();
        if (!t.company.isEmpty()) method += QStringLiteral(" — ") + t.company;
        if (!t.reference.isEmpty()) method += QStringLiteral(" — ") + t.reference;
        auto* methodLine = kit::label(method, TextRole::Meta, Tone::Muted);
        methodLine->setObjectName(QStringLiteral("topupMethod"));
        facts->addWidget(methodLine);
        auto* balance = kit::label(QStringLiteral("الرصيد الحالي: ") + Fmt::money(t.balance, ApiClient::currency), TextRole::Meta,
                                   Tone::Muted);
        balance->setObjectName(QStringLiteral("topupBalance"));
        facts->addWidget(balance);
        top->addLayout(facts, 1);
        auto* amount = kit::label(Fmt::money(t.amount, ApiClient::currency), TextRole::Heading);
        amount->setObjectName(QStringLiteral("topupAmount"));
        top->addWidget(amount, 0, Qt::AlignTop);
        col->addLayout(top);

        auto* bottom = new QHBoxLayout;
        bottom->setSpacing(AppTheme::space::sm);
        // A copy taken so the click lambdas own their data instead of referring to the list's row.
        const WalletTopup topup = t;
        // The receipt button appears only when the request has a receipt, and the dialog runs as a
        // detached task.
        if (t.hasReceipt) {
            auto* receipt = new QPushButton(app_icon::icon(QStringLiteral("image"), AppTheme::primary, AppTheme::size::iconSm),
                                            QStringLiteral("الإيصال"));
            receipt->setObjectName(QStringLiteral("viewReceipt"));
            QObject::connect(receipt, &QPushButton::clicked, q, [this, topup] { async::spawn(viewReceipt(topup)); });
            bottom->addWidget(receipt);
        }
        bottom->addStretch(1);
        // Only pending requests get the two actions. Others show a status pill: the success colour
        // for approved, the danger colour for anything else.
        if (t.status == QLatin1String("pending")) {
            auto* reject = dangerLink(QStringLiteral("رفض"), QStringLiteral("rejectTopup"));
            auto* approve = new kit::BusyButton(QStringLiteral("موافقة"), QStringLiteral("approveTopup"));
            // Guarded pointer, so a task that starts after the screen is gone returns at once.
            QPointer<WalletTopupsScreen> self(q);
            // Both buttons join the same group for this id (false for reject, true for approve),
            // so while either answer runs the other is locked too.
            for (const bool yes : {false, true}) {
                groupOf(t.id)->submit(yes ? static_cast<QPushButton*>(approve) : reject, [self, topup, yes]() -> QCoro::Task<> {
                    if (!self) co_return;
                    auto answering = self->d->act(topup, yes);
                    co_await std::move(answering);
                });
            }
            bottom->addWidget(reject);
            bottom->addWidget(approve);
        } else {
            const bool approved = t.status == QLatin1String("approved");
            auto* pill = new StatusChip(approved ? QStringLiteral("مقبولة") : QStringLiteral("مرفوضة"),
                                        approved ? AppTheme::success : AppTheme::danger);
            pill->setObjectName(QStringLiteral("topupStatus"));
            bottom->addWidget(pill);
        }
        col->addLayout(bottom);
        return c;
    }

    // One answer to a request, run inside its card's lock: a refusal is asked first, a
    // failure goes to the lock's red snack, and the list is reloaded before the card unlocks.
    QCoro::Task<> act(WalletTopup t, bool approve) {
        // Re-checked after each await, since the screen may close while the dialog or the request
        // is open.
        QPointer<WalletTopupsScreen> self(q);
        const QString id = t.id;
        // Only rejection asks for confirmation. Declining, or losing the screen, ends the task
        // before any service call.
        if (!approve) {
            kit::ConfirmOptions names;
            names.objectName = QStringLiteral("rejectDialog");
            auto asking = kit::confirm(q, QStringLiteral("رفض الطلب"), QStringLiteral("هل تريد رفض طلب شحن الرصيد هذا؟"),
                                       QStringLiteral("رفض"), true, names);
            const bool yes = co_await std::move(asking);
            if (!self || !yes) co_return;
        }
        // After the call completes and the screen still exists, a snack names the action taken.
        auto call = approve ? WalletMerchantService::approve(id) : WalletMerchantService::reject(id);
        co_await std::move(call);
        if (!self) co_return;
        common::showAppSnack(q, approve ? QStringLiteral("تمت الموافقة وإضافة الرصيد") : QStringLiteral("تم رفض الطلب"));
        // The reload is awaited inside the lock, so the card stays locked until the list shows the
        // new status.
        auto reloading = loadAndWait();
        co_await std::move(reloading);
    }

    // Builds the receipt URL from the base URL and the request id passed through pathSegment. For
    // id 42 that is base + "/dashboard/wallet/topups/42/receipt". It is shown in a dark,
    // borderless frame at least receiptMin square, and the task waits until the dialog closes.
    QCoro::Task<> viewReceipt(WalletTopup t) {
        const QString url = ApiClient::baseUrl() + QStringLiteral("/dashboard/wallet/topups/") + ApiClient::pathSegment(t.id) +
                            QStringLiteral("/receipt");
        auto* frame = new CardFrame;
        frame->setObjectName(QStringLiteral("receiptDialog"));
        frame->setFill(AppTheme::ink);
        frame->setBorderless();
        auto* col = new QVBoxLayout(frame);
        col->setContentsMargins(customers_style::receiptMargin, customers_style::receiptMargin, customers_style::receiptMargin,
                                customers_style::receiptMargin);
        col->addWidget(new ReceiptViewer(url));
        frame->setMinimumSize(customers_style::receiptMin, customers_style::receiptMin);
        auto showing = app_sheet::showAppDialog(q, frame);
        (void)co_await std::move(showing);
    }
};

WalletTopupsScreen::WalletTopupsScreen(QWidget* parent)
    : kit::Page(QStringLiteral("رصيد الزبائن"), Body::Fill, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("walletTopupsScreen"));
    setPageKey(QStringLiteral("wallet"), Aid::Lesson);
    // q is set before any chip or list handler can run, since they all reach the screen through
    // it.
    d->q = this;
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(AppTheme::space::lg, AppTheme::space::md, AppTheme::space::lg, 0);
    col->setSpacing(AppTheme::space::sm);
    QHBoxLayout* chipRow = nullptr;
    col->addWidget(card_ui::chipRow(&chipRow));
    // Each chip keeps its status in the "status" property, which syncChips reads back. Clicking
    // sets that status, updates the chips and reloads.
    for (const StatusTab& tab : kTabs) {
        const QString s = QString::fromLatin1(tab.status);
        auto* chip = new FilterChip(QString::fromUtf8(tab.label), QStringLiteral("status_") + s);
        chip->setProperty("status", s);
        QObject::connect(chip, &FilterChip::clicked, this, [this, s] {
            d->status = s;
            d->syncChips();
            d->load();
        });
        chipRow->addWidget(chip);
        d->chips.push_back(chip);
    }
    chipRow->addStretch(1);
    // Runs once here so the pending chip starts out selected before the first answer arrives.
    d->syncChips();

    d->list = card_ui::pagedCards<WalletTopup>(QStringLiteral("topupList"), 5);
    Impl* me = d.get();
    // The fetch ignores its page argument and reads the status current at call time, so a chip
    // click followed by reload fetches the new tab. Each answer then updates the pending count.
    d->list->setFetch(
        [me](int) {
            QString asked = me->status;
            return WalletMerchantService::topups(asked);
        },
        [me](const WalletTopups& answer, int) { me->landed(answer); });
    // Each row is drawn by Impl::card, so an action's reload rebuilds every card, including the
    // one whose lock is still held.
    d->list->setRow([me](const WalletTopup& t) { return me->card(t); });
    EmptyState::Options empty;
    empty.icon = QStringLiteral("payment");
    d->list->setEmpty(new EmptyState(QStringLiteral("لا توجد طلبات — ستظهر طلبات شحن الرصيد هنا."), empty));
    col->addWidget(d->list, 1);
    setBody(body);
    // The page's reload hook calls the same reload, and the constructor starts the first load
    // itself.
    kit::setReload(this, [this] { reload(); }, kit::RefreshAction::None);
    reload();
}

WalletTopupsScreen::~WalletTopupsScreen() = default;

// Reloads the list for the current status.
void WalletTopupsScreen::reload() { d->load(); }
