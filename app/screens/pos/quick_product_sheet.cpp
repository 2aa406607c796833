/*
 * Opens a sheet where the cashier names and prices an item the store does not have yet, saves it
 * through PosService and hands the saved product back to whoever awaited show(). show() and the
 * sheet share one optional through a shared_ptr. The sheet writes the product into it only after a
 * successful save, then closes itself. show() reads it once the sheet has closed. A sheet closed
 * any other way leaves the optional empty, so the caller gets nullopt.
 */
#include "screens/pos/quick_product_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "core/api_client.h"
#include "core/formatters.h"
#include "screens/guidance/guidance_exports.h"
#include "screens/pos/counter_widgets.h"
#include "screens/pos/pos_style.h"
#include "services/pos_service.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "ui/snack.h"

namespace {

class QuickAddSheet : public QWidget {
public:
    // The barcode is stored trimmed, so one made only of spaces counts as none: it is left out of
    // the explanation and sent as nullopt on save.
    QuickAddSheet(std::optional<QString> barcode, std::optional<QString> name,
                  std::shared_ptr<std::optional<PosProduct>> out)
        : barcode_(barcode.value_or(QString()).trimmed()), out_(std::move(out)) {
        setObjectName(QStringLiteral("quickAddSheet"));
        QVBoxLayout* col = counter_ui::sheetColumn(this);
        auto* header = new QHBoxLayout;
        header->addWidget(kit::iconBox(QStringLiteral("add"), AppTheme::size::iconSm, AppTheme::primary,
                                       AppTheme::tileBg(AppTheme::primary), AppTheme::size::tileBox, AppTheme::radiusCard));
        header->addWidget(kit::label(QStringLiteral("صنف جديد"), kit::TextRole::Title), 1);
        header->addWidget(new LessonButton(QStringLiteral("pos.quick-add")), 0, Qt::AlignVCenter);
        col->addLayout(header);
        const QString tail = QStringLiteral("اكتب اسمه وسعره ويُضاف إلى الأصناف والسلّة.");
        // The barcode sits between U+2066 and U+2069 (left-to-right isolate and its closing mark),
        // so its characters keep their own order inside the right-to-left Arabic sentence.
        auto* explain = kit::paragraph(
            barcode_.isEmpty() ? tail
                               : QStringLiteral("هذا الباركود غير مسجّل لديك (") + QChar(0x2066) + barcode_ + QChar(0x2069) +
                                     QStringLiteral("). ") + tail,
            kit::TextRole::Body, kit::Tone::Muted);
        explain->setObjectName(QStringLiteral("quickExplain"));
        col->addWidget(explain);
        auto nameField = counter_ui::field(QStringLiteral("quickName"), QStringLiteral("اسم الصنف"));
        name_ = nameField.edit;
        const QString given = name.value_or(QString()).trimmed();
        name_->setText(given);
        col->addWidget(nameField.box);
        const QString sym = Fmt::currencySymbol(ApiClient::currency);
        auto priceField = counter_ui::amountField(QStringLiteral("quickPrice"), QStringLiteral("سعر البيع"), sym);
        price_ = priceField.edit;
        col->addWidget(priceField.box);
        auto* row = new QHBoxLayout;
        auto costField = counter_ui::field(QStringLiteral("quickCost"), QStringLiteral("سعر الشراء (اختياري)"), sym);
        costField.edit->setToolTip(QStringLiteral("لتعرف ربحك"));
        cost_ = costField.edit;
        auto qtyField = counter_ui::field(QStringLiteral("quickQuantity"), QStringLiteral("الكمية لديك (اختياري)"));
        qtyField.edit->setToolTip(QStringLiteral("فارغ = دون متابعة مخزون"));
        qty_ = qtyField.edit;
        row->addWidget(costField.box, 1);
        row->addWidget(qtyField.box, 1);
        col->addLayout(row);
        auto* save = counter_ui::confirmButton(QStringLiteral("احفظه وأضفه إلى السلّة"), QStringLiteral("quickSave"),
                                               [this] { return this->save(); }, QStringLiteral("يُحفظ…"));
        save->setIcon(app_icon::icon(QStringLiteral("cart"), AppTheme::onPrimary, AppTheme::size::iconSm));
        col->addWidget(save);
        // Enter walks the cashier from the name to the sale price to the cost; the chain stops at
        // the cost field.
        connect(name_, &QLineEdit::returnPressed, price_, [this] { price_->setFocus(); });
        connect(price_, &QLineEdit::returnPressed, cost_, [this] { cost_->setFocus(); });
        // A given name (for example, the text that found nothing) is already filled in, so focus
        // starts on the price, otherwise on the name. It is set from a zero-delay timer after the
        // constructor returns, and the QPointer drops it if the edit is gone by then.
        QLineEdit* first = given.isEmpty() ? name_ : price_;
        QPointer<QLineEdit> f(first);
        QTimer::singleShot(0, first, [f] {
            if (f) f->setFocus(Qt::OtherFocusReason);
        });
    }

private:
    // Checks the fields in order and stops at the first bad one with an error snack, leaving the
    // sheet open with what was typed.
    QCoro::Task<> save() {
        const QString name = name_->text().trimmed();
        if (name.isEmpty()) {
            common::showAppSnack(this, QStringLiteral("اكتب اسم الصنف"), true);
            co_return;
        }
        // A price of zero passes; only a missing or unreadable amount or a negative one is
        // refused.
        const auto price = counter_ui::amountIn(price_);
        if (!price || *price < 0) {
            common::showAppSnack(this, QStringLiteral("اكتب سعر البيع"), true);
            co_return;
        }
        std::optional<int64_t> quantity;
        const QString qtyText = qty_->text().trimmed();
        // The quantity must be a non-negative whole number. "12" becomes 12. "2.5" fails because
        // floor(2.5) is 2, and "-1" fails the sign test. Left empty it stays nullopt, which the
        // field's tooltip presents as not tracking stock.
        if (!qtyText.isEmpty()) {
            const auto q = counter_ui::typedAmount(qtyText);
            if (!q || *q < 0 || *q != std::floor(*q)) {
                common::showAppSnack(this, QStringLiteral("يجب أن تكون الكمية رقمًا صحيحًا"), true);
                co_return;
            }
            quantity = static_cast<int64_t>(*q);
        }
        // The cost is optional and passed on as read, without checks of its own.
        const std::optional<double> cost = counter_ui::amountIn(cost_);
        // Taken before the await because the sheet can be closed and deleted while the request
        // runs, and then no member may be touched afterwards.
        QPointer<QuickAddSheet> alive(this);
        const std::optional<QString> barcode = barcode_.isEmpty() ? std::nullopt : std::optional<QString>(barcode_);
        auto adding = PosService::quickProduct(name, *price, barcode, cost, quantity);
        PosProduct p = co_await std::move(adding);
        // When the sheet is gone the product is not written into out_, so show() returns nullopt
        // even though the item was saved.
        if (!alive) co_return;
        *out_ = std::move(p);
        // Closes only after the product is in out_, since show() reads out_ as soon as the sheet's
        // await finishes.
        app_sheet::close(this, QVariant(true));
    }

    QString barcode_;
    std::shared_ptr<std::optional<PosProduct>> out_;
    QLineEdit* name_ = nullptr;
    QLineEdit* price_ = nullptr;
    QLineEdit* cost_ = nullptr;
    QLineEdit* qty_ = nullptr;
};

}  // namespace

namespace PosQuickAddSheet {

QCoro::Task<std::optional<PosProduct>> show(QWidget* context, std::optional<QString> barcode,
                                            std::optional<QString> name) {
    // Shared with the sheet so the result outlives the sheet widget, which is created with new and
    // handed to showAppSheet.
    auto out = std::make_shared<std::optional<PosProduct>>();
    auto* sheet = new QuickAddSheet(std::move(barcode), std::move(name), out);
    auto showing = app_sheet::showAppSheet(context, sheet, counter_ui::sheetOptions());
    co_await std::move(showing);
    // Empty unless save() reached the write before the sheet closed.
    co_return *out;
}

}  // namespace PosQuickAddSheet
