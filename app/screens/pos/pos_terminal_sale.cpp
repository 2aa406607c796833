/*
 * Runs the selling flow of the terminal: adding products to the cart, checking out through a
 * sheet, printing receipts, and the sheets for the shift, the rate, the pending queue and logout.
 * Each coroutine keeps a QPointer to the terminal, returns after an await if the terminal is gone,
 * and hands focus back to the search field. Sheet results come through async::attempt as an error,
 * an empty optional when the sheet was closed without a result, or a value. A finished sale clears
 * the cart and the search, adjusts the stock snapshot and rereads the pending count before it
 * renders and shows the receipt.
 */
#include "screens/pos/pos_terminal.h"

#include <QLineEdit>

#include "core/async.h"
#include "core/attempt.h"
#include "kit/controls.h"
#include "screens/common/account_actions.h"
#include "screens/pos/checkout_sheet.h"
#include "screens/pos/currency_sheet.h"
#include "screens/pos/pending_sheet.h"
#include "screens/pos/product_grid.h"
#include "screens/pos/receipt_dialog.h"
#include "screens/pos/receipt_printer.h"
#include "screens/pos/shift_sheets.h"
#include "services/pos_service.h"
#include "services/printer_prefs.h"
#include "services/receipt_data.h"
#include "ui/navigator.h"
#include "ui/snack.h"

// ------------------------------------------------------------------ cart

std::optional<QString> PosScreen::Terminal::addToCart(const PosProduct& product) {
    // cart_.add returns refusal text, or nullopt when the product went in. The cart is redrawn
    // only on success.
    auto refusal = cart_.add(product);
    if (!refusal) renderCart();
    return refusal;
}

void PosScreen::Terminal::addFromTile(const PosProduct& product) {
    // A tile tap shows a refusal as an error snack and then returns focus to the search field for
    // the next scan.
    if (const auto refusal = addToCart(product)) common::showErrorSnack(*refusal);
    focusSearch();
}

QCoro::Task<> PosScreen::Terminal::checkout() {
    QPointer<Terminal> self(this);
    // checkingOut_ stops a second checkout from starting while the sheet is open. It is cleared
    // after the sheet ends, whether it ended with an error, a cancel or a sale.
    if (!session_ || cart_.empty() || checkingOut_) co_return;
    checkingOut_ = true;
    CheckoutArgs args;
    args.shiftId = session_->id;
    for (const CartLine& l : cart_.lines()) args.lines.push_back(PosSaleLine{l.product, l.qty});
    // The rate, and the choice of the alternate display, reach the sheet only in two-currency
    // mode.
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
    // This must run before cart_.clear(). Each line becomes a negative change; for example, a line
    // of qty 3 gives (variantId, -3).
    for (const CartLine& l : cart_.lines()) soldStock.emplace_back(l.product.variantId, -l.qty);
    cart_.clear();
    // The shared empty list replaces any search results, so renderProducts goes back to the
    // catalogue.
    results_ = std::make_shared<const std::vector<PosProduct>>();
    if (search_) search_->clear();
    if (receipt.offline) offline_ = true;
    // The tiles show the stock after the sale. An offline sale has lowered the snapshot; an
    // online one lowers it the same way, as the store has: downloading the whole catalogue
    // after every sale would cost a large shop a pause at each customer.
    if (receipt.offline) async::spawn(loadCatalog());
    else async::spawn(lowerSoldStock(std::move(soldStock)));
    // The pending count is reread before render, so the view shows the count after this sale.
    auto pendingTask = refreshPending();
    co_await std::move(pendingTask);
    if (!self) co_return;
    render();
    // Printing runs beside the receipt dialog and never holds up the next sale.
    async::spawn(autoPrint(receipt));
    // The dialog's result is ignored. Once it closes, focus goes back to the search field.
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
    // Nothing is loaded or printed unless automatic printing is on and a printer is set.
    if (!prefs.autoPrint || !prefs.hasPrinter()) co_return;
    auto headerTask = StoreHeader::load();
    const StoreHeader header = co_await std::move(headerTask);
    ReceiptData data = ReceiptData::fromPosReceipt(receipt, header);
    auto printTask = ReceiptPrinter::print(std::move(data), true);
    const PrintResult result = co_await std::move(printTask);
    // A failure is shown only while the terminal still exists.
    if (result.failed() && self) common::showErrorSnack(result.error);
}

// ------------------------------------------------------------------ the shift

QCoro::Task<> PosScreen::Terminal::quickStart() {
    QPointer<Terminal> self(this);
    auto task = PosService::openSessionSmart(0);
    auto call = async::attempt(std::move(task));
    auto opened = co_await std::move(call);
    if (!self) co_return;
    if (!opened) {
        common::showErrorSnack(opened.error());
        co_return;
    }
    // offline_ is only raised here, never cleared.
    session_ = opened->session;
    if (opened->offline) offline_ = true;
    render();
    focusSearch();
    auto pendingTask = refreshPending();
    co_await std::move(pendingTask);
}

// Wraps quickStart as work that kit's submit runner can take. The QPointer is checked when the
// work starts, not when it is made.
kit::SubmitWork PosScreen::Terminal::quickStartWork() {
    QPointer<Terminal> self(this);
    return [self]() -> QCoro::Task<> {
        if (!self) co_return;
        auto start = self->quickStart();
        co_await std::move(start);
    };
}

QCoro::Task<> PosScreen::Terminal::openScanner() {
    QPointer<Terminal> self(this);
    if (!session_) {
        // Without a shift, one is started through startButton_. If none exists afterwards, the
        // scanner does not open.
        auto start = shiftActions_->run(startButton_, quickStartWork());
        (void)co_await std::move(start);
        if (!self || !session_) co_return;
    }
    focusSearch();
}

// ------------------------------------------------------------------ sheets

QCoro::Task<> PosScreen::Terminal::openShiftSheet() {
    QPointer<Terminal> self(this);
    // The rate config is passed only in two-currency mode.
    std::optional<PosCurrencyConfig> fx = twoCurrencies() ? fx_ : std::nullopt;
    auto task = shift_sheets::openShift(screen_, fx);
    auto call = async::attempt(std::move(task));
    auto opened = co_await std::move(call);
    if (!self) co_return;
    focusSearch();
    // There are three layers: the call succeeded, the sheet returned a value, and that value is
    // true. Only then is the session reloaded with the loading page shown.
    if (opened && *opened && **opened) {
        auto load = loadSession(false);
        co_await std::move(load);
    }
}

QCoro::Task<> PosScreen::Terminal::closeShiftSheet() {
    QPointer<Terminal> self(this);
    if (!session_) co_return;
    // A shift cannot be closed while the cart holds lines.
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
        // The old shift is dropped before the reload, so render does not show it while the session
        // loads.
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
    // An error or a sheet closed without saving leaves the rate unchanged.
    if (!saved || !*saved) co_return;
    fx_ = **saved;
    // When the second currency is removed, the display falls back to the main one.
    if (!twoCurrencies()) showAlt_ = false;
    renderHeader();
    renderCart();
    if (grid_) grid_->setDisplay(display());
}

QCoro::Task<> PosScreen::Terminal::openPendingSheet() {
    QPointer<Terminal> self(this);
    QPointer<Terminal> target(this);
    // The sheet's sync action goes through syncFrom, which does nothing once the terminal is gone.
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
    // With no navigator above the screen, the page is scheduled for deletion instead of being
    // shown.
    if (Navigator* nav = Navigator::of(screen_))
        (void)nav->push(page);
    else
        page->deleteLater();
}
