/*
 * Shows a bottom sheet that loads a carrier's shipping areas once, filters them locally as the
 * merchant types, and returns the tapped area. showAreaPicker shares a heap slot with the sheet; a
 * row tap writes its area there and closes the sheet with true, and awaitChoice reads the slot
 * only after such a close. filtered and costText are the pure helpers the sheet uses to build its
 * rows and price labels.
 */
#include "screens/orders/area_picker.h"

#include <QLineEdit>
#include <QPointer>
#include <QAction>
#include <memory>

#include "core/api_exception.h"
#include "core/async.h"
#include "core/attempt.h"
#include "screens/orders/picker_sheet.h"
#include "services/shipping_service.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"

namespace area_picker_sheet {

// Example: with query "Am" a region named "Amman" keeps all its areas, because a region match
// keeps every area in it; in other regions only areas whose village or city contains "Am" stay.
std::vector<ShippingAreaGroup> filtered(const std::vector<ShippingAreaGroup>& groups, const QString& query) {
    const QString q = query.trimmed();
    if (q.isEmpty()) return groups;
    std::vector<ShippingAreaGroup> out;
    for (const ShippingAreaGroup& g : groups) {
        // Each kept group copies the region name and id but starts with no areas, and it is added
        // to the result only if some area passed.
        ShippingAreaGroup kept{g.region, g.regionId, {}};
        const bool regionMatches = g.region.contains(q, Qt::CaseSensitive);
        for (const ShippingArea& a : g.areas)
            if (regionMatches || a.village.contains(q, Qt::CaseSensitive) || a.city.contains(q, Qt::CaseSensitive))
                kept.areas.push_back(a);
        if (!kept.areas.empty()) out.push_back(std::move(kept));
    }
    return out;
}

std::optional<QString> costText(const ShippingArea& area) {
    if (!area.carrierCostUsd) return std::nullopt;
    // Format 'g' with 15 digits prints a whole number without a point, so 3 becomes "3" and gets
    // ".0" appended to read "$3.0"; 2.5 stays "2.5", and an exponent form like "1e+20" is left as
    // it is.
    QString number = QString::number(*area.carrierCostUsd, 'g', 15);
    if (!number.contains(QLatin1Char('.')) && !number.contains(QLatin1Char('e'))) number += QStringLiteral(".0");
    return QStringLiteral("$") + number;
}

namespace {

// The sheet: loads once when it opens; typing filters what came without asking again.
class AreaPickerSheet : public PickerSheet {
public:
    AreaPickerSheet(std::optional<QString> carrier, std::shared_ptr<std::optional<ShippingArea>> chosen)
        : PickerSheet(QStringLiteral("areaPicker"), QStringLiteral("ابحث عن منطقة أو مدينة…"), 0.82),
          carrier_(std::move(carrier)),
          chosen_(std::move(chosen)) {
        // The clear button sits inside the field, at its end, while there is a query.
        clear_ = field()->addAction(app_icon::icon(QStringLiteral("dismiss"), AppTheme::muted, AppTheme::size::iconSm),
                                    QLineEdit::TrailingPosition);
        clear_->setObjectName(QStringLiteral("areaPickerClear"));
        clear_->setToolTip(QStringLiteral("مسح البحث"));
        // Hidden at first because the query starts empty; the textChanged handler below shows it
        // whenever there is text.
        clear_->setVisible(false);
        // Clearing the field emits textChanged, which empties the query, hides the button and
        // redraws.
        QObject::connect(clear_, &QAction::triggered, this, [this] { field()->clear(); });
        QObject::connect(field(), &QLineEdit::textChanged, this, [this](const QString& text) {
            query_ = text;
            clear_->setVisible(!query_.isEmpty());
            redraw();
        });
        // Stays busy with no message until load finishes; redraw returns early while loading_ is
        // true, so typing during the load only records the query.
        setBusy(true);
        setMessage(QString());
        async::spawn(load());
    }

private:
    // The carrier is copied before the await, and self is checked after it because the sheet may
    // have closed during the request; either the error or the groups are kept, then redraw applies
    // the current query.
    QCoro::Task<> load() {
        QPointer<AreaPickerSheet> self(this);
        const std::optional<QString> carrier = carrier_;
        auto asking = ShippingService::areas(carrier);
        auto attempting = async::attempt(std::move(asking));
        auto answer = co_await std::move(attempting);
        if (!self) co_return;
        loading_ = false;
        setBusy(false);
        if (!answer) {
            error_ = answer.error();
        } else {
            groups_ = std::move(*answer);
        }
        redraw();
    }

    void redraw() {
        if (loading_) return;
        // A load error replaces both the count and the list, and the query no longer has any
        // effect.
        if (!error_.isEmpty()) {
            setCountLine(QString());
            setMessage(error_);
            return;
        }
        const std::vector<ShippingAreaGroup> shown = filtered(groups_, query_);
        size_t count = 0;
        for (const ShippingAreaGroup& g : shown) count += g.areas.size();
        // The count is of areas left after filtering, not of regions.
        setCountLine(QString::number(count) + QStringLiteral(" منطقة"));
        if (shown.empty()) {
            setMessage(QStringLiteral("لا توجد منطقة بهذا الاسم."), QStringLiteral("جرّب اسم المدينة أو المحافظة."));
            return;
        }
        QList<QWidget*> rows;
        for (const ShippingAreaGroup& g : shown) {
            kit::Label* header = kit::label(g.region, AppTheme::TextRole::CaptionStrong, AppTheme::Tone::Muted);
            header->setObjectName(QStringLiteral("areaRegion"));
            header->setAutoFillBackground(true);
            QPalette p = header->palette();
            p.setColor(QPalette::Window, AppTheme::backdrop);
            header->setPalette(p);
            header->setContentsMargins(AppTheme::space::sm, AppTheme::space::xs, AppTheme::space::sm, AppTheme::space::xs);
            header->setProperty("header", true);
            rows << header;
            for (const ShippingArea& a : g.areas) {
                QStringList lines{a.village};
                // The city becomes a second line only when it is not empty and differs from the
                // village.
                if (!a.city.isEmpty() && a.city != a.village) lines << a.city;
                kit::Label* cost = nullptr;
                if (const auto text = costText(a)) {
                    // A provisional cost gets a trailing question mark and the warning tone.
                    const QString shown = a.costProvisional ? *text + QStringLiteral(" ؟") : *text;
                    cost = kit::label(shown, AppTheme::TextRole::MetaStrong,
                                      a.costProvisional ? AppTheme::Tone::Warning : AppTheme::Tone::Muted);
                    cost->setObjectName(QStringLiteral("areaCost"));
                }
                // Each row captures its own copy of the area and of the shared slot, so a tap
                // writes the right area even after a redraw has replaced the rows.
                auto chosen = chosen_;
                QPointer<AreaPickerSheet> self(this);
                rows << PickerSheet::row(QStringLiteral("areaRow"), lines, [self, chosen, a] {
                    if (!self) return;
                    *chosen = a;
                    app_sheet::close(self, QVariant(true));
                }, nullptr, cost);
            }
        }
        setRows(rows);
    }

    std::optional<QString> carrier_;
    std::shared_ptr<std::optional<ShippingArea>> chosen_;
    std::vector<ShippingAreaGroup> groups_;
    bool loading_ = true;
    QString error_;
    QString query_;
    QAction* clear_;
};

QCoro::Task<std::optional<ShippingArea>> awaitChoice(QCoro::Task<app_sheet::Result> showing,
                                                     std::shared_ptr<std::optional<ShippingArea>> chosen) {
    const app_sheet::Result closed = co_await std::move(showing);
    // A falsy result means the sheet was dismissed, and none is returned without reading the slot.
    if (!closed) co_return std::nullopt;
    co_return *chosen;
}

}  // namespace

// Not a coroutine itself, so callers may pass the carrier in any form.
QCoro::Task<std::optional<ShippingArea>> showAreaPicker(QWidget* context, std::optional<QString> carrier) {
    // The slot is heap-allocated and shared with the sheet and awaitChoice, so it stays valid
    // after the sheet itself is gone.
    auto chosen = std::make_shared<std::optional<ShippingArea>>();
    auto* sheet = new AreaPickerSheet(std::move(carrier), chosen);
    auto showing = app_sheet::showAppSheet(context, sheet);
    return awaitChoice(std::move(showing), std::move(chosen));
}

}  // namespace area_picker_sheet
