/*
 * Lets the merchant pick a store position by dragging a tile map under a fixed pin, then save it
 * to the store settings or remove it. The constructor builds the instruction note, the map, the
 * coordinate readout and the save button, and starts from the passed pair or a default centre. Map
 * moves and the saving flag in Impl drive refresh(), which keeps the labels and the remove action
 * current. Save and remove each spawn a coroutine that sends a settings update and, on success,
 * pops the navigator with a result. Each coroutine holds a QPointer because the screen may be
 * destroyed while a request is pending.
 */
#include "screens/settings/store_location_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/async.h"
#include "core/attempt.h"
#include "screens/settings/settings_style.h"
#include "services/settings_service.h"
#include "ui/app_icon.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "widgets/tile_map.h"

namespace {

// Default centre and zoom when no full pair was passed; kStoredZoom zooms closer on a stored
// point.
constexpr double kStartLat = 33.5138;
constexpr double kStartLng = 36.2765;
constexpr int kStartZoom = 12;
constexpr int kStoredZoom = 17;

}  // namespace

struct StoreLocationScreen::Impl {
    StoreLocationScreen* q = nullptr;
    // Depends on the latitude alone; it decides whether remove is offered and which save label
    // shows.
    bool openedWithLat = false;
    // Set by the first map move and never cleared.
    bool moved = false;
    // True while a save or removal is in flight; both coroutines return at once when it is set, so
    // a second tap starts no second request.
    bool saving = false;
    TileMap* map = nullptr;
    kit::Label* coords = nullptr;
    kit::BusyButton* save = nullptr;
    QPushButton* remove = nullptr;

    // Re-reads the map centre on every call and prints five decimals, e.g. 33.51380, 36.27650.
    void refresh() {
        const map_tiles::LatLng c = map->centre();
        coords->setText(QChar(0x2066) + QString::number(c.lat, 'f', 5) + QStringLiteral(", ") +
                        QString::number(c.lng, 'f', 5) + QChar(0x2069));
        // Left alone while saving, so the busy label set by setSaving stays in place.
        if (!saving)
            save->setLabel(moved || openedWithLat ? QStringLiteral("حفظ الموقع") : QStringLiteral("احفظ هذا الموقع"));
        remove->setVisible(openedWithLat && !saving);
    }
    // The label is set before refresh() because refresh skips it while saving; turning saving off
    // lets refresh restore the normal label.
    void setSaving(bool on) {
        saving = on;
        if (on) save->setLabel(QStringLiteral("نحفظ…"));
        refresh();
    }
    static QCoro::Task<> runSave(QPointer<StoreLocationScreen> self);
    static QCoro::Task<> runClear(QPointer<StoreLocationScreen> self);
};

StoreLocationScreen::StoreLocationScreen(std::optional<double> lat, std::optional<double> lng, QWidget* parent)
    : kit::Page(QStringLiteral("موقع متجرك"), Body::Fill, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("storeLocationScreen"));
    d->q = this;
    d->openedWithLat = lat.has_value();
    // The start point needs both values, while openedWithLat needs only the latitude.
    const bool stored = lat && lng;
    const map_tiles::LatLng start = stored ? map_tiles::LatLng{*lat, *lng} : map_tiles::LatLng{kStartLat, kStartLng};

    d->remove = new QPushButton;
    d->remove->setObjectName(QStringLiteral("removeLocation"));
    d->remove->setToolTip(QStringLiteral("أزل الموقع"));
    d->remove->setFlat(true);
    d->remove->setIcon(app_icon::icon(QStringLiteral("location_off"), AppTheme::danger, settings_style::saveIcon));
    addAction(d->remove);

    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* note = kit::paragraph(QStringLiteral("اسحب الخريطة لتصبح النقطة الحمراء على محلّك تمامًا، ثم اضغط «حفظ». "
                                               "سنستخدم هذا الموقع مع شركات الشحن ليصلوا إليك."),
                                AppTheme::TextRole::Label);
    note->setObjectName(QStringLiteral("locationInstruction"));
    auto* noteBox = new QWidget;
    noteBox->setAutoFillBackground(true);
    QPalette pal = noteBox->palette();
    pal.setColor(QPalette::Window, settings_style::feedFill);
    noteBox->setPalette(pal);
    auto* nb = new QVBoxLayout(noteBox);
    nb->setContentsMargins(AppTheme::space::gutter, AppTheme::space::md, AppTheme::space::gutter, AppTheme::space::md);
    nb->addWidget(note);
    col->addWidget(noteBox);

    d->map = new TileMap(start, stored ? kStoredZoom : kStartZoom);
    col->addWidget(d->map, 1);

    auto* under = new QWidget;
    auto* uc = new QVBoxLayout(under);
    uc->setContentsMargins(AppTheme::space::gutter, AppTheme::space::md, AppTheme::space::gutter, AppTheme::space::md);
    uc->setSpacing(AppTheme::space::sm);
    d->coords = kit::label(QString(), AppTheme::TextRole::Label, AppTheme::Tone::Muted);
    d->coords->setObjectName(QStringLiteral("locationCoords"));
    d->coords->setAlignment(Qt::AlignCenter);
    uc->addWidget(d->coords);
    d->save = new kit::BusyButton(QStringLiteral("حفظ الموقع"), QStringLiteral("saveLocation"));
    d->save->setIcon(app_icon::icon(QStringLiteral("checkmark"), AppTheme::onPrimary, settings_style::saveIcon));
    d->save->setFixedHeight(settings_style::locationSaveHeight);
    uc->addWidget(d->save);
    col->addWidget(under);
    setBody(body);

    // The click handlers hand this guard to the coroutines, which re-check it after each await.
    QPointer<StoreLocationScreen> self(this);
    connect(d->map, &TileMap::moved, this, [this] {
        d->moved = true;
        d->refresh();
    });
    connect(d->save, &QPushButton::clicked, this, [self] { async::spawn(Impl::runSave(self)); });
    connect(d->remove, &QPushButton::clicked, this, [self] { async::spawn(Impl::runClear(self)); });
    // Fills the coordinate text before the first map move.
    d->refresh();
}

StoreLocationScreen::~StoreLocationScreen() = default;

TileMap* StoreLocationScreen::map() const { return d->map; }

QCoro::Task<> StoreLocationScreen::Impl::runSave(QPointer<StoreLocationScreen> self) {
    // A tap during a pending request is ignored.
    if (!self || self->d->saving) co_return;
    Impl* d = self->d.get();
    const map_tiles::LatLng c = d->map->centre();
    // A map dragged around the world comes back to the same meridians.
    const double lat = c.lat;
    const double lng = map_tiles::normaliseLng(c.lng);
    d->setSaving(true);
    Json body = Json::object();
    body["business_lat"] = lat;
    body["business_lng"] = lng;
    // Starts true and is written only by the work, so this coroutine can read the result after
    // runSubmit; the submit helper itself gets no failure to report.
    auto ok = std::make_shared<bool>(true);
    // The failure has its own words here, so the work keeps it from the submit helper.
    kit::SubmitWork work = [body, ok]() -> QCoro::Task<> {
        auto sending = SettingsService::update(body);
        auto trying = async::attempt(std::move(sending));
        const async::Attempt<void> sent = co_await std::move(trying);
        *ok = sent.ok();
    };
    auto submitting = kit::runSubmit(d->save, std::move(work));
    (void)co_await std::move(submitting);
    // The screen may be gone after the await, so d is fetched again from the guard.
    if (!self) co_return;
    d = self->d.get();
    // On failure saving is cleared, so the button works again and remove reappears if it was
    // offered.
    if (!*ok) {
        d->setSaving(false);
        common::showAppSnack(self, QStringLiteral("تعذّر حفظ الموقع. حاول مرة أخرى."), true);
        co_return;
    }
    common::showAppSnack(self, QStringLiteral("حُفظ موقع متجرك ✅"));
    // On success saving stays set, so the controls stay locked until the pop; the result is the
    // latitude and the normalised longitude.
    if (Navigator* nav = Navigator::of(self)) nav->pop(QVariant(QVariantList{lat, lng}));
}

// Removal awaits the update directly instead of going through runSubmit; null coordinates clear
// the stored point.
QCoro::Task<> StoreLocationScreen::Impl::runClear(QPointer<StoreLocationScreen> self) {
    if (!self || self->d->saving) co_return;
    self->d->setSaving(true);
    Json body = Json::object();
    body["business_lat"] = nullptr;
    body["business_lng"] = nullptr;
    auto sending = SettingsService::update(body);
    auto trying = async::attempt(std::move(sending));
    const async::Attempt<void> sent = co_await std::move(trying);
    if (!self) co_return;
    if (!sent) {
        self->d->setSaving(false);
        common::showAppSnack(self, QStringLiteral("تعذّرت إزالة الموقع."), true);
        co_return;
    }
    common::showAppSnack(self, QStringLiteral("أزلنا الموقع"));
    // An empty list tells the caller the point was removed, unlike a plain back navigation, which
    // returns nothing.
    if (Navigator* nav = Navigator::of(self)) nav->pop(QVariant(QVariantList{}));
}
