/*
 * Shows a store's address as a QR code: a button opens a sheet that draws the code and lets the
 * owner save or share it as a picture. Encoding goes through an optional barcode plugin. paint
 * scales the plugin's dark modules into any rectangle, and both the on-screen view and png call
 * it, so the two draw the same modules. Saving and sharing first render the PNG with png and write
 * it to the temp folder with writeTemp, then await a platform saver or share service. The sheet
 * can close during that await, so each task holds a QPointer and drops its messages when the sheet
 * is gone.
 */
#include "screens/home/store_qr.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "core/async.h"
#include "models/store_qr_name.h"
#include "platform/desktop_plugins.h"
#include "platform/picture_access.h"
#include "platform/platform.h"
#include "screens/common/follow_style.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "widgets/card_frame.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;

namespace store_qr {

namespace {

// The dark modules of the code; none when the encoder refuses the address, or is missing.
std::optional<desktop_plugins::EncodedSymbol> encode(const QString& address) {
    // The plugin lookup yields null when no barcode plugin is loaded. That case gives the same
    // empty result as an address the encoder refuses.
    auto* barcodes = desktop_plugins::get<desktop_plugins::Barcodes>(desktop_plugins::kBarcodes);
    if (!barcodes) return std::nullopt;
    return barcodes->encode(desktop_plugins::SymbolKind::Qr, address.toUtf8());
}

// The code's view in the sheet: the modules on white with their padding.
class QrView : public QWidget {
public:
    explicit QrView(QString address) : address_(std::move(address)) {
        setObjectName(QStringLiteral("storeQrCode"));
        setFixedSize(follow_style::qrOnScreen, follow_style::qrOnScreen);
    }

protected:
    // paint's result is ignored, so when the address cannot be encoded the view shows only its
    // paper colour. The padding leaves a band of paper around the modules inside the fixed square.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), follow_style::qrPaper);
        const QRectF area = QRectF(rect()).adjusted(follow_style::qrPadding, follow_style::qrPadding,
                                                    -follow_style::qrPadding, -follow_style::qrPadding);
        (void)paint(p, area, address_);
    }

private:
    QString address_;
};

class StoreQrSheet : public QWidget {
public:
    explicit StoreQrSheet(QString address) : address_(std::move(address)) {
        setObjectName(QStringLiteral("storeQrSheet"));
        setMinimumWidth(follow_style::qrSheetWidth);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(space::xl, space::lg, space::xl, space::xl);
        col->setSpacing(space::md);
        auto* title = kit::label(QStringLiteral("رمز QR لمتجرك"), TextRole::Headline);
        title->setLogicalAlignment(Qt::AlignCenter);
        col->addWidget(title);
        auto* frame = new CardFrame;
        frame->setObjectName(QStringLiteral("storeQrFrame"));
        frame->setFill(follow_style::qrPaper);
        frame->setBorder(follow_style::cardBorder);
        frame->setRadius(AppTheme::radiusCard);
        auto* fv = new QVBoxLayout(frame);
        fv->setContentsMargins(space::sm, space::sm, space::sm, space::sm);
        fv->addWidget(new QrView(address_), 0, Qt::AlignCenter);
        col->addWidget(frame, 0, Qt::AlignHCenter);
        auto* note = kit::paragraph(
            QStringLiteral("علّقه على واجهة محلّك أو ضعه على بطاقة — يصوّره الزبون فيُفتح متجرك عنده مباشرةً."),
            TextRole::Meta, Tone::Muted);
        note->setAlignment(Qt::AlignCenter);
        col->addWidget(note);
        auto* row = new QHBoxLayout;
        row->setSpacing(space::sm);
        download_ = new kit::BusyButton(QStringLiteral("تحميل الصورة"), QStringLiteral("storeQrDownload"));
        download_->setIcon(app_icon::icon(QStringLiteral("image"), AppTheme::onPrimary, AppTheme::size::iconSm));
        share_ = new kit::BusyButton(QStringLiteral("مشاركة"), QStringLiteral("storeQrShare"));
        share_->setIcon(app_icon::icon(QStringLiteral("share"), AppTheme::primary, AppTheme::size::iconSm));
        share_->setKind(QStringLiteral("outlined"));
        row->addWidget(download_, 1);
        row->addWidget(share_, 1);
        col->addLayout(row);

        // Saving and sharing both write the picture first: one at a time, and the download
        // button says that the picture is being made whichever of the two was pressed.
        actions_ = new kit::SubmitGroup(this);
        connect(actions_, &kit::SubmitGroup::runningChanged, this, [this](bool running) {
            download_->setLabel(running ? QStringLiteral("لحظة…") : QStringLiteral("تحميل الصورة"));
        });
        // The submitted tasks capture a QPointer rather than this, so a task that starts after the
        // sheet is gone does nothing.
        QPointer<StoreQrSheet> self(this);
        actions_->submit(download_, [self]() -> QCoro::Task<> {
            if (self) co_await self->download();
        });
        actions_->submit(share_, [self]() -> QCoro::Task<> {
            if (self) co_await self->share();
        });
    }

private:
    void say(const QString& message, bool error = false) { common::showAppSnack(this, message, error); }

    // The work runs to its end when the sheet closes meanwhile; only its messages and the
    // busy look need the sheet.
    QCoro::Task<> download() {
        // The address is copied into the coroutine frame, and self is checked after the await. The
        // sheet may be deleted while saving is pending, and its members must not be touched then.
        QPointer<StoreQrSheet> self(this);
        const QString address = address_;
        // Outcome starts as Failed, so any path that reaches no assignment reports failure. It
        // becomes a message only after the work ends, and only if the sheet still exists.
        enum class Outcome { Saved, NoData, Denied, Failed } outcome = Outcome::Failed;
        try {
            const std::optional<QByteArray> bytes = png(address);
            if (!bytes) {
                outcome = Outcome::NoData;
            } else {
                // writeTemp throws on a disk error, which the catch-all turns into Failed. The
                // saver is given the bytes and only the written file's name.
                const QString path = writeTemp(address, *bytes);
                // The desktop savers need no permission; a saver that does asks for it itself
                // and reports a refusal.
                platform::PictureSaver& saver = platform::pictureSaver();
                const QString name = QFileInfo(path).fileName();
                auto saving = saver.saveImage(*bytes, name);
                (void)co_await std::move(saving);
                outcome = Outcome::Saved;
            }
        } catch (const platform::PicturesAccessDenied&) {
            outcome = Outcome::Denied;
        } catch (...) {
            outcome = Outcome::Failed;
        }
        // When the sheet closed during the await, the work has still run to its end but no snack
        // is shown.
        if (!self) co_return;
        switch (outcome) {
        case Outcome::Saved: self->say(QStringLiteral("حُفظ الرمز في صور جهازك ✅")); break;
        case Outcome::NoData: self->say(QStringLiteral("تعذّر تجهيز الصورة. حاول مرة أخرى."), true); break;
        case Outcome::Denied:
            self->say(QStringLiteral("لم تمنحنا إذن الوصول إلى الصور. يمكنك استخدام «مشاركة» بدلًا من ذلك."), true);
            break;
        case Outcome::Failed: self->say(QStringLiteral("تعذّر حفظ الصورة. جرّب «مشاركة»."), true); break;
        }
    }

    QCoro::Task<> share() {
        QPointer<StoreQrSheet> self(this);
        const QString address = address_;
        bool failed = false;
        try {
            const std::optional<QByteArray> bytes = png(address);
            // When png returns none, nothing is shared and failed stays false, so no message
            // appears. Only an exception from writeTemp or the share call sets failed.
            if (bytes && self) {
                const QString path = writeTemp(address, *bytes);
                const QString text = QStringLiteral("امسح الرمز ليفتح كافريل: ") + address;
                auto sharing = platform::share().shareFile(path, text);
                co_await std::move(sharing);
            }
        } catch (...) {
            failed = true;
        }
        if (!self) co_return;
        if (failed) self->say(QStringLiteral("تعذّر تجهيز الصورة. حاول مرة أخرى."), true);
    }

    QString address_;
    kit::BusyButton* download_;
    kit::BusyButton* share_;
    kit::SubmitGroup* actions_;
};

}  // namespace

// Scales each dark module from symbol units into area, separately per axis. For example, a
// 29-module symbol in a 290 by 290 area gives sx = sy = 10, so a module at (3, 4) of size 1
// becomes the rectangle (area.x()+30, area.y()+40, 10, 10). Antialiasing is off so neighbouring
// modules meet without soft edges. save and restore leave the caller's painter as it was. Returns
// false, drawing nothing, when encoding fails.
bool paint(QPainter& painter, const QRectF& area, const QString& address) {
    const std::optional<desktop_plugins::EncodedSymbol> m = encode(address);
    if (!m) return false;
    const double sx = area.width() / m->width;
    const double sy = area.height() / m->height;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(follow_style::qrInk);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const QRectF& r : m->dark)
        painter.drawRect(QRectF(area.x() + r.x() * sx, area.y() + r.y() * sy, r.width() * sx, r.height() * sy));
    painter.restore();
    return true;
}

std::optional<QByteArray> png(const QString& address) {
    // Renders at the fixed file size on a transparent background. The painter lives in its own
    // block so it ends before the image is encoded. Returns none both when the address cannot be
    // encoded and when PNG writing fails or yields no bytes.
    QImage image(follow_style::qrFile, follow_style::qrFile, QImage::Format_ARGB32);
    image.fill(follow_style::qrTransparent);
    {
        QPainter p(&image);
        if (!paint(p, QRectF(image.rect()), address)) return std::nullopt;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || bytes.isEmpty()) return std::nullopt;
    return bytes;
}

QString writeTemp(const QString& address, const QByteArray& bytes) {
    // The file name is derived from the address, so each save or share of the same address
    // rewrites the same temp file.
    const QString path = QDir(QDir::tempPath()).filePath(store_qr_name::fileName(address));
    const QString part = path + QStringLiteral(".part");
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throw std::runtime_error("the QR picture could not be written");
    file.close();
    // Renamed into place, so a reader never sees half a picture.
    QFile::remove(path);
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        throw std::runtime_error("the QR picture could not be moved into place");
    }
    return path;
}

QCoro::Task<> showStoreQr(QWidget* context, QString address) {
    // The sheet is created without a parent and handed to showAppSheet. This task ends when the
    // awaited showing finishes.
    auto* sheet = new StoreQrSheet(address);
    app_sheet::SheetOptions options;
    options.backgroundColor = follow_style::qrPaper;
    auto showing = app_sheet::showAppSheet(context, sheet, options);
    (void)co_await std::move(showing);
}

}  // namespace store_qr

StoreQrButton::StoreQrButton(const QString& address, QWidget* parent) : QPushButton(parent) {
    setObjectName(QStringLiteral("storeQrButton"));
    setIcon(app_icon::icon(QStringLiteral("qr_code"), AppTheme::primary, follow_style::qrIcon));
    setToolTip(QStringLiteral("رمز QR"));
    setProperty("kind", QStringLiteral("text"));
    setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
    // A blank or whitespace-only address leaves the button disabled, so the sheet never opens
    // without an address.
    setEnabled(!address.trimmed().isEmpty());
    QPointer<StoreQrButton> self(this);
    // The address is captured by value and the QPointer guards against a deleted button. The
    // sheet's task is handed to async::spawn rather than awaited, so the click handler returns at
    // once.
    connect(this, &QPushButton::clicked, this, [self, address] {
        if (self) async::spawn(store_qr::showStoreQr(self, address));
    });
}
