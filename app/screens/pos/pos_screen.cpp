#include "screens/pos/pos_screen.h"

#include <deque>
#include <utility>

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "models/counter_cart.h"
#include "models/pos_scan_code.h"
#include "screens/common/account_actions.h"
#include "screens/common/timing.h"
#include "screens/pos/cart_panel.h"
#include "screens/pos/checkout_sheet.h"
#include "screens/pos/currency_sheet.h"
#include "screens/pos/pending_sheet.h"
#include "screens/pos/product_grid.h"
#include "screens/pos/quick_product_sheet.h"
#include "screens/pos/receipt_dialog.h"
#include "screens/pos/receipt_printer.h"
#include "screens/pos/shift_sheets.h"
#include "screens/pos/terminal_style.h"
#include "screens/screen_registry.h"
#include "services/change_notices.h"
#include "services/offline_store.h"
#include "services/pos_service.h"
#include "services/printer_prefs.h"
#include "services/receipt_data.h"
#include "services/service_common.h"
#include "services/sync_service.h"
#include "ui/app_icon.h"
#include "kit/controls.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "widgets/busy_pulse.h"
#include "widgets/empty_state.h"
#include "widgets/error_retry.h"
#include "widgets/list_skeleton.h"
#include "screens/pos/pos_routes.h"

namespace {

using Products = std::shared_ptr<const std::vector<PosProduct>>;

const QString kOfflineText = QStringLiteral("غير متصل — البيع متاح وتُحفظ العمليات محلياً ثم تُزامَن تلقائياً");
// Said quietly: selling goes on from the catalogue kept on the device.
const QString kCatalogKept = QStringLiteral("تعذّر تحديث قائمة الأصناف — البيع مستمر من النسخة المحفوظة على الجهاز");
const QString kUnknownOffline = QStringLiteral("!هذا الباركود غير مسجّل — أضفه كصنف جديد عندما يعود الاتصال");

// Said once after damaged data files were set aside, or after queued operations were found
// missing: what was carried over and what was not. A loss is never said as "all recovered".
// "N عملية معلّقة" in the case the sentence needs: the subject of "استُعيدت" or the object of
// "استعادة" / "على"; one and two take their own forms.
QString pendingOps(int64_t n, bool subject) {
    return Fmt::count(n, QStringLiteral("عملية معلّقة واحدة"),
                      subject ? QStringLiteral("عمليتان معلّقتان") : QStringLiteral("عمليتين معلّقتين"),
                      QStringLiteral("عمليات معلّقة"), QStringLiteral("عملية معلّقة"));
}

QCoro::Task<> tellRecovery() {
    const auto recovery = co_await OfflineStore::takeRecovery();
    if (!recovery) co_return;
    if (!recovery->setAside) {
        if (recovery->lost > 0)
            common::showErrorSnack(QStringLiteral("لم يُعثر على ") + pendingOps(recovery->lost, false) +
                                   QStringLiteral(" كانت محفوظة على الجهاز ولم تصل إلى الخادم — "
                                                  "ربما فُقدت بتلف ملف بيانات نقطة البيع."));
        co_return;
    }
    if (recovery->lost > 0 && recovery->kept == 0) {
        common::showErrorSnack(QStringLiteral("تضرّر ملف بيانات نقطة البيع على الجهاز فنُقل جانباً، وتعذّرت استعادة ") +
                               pendingOps(recovery->lost, false) + QStringLiteral(" لم تصل إلى الخادم."));
        co_return;
    }
    if (recovery->lost > 0) {
        common::showErrorSnack(QStringLiteral("تضرّر ملف بيانات نقطة البيع على الجهاز فنُقل جانباً: استُعيدت ") +
                               pendingOps(recovery->kept, true) + QStringLiteral("، وتعذّرت استعادة ") +
                               pendingOps(recovery->lost, false) + QStringLiteral(" لم تصل إلى الخادم."));
        co_return;
    }
    if (recovery->kept == 0) {
        common::showAppSnack(QStringLiteral("تضرّر ملف بيانات نقطة البيع على الجهاز فنُقل جانباً، ولم يُعثر فيه على عمليات معلّقة."));
        co_return;
    }
    common::showAppSnack(QStringLiteral("تضرّر ملف بيانات نقطة البيع على الجهاز فنُقل جانباً، واستُعيدت كل العمليات المعلّقة (") +
                         Fmt::number(recovery->kept) + QStringLiteral(")."));
}

// A band of colour across the page: the offline banner and the pending bar.
class PosBand : public QWidget {
public:
    PosBand(const QColor& tone, QWidget* parent = nullptr) : QWidget(parent), fill_(AppTheme::tileBg(tone)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), AppTheme::surface);
        p.fillRect(rect(), fill_);
    }

private:
    QColor fill_;
};

// The search field's frame: a white box with a hairline, like the app's fields.
class FieldBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool focus = isAncestorOf(QApplication::focusWidget());
        p.setPen(QPen(focus ? AppTheme::primary : AppTheme::outline, focus ? 1.5 : 1));
        p.setBrush(AppTheme::surface);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), AppTheme::radiusMd, AppTheme::radiusMd);
    }
};

// A pane's plain fill (the product side sits on the page backdrop, the cart on white).
class Pane : public QWidget {
public:
    Pane(const QColor& fill, QWidget* parent = nullptr) : QWidget(parent), fill_(fill) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), fill_); }

private:
    QColor fill_;
};

QToolButton* headerAction(const QString& objectName, const QString& icon, const QString& tip,
                          const QColor& color = AppTheme::ink) {
    auto* b = new QToolButton;
    b->setObjectName(objectName);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(app_icon::icon(icon, color, AppTheme::size::icon));
    b->setIconSize(QSize(AppTheme::size::icon, AppTheme::size::icon));
    b->setMinimumSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    return b;
}

void posTint(QWidget* w, QPalette::ColorRole role, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(role, c);
    w->setPalette(p);
}

QString operations(int n) { return n == 1 ? QStringLiteral("عملية") : QStringLiteral("عمليات"); }

bool isTextInput(QWidget* w) {
    return w && (w->inherits("QLineEdit") || w->inherits("QTextEdit") || w->inherits("QPlainTextEdit") ||
                 w->inherits("QAbstractSpinBox"));
}

}  // namespace

// ------------------------------------------------------------------ the terminal's state

class PosScreen::Terminal : public QObject {
public:
    explicit Terminal(PosScreen* screen);
    ~Terminal() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // ---- start-up, timers, sync
    QCoro::Task<> loadSession(bool silent);
    QCoro::Task<> refreshPending();
    QCoro::Task<> loadCatalog();
    QCoro::Task<> refreshCatalogSilent();
    QCoro::Task<> lowerSoldStock(std::vector<std::pair<QString, int64_t>> changes);
    QCoro::Task<> loadFx();
    QCoro::Task<> autoSync(bool manual);
    void onSyncTick();

    // ---- search and scan
    void onSearchChanged(const QString& text);
    QCoro::Task<> runSearch(QString query, int seq);
    QCoro::Task<> onSearchSubmitted(QString text);
    QCoro::Task<> drainScans();
    QCoro::Task<std::optional<QString>> handleScannedCode(QString text);
    QCoro::Task<> addNoMatch();
    QCoro::Task<std::optional<PosProduct>> quickAdd(std::optional<QString> barcode, std::optional<QString> name);
    QCoro::Task<> quickStart();
    QCoro::Task<> openScanner();
    void clearSearch();
    void focusSearch();

    // ---- cart
    std::optional<QString> addToCart(const PosProduct& product);
    void addFromTile(const PosProduct& product);
    QCoro::Task<> checkout();
    QCoro::Task<> autoPrint(PosReceipt receipt);

    // ---- sheets
    QCoro::Task<> openShiftSheet();
    QCoro::Task<> closeShiftSheet();
    QCoro::Task<> openCurrencySheet();
    QCoro::Task<> openPendingSheet();
    QCoro::Task<> cashierLogout();
    void pushRoute(QWidget* page);

    // ---- drawing the state
    void render();
    void renderHeader();
    void renderProducts();
    void renderCart();
    void buildMain();
    QWidget* noShiftView();
    QWidget* productsSkeletonView();
    QWidget* productsEmptyView();
    QWidget* noMatchView();
    [[nodiscard]] counter_rules::Display display() const {
        return counter_rules::Display{fx_, showAlt_, ApiClient::currency};
    }
    [[nodiscard]] bool twoCurrencies() const { return display().twoCurrencies(); }
    void showScanMessage(const QString& message);

    static QCoro::Task<> syncFrom(QPointer<Terminal> t);

    PosScreen* screen_;

    // State.
    std::optional<PosSessionInfo> session_;
    bool loading_ = true;
    std::optional<QString> error_;
    CounterCart cart_;
    Products results_ = std::make_shared<const std::vector<PosProduct>>();
    Products catalog_ = std::make_shared<const std::vector<PosProduct>>();
    bool searching_ = false;
    bool offline_ = false;
    int pending_ = 0;
    bool starting_ = false;
    // Codes read but not yet looked up, oldest first; one lookup at a time keeps the cart in
    // the order the reader read them, however the answers race.
    std::deque<QString> scanQueue_;
    bool draining_ = false;
    bool checkingOut_ = false;
    std::optional<QString> noMatch_;
    std::optional<PosCurrencyConfig> fx_;
    bool showAlt_ = false;
    int searchSeq_ = 0;
    QString debounced_;
    // Snapshot reads can overlap (start-up, a sale, a refresh): only the newest is shown.
    int catalogSeq_ = 0;
    // One download of the catalogue at a time; one asked for meanwhile runs after it.
    bool refreshingCatalog_ = false;
    bool catalogKept_ = false;  // the last refresh failed and the stored rows are shown
    bool catalogAgain_ = false;
    // Stock moved by the store (a void, a return, an adjustment): one refresh for a burst.
    QTimer stockMoved_;

    QTimer debounce_;
    QTimer syncTimer_;

    // Keyboard-wedge keys typed while the focus is outside the search field.
    QString wedge_;
    QElapsedTimer wedgeClock_;
    qint64 lastWedgeKey_ = 0;

    // Widgets.
    QStackedWidget* stack_ = nullptr;
    QWidget* skeleton_ = nullptr;
    QWidget* errorHolder_ = nullptr;
    QWidget* errorView_ = nullptr;
    QWidget* main_ = nullptr;
    QWidget* stripHolder_ = nullptr;
    QWidget* offlineBanner_ = nullptr;
    QWidget* pendingBar_ = nullptr;
    kit::Label* pendingText_ = nullptr;
    kit::Label* catalogNote_ = nullptr;
    QStackedWidget* content_ = nullptr;
    QWidget* noShift_ = nullptr;
    kit::BusyButton* startButton_ = nullptr;
    QPushButton* openWithCash_ = nullptr;
    QWidget* terminal_ = nullptr;
    QLineEdit* search_ = nullptr;
    BusyPulse* searchBusy_ = nullptr;
    QStackedWidget* products_ = nullptr;
    QWidget* productsSkeleton_ = nullptr;
    ProductGrid* grid_ = nullptr;
    QWidget* productsEmpty_ = nullptr;
    QWidget* noMatchView_ = nullptr;
    kit::Label* noMatchText_ = nullptr;
    CartPanel* cart_view_ = nullptr;
    const std::vector<PosProduct>* gridShows_ = nullptr;
    bool gridShowsCatalog_ = false;  // the grid's list is the catalogue (not search results)

    // Header actions.
    QWidget* toggleHolder_ = nullptr;
    QToolButton* fxAction_ = nullptr;
    QToolButton* debtsAction_ = nullptr;
    QToolButton* invoicesAction_ = nullptr;
    QToolButton* closeShift_ = nullptr;
    QToolButton* logout_ = nullptr;
    std::optional<std::pair<QString, bool>> toggleFor_;  // the configuration and side the toggle shows
    bool narrowShown_ = false;                            // the toggle stands in the strip under the bar
};

PosScreen::PosScreen(QWidget* parent) : kit::Page(QStringLiteral("البيع"), Body::Fill, parent) {
    setObjectName(QStringLiteral("posScreen"));
    setPageKey(QStringLiteral("pos"), Aid::Help);
    t_ = new Terminal(this);
}

void PosScreen::resizeEvent(QResizeEvent* event) {
    kit::Page::resizeEvent(event);
    // The currency switch moves under the bar in a narrow window, the close action loses its text.
    if (t_) t_->renderHeader();
}

PosScreen::~PosScreen() {
    // The filter is on the application: it goes before the widgets it looks at.
    qApp->removeEventFilter(t_);
}

PosScreen::Terminal::Terminal(PosScreen* screen) : QObject(screen), screen_(screen) {
    using namespace terminal_style;
    // ---- header actions
    toggleHolder_ = new QWidget;
    toggleHolder_->setObjectName(QStringLiteral("currencyToggleHolder"));
    auto* th = new QHBoxLayout(toggleHolder_);
    th->setContentsMargins(0, 0, 0, 0);
    screen->addAction(toggleHolder_);
    fxAction_ = headerAction(QStringLiteral("twoCurrencyAction"), QStringLiteral("money"), QStringLiteral("البيع بعملتين"));
    connect(fxAction_, &QToolButton::clicked, this, [this] { async::spawn(openCurrencySheet()); });
    screen->addAction(fxAction_);
    debtsAction_ = headerAction(QStringLiteral("debtsAction"), QStringLiteral("book"), QStringLiteral("دفتر الدين"));
    connect(debtsAction_, &QToolButton::clicked, this, [this] { pushRoute(screens::open(routes::Debts{})); });
    screen->addAction(debtsAction_);
    invoicesAction_ = headerAction(QStringLiteral("invoicesAction"), QStringLiteral("receipt"), QStringLiteral("الفواتير"));
    connect(invoicesAction_, &QToolButton::clicked, this, [this] { pushRoute(screens::open(routes::PosInvoices{})); });
    screen->addAction(invoicesAction_);
    closeShift_ = headerAction(QStringLiteral("closeShiftAction"), QStringLiteral("lock_closed"), QStringLiteral("إغلاق الشفت"),
                               AppTheme::danger);
    closeShift_->setText(QStringLiteral("إغلاق الشفت"));
    closeShift_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    closeShift_->setFont(AppTheme::font(AppTheme::TextRole::BodyStrong));
    posTint(closeShift_, QPalette::ButtonText, AppTheme::danger);
    connect(closeShift_, &QToolButton::clicked, this, [this] { async::spawn(closeShiftSheet()); });
    screen->addAction(closeShift_);
    logout_ = headerAction(QStringLiteral("cashierLogout"), QStringLiteral("sign_out"), QStringLiteral("تسجيل الخروج"),
                           AppTheme::danger);
    connect(logout_, &QToolButton::clicked, this, [this] { async::spawn(cashierLogout()); });
    screen->addAction(logout_);

    // ---- body
    // The opening is what a cashier waits for. The page shows the skeleton while the shift and
    // the catalogue are read; the terminal is made when they are in, in a later turn of the
    // event loop, and views shown only sometimes the first time they are shown. The body is
    // built inside the page from the top down: a finished subtree that joins a parent is
    // styled again, widget by widget.
    stack_ = new QStackedWidget;
    stack_->setObjectName(QStringLiteral("posBody"));
    screen->setBody(stack_);
    skeleton_ = new PosSkeleton;
    skeleton_->setObjectName(QStringLiteral("posSkeleton"));
    stack_->addWidget(skeleton_);
    errorHolder_ = new QWidget;
    auto* eh = new QVBoxLayout(errorHolder_);
    eh->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(errorHolder_);

    debounce_.setSingleShot(true);
    connect(&debounce_, &QTimer::timeout, this, [this] {
        const int seq = ++searchSeq_;
        const QString query = debounced_;
        async::spawn(runSearch(query, seq));
    });
    syncTimer_.setInterval(PosScreen::syncInterval);
    connect(&syncTimer_, &QTimer::timeout, this, [this] { onSyncTick(); });
    syncTimer_.start();
    qApp->installEventFilter(this);
    wedgeClock_.start();
    // A void, a return or a stock change made elsewhere moves the store's figures: the tiles
    // follow them. The counter's own sale lowers its tiles itself, and a replay refreshes
    // them when it ends, so neither downloads the catalogue twice.
    stockMoved_.setSingleShot(true);
    stockMoved_.setInterval(0);
    connect(&stockMoved_, &QTimer::timeout, this, [this] { async::spawn(refreshCatalogSilent()); });
    connect(&services::changes::stock(), &services::ChangeCounter::changed, this, [this] {
        if (checkingOut_ || SyncService::isRunning()) return;
        stockMoved_.start();
    });

    render();
    async::spawn(loadSession(false));
}

PosScreen::Terminal::~Terminal() {
    qApp->removeEventFilter(this);
    debounce_.stop();
    syncTimer_.stop();
}

// ------------------------------------------------------------------ keyboard

bool PosScreen::Terminal::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pendingBar_ && event->type() == QEvent::MouseButtonRelease) {
        async::spawn(openPendingSheet());
        return true;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    if (!terminal_) return false;
    auto* target = qobject_cast<QWidget*>(watched);
    // Only keys meant for the terminal itself: not for a sheet or dialog over it, and not
    // while the terminal is hidden behind another page.
    // The page itself and its app bar count as the terminal: after a header action, or when
    // the navigator hands the page the keyboard, scans and F2 still reach the counter.
    if (!target || !terminal_->isVisible() || (target != screen_ && !screen_->isAncestorOf(target))) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const int k = key->key();
    if (event->type() == QEvent::ShortcutOverride) {
        // Keep Esc from the page's back action and the field's own undo.
        if (k == Qt::Key_Escape || k == Qt::Key_F2 || k == Qt::Key_F9) {
            event->accept();
            return true;
        }
        return false;
    }
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    if (k == Qt::Key_F2) {
        focusSearch();
        return true;
    }
    if (k == Qt::Key_F9) {
        async::spawn(checkout());
        return true;
    }
    if (k == Qt::Key_Escape) {
        if (!search_->text().isEmpty()) {
            clearSearch();
            focusSearch();
        }
        return true;
    }
    // A keyboard-wedge reader typing while the focus is on a tile, a button or the cart:
    // fast printable keys ending in Enter are a scan.
    QWidget* focus = QApplication::focusWidget();
    if (isTextInput(target) || isTextInput(focus)) return false;
    const qint64 now = wedgeClock_.elapsed();
    if (now - lastWedgeKey_ > timing::kWedgeGapMs) wedge_.clear();
    lastWedgeKey_ = now;
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        const QString code = wedge_;
        wedge_.clear();
        if (code.size() < terminal_style::kWedgeMinLength) return false;
        async::spawn(onSearchSubmitted(code));
        return true;
    }
    const QString text = key->text();
    if (text.size() == 1 && text.at(0).isPrint() && !text.at(0).isSpace()) {
        wedge_ += text;
        return true;
    }
    return false;
}

void PosScreen::Terminal::focusSearch() {
    if (search_ && search_->isVisible()) search_->setFocus(Qt::ShortcutFocusReason);
}

// ------------------------------------------------------------------ start-up and sync

QCoro::Task<> PosScreen::Terminal::loadSession(bool silent) {
    QPointer<Terminal> self(this);
    if (!silent) {
        loading_ = true;
        error_.reset();
        render();
    }
    auto task = PosService::currentSessionSmart();
    auto call = async::attempt(std::move(task));
    auto answer = co_await std::move(call);
    if (!self) co_return;
    if (!answer) {
        if (silent) co_return;
        error_ = answer.error();
        loading_ = false;
        render();
        co_return;
    }
    session_ = answer->session;
    offline_ = answer->offline;
    loading_ = false;
    render();
    focusSearch();
    auto pendingTask = refreshPending();
    co_await std::move(pendingTask);
    if (!self) co_return;
    async::spawn(tellRecovery());
    async::spawn(loadFx());
    async::spawn(loadCatalog());
    if (!answer->offline) {
        async::spawn(refreshCatalogSilent());
        if (pending_ > 0) async::spawn(autoSync(false));
    }
}

QCoro::Task<> PosScreen::Terminal::refreshPending() {
    QPointer<Terminal> self(this);
    auto task = OfflineStore::pendingCount();
    auto call = async::attempt(std::move(task));
    auto count = co_await std::move(call);
    if (!self) co_return;
    if (!count) {
        // The queue could not be read: the cashier hears it, rather than seeing 0 pending.
        common::showErrorSnack(count.error());
        co_return;
    }
    pending_ = *count;
    render();
}

QCoro::Task<> PosScreen::Terminal::loadCatalog() {
    QPointer<Terminal> self(this);
    const int seq = ++catalogSeq_;
    auto task = OfflineStore::catalog();
    auto call = async::attempt(std::move(task));
    auto rows = co_await std::move(call);
    if (!self || !rows || seq != catalogSeq_) co_return;
    Products old = std::exchange(catalog_, std::make_shared<const std::vector<PosProduct>>(std::move(*rows)));
    renderProducts();
    releaseProducts(std::move(old));
}

QCoro::Task<> PosScreen::Terminal::lowerSoldStock(std::vector<std::pair<QString, int64_t>> changes) {
    QPointer<Terminal> self(this);
    auto task = OfflineStore::adjustCachedStockMany(std::move(changes));
    auto call = async::attempt(std::move(task));
    const auto lowered = co_await std::move(call);
    if (!self) co_return;
    // The sale is the store's already; a snapshot that could not follow it is said, and the
    // next refresh brings the store's figures anyway.
    if (!lowered) common::showErrorSnack(lowered.error());
    auto reload = loadCatalog();
    co_await std::move(reload);
}

QCoro::Task<> PosScreen::Terminal::refreshCatalogSilent() {
    QPointer<Terminal> self(this);
    if (refreshingCatalog_) {
        // The download under way may have been answered before the latest sale.
        catalogAgain_ = true;
        co_return;
    }
    refreshingCatalog_ = true;
    do {
        catalogAgain_ = false;
        auto task = PosService::refreshCatalog();
        auto call = async::attempt(std::move(task));
        const auto refreshed = co_await std::move(call);  // a failed refresh keeps the last snapshot
        if (!self) co_return;
        // A download that could not be stored on the device is said; a network failure is not.
        if (!refreshed && refreshed.failure().as<LocalDataError>()) common::showErrorSnack(refreshed.error());
        catalogKept_ = !refreshed;
        if (catalogNote_) catalogNote_->setVisible(catalogKept_);
    } while (catalogAgain_);
    refreshingCatalog_ = false;
    auto reload = loadCatalog();
    co_await std::move(reload);
}

QCoro::Task<> PosScreen::Terminal::loadFx() {
    QPointer<Terminal> self(this);
    auto task = PosService::currencySmart();
    auto call = async::attempt(std::move(task));
    auto config = co_await std::move(call);
    if (!self) co_return;
    fx_ = config ? *config : std::nullopt;
    if (!twoCurrencies())
        showAlt_ = false;
    else if (fx_->saleCurrency && *fx_->saleCurrency == fx_->alt)
        showAlt_ = true;
    renderHeader();
    renderCart();
    if (grid_) grid_->setDisplay(display());
}

QCoro::Task<> PosScreen::Terminal::syncFrom(QPointer<Terminal> t) {
    if (!t) co_return;
    auto run = t->autoSync(true);
    co_await std::move(run);
}

QCoro::Task<> PosScreen::Terminal::autoSync(bool manual) {
    QPointer<Terminal> self(this);
    const bool wasLocal = session_ && session_->id == PosService::kOfflineSession;
    auto task = SyncService::syncPending();
    auto call = async::attempt(std::move(task));
    auto outcome = co_await std::move(call);
    if (!self) co_return;
    if (!outcome) {
        if (manual) common::showErrorSnack(outcome.error());
        co_return;
    }
    auto pendingTask = refreshPending();
    co_await std::move(pendingTask);
    if (!self) co_return;
    if (outcome->synced > 0) {
        offline_ = false;
        // The server has counted the replayed sales: its stock figures are the ones to show.
        async::spawn(refreshCatalogSilent());
        common::showAppSnack(QStringLiteral("تمت مزامنة ") + Fmt::number(outcome->synced) + QStringLiteral(" ") +
                             operations(outcome->synced) + QStringLiteral(" مع السيرفر"));
        if (wasLocal) {
            auto cachedTask = OfflineStore::cachedSessionRaw();
            auto cachedCall = async::attempt(std::move(cachedTask));
            auto cached = co_await std::move(cachedCall);
            if (!self) co_return;
            if (cached && *cached)
                session_ = PosSessionInfo::fromJson(**cached);
            else if (cached)
                session_.reset();
        }
    } else if (manual && outcome->pending > 0 && outcome->rejected == 0) {
        common::showErrorSnack(QStringLiteral("لا يوجد اتصال بعد — سنحاول تلقائيًا"));
    }
    if (manual && outcome->rejected > 0)
        common::showErrorSnack(QStringLiteral("رفض السيرفر ") + Fmt::number(outcome->rejected) +
                               QStringLiteral(" — راجعها من «بانتظار المزامنة»"));
    render();
}

void PosScreen::Terminal::onSyncTick() {
    if (pending_ > 0)
        async::spawn(autoSync(false));
    else if (offline_ && !loading_)
        async::spawn(loadSession(true));
}

// ------------------------------------------------------------------ search and scan

void PosScreen::Terminal::onSearchChanged(const QString& text) {
    debounce_.stop();
    const QString query = text.trimmed();
    if (query.isEmpty()) {
        ++searchSeq_;  // an answer still on its way is older than the emptied field
        searching_ = false;
        results_ = std::make_shared<const std::vector<PosProduct>>();
        noMatch_.reset();
        renderProducts();
        return;
    }
    debounced_ = query;
    debounce_.start(PosScreen::searchDelay);
}

QCoro::Task<> PosScreen::Terminal::runSearch(QString query, int seq) {
    QPointer<Terminal> self(this);
    searching_ = true;
    renderProducts();
    auto task = PosService::searchSmart(query);
    auto call = async::attempt(std::move(task));
    auto answer = co_await std::move(call);
    // Only the newest search writes: an older answer never replaces a newer one.
    if (!self || seq != searchSeq_) co_return;
    searching_ = false;
    if (!answer) {
        renderProducts();
        co_return;
    }
    results_ = std::make_shared<const std::vector<PosProduct>>(std::move(answer->results));
    offline_ = answer->offline;
    if (results_->empty() && query.size() >= 2 && search_ && search_->text().trimmed() == query)
        noMatch_ = query;
    else
        noMatch_.reset();
    render();
}

void PosScreen::Terminal::clearSearch() {
    debounce_.stop();
    if (search_) search_->clear();
    onSearchChanged(QString());
}

QCoro::Task<> PosScreen::Terminal::onSearchSubmitted(QString text) {
    if (text.trimmed().isEmpty()) co_return;
    // The typed code's own search, still waiting or on its way, is over: the emptied field
    // stands for the whole catalogue, not for the code's results.
    debounce_.stop();
    ++searchSeq_;
    searching_ = false;
    // The field is emptied before the lookup, so that the reader's next code starts in an
    // empty field even while this one is still being looked up.
    if (search_) search_->clear();
    results_ = std::make_shared<const std::vector<PosProduct>>();
    renderProducts();
    focusSearch();
    scanQueue_.push_back(text);
    if (draining_) co_return;
    auto drain = drainScans();
    co_await std::move(drain);
}

QCoro::Task<> PosScreen::Terminal::drainScans() {
    QPointer<Terminal> self(this);
    draining_ = true;
    while (!scanQueue_.empty()) {
        const QString text = scanQueue_.front();
        scanQueue_.pop_front();
        auto task = handleScannedCode(text);
        const std::optional<QString> message = co_await std::move(task);
        if (!self) co_return;
        focusSearch();
        if (message) showScanMessage(*message);
    }
    draining_ = false;
}

void PosScreen::Terminal::showScanMessage(const QString& message) {
    common::hideCurrentSnack();
    const bool failed = message.startsWith(QLatin1Char('!'));
    common::SnackOptions options;
    options.background = failed ? AppTheme::danger : AppTheme::success;
    options.durationMs = timing::kCounterScanMessageMs;
    common::showAppSnack(failed ? message.mid(1) : message, options);
}

QCoro::Task<std::optional<QString>> PosScreen::Terminal::handleScannedCode(QString text) {
    QPointer<Terminal> self(this);
    const QString code = normalizeScanCode(text);
    if (code.isEmpty()) co_return std::nullopt;
    // The exact matches of the code (barcode or SKU, with its 12/13-digit twin): the
    // server's search filtered to them, or one indexed lookup in the snapshot offline.
    auto task = PosService::scanSmart(code);
    auto call = async::attempt(std::move(task));
    auto answer = co_await std::move(call);
    if (!self) co_return std::nullopt;
    if (!answer) co_return QStringLiteral("!") + answer.error();
    if (answer->offline != offline_) {
        offline_ = answer->offline;
        render();
    }
    const PosProduct* match = answer->matches.empty() ? nullptr : &answer->matches.front();
    if (!match) {
        if (answer->offline) co_return kUnknownOffline;
        // Only text that can be a code becomes the new item's barcode; anything else is its name.
        std::optional<QString> barcode;
        std::optional<QString> name;
        if (counter_rules::looksLikeCode(code))
            barcode = code;
        else
            name = text.trimmed();
        auto sheet = quickAdd(barcode, name);
        const std::optional<PosProduct> created = co_await std::move(sheet);
        if (!self || !created) co_return std::nullopt;
        if (const auto refusal = addToCart(*created)) co_return QStringLiteral("!") + *refusal;
        co_return QStringLiteral("✚ أُضيف ") + created->displayName() + QStringLiteral(" إلى الأصناف والسلّة");
    }
    const PosProduct product = *match;
    if (const auto refusal = addToCart(product)) co_return QStringLiteral("!") + *refusal;
    co_return product.displayName() + QStringLiteral(" ×") + Fmt::number(cart_.quantityOf(product.variantId));
}

QCoro::Task<> PosScreen::Terminal::addNoMatch() {
    QPointer<Terminal> self(this);
    if (!noMatch_) co_return;
    if (offline_) {
        common::showErrorSnack(QStringLiteral("الصنف الجديد يحتاج إلى إنترنت — أضفه عندما يعود الاتصال"));
        co_return;
    }
    std::optional<QString> barcode;
    std::optional<QString> name = *noMatch_;
    auto sheet = quickAdd(barcode, name);
    const std::optional<PosProduct> created = co_await std::move(sheet);
    if (!self || !created) co_return;
    if (const auto refusal = addToCart(*created)) {
        common::showErrorSnack(*refusal);
        co_return;
    }
    results_ = std::make_shared<const std::vector<PosProduct>>();
    noMatch_.reset();
    if (search_) search_->clear();
    debounce_.stop();
    renderProducts();
}

QCoro::Task<std::optional<PosProduct>> PosScreen::Terminal::quickAdd(std::optional<QString> barcode,
                                                                      std::optional<QString> name) {
    QPointer<Terminal> self(this);
    auto task = PosQuickAddSheet::show(screen_, barcode, name);
    auto call = async::attempt(std::move(task));
    auto product = co_await std::move(call);
    if (!self) co_return std::nullopt;
    focusSearch();
    if (!product || !*product) co_return std::nullopt;
    async::spawn(loadCatalog());
    co_return **product;
}

QCoro::Task<> PosScreen::Terminal::quickStart() {
    QPointer<Terminal> self(this);
    if (starting_) co_return;
    starting_ = true;
    render();
    auto task = PosService::openSessionSmart(0);
    auto call = async::attempt(std::move(task));
    auto opened = co_await std::move(call);
    if (!self) co_return;
    starting_ = false;
    if (!opened) {
        render();
        common::showErrorSnack(opened.error());
        co_return;
    }
    session_ = opened->session;
    if (opened->offline) offline_ = true;
    render();
    focusSearch();
    auto pendingTask = refreshPending();
    co_await std::move(pendingTask);
}

QCoro::Task<> PosScreen::Terminal::openScanner() {
    QPointer<Terminal> self(this);
    if (!session_) {
        auto start = quickStart();
        co_await std::move(start);
        if (!self || !session_) co_return;
    }
    focusSearch();
}

// ------------------------------------------------------------------ cart

std::optional<QString> PosScreen::Terminal::addToCart(const PosProduct& product) {
    auto refusal = cart_.add(product);
    if (!refusal) renderCart();
    return refusal;
}

void PosScreen::Terminal::addFromTile(const PosProduct& product) {
    if (const auto refusal = addToCart(product)) common::showErrorSnack(*refusal);
    focusSearch();
}

QCoro::Task<> PosScreen::Terminal::checkout() {
    QPointer<Terminal> self(this);
    if (!session_ || cart_.empty() || checkingOut_) co_return;
    checkingOut_ = true;
    CheckoutArgs args;
    args.shiftId = session_->id;
    for (const CartLine& l : cart_.lines()) args.lines.push_back(PosSaleLine{l.product, l.qty});
    const bool two = twoCurrencies();
    args.fx = two ? fx_ : std::nullopt;
    args.altShown = two && showAlt_;
    auto task = checkout_sheet::show(screen_, std::move(args));
    auto call = async::attempt(std::move(task));
    auto sold = co_await std::move(call);
    if (!self) co_return;
    checkingOut_ = false;
    focusSearch();
    if (!sold) {
        common::showErrorSnack(sold.error());
        co_return;
    }
    if (!*sold) co_return;  // closed without a sale: the cart stays as it was
    const PosReceipt receipt = **sold;
    std::vector<std::pair<QString, int64_t>> soldStock;
    for (const CartLine& l : cart_.lines()) soldStock.emplace_back(l.product.variantId, -l.qty);
    cart_.clear();
    results_ = std::make_shared<const std::vector<PosProduct>>();
    if (search_) search_->clear();
    if (receipt.offline) offline_ = true;
    // The tiles show the stock after the sale. An offline sale has lowered the snapshot; an
    // online one lowers it the same way, as the store has: downloading the whole catalogue
    // after every sale would cost a large shop a pause at each customer.
    if (receipt.offline) async::spawn(loadCatalog());
    else async::spawn(lowerSoldStock(std::move(soldStock)));
    auto pendingTask = refreshPending();
    co_await std::move(pendingTask);
    if (!self) co_return;
    render();
    // Printing runs beside the receipt dialog and never holds up the next sale.
    async::spawn(autoPrint(receipt));
    auto dialog = receipt_dialog::show(screen_, receipt);
    auto shown = async::attempt(std::move(dialog));
    (void)co_await std::move(shown);
    if (!self) co_return;
    focusSearch();
}

QCoro::Task<> PosScreen::Terminal::autoPrint(PosReceipt receipt) {
    QPointer<Terminal> self(this);
    auto prefsTask = PrinterPrefs::load();
    const PrinterPrefs prefs = co_await std::move(prefsTask);
    if (!prefs.autoPrint || !prefs.hasPrinter()) co_return;
    auto headerTask = StoreHeader::load();
    const StoreHeader header = co_await std::move(headerTask);
    ReceiptData data = ReceiptData::fromPosReceipt(receipt, header);
    auto printTask = ReceiptPrinter::print(std::move(data), true);
    const PrintResult result = co_await std::move(printTask);
    if (result.failed() && self) common::showErrorSnack(result.error);
}

// ------------------------------------------------------------------ sheets

QCoro::Task<> PosScreen::Terminal::openShiftSheet() {
    QPointer<Terminal> self(this);
    std::optional<PosCurrencyConfig> fx = twoCurrencies() ? fx_ : std::nullopt;
    auto task = shift_sheets::openShift(screen_, fx);
    auto call = async::attempt(std::move(task));
    auto opened = co_await std::move(call);
    if (!self) co_return;
    focusSearch();
    if (opened && *opened && **opened) {
        auto load = loadSession(false);
        co_await std::move(load);
    }
}

QCoro::Task<> PosScreen::Terminal::closeShiftSheet() {
    QPointer<Terminal> self(this);
    if (!session_) co_return;
    if (!cart_.empty()) {
        common::showErrorSnack(QStringLiteral("أتمم البيع أو أفرغ السلة قبل إغلاق الشفت"));
        co_return;
    }
    const PosSessionInfo shift = *session_;
    std::optional<PosCurrencyConfig> fx = fx_;
    auto task = shift_sheets::closeShift(screen_, shift, fx);
    auto call = async::attempt(std::move(task));
    auto closed = co_await std::move(call);
    if (!self) co_return;
    focusSearch();
    if (closed && *closed && **closed) {
        session_.reset();
        auto load = loadSession(false);
        co_await std::move(load);
    }
}

QCoro::Task<> PosScreen::Terminal::openCurrencySheet() {
    QPointer<Terminal> self(this);
    if (!fx_) co_return;
    const PosCurrencyConfig config = *fx_;
    auto task = currency_sheet::show(screen_, config);
    auto call = async::attempt(std::move(task));
    auto saved = co_await std::move(call);
    if (!self) co_return;
    focusSearch();
    if (!saved || !*saved) co_return;
    fx_ = **saved;
    if (!twoCurrencies()) showAlt_ = false;
    renderHeader();
    renderCart();
    if (grid_) grid_->setDisplay(display());
}

QCoro::Task<> PosScreen::Terminal::openPendingSheet() {
    QPointer<Terminal> self(this);
    QPointer<Terminal> target(this);
    std::function<QCoro::Task<>()> syncNow = [target]() { return syncFrom(target); };
    auto task = pending_sheet::show(screen_, syncNow);
    auto call = async::attempt(std::move(task));
    (void)co_await std::move(call);
    if (!self) co_return;
    focusSearch();
    auto pendingTask = refreshPending();
    co_await std::move(pendingTask);
}

QCoro::Task<> PosScreen::Terminal::cashierLogout() {
    // Asks twice when sales are still queued; "تراجع" keeps the cashier and the queue.
    QPointer<Terminal> self(this);
    auto task = account_actions::confirmLogout(screen_);
    co_await std::move(task);
    if (self) focusSearch();
}

void PosScreen::Terminal::pushRoute(QWidget* page) {
    if (Navigator* nav = Navigator::of(screen_))
        (void)nav->push(page);
    else
        page->deleteLater();
}

// ------------------------------------------------------------------ views made when first shown

void PosScreen::Terminal::buildMain() {
    using namespace terminal_style;
    if (main_) return;
    main_ = new QWidget;
    stack_->addWidget(main_);
    auto* mv = new QVBoxLayout(main_);
    mv->setContentsMargins(0, 0, 0, 0);
    mv->setSpacing(0);
    stripHolder_ = new QWidget;
    auto* sh = new QVBoxLayout(stripHolder_);
    sh->setContentsMargins(0, 0, 0, 0);
    stripHolder_->hide();
    mv->addWidget(stripHolder_);

    // Offline banner.
    offlineBanner_ = new PosBand(AppTheme::warning);
    offlineBanner_->setObjectName(QStringLiteral("offlineBanner"));
    auto* ob = new QHBoxLayout(offlineBanner_);
    ob->setContentsMargins(AppTheme::space::lg, AppTheme::space::sm, AppTheme::space::lg, AppTheme::space::sm);
    ob->setSpacing(AppTheme::space::sm);
    ob->addWidget(kit::icon(QStringLiteral("wifi_off"), AppTheme::size::iconSm, AppTheme::warning));
    auto* obText = kit::label(kOfflineText, AppTheme::TextRole::LabelStrong, AppTheme::Tone::Warning);
    obText->setObjectName(QStringLiteral("offlineText"));
    ob->addWidget(obText, 1);
    mv->addWidget(offlineBanner_);

    // Pending bar: the bar opens the pending sheet, its button syncs.
    pendingBar_ = new PosBand(AppTheme::primary);
    pendingBar_->setObjectName(QStringLiteral("pendingBar"));
    pendingBar_->setCursor(Qt::PointingHandCursor);
    auto* pb = new QHBoxLayout(pendingBar_);
    pb->setContentsMargins(AppTheme::space::lg, AppTheme::space::xs, AppTheme::space::md, AppTheme::space::xs);
    pb->setSpacing(AppTheme::space::sm);
    pb->addWidget(kit::icon(QStringLiteral("arrow_sync"), AppTheme::size::iconSm, AppTheme::primary));
    pendingText_ = kit::label(QString(), AppTheme::TextRole::LabelStrong, AppTheme::Tone::Primary);
    pendingText_->setObjectName(QStringLiteral("pendingText"));
    pb->addWidget(pendingText_, 1);
    auto* syncNow = new QPushButton(QStringLiteral("مزامنة الآن"));
    syncNow->setObjectName(QStringLiteral("syncNow"));
    syncNow->setProperty("kind", QStringLiteral("text"));
    syncNow->setCursor(Qt::PointingHandCursor);
    connect(syncNow, &QPushButton::clicked, this, [this] { async::spawn(autoSync(true)); });
    pb->addWidget(syncNow);
    mv->addWidget(pendingBar_);

    // A catalogue refresh that failed keeps the stored rows; the line says so without a snack.
    catalogNote_ = kit::label(kCatalogKept, AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
    catalogNote_->setObjectName(QStringLiteral("catalogKept"));
    catalogNote_->setContentsMargins(AppTheme::space::lg, AppTheme::space::xs, AppTheme::space::lg, AppTheme::space::xs);
    catalogNote_->hide();
    mv->addWidget(catalogNote_);

    content_ = new QStackedWidget;
    mv->addWidget(content_, 1);

    // Terminal: products at the start, the cart at the end.
    terminal_ = new QWidget;
    terminal_->setObjectName(QStringLiteral("terminal"));
    content_->addWidget(terminal_);
    auto* tl = new QHBoxLayout(terminal_);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(0);
    auto* left = new Pane(AppTheme::paneFill);
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg, 0);
    lv->setSpacing(AppTheme::space::md);
    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(AppTheme::space::sm);
    auto* box = new FieldBox;
    box->setFixedHeight(kScanButton);
    auto* bl = new QHBoxLayout(box);
    bl->setContentsMargins(AppTheme::space::md, 0, AppTheme::space::md, 0);
    bl->setSpacing(AppTheme::space::sm);
    bl->addWidget(kit::icon(QStringLiteral("search"), AppTheme::size::iconSm, AppTheme::muted));
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("posSearch"));
    search_->setProperty("kind", QStringLiteral("search"));
    search_->setPlaceholderText(QStringLiteral("ابحث بالاسم، أو امسح الباركود بالقارئ…   (F2)"));
    search_->setFont(AppTheme::font(AppTheme::TextRole::Search));
    bl->addWidget(search_, 1);
    searchBusy_ = new BusyPulse(AppTheme::primary);
    searchBusy_->setObjectName(QStringLiteral("searchBusy"));
    searchBusy_->setFixedSize(AppTheme::size::busy, AppTheme::size::busy);
    searchBusy_->hide();
    bl->addWidget(searchBusy_);
    searchRow->addWidget(box, 1);
    auto* scan = new QPushButton;
    scan->setObjectName(QStringLiteral("scanButton"));
    scan->setCursor(Qt::PointingHandCursor);
    scan->setIcon(app_icon::icon(QStringLiteral("barcode_scanner"), AppTheme::primary, AppTheme::size::icon));
    scan->setIconSize(QSize(AppTheme::size::icon, AppTheme::size::icon));
    scan->setFixedSize(kScanButton, kScanButton);
    scan->setToolTip(QStringLiteral("جاهز للمسح بقارئ الباركود (USB)"));
    connect(scan, &QPushButton::clicked, this, [this] { async::spawn(openScanner()); });
    searchRow->addWidget(scan);
    lv->addLayout(searchRow);

    products_ = new QStackedWidget;
    lv->addWidget(products_, 1);
    grid_ = new ProductGrid;
    products_->addWidget(grid_);
    tl->addWidget(left, 1);
    tl->addWidget(kit::divider());
    cart_view_ = new CartPanel;
    cart_view_->setFixedWidth(kCartWidth);
    cart_view_->setAutoFillBackground(true);
    posTint(cart_view_, QPalette::Window, AppTheme::surface);
    tl->addWidget(cart_view_);

    // ---- wiring
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& t) { onSearchChanged(t); });
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        const QString text = search_->text();
        async::spawn(onSearchSubmitted(text));
    });
    connect(grid_, &ProductGrid::productChosen, this, [this](const PosProduct& p) { addFromTile(p); });
    connect(cart_view_, &CartPanel::increase, this, [this](const QString& id) {
        for (const CartLine& l : cart_.lines()) {
            if (l.product.variantId != id) continue;
            const PosProduct product = l.product;
            if (const auto refusal = addToCart(product)) common::showErrorSnack(*refusal);
            break;
        }
        focusSearch();
    });
    connect(cart_view_, &CartPanel::decrease, this, [this](const QString& id) {
        cart_.decrease(id);
        renderCart();
        focusSearch();
    });
    connect(cart_view_, &CartPanel::clearAll, this, [this] {
        cart_.clear();
        renderCart();
        focusSearch();
    });
    connect(cart_view_, &CartPanel::pay, this, [this] { async::spawn(checkout()); });

    catalogNote_->setVisible(catalogKept_);
    grid_->setDisplay(display());
    // The currency switch is placed again, now that the strip under the bar exists.
    toggleFor_.reset();
}


QWidget* PosScreen::Terminal::noShiftView() {
    using namespace terminal_style;
    if (noShift_) return noShift_;
    noShift_ = new Pane(AppTheme::paneFill);
    noShift_->setObjectName(QStringLiteral("noShiftView"));
    auto* ns = new QVBoxLayout(noShift_);
    ns->setSpacing(AppTheme::space::md);
    ns->addStretch(1);
    auto* nsIcon = kit::iconBox(QStringLiteral("cart"), kNoShiftIcon / 2, AppTheme::primary,
                                AppTheme::tileBg(AppTheme::primary), kNoShiftIcon, kNoShiftIcon / 2.0);
    ns->addWidget(nsIcon, 0, Qt::AlignHCenter);
    auto* nsTitle = kit::label(QStringLiteral("جاهز للبيع؟"), AppTheme::TextRole::Display);
    nsTitle->setAlignment(Qt::AlignCenter);
    ns->addWidget(nsTitle);
    auto* nsText = kit::paragraph(QStringLiteral("امسح الصنف أو ابحث عنه وادفع — تُسجَّل كل بيعة في المحاسبة والمخزون تلقائيًا.\n"
                                                 "صنف غير مسجّل؟ اكتب اسمه وسعره ويُضاف."),
                                  AppTheme::TextRole::Body, AppTheme::Tone::Muted);
    nsText->setAlignment(Qt::AlignCenter);
    nsText->setFixedWidth(kNoShiftWidth);
    // Centred by stretches, not by an alignment flag: a layout gives an aligned item its
    // size hint's height, which clips a wrapped paragraph.
    auto* nsTextRow = new QHBoxLayout;
    nsTextRow->addStretch(1);
    nsTextRow->addWidget(nsText);
    nsTextRow->addStretch(1);
    ns->addLayout(nsTextRow);
    startButton_ = new kit::BusyButton(QStringLiteral("ابدأ البيع"), QStringLiteral("quickStart"));
    startButton_->setIcon(app_icon::icon(QStringLiteral("play"), AppTheme::onPrimary, AppTheme::size::iconSm));
    startButton_->setFixedWidth(kNoShiftWidth);
    connect(startButton_, &QPushButton::clicked, this, [this] { async::spawn(quickStart()); });
    ns->addWidget(startButton_, 0, Qt::AlignHCenter);
    openWithCash_ = kit::link(QStringLiteral("افتح شفتًا برصيد افتتاحي"), QStringLiteral("openShiftWithCash"));
    connect(openWithCash_, &QPushButton::clicked, this, [this] { async::spawn(openShiftSheet()); });
    ns->addWidget(openWithCash_, 0, Qt::AlignHCenter);
    ns->addStretch(2);
    content_->addWidget(noShift_);
    return noShift_;
}

QWidget* PosScreen::Terminal::productsSkeletonView() {
    if (productsSkeleton_) return productsSkeleton_;
    productsSkeleton_ = new ListSkeleton;
    productsSkeleton_->setObjectName(QStringLiteral("productsSkeleton"));
    products_->addWidget(productsSkeleton_);
    return productsSkeleton_;
}

QWidget* PosScreen::Terminal::productsEmptyView() {
    if (productsEmpty_) return productsEmpty_;
    productsEmpty_ = new EmptyState(QStringLiteral("ابحث عن منتج أو امسح باركوده لإضافته"),
                                    EmptyStateOptions{.icon = QStringLiteral("barcode_scanner")});
    productsEmpty_->setObjectName(QStringLiteral("productsEmpty"));
    products_->addWidget(productsEmpty_);
    return productsEmpty_;
}

QWidget* PosScreen::Terminal::noMatchView() {
    if (noMatchView_) return noMatchView_;
    noMatchView_ = new QWidget;
    noMatchView_->setObjectName(QStringLiteral("noMatchPrompt"));
    auto* nm = new QVBoxLayout(noMatchView_);
    nm->setSpacing(AppTheme::space::md);
    nm->addStretch(1);
    nm->addWidget(kit::iconBox(QStringLiteral("search"), AppTheme::size::icon, AppTheme::primary,
                               AppTheme::tileBg(AppTheme::primary), AppTheme::size::tileBox + AppTheme::space::lg,
                               (AppTheme::size::tileBox + AppTheme::space::lg) / 2.0),
                  0, Qt::AlignHCenter);
    noMatchText_ = kit::label(QString(), AppTheme::TextRole::Heading);
    noMatchText_->setObjectName(QStringLiteral("noMatchText"));
    noMatchText_->setAlignment(Qt::AlignCenter);
    nm->addWidget(noMatchText_);
    auto* nmHint = kit::label(QStringLiteral("أضفه الآن باسمه وسعره، ويُضاف إلى الأصناف والسلّة."), AppTheme::TextRole::Body,
                              AppTheme::Tone::Muted);
    nmHint->setAlignment(Qt::AlignCenter);
    nm->addWidget(nmHint);
    auto* nmButton = new QPushButton(QStringLiteral("أضفه كصنف جديد"));
    nmButton->setObjectName(QStringLiteral("addNoMatch"));
    nmButton->setProperty("kind", QStringLiteral("filled"));
    nmButton->setCursor(Qt::PointingHandCursor);
    nmButton->setMinimumHeight(AppTheme::size::buttonHeight);
    connect(nmButton, &QPushButton::clicked, this, [this] { async::spawn(addNoMatch()); });
    nm->addWidget(nmButton, 0, Qt::AlignHCenter);
    nm->addStretch(2);
    products_->addWidget(noMatchView_);
    return noMatchView_;
}

// ------------------------------------------------------------------ drawing

void PosScreen::Terminal::render() {
    if (loading_)
        stack_->setCurrentWidget(skeleton_);
    else if (error_) {
        if (!errorView_ || errorView_->property("message").toString() != *error_) {
            delete errorView_;
            errorView_ = new ErrorRetry(*error_, [this] { async::spawn(loadSession(false)); });
            errorView_->setObjectName(QStringLiteral("posError"));
            errorView_->setProperty("message", *error_);
            errorHolder_->layout()->addWidget(errorView_);
        }
        stack_->setCurrentWidget(errorHolder_);
    } else {
        buildMain();
        stack_->setCurrentWidget(main_);
    }
    if (main_) {
        offlineBanner_->setVisible(offline_);
        pendingBar_->setVisible(pending_ > 0);
        pendingText_->setText(Fmt::number(pending_) + QStringLiteral(" ") + operations(pending_) +
                              QStringLiteral(" بانتظار المزامنة"));
        if (!loading_ && !error_) content_->setCurrentWidget(session_ ? terminal_ : noShiftView());
    }
    if (startButton_) {
        startButton_->setBusy(starting_);
        startButton_->setEnabled(!starting_);
        openWithCash_->setEnabled(!starting_);
    }
    renderHeader();
    renderProducts();
    renderCart();
}

void PosScreen::Terminal::renderHeader() {
    const bool cashier = ApiClient::isCashier();
    QString title = QStringLiteral("البيع");
    if (session_ && session_->warehouseName && !session_->warehouseName->isEmpty())
        title += QStringLiteral(" · ") + *session_->warehouseName;
    screen_->setTitle(title);

    const bool two = session_ && twoCurrencies();
    const bool narrow = screen_->width() > 0 && screen_->width() < terminal_style::kNarrowCurrency;
    const std::optional<std::pair<QString, bool>> want =
        two ? std::optional(std::pair(QString::fromStdString(fx_->toJson().dump()), showAlt_)) : std::nullopt;
    // Placed once the strip under the bar exists (the terminal is made after the opening).
    if (stripHolder_ && (want != toggleFor_ || (two && narrowShown_ != narrow))) {
        toggleFor_ = want;
        narrowShown_ = narrow;
        while (QLayoutItem* item = toggleHolder_->layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        while (QLayoutItem* item = stripHolder_->layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (two) {
            QPointer<Terminal> self(this);
            std::function<void()> onRate;
            if (!cashier) onRate = [self] {
                    if (self) async::spawn(self->openCurrencySheet());
                };
            auto* toggle = new PosCurrencyToggle(
                *fx_, showAlt_,
                [self](bool alt) {
                    // Rebuilt after this call returns: the toggle is the sender.
                    QTimer::singleShot(0, self, [self, alt] {
                        if (!self) return;
                        self->showAlt_ = alt;
                        self->renderHeader();
                        self->renderCart();
                        if (self->grid_) self->grid_->setDisplay(self->display());
                    });
                },
                onRate);
            toggle->setObjectName(QStringLiteral("currencyToggle"));
            if (narrow)
                stripHolder_->layout()->addWidget(new PosCurrencyStrip(*fx_, toggle));
            else
                toggleHolder_->layout()->addWidget(toggle);
        }
    }
    toggleHolder_->setVisible(two && !narrow);
    if (stripHolder_) stripHolder_->setVisible(two && narrow);
    fxAction_->setVisible(!two && session_ && fx_ && !cashier);
    invoicesAction_->setVisible(ApiClient::accountKind != QStringLiteral("pos"));
    closeShift_->setVisible(session_.has_value());
    const bool tiny = screen_->width() > 0 && screen_->width() < terminal_style::kNarrowClose;
    closeShift_->setToolButtonStyle(tiny ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    logout_->setVisible(cashier && !loading_ && !error_);
}

void PosScreen::Terminal::renderProducts() {
    if (!main_) return;
    searchBusy_->setVisible(searching_);
    if (searching_) {
        products_->setCurrentWidget(productsSkeletonView());
        return;
    }
    const std::vector<PosProduct>* shown = nullptr;
    Products source;
    if (!results_->empty())
        source = results_;
    else if (!noMatch_ && !catalog_->empty())
        source = catalog_;
    if (source) {
        shown = source.get();
        if (gridShows_ != shown) {
            // A refreshed catalogue replacing the one on screen is the same list, newer: the
            // grid repaints it in place (no layout of every row, no jump to the top).
            const bool sameList = gridShowsCatalog_ && source == catalog_;
            gridShows_ = shown;
            gridShowsCatalog_ = source == catalog_;
            if (sameList) grid_->updateProducts(source);
            else grid_->setProducts(source);
        }
        products_->setCurrentWidget(grid_);
        return;
    }
    if (!noMatch_) {
        products_->setCurrentWidget(productsEmptyView());
        return;
    }
    products_->setCurrentWidget(noMatchView());
    noMatchText_->setText(QStringLiteral("لا يوجد صنف اسمه «") + *noMatch_ + QStringLiteral("»"));
}

void PosScreen::Terminal::renderCart() {
    if (cart_view_) cart_view_->showCart(cart_, display());
}
