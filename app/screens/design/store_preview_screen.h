#pragma once

#include <QCoroTask>
#include <optional>

#include "models/store_design.h"
#include "kit/page.h"

// The storefront as customers will see it: with design values that are not saved yet, or one
// complete link (a product's page). There is no page view inside the program: the page
// builds the link and opens it in the system browser, at once and again from its button.
class StorePreviewScreen : public kit::Page {
    Q_OBJECT
public:
    explicit StorePreviewScreen(StorePreviewFields fields, QWidget* parent = nullptr);
    ~StorePreviewScreen() override;

    // The link the page shows; none when it cannot tell the store's link.
    const std::optional<QString>& url() const { return url_; }
    // Opens `link`, or the page's own link, through the safe launcher; failures are ignored.
    QCoro::Task<> openExternally(std::optional<QString> link = std::nullopt);

private:
    StorePreviewFields fields_;
    std::optional<QString> url_;
};

// What the design editor previews: the values on screen, for the area it shows.
struct DesignPreview {
    QString area;  // "product" and "listing" open those pages; the others the home page
    QString theme;
    QString header;
    QString footer;
    QString promoText;
    QString primary;
    QString accent;
    Json product = Json::object();
    Json listing = Json::object();
};

namespace store_preview_screen {
// The editor's preview: for the product page the first product of the store (a snack and no
// page when there is none), then the preview page; completes when that page is closed.
QCoro::Task<> previewDesign(QWidget* context, DesignPreview values);
}  // namespace store_preview_screen
