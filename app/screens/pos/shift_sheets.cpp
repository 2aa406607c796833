#include "screens/pos/shift_sheets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "core/api_client.h"
#include "core/api_exception.h"
#include "core/async.h"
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

const QString kGeneralFailure = QStringLiteral("حدث خطأ غير متوقع — حاول مجدداً.");

app_sheet::SheetOptions whiteSheet() {
    app_sheet::SheetOptions o;
    o.backgroundColor = AppTheme::surface;
    o.isScrollControlled = true;
    return o;
}

void focusSoon(QLineEdit* e) {
    QPointer<QLineEdit> p(e);
    QTimer::singleShot(0, e, [p] {
        if (p) p->setFocus(Qt::OtherFocusReason);
    });
}

class OpenShiftSheet : public QWidget {
public:
    explicit OpenShiftSheet(std::optional<PosCurrencyConfig> fx) : fx_(std::move(fx)) {
        setObjectName(QStringLiteral("openShiftSheet"));
        QVBoxLayout* col = nullptr;
        auto* body = counter_ui::sheetBody(&col);
        (new QVBoxLayout(this))->addWidget(body);
        layout()->setContentsMargins(0, 0, 0, 0);
        col->addWidget(counter_ui::label(QStringLiteral("فتح شفت جديد"), pos_style::title(), AppTheme::ink));
        col->addWidget(counter_ui::label(QStringLiteral("أدخل المبلغ النقدي الموجود في الصندوق الآن."), pos_style::body(),
                                         AppTheme::muted));
        auto opening = counter_ui::field(QStringLiteral("openingCash"), QStringLiteral("رصيد الافتتاح النقدي"),
                                         fx_ ? Fmt::currencySymbol(fx_->base) : QString(), true);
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
        warehouseBox_ = new QWidget;
        auto* wcol = new QVBoxLayout(warehouseBox_);
        wcol->setContentsMargins(0, 0, 0, 0);
        wcol->addWidget(counter_ui::label(QStringLiteral("من أي مستودع/فرع تبيع؟"), pos_style::small(600), AppTheme::muted));
        warehouse_ = new QComboBox;
        warehouse_->setObjectName(QStringLiteral("warehouse"));
        wcol->addWidget(warehouse_);
        warehouseBox_->hide();
        col->addWidget(warehouseBox_);
        button_ = new SubmitButton(QStringLiteral("فتح الشفت"), QStringLiteral("openShift"));
        connect(button_, &QPushButton::clicked, this, [this] { async::spawn(open()); });
        connect(opening_, &QLineEdit::returnPressed, this, [this] { async::spawn(open()); });
        col->addWidget(button_);
        async::spawn(loadWarehouses());
    }

private:
    QCoro::Task<> loadWarehouses() {
        QPointer<OpenShiftSheet> alive(this);
        std::vector<Warehouse> list;
        try {
            list = co_await InventoryAdminService::warehouses();
        } catch (...) {
            co_return;  // no choice of warehouse: the server uses the store's default
        }
        if (!alive || list.size() < 2) co_return;
        const QString remembered = Prefs::instance().getString(shift_sheets::kLastWarehouseKey).value_or(QString());
        int pick = -1, firstDefault = -1;
        for (int i = 0; i < static_cast<int>(list.size()); ++i) {
            const Warehouse& w = list[i];
            warehouse_->addItem(w.isDefault ? w.name + QStringLiteral(" (الافتراضي)") : w.name, w.id);
            if (w.id == remembered && pick < 0) pick = i;
            if (w.isDefault && firstDefault < 0) firstDefault = i;
        }
        warehouse_->setCurrentIndex(pick >= 0 ? pick : firstDefault >= 0 ? firstDefault : 0);
        warehouseBox_->show();
    }

    QCoro::Task<> open() {
        if (busy_) co_return;
        const auto amount = counter_ui::typedAmount(opening_->text().trimmed());
        if (!amount || *amount < 0) {
            common::showAppSnack(this, QStringLiteral("أدخل مبلغاً صحيحاً"), true);
            co_return;
        }
        std::optional<QString> warehouseId;
        if (warehouseBox_->isVisibleTo(this) && warehouse_->currentIndex() >= 0)
            warehouseId = warehouse_->currentData().toString();
        std::optional<double> altOpening;
        if (alt_) altOpening = counter_ui::typedAmount(alt_->text().trimmed());
        setBusy(true);
        QPointer<OpenShiftSheet> alive(this);
        try {
            const PosSessionResult r = co_await PosService::openSessionSmart(*amount, warehouseId, altOpening);
            if (warehouseId) (void)co_await Prefs::instance().setString(shift_sheets::kLastWarehouseKey, *warehouseId);
            if (!alive) co_return;
            common::showAppSnack(this, r.offline ? QStringLiteral("فُتح الشفت محلياً (دون اتصال) — سيُزامَن تلقائياً")
                                                 : QStringLiteral("فُتح الشفت — بيعًا موفقًا!"));
            app_sheet::close(this, QVariant(true));
        } catch (const ApiException& e) {
            if (!alive) co_return;
            setBusy(false);
            common::showAppSnack(this, e.message, true);
        } catch (const std::exception&) {
            if (!alive) co_return;
            setBusy(false);
            common::showAppSnack(this, kGeneralFailure, true);
        }
    }

    void setBusy(bool b) {
        busy_ = b;
        button_->setBusy(b);
    }

    std::optional<PosCurrencyConfig> fx_;
    QLineEdit* opening_ = nullptr;
    QLineEdit* alt_ = nullptr;
    QWidget* warehouseBox_ = nullptr;
    QComboBox* warehouse_ = nullptr;
    SubmitButton* button_ = nullptr;
    bool busy_ = false;
};

class CloseShiftSheet : public QWidget {
public:
    explicit CloseShiftSheet(PosSessionInfo shift) : shift_(std::move(shift)) {
        setObjectName(QStringLiteral("closeShiftSheet"));
        QVBoxLayout* col = nullptr;
        auto* body = counter_ui::sheetBody(&col);
        (new QVBoxLayout(this))->addWidget(body);
        layout()->setContentsMargins(0, 0, 0, 0);
        col->addWidget(counter_ui::label(QStringLiteral("إغلاق الشفت ") + shift_.sessionNumber, pos_style::title(), AppTheme::ink));
        col->addWidget(counter_ui::label(QStringLiteral("عُدَّ النقد في الصندوق وأدخل المبلغ الفعلي — يُحسب الفرق تلقائياً."),
                                         pos_style::body(), AppTheme::muted));
        summaryBox_ = new CardFrame;
        summaryBox_->setObjectName(QStringLiteral("shiftSummary"));
        summaryBox_->setFill(AppTheme::tileBg(AppTheme::primary));
        summaryCol_ = new QVBoxLayout(summaryBox_);
        summaryBox_->hide();
        col->addWidget(summaryBox_);
        auto counted = counter_ui::field(QStringLiteral("countedCash"), QStringLiteral("المبلغ الفعلي في الصندوق"), {}, true);
        counted_ = counted.edit;
        countedSuffix_ = counted.suffix;
        col->addWidget(counted.box);
        focusSoon(counted_);
        altBox_ = new QWidget;
        auto* altCol = new QVBoxLayout(altBox_);
        altCol->setContentsMargins(0, 0, 0, 0);
        altField_ = counter_ui::field(QStringLiteral("countedAlt"), QStringLiteral("المعدود"));
        altCol->addWidget(altField_.box);
        altDiff_ = counter_ui::label({}, pos_style::body(700), AppTheme::ink);
        altDiff_->setObjectName(QStringLiteral("altDifference"));
        altCol->addWidget(altDiff_);
        altBox_->hide();
        col->addWidget(altBox_);
        diff_ = counter_ui::label({}, pos_style::body(700), AppTheme::ink);
        diff_->setObjectName(QStringLiteral("difference"));
        diff_->hide();
        col->addWidget(diff_);
        auto notes = counter_ui::field(QStringLiteral("closeNotes"), QString());
        notes_ = notes.edit;
        notes_->setPlaceholderText(QStringLiteral("ملاحظات (اختياري)"));
        col->addWidget(notes.box);
        button_ = new SubmitButton(QStringLiteral("إغلاق الشفت"), QStringLiteral("closeShift"));
        button_->setDanger(true);
        connect(button_, &QPushButton::clicked, this, [this] { async::spawn(close()); });
        col->addWidget(button_);
        connect(counted_, &QLineEdit::textEdited, this, [this] { redraw(); });
        connect(altField_.edit, &QLineEdit::textEdited, this, [this] { redraw(); });
        if (shift_.id != PosService::kOfflineSession) async::spawn(loadSummary());
    }

private:
    QCoro::Task<> loadSummary() {
        QPointer<CloseShiftSheet> alive(this);
        std::optional<PosShiftSummary> s;
        try {
            s = co_await PosService::shiftSummary();
        } catch (...) {
            co_return;  // no summary: the cashier still closes with the count
        }
        if (!alive || !s) co_return;
        summary_ = s;
        const QString cur = ApiClient::currency;
        summaryCol_->addWidget(counter_ui::label(QStringLiteral("المتوقّع في الدرج: ") + Fmt::money(s->expected, cur),
                                                 pos_style::body(800), AppTheme::ink));
        QString breakdown = QStringLiteral("الافتتاح ") + Fmt::money(s->opening, cur) + QStringLiteral(" + نقدي ") +
                            Fmt::money(s->cashIn, cur);
        if (s->debtIn > 0) breakdown += QStringLiteral(" + ديون انحصّلت ") + Fmt::money(s->debtIn, cur);
        if (s->refunds > 0) breakdown += QStringLiteral(" − مرتجعات ") + Fmt::money(s->refunds, cur);
        if (s->expensesOut > 0) breakdown += QStringLiteral(" − مصاريف من الدرج ") + Fmt::money(s->expensesOut, cur);
        summaryCol_->addWidget(counter_ui::label(breakdown, pos_style::small(), AppTheme::muted));
        if (s->alt) {
            const QString sym = Fmt::currencySymbol(s->alt->currency);
            summaryCol_->addWidget(counter_ui::label(QStringLiteral("والمتوقّع بـ") + sym + QStringLiteral(": ") +
                                                         Fmt::money(s->alt->expected, s->alt->currency),
                                                     pos_style::body(700), AppTheme::ink));
            altField_.caption->setText(QStringLiteral("المعدود بـ") + sym);
            if (countedSuffix_) countedSuffix_->setText(Fmt::currencySymbol(cur));
            altBox_->show();
        }
        summaryBox_->show();
        redraw();
    }

    void redraw() {
        const auto counted = counter_ui::typedAmount(counted_->text().trimmed());
        diff_->setVisible(summary_ && counted);
        if (summary_ && counted) {
            const auto d = counter_lines::shiftDifference(*counted, summary_->expected, ApiClient::currency);
            diff_->setText(d.text);
            counter_ui::setColor(diff_, counter_ui::toneColor(d.tone));
        }
        const auto alt = counter_ui::typedAmount(altField_.edit->text().trimmed());
        altDiff_->setVisible(summary_ && summary_->alt && alt);
        if (summary_ && summary_->alt && alt) {
            const auto d = counter_lines::shiftDifference(*alt, summary_->alt->expected, summary_->alt->currency);
            altDiff_->setText(d.text);
            counter_ui::setColor(altDiff_, counter_ui::toneColor(d.tone));
        }
    }

    QCoro::Task<> close() {
        if (busy_) co_return;
        const auto counted = counter_ui::typedAmount(counted_->text().trimmed());
        if (!counted || *counted < 0) {
            common::showAppSnack(this, QStringLiteral("أدخل المبلغ الفعلي في الصندوق"), true);
            co_return;
        }
        std::optional<double> alt;
        if (altBox_->isVisibleTo(this)) alt = counter_ui::typedAmount(altField_.edit->text().trimmed());
        setBusy(true);
        QPointer<CloseShiftSheet> alive(this);
        try {
            const PosOfflineResult r =
                co_await PosService::closeSessionSmart(shift_.id, *counted, alt, notes_->text().trimmed());
            if (!alive) co_return;
            common::showAppSnack(this, r.offline ? QStringLiteral("سُجّل الإغلاق محلياً — سيُغلق على السيرفر بعد مزامنة المبيعات")
                                                 : QStringLiteral("تم إغلاق الشفت"));
            app_sheet::close(this, QVariant(true));
        } catch (const ApiException& e) {
            if (!alive) co_return;
            setBusy(false);
            common::showAppSnack(this, e.message, true);
        } catch (const std::exception&) {
            if (!alive) co_return;
            setBusy(false);
            common::showAppSnack(this, kGeneralFailure, true);
        }
    }

    void setBusy(bool b) {
        busy_ = b;
        button_->setBusy(b);
    }

    PosSessionInfo shift_;
    std::optional<PosShiftSummary> summary_;
    CardFrame* summaryBox_ = nullptr;
    QVBoxLayout* summaryCol_ = nullptr;
    QLineEdit* counted_ = nullptr;
    QLabel* countedSuffix_ = nullptr;
    QWidget* altBox_ = nullptr;
    counter_ui::Field altField_;
    QLabel* altDiff_ = nullptr;
    QLabel* diff_ = nullptr;
    QLineEdit* notes_ = nullptr;
    SubmitButton* button_ = nullptr;
    bool busy_ = false;
};

std::optional<bool> asFlag(const app_sheet::Result& r) {
    if (!r) return std::nullopt;
    return r->toBool();
}

}  // namespace

namespace shift_sheets {

QCoro::Task<std::optional<bool>> openShift(QWidget* context, std::optional<PosCurrencyConfig> fx) {
    co_return asFlag(co_await app_sheet::showAppSheet(context, new OpenShiftSheet(std::move(fx)), whiteSheet()));
}

QCoro::Task<std::optional<bool>> closeShift(QWidget* context, PosSessionInfo shift, std::optional<PosCurrencyConfig>) {
    // The two-currency part of the close comes from the shift summary alone.
    co_return asFlag(co_await app_sheet::showAppSheet(context, new CloseShiftSheet(std::move(shift)), whiteSheet()));
}

}  // namespace shift_sheets
