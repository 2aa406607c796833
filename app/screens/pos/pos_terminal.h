#pragma once

// The counter's terminal: the state and the widgets behind PosScreen. Its work is spread over
// the counter's sources by role (the keyboard, the opening and sync, search and scan, the
// sale and the shift actions, the views, the drawing); only they include this header.

#include <QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/api_client.h"
#include "core/formatters.h"
#include "kit/submit.h"
#include "models/counter_cart.h"
#include "models/pos_records.h"
#include "screens/pos/pos_screen.h"

class BusyPulse;
class CartPanel;
class ProductGrid;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
namespace kit {
class BusyButton;
class Label;
}  // namespace kit

namespace pos_terminal {

using Products = std::shared_ptr<const std::vector<PosProduct>>;

// A count of queued operations in the form its sentence needs: the subject ("عمليتان
// بانتظار المزامنة") or the object ("تمت مزامنة عمليتين").
inline QString operations(int n, bool subject) {
    return Fmt::count(n, QStringLiteral("عملية واحدة"), subject ? QStringLiteral("عمليتان") : QStringLiteral("عمليتين"),
                      QStringLiteral("عمليات"), QStringLiteral("عملية"));
}

inline void tint(QWidget* w, QPalette::ColorRole role, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(role, c);
    w->setPalette(p);
}

}  // namespace pos_terminal

class PosScreen::Terminal : public QObject {
public:
    using Products = pos_terminal::Products;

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
    // quickStart() as the shift buttons' work, for their lock.
    kit::SubmitWork quickStartWork();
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
    QWidget* offlineBannerView();
    QWidget* pendingBarView();
    QWidget* catalogNoteView();
    // The bands as the state says, made the first time one shows.
    void showBands();
    QHBoxLayout* buildSearchRow();
    void wireTerminal();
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
    // The stored catalogue has been read once (or could not be): until then the grid stands
    // empty rather than the "search or scan" hint.
    bool catalogRead_ = false;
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
    QVBoxLayout* bands_ = nullptr;
    QWidget* offlineBanner_ = nullptr;
    QWidget* pendingBar_ = nullptr;
    kit::Label* pendingText_ = nullptr;
    kit::Label* catalogNote_ = nullptr;
    QStackedWidget* content_ = nullptr;
    QWidget* noShift_ = nullptr;
    kit::BusyButton* startButton_ = nullptr;
    // The two ways of opening a shift: one at a time, each press once.
    kit::SubmitGroup* shiftActions_ = nullptr;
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
