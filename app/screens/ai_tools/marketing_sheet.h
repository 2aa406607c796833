#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

class QWidget;

// The marketing-post sheet of a product's edit form: the product's own photo in a scene the
// service draws around it, with its name and price, as a square post or a story.
namespace marketing_post_sheet {

// Completes when the sheet closes. The former price is offered only when above the price.
QCoro::Task<> showMarketingPostSheet(QWidget* context, std::optional<double> compareAt, bool hasImage,
                                     QString productId, double price);

}  // namespace marketing_post_sheet
