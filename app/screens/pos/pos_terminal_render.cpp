/*
 * Draws the POS terminal from its state fields. render picks the stack page: the skeleton while
 * loading_, an error view with a retry button when error_ is set, otherwise the main terminal. It
 * then refreshes the header, the product area and the cart, in that order. renderHeader rebuilds
 * the currency toggle only when the rate, the chosen display currency or the narrow/wide choice
 * has changed. renderProducts remembers which list the grid holds, so the grid is reset only on a
 * real change. Other methods change the state and then call these.
 */
#include "screens/pos/pos_terminal.h"

#include <QLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include "core/async.h"
#include "core/formatters.h"
#include "kit/controls.h"
#include "screens/pos/cart_panel.h"
#include "screens/pos/currency_sheet.h"
#include "screens/pos/product_grid.h"
#include "screens/pos/terminal_style.h"
#include "widgets/busy_pulse.h"
#include "widgets/error_retry.h"

// ------------------------------------------------------------------ drawing

void PosScreen::Terminal::render() {
    if (loading_)
        stack_->setCurrentWidget(skeleton_);
    else if (error_) {
        // The message an error view shows is kept in its "message" property. The view is replaced
        // only when that message differs, so repeated renders of the same error keep one widget.
        // Retry reloads the session with the loading page shown.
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
    // main_ can exist while the skeleton or error page is up, and the bands are refreshed then
    // too. The content page (terminal, or the no-shift view) is switched only once loading and
    // error are both clear.
    if (main_) {
        showBands();
        if (!loading_ && !error_) content_->setCurrentWidget(session_ ? terminal_ : noShiftView());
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
    // A width of 0, before the first layout, counts as wide.
    const bool narrow = screen_->width() > 0 && screen_->width() < terminal_style::kNarrowCurrency;
    // Pairs the rate config, serialized as JSON, with showAlt_; it is nullopt with one currency.
    // Comparing it with toggleFor_ lets an unchanged header skip the rebuild.
    const std::optional<std::pair<QString, bool>> want =
        two ? std::optional(std::pair(QString::fromStdString(fx_->toJson().dump()), showAlt_)) : std::nullopt;
    // Placed once the strip under the bar exists (the terminal is made after the opening).
    if (stripHolder_ && (want != toggleFor_ || (two && narrowShown_ != narrow))) {
        toggleFor_ = want;
        narrowShown_ = narrow;
        // Both holders are emptied before the new toggle is placed, so switching between narrow
        // and wide leaves no old toggle in the other holder.
        kit::clearLayout(toggleHolder_->layout(), {.deleteNow = true});
        kit::clearLayout(stripHolder_->layout(), {.deleteNow = true});
        if (two) {
            QPointer<Terminal> self(this);
            std::function<void()> onRate;
            // For a cashier, onRate stays empty, so the toggle gets no rate action.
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
    // Visibility is set on every call, including calls that did not rebuild the toggle.
    toggleHolder_->setVisible(two && !narrow);
    if (stripHolder_) stripHolder_->setVisible(two && narrow);
    // The separate rate action shows only with a session and a loaded rate but a single currency,
    // and never for a cashier.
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
    // Search results win over the catalogue. The catalogue shows only when no query has come back
    // empty.
    if (!results_->empty())
        source = results_;
    else if (!noMatch_ && !catalog_->empty())
        source = catalog_;
    if (source) {
        shown = source.get();
        // gridShows_ holds the address of the list the grid was given. A newly made shared list
        // has a new address, which sends it to the grid.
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
    // Before the catalogue has first been read, the grid stays up. If it held a list, it is reset
    // to the (still empty) catalogue.
    if (!noMatch_ && !catalogRead_) {
        if (gridShows_) {
            gridShows_ = nullptr;
            gridShowsCatalog_ = false;
            grid_->setProducts(catalog_);
        }
        products_->setCurrentWidget(grid_);
        return;
    }
    // The catalogue was read and is empty, and no search is in progress.
    if (!noMatch_) {
        products_->setCurrentWidget(productsEmptyView());
        return;
    }
    products_->setCurrentWidget(noMatchView());
    noMatchText_->setText(QStringLiteral("لا يوجد صنف اسمه «") + *noMatch_ + QStringLiteral("»"));
}

void PosScreen::Terminal::renderCart() {
    // cart_view_ is null until the main terminal is built.
    if (cart_view_) cart_view_->showCart(cart_, display());
}
