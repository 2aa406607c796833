/*
 * Shows a square tile that is either a FadeImage of the store logo laid over a shadowed surface
 * tile, or the store's initial on a tinted tile; the logo is rebuilt whenever the client announces
 * a new logo URL, and a failed load triggers a repaint, after which paintEvent draws the initial
 * tile.
 */
#include "widgets/store_avatar.h"

#include <QPainter>
#include <QTextBoundaryFinder>

#include "core/api_client.h"
#include "core/api_client_notifier.h"
#include "ui/soft_shadow.h"
#include "ui/theme.h"
#include "widgets/fade_image.h"

StoreAvatar::StoreAvatar(int size, QWidget* parent) : QWidget(parent), size_(size) {
    setObjectName(QStringLiteral("storeAvatar"));
    setFixedSize(size, size);
    // The name is read once; a new name shows after the next build of the avatar.
    letter_ = initialFor(ApiClient::storeName.value_or(QString()));
    connect(&ApiClient::notifier(), &ApiClientNotifier::storeLogoChanged, this,
            &StoreAvatar::setLogo);
    setLogo(ApiClient::storeLogo().value_or(QString()));
}

QString StoreAvatar::initialFor(const QString& storeName) {
    const QString name = storeName.trimmed();
    if (name.isEmpty()) return QStringLiteral("م");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    // The first grapheme boundary keeps a base letter together with its combining marks; a
    // non-positive result falls back to one code unit.
    const qsizetype end = graphemes.toNextBoundary();
    return name.left(end > 0 ? end : 1);
}

bool StoreAvatar::showsLogo() const { return logo_ && !logo_->hasFailed(); }

void StoreAvatar::setLogo(const QString& url) {
    // The old image is dropped before any new one is built, so an empty or blank URL leaves only
    // the initial tile.
    if (logo_) {
        logo_->deleteLater();
        logo_ = nullptr;
    }
    if (!url.trimmed().isEmpty()) {
        FadeImage::Options o;
        o.width = size_;
        o.height = size_;
        o.fit = ImageFit::Contain;
        o.radius = 0.28 * size_;
        logo_ = FadeImage::network(url.trimmed(), o, this);
        logo_->move(0, 0);
        logo_->show();
        connect(logo_, &FadeImage::failed, this, [this] { update(); });
    }
    update();
}

void StoreAvatar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // At size 40 the corner radius is 11.2, the same 0.28 ratio the logo image uses, and the
    // letter below is drawn at font size 17.6.
    const double r = 0.28 * size_;
    const QRectF box = QRectF(rect());
    if (logo_ && !logo_->hasFailed()) {
        paintSoftShadow(p, box.adjusted(1, 1, -1, -1), r, AppTheme::hairline, 6, QPointF(0, 2));
        p.setBrush(AppTheme::surface);
        p.drawRoundedRect(box, r, r);
        return;
    }
    p.setBrush(AppTheme::tileBg(AppTheme::primary));
    p.drawRoundedRect(box, r, r);
    p.setPen(AppTheme::primary);
    p.setFont(AppTheme::font(0.44 * size_, 800));
    p.drawText(rect(), Qt::AlignCenter, letter_);
}
