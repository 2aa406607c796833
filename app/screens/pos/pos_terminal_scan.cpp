#include "screens/pos/pos_terminal.h"

#include <QLineEdit>

#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "models/pos_scan_code.h"
#include "screens/common/timing.h"
#include "screens/pos/quick_product_sheet.h"
#include "services/pos_service.h"
#include "ui/snack.h"
#include "ui/theme.h"

namespace {

const QString kUnknownOffline = QStringLiteral("!هذا الباركود غير مسجّل — أضفه كصنف جديد عندما يعود الاتصال");

}  // namespace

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
