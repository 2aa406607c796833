/*
 * Asks the store for a product's preview link and opens it on the storefront preview page. The
 * link comes from a GET on the product's preview-link path. The page is pushed only when the
 * answer holds a non-empty string "url" that platform_env::safeExternalUrl accepts and the
 * navigator still exists. Otherwise a 4-second snack stands in for the page.
 */
#include "screens/design/product_preview.h"

#include <QPointer>
#include <memory>

#include "core/api_client.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "core/platform_env.h"
#include "models/store_design.h"
#include "screens/design/store_preview_screen.h"
#include "ui/navigator.h"
#include "ui/snack.h"

namespace store_preview_screen {

QCoro::Task<> openProductPreview(QWidget* context, QString productId) {
    // The navigator is taken first: it still serves when the asking view has gone.
    QPointer<Navigator> nav(Navigator::of(context));
    const QString path =
        QStringLiteral("/dashboard/products/") + ApiClient::pathSegment(productId) + QStringLiteral("/preview-link");
    auto reading = ApiClient::get(path);
    // The attempt wrapper yields a result tested for success, so a failed request ends in the
    // snack branch, the same as an answer with a missing or empty url.
    auto asking = async::attempt(std::move(reading));
    auto answer = co_await std::move(asking);
    std::optional<QString> link;
    if (answer) {
        const Json& url = json::field(*answer, "url");
        // Only a non-empty JSON string counts; a number, null or "" leaves link empty.
        if (url.is_string() && !url.get<std::string>().empty()) link = QString::fromStdString(url.get<std::string>());
    }
    // Only a link the safe launcher opens is worth a page.
    if (!link || !platform_env::safeExternalUrl(link) || !nav) {
        common::SnackOptions options;
        options.durationMs = 4000;
        common::showAppSnack(QStringLiteral("تعذّر فتح المعاينة — تأكّد من الاتصال وجرّب مرّة تانية."), options);
        co_return;
    }
    auto fields = std::make_shared<StorePreviewFields>();
    fields->url = link;
    fields->title = QStringLiteral("المنتج بالمتجر");
    fields->subtitle = QStringLiteral("متل ما بيشوفه زبونك — التعديلات بتبيّن هون بعد الحفظ.");
    auto* page = new StorePreviewScreen(*fields);
    auto pushing = nav->push(page);
    (void)co_await std::move(pushing);
}

}  // namespace store_preview_screen
