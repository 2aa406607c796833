/*
 * Builds the two sheets that open and close a cashier shift and the functions that show them.
 * OpenShiftSheet takes the opening cash, plus an optional count in a second currency, and loads
 * warehouses in the background, showing a picker only when there are at least two and remembering
 * the last pick in Prefs. CloseShiftSheet loads the shift summary unless the shift is the offline
 * one, shows the expected figures and updates differences as the cashier types. Both send through
 * PosService calls whose result says whether the work was done offline, show a snack accordingly
 * and close with true; openShift and closeShift turn the sheet's result into an optional flag.
 */
#include "screens/pos/shift_sheets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "core/api_client.h"
#include "core/bidi_text.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "core/prefs.h"
#include "models/counter_lines.h"
#include "screens/pos/counter_widgets.h"
#include "screens/pos/pos_style.h"
#include "services/inventory_service.h"
#include "services/pos_service.h"
#include "ui/app_sheet.h"
#include "ui/snack.h"
#include "widgets/card_frame.h"

namespace {

// Focus is set on the next event-loop turn rather than at once, from inside a constructor before
// the sheet is shown; the QPointer skips it if the field was destroyed before then.
void focusSoon(QLineEdit* e) {
    QPointer<QLineEdit> p(e);
    QTimer::singleShot(0, e, [p] {
        if (p) p->setFocus(Qt::OtherFocusReason);
    });
}

class OpenShiftSheet : public QWidget {
public:
    // A currency config means two currencies in the drawer: the opening field gets the base
    // currency's symbol and a second, optional field is added for the other currency.
    explicit OpenShiftSheet(std::optional<PosCurrencyConfig> fx) : fx_(std::move(fx)) {
        setObjectName(QStringLiteral("openShiftSheet"));
        QVBoxLayout* col = counter_ui::sheetColumn(this);
        counter_ui::heading(col, QStringLiteral("فتح شفت جديد"), QStringLiteral("أدخل المبلغ النقدي الموجود في الصندوق الآن."),
                            QStringLiteral("pos.open-shift"));
        auto opening = counter_ui::amountField(QStringLiteral("openingCash"), QStringLiteral("رصيد الافتتاح النقدي"),
                                               fx_ ? Fmt::currencySymbol(fx_->base) : QString());
        opening_ = opening.edit;
        opening_->setText(QStringLiteral("0"));
        col->addWidget(opening.box);
        focusSoon(opening_);
        if (fx_) {
            const QString sym = Fmt::currencySymbol(fx_->alt);
            auto alt = counter_ui::field(QStringLiteral("openingAlt"), QStringLiteral("وفي الدرج ") + sym + QStringLiteral(" (اختياري)"),
                                         sym);
            alt_ = alt.edit;
            col->addWidget(alt.box);
        }
        // Built hidden; loadWarehouses fills the combo box and shows the box only when there is a
        // real choice.
        warehouseBox_ = new QWidget;
        auto* wcol = new QVBoxLayout(warehouseBox_);
        wcol->setContentsMargins(0, 0, 0, 0);
        wcol->addWidget(kit::label(QStringLiteral("من أي مستودع/فرع تبيع؟"), kit::TextRole::CaptionStrong, kit::Tone::Muted));
        warehouse_ = new QComboBox;
        warehouse_->setObjectName(QStringLiteral("warehouse"));
        wcol->addWidget(warehouse_);
        warehouseBox_->hide();
        col->addWidget(warehouseBox_);
        auto* button = counter_ui::confirmButton(QStringLiteral("فتح الشفت"), QStringLiteral("openShift"), [this] { return open(); });
        // Enter in the opening field runs the same open as the button.
        counter_ui::sendOnEnter(opening_, button, [this] { return open(); });
        col->addWidget(button);
        async::spawn(loadWarehouses());
    }

private:
    // The preselected warehouse is the remembered one, else the first marked default, else the
    // first entry. For example with [A, B default, C]: remembered C picks index 2, an unknown
    // remembered id picks index 1.
    QCoro::Task<> loadWarehouses() {
        QPointer<OpenShiftSheet> alive(this);
        auto call = InventoryAdminService::warehouses();
        auto listing = async::attempt(std::move(call));
        auto answer = co_await std::move(listing);
        // Without a list there is no choice: the server uses the store's default warehouse.
        if (!alive || !answer || answer->size() < 2) co_return;
        const std::vector<Warehouse>& list = *answer;
        const QString remembered = Prefs::instance().getString(shift_sheets::kLastWarehouseKey).value_or(QString());
        int pick = -1, firstDefault = -1;
        for (int i = 0; i < static_cast<int>(list.size()); ++i) {
            const Warehouse& w = list[i];
            // Each entry carries the warehouse id as its data, which open reads back.
            warehouse_->addItem(w.isDefault ? w.name + QStringLiteral(" (الافتراضي)") : w.name, w.id);
            if (w.id == remembered && pick < 0) pick = i;
            if (w.isDefault && firstDefault < 0) firstDefault = i;
        }
        warehouse_->setCurrentIndex(pick >= 0 ? pick : firstDefault >= 0 ? firstDefault : 0);
        warehouseBox_->show();
    }

    // A missing or negative opening amount stops with a red snack. A warehouse is sent only when
    // the picker was shown and has a selection, so with fewer than two warehouses none is sent;
    // the second-currency amount is read only when that field exists.
    QCoro::Task<> open() {
        const auto amount = counter_ui::amountIn(opening_);
        if (!amount || *amount < 0) {
            common::showAppSnack(this, QStringLiteral("أدخل مبلغاً صحيحاً"), true);
            co_return;
        }
        std::optional<QString> warehouseId;
        if (warehouseBox_->isVisibleTo(this) && warehouse_->currentIndex() >= 0)
            warehouseId = warehouse_->currentData().toString();
        std::optional<double> altOpening;
        if (alt_) altOpening = counter_ui::amountIn(alt_);
        QPointer<OpenShiftSheet> alive(this);
        auto opening = PosService::openSessionSmart(*amount, warehouseId, altOpening);
        const PosSessionResult r = co_await std::move(opening);
        // The chosen warehouse is stored after the open call returns and before the alive check,
        // so it is remembered even if the sheet was destroyed while waiting.
        if (warehouseId) {
            auto remembering = Prefs::instance().setString(shift_sheets::kLastWarehouseKey, *warehouseId);
            (void)co_await std::move(remembering);
        }
        if (!alive) co_return;
        // The result's offline flag picks between the "opened locally, will sync" and the plain
        // success message.
        common::showAppSnack(this, r.offline ? QStringLiteral("فُتح الشفت محلياً (دون اتصال) — سيُزامَن تلقائياً")
                                             : QStringLiteral("فُتح الشفت — بيعًا موفقًا!"));
        app_sheet::close(this, QVariant(true));
    }

    std::optional<PosCurrencyConfig> fx_;
    QLineEdit* opening_ = nullptr;
    QLineEdit* alt_ = nullptr;
    QWidget* warehouseBox_ = nullptr;
    QComboBox* warehouse_ = nullptr;
};

class CloseShiftSheet : public QWidget {
public:
    // The summary card, the second-currency box and the difference line all start hidden;
    // loadSummary reveals them. The offline session skips the summary, so its close relies on the
    // count alone.
    explicit CloseShiftSheet(PosSessionInfo shift) : shift_(std::move(shift)) {
        setObjectName(QStringLiteral("closeShiftSheet"));
        QVBoxLayout* col = counter_ui::sheetColumn(this);
        counter_ui::heading(col, QStringLiteral("إغلاق الشفت ") + shift_.sessionNumber,
                            QStringLiteral("عُدَّ النقد في الصندوق وأدخل المبلغ الفعلي — يُحسب الفرق تلقائياً."),
                            QStringLiteral("pos.close-shift"));
        summaryBox_ = new CardFrame;
        summaryBox_->setObjectName(QStringLiteral("shiftSummary"));
        summaryBox_->setFill(AppTheme::tileBg(AppTheme::primary));
        summaryCol_ = new QVBoxLayout(summaryBox_);
        summaryBox_->hide();
        col->addWidget(summaryBox_);
        auto counted = counter_ui::amountField(QStringLiteral("countedCash"), QStringLiteral("المبلغ الفعلي في الصندوق"));
        counted_ = counted.edit;
        countedSuffix_ = counted.suffix;
        col->addWidget(counted.box);
        focusSoon(counted_);
        altBox_ = new QWidget;
        auto* altCol = new QVBoxLayout(altBox_);
        altCol->setContentsMargins(0, 0, 0, 0);
        altField_ = counter_ui::field(QStringLiteral("countedAlt"), QStringLiteral("المعدود"));
        altCol->addWidget(altField_.box);
        altDiff_ = kit::label({}, kit::TextRole::BodyStrong);
        altDiff_->setObjectName(QStringLiteral("altDifference"));
        altCol->addWidget(altDiff_);
        altBox_->hide();
        col->addWidget(altBox_);
        diff_ = kit::label({}, kit::TextRole::BodyStrong);
        diff_->setObjectName(QStringLiteral("difference"));
        diff_->hide();
        col->addWidget(diff_);
        auto notes = counter_ui::field(QStringLiteral("closeNotes"), QString());
        notes_ = notes.edit;
        notes_->setPlaceholderText(QStringLiteral("ملاحظات (اختياري)"));
        col->addWidget(notes.box);
        auto* button = counter_ui::confirmButton(QStringLiteral("إغلاق الشفت"), QStringLiteral("closeShift"), [this] { return close(); });
        button->setDanger(true);
        col->addWidget(button);
        // textEdited fires only on the cashier's edits, and each one recomputes the differences.
        connect(counted_, &QLineEdit::textEdited, this, [this] { redraw(); });
        connect(altField_.edit, &QLineEdit::textEdited, this, [this] { redraw(); });
        if (shift_.id != PosService::kOfflineSession) async::spawn(loadSummary());
    }

private:
    // A failed call and an empty summary both leave the sheet as it was. The breakdown always
    // shows opening and cash taken and adds debt collected, refunds and expenses only when
    // positive; for example opening 100, cash 400 and refunds 50 give opening + cash − refunds.
    QCoro::Task<> loadSummary() {
        QPointer<CloseShiftSheet> alive(this);
        auto call = PosService::shiftSummary();
        auto summing = async::attempt(std::move(call));
        auto answer = co_await std::move(summing);
        // Without a summary the cashier still closes with the count.
        if (!alive || !answer || !*answer) co_return;
        summary_ = *answer;
        const PosShiftSummary* s = &*summary_;
        const QString cur = ApiClient::currency;
        // A figure can be negative (more refunded than taken): each sign stays beside its number.
        auto* expected = kit::label(bidi_text::isolateLatinRuns(QStringLiteral("المتوقّع في الدرج: ") + Fmt::money(s->expected, cur)),
                                    kit::TextRole::Figure);
        expected->setObjectName(QStringLiteral("shiftExpected"));
        summaryCol_->addWidget(expected);
        QString breakdown = QStringLiteral("الافتتاح ") + Fmt::money(s->opening, cur) + QStringLiteral(" + نقدي ") +
                            Fmt::money(s->cashIn, cur);
        if (s->debtIn > 0) breakdown += QStringLiteral(" + ديون انحصّلت ") + Fmt::money(s->debtIn, cur);
        if (s->refunds > 0) breakdown += QStringLiteral(" − مرتجعات ") + Fmt::money(s->refunds, cur);
        if (s->expensesOut > 0) breakdown += QStringLiteral(" − مصاريف من الدرج ") + Fmt::money(s->expensesOut, cur);
        auto* parts = kit::paragraph(bidi_text::isolateLatinRuns(breakdown), kit::TextRole::Caption, kit::Tone::Muted);
        parts->setObjectName(QStringLiteral("shiftBreakdown"));
        summaryCol_->addWidget(parts);
        // A second currency in the summary relabels the alt field with its symbol, shows the base
        // symbol beside the main count so the two fields differ, and shows the alt box.
        if (s->alt) {
            const QString sym = Fmt::currencySymbol(s->alt->currency);
            summaryCol_->addWidget(kit::label(bidi_text::isolateLatinRuns(QStringLiteral("والمتوقّع بـ") + sym + QStringLiteral(": ") +
                                                                          Fmt::money(s->alt->expected, s->alt->currency)),
                                              kit::TextRole::BodyStrong));
            altField_.caption->setText(QStringLiteral("المعدود بـ") + sym);
            countedSuffix_->setText(Fmt::currencySymbol(cur));
            countedSuffix_->show();
            altBox_->show();
        }
        summaryBox_->show();
        redraw();
    }

    // The main difference shows only when a summary exists and the count parses; the
    // second-currency difference only when the summary has that currency and its count parses.
    // shiftDifference supplies both the text and its tone.
    void redraw() {
        // With two currencies in the drawer each result line names its own: "مطابق ✓" alone
        // under the second currency's field would not say which count matched.
        const bool two = summary_ && summary_->alt;
        const auto named = [two](const QString& currency, const QString& text) {
            return two ? QStringLiteral("بـ") + Fmt::currencySymbol(currency) + QStringLiteral(": ") + text : text;
        };
        const auto counted = counter_ui::amountIn(counted_);
        diff_->setVisible(summary_ && counted);
        if (summary_ && counted) {
            const auto d = counter_lines::shiftDifference(*counted, summary_->expected, ApiClient::currency);
            diff_->setText(named(ApiClient::currency, d.text));
            diff_->setTone(counter_ui::tone(d.tone));
        }
        const auto alt = counter_ui::amountIn(altField_.edit);
        altDiff_->setVisible(two && alt);
        if (two && alt) {
            const auto d = counter_lines::shiftDifference(*alt, summary_->alt->expected, summary_->alt->currency);
            altDiff_->setText(named(summary_->alt->currency, d.text));
            altDiff_->setTone(counter_ui::tone(d.tone));
        }
    }

    // A missing or negative count stops with a red snack. The second-currency count is sent only
    // when its box is visible, which happens only after a summary with that currency; notes are
    // trimmed before sending.
    QCoro::Task<> close() {
        const auto counted = counter_ui::amountIn(counted_);
        if (!counted || *counted < 0) {
            common::showAppSnack(this, QStringLiteral("أدخل المبلغ الفعلي في الصندوق"), true);
            co_return;
        }
        std::optional<double> alt;
        if (altBox_->isVisibleTo(this)) alt = counter_ui::amountIn(altField_.edit);
        QPointer<CloseShiftSheet> alive(this);
        const QString notes = notes_->text().trimmed();
        auto closing = PosService::closeSessionSmart(shift_.id, *counted, alt, notes);
        const PosOfflineResult r = co_await std::move(closing);
        if (!alive) co_return;
        // The offline flag picks between "closing recorded locally, closed on the server after
        // sales sync" and the plain success message.
        common::showAppSnack(this, r.offline ? QStringLiteral("سُجّل الإغلاق محلياً — سيُغلق على السيرفر بعد مزامنة المبيعات")
                                             : QStringLiteral("تم إغلاق الشفت"));
        app_sheet::close(this, QVariant(true));
    }

    PosSessionInfo shift_;
    std::optional<PosShiftSummary> summary_;
    CardFrame* summaryBox_ = nullptr;
    QVBoxLayout* summaryCol_ = nullptr;
    QLineEdit* counted_ = nullptr;
    kit::Label* countedSuffix_ = nullptr;
    QWidget* altBox_ = nullptr;
    counter_ui::Field altField_;
    kit::Label* altDiff_ = nullptr;
    kit::Label* diff_ = nullptr;
    QLineEdit* notes_ = nullptr;
};

// No result, as when the sheet is dismissed, gives none; otherwise the value the sheet closed
// with, read as a bool.
std::optional<bool> asFlag(const app_sheet::Result& r) {
    if (!r) return std::nullopt;
    return r->toBool();
}

}  // namespace

namespace shift_sheets {

// The currency config goes to the sheet, where it decides whether the second-currency opening
// field appears.
QCoro::Task<std::optional<bool>> openShift(QWidget* context, std::optional<PosCurrencyConfig> fx) {
    auto* sheet = new OpenShiftSheet(std::move(fx));
    auto showing = app_sheet::showAppSheet(context, sheet, counter_ui::sheetOptions());
    const app_sheet::Result r = co_await std::move(showing);
    co_return asFlag(r);
}

QCoro::Task<std::optional<bool>> closeShift(QWidget* context, PosSessionInfo shift, std::optional<PosCurrencyConfig>) {
    // The two-currency part of the close comes from the shift summary alone.
    auto* sheet = new CloseShiftSheet(std::move(shift));
    auto showing = app_sheet::showAppSheet(context, sheet, counter_ui::sheetOptions());
    const app_sheet::Result r = co_await std::move(showing);
    co_return asFlag(r);
}

}  // namespace shift_sheets
