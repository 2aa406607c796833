#include "screens/products/section_video.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QToolButton>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "core/api_client.h"
#include "core/async.h"
#include "core/formatters.h"
#include "core/platform_env.h"
#include "screens/common/utf8.h"
#include "screens/products/form_section.h"
#include "screens/products/product_form.h"
#include "ui/app_icon.h"
#include "kit/controls.h"
#include "ui/theme.h"
#include "widgets/card_frame.h"
#include "widgets/fade_image.h"

namespace {

// The pattern must be exactly 11 letters, digits, underscores or hyphens, anchored at both ends,
// so "abcdefghijk" passes and a 12-character string fails.
bool isId(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{11}$"));
    return pattern.match(text).hasMatch();
}

// Matches the domain itself or any subdomain of it. The leading dot makes "m.youtube.com" match
// "youtube.com" while "notyoutube.com" does not.
bool hostIs(const QString& host, const QString& domain) {
    return host == domain || host.endsWith(QLatin1Char('.') + domain);
}

}  // namespace

std::optional<QString> youtubeId(const QString& text) {
    QString t = text.trimmed();
    // Blank input gives no id. Callers treat blank text as "no video" rather than as an error.
    if (t.isEmpty()) return std::nullopt;
    if (isId(t)) return t;
    if (!t.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
        !t.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        t = QStringLiteral("https://") + t;
    // StrictMode rejects malformed text instead of repairing it, so odd input gives none.
    const QUrl url(t, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const QString host = url.host().toLower();
    // Empty segments are skipped so doubled or trailing slashes do not shift positions:
    // "/embed//ID/" gives ["embed", "ID"].
    const QStringList segments = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (hostIs(host, QStringLiteral("youtu.be"))) {
        const QString first = segments.value(0);
        return isId(first) ? std::optional<QString>(first) : std::nullopt;
    }
    if (hostIs(host, QStringLiteral("youtube.com")) || hostIs(host, QStringLiteral("youtube-nocookie.com"))) {
        // The watch?v= form is tried before the path forms. Full decoding means a percent-escaped
        // id is compared by its characters.
        const QString v = QUrlQuery(url).queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded);
        if (isId(v)) return v;
        static const QStringList kinds = {QStringLiteral("embed"), QStringLiteral("shorts"), QStringLiteral("live"),
                                          QStringLiteral("v")};
        // The path must start with one of the kinds and have the id right after it, so
        // "/shorts/ID" passes while "/channel/X" or a lone "/embed" does not.
        if (segments.size() >= 2 && kinds.contains(segments[0]) && isId(segments[1])) return segments[1];
        return std::nullopt;
    }
    // Any other host gives none, even when the link contains an 11-character piece.
    return std::nullopt;
}

namespace product_video {

// Built on the inline thumbnailOrigin variable, so changing that variable redirects every
// thumbnail request made after the change.
QString thumbnailUrl(const QString& id) { return thumbnailOrigin + QStringLiteral("/vi/") + id + QStringLiteral("/hqdefault.jpg"); }
QString watchUrl(const QString& id) { return QStringLiteral("https://www.youtube.com/watch?v=") + id; }

}  // namespace product_video

namespace {

// The one addon key that decides this section's visibility, validation and payload.
const QString kAddon = QStringLiteral("product_video");
const QString kWrong = QString::fromUtf8("هذا ليس رابط فيديو من يوتيوب.");

// The video's still in a 16:9 black box with a red play badge; a tap opens the video.
class Preview : public CardFrame {
public:
    // The thumbnail and the play badge share grid cell (0,0). The badge is added second and
    // centred, so it sits on top of the image.
    explicit Preview(const QString& id) : id_(id) {
        setObjectName(QStringLiteral("videoPreview"));
        setAccessibleName(u("معاينة الفيديو — افتحه بيوتيوب"));
        setFill(AppTheme::ink);  // the darkest tone of the theme stands for the black frame
        setBorderless();
        setRadius(AppTheme::radiusCard);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setMaximumWidth(520);
        setFixedHeight(270);
        auto* grid = new QGridLayout(this);
        grid->setContentsMargins(0, 0, 0, 0);
        FadeImage::Options options;
        options.fit = ImageFit::Cover;
        options.radius = AppTheme::radiusCard;
        // Shown in place of the thumbnail when it fails to load: a faint video icon centred on the
        // dark frame.
        options.errorBuilder = [] {
            auto* holder = new QWidget;
            holder->setObjectName(QStringLiteral("videoPreviewFallback"));
            auto* l = new QHBoxLayout(holder);
            QColor faint = AppTheme::onPrimary;
            faint.setAlphaF(0.54);
            l->addWidget(kit::icon(QStringLiteral("video"), 32, faint), 0, Qt::AlignCenter);
            return holder;
        };
        image_ = FadeImage::network(product_video::thumbnailUrl(id), options);
        image_->setObjectName(QStringLiteral("videoThumbnail"));
        grid->addWidget(image_, 0, 0);
        auto* badge = new CardFrame;
        badge->setObjectName(QStringLiteral("videoPlayBadge"));
        badge->setFill(AppTheme::danger);
        badge->setBorderless();
        badge->setRadius(AppTheme::radiusCard);
        badge->setFixedSize(64, 44);
        auto* bl = new QHBoxLayout(badge);
        bl->setContentsMargins(0, 0, 0, 0);
        bl->addWidget(kit::icon(QStringLiteral("play:filled"), 24, AppTheme::onPrimary), 0, Qt::AlignCenter);
        grid->addWidget(badge, 0, 0, Qt::AlignCenter);
    }
    QSize sizeHint() const override { return QSize(480, 270); }
    FadeImage* image() const { return image_; }

protected:
    // Kept at 16:9 of the width the form gives it.
    void resizeEvent(QResizeEvent* e) override {
        CardFrame::resizeEvent(e);
        // The height follows the width at 16:9: a width of 480 gives 480*9/16 = 270. The height is
        // fixed again only when it differs, so a resize that already has the right height changes
        // nothing.
        const int h = width() * 9 / 16;
        if (h != height()) setFixedHeight(h);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        CardFrame::mouseReleaseEvent(e);
        // A release opens the watch page for this id outside the app. The launch is handed to
        // async::spawn instead of being awaited in the handler.
        async::spawn(platform_env::launchExternalSafe(product_video::watchUrl(id_)));
    }

private:
    QString id_;
    FadeImage* image_;
};

class VideoSection : public FormSection {
public:
    // Builds the label, the field row with its clear button, the error line and the preview box,
    // top to bottom.
    explicit VideoSection(ProductFormState* state) : FormSection(state) {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(AppTheme::space::sm);
        v->addWidget(product_form::fieldLabel(u("رابط فيديو يوتيوب"),
                                              u("من يوتيوب: «مشاركة» ← «نسخ الرابط». الفيديو بيبيّن للزبون بصفحة المنتج تحت الوصف.")));
        link_ = kit::ltrField(QStringLiteral("videoLink"), QStringLiteral("https://youtu.be/…"));
        link_->setMaxLength(300);
        link_->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText);
        link_->addAction(app_icon::icon(QStringLiteral("play:filled"), AppTheme::danger), QLineEdit::LeadingPosition);
        clear_ = new QToolButton;
        clear_->setObjectName(QStringLiteral("clearVideo"));
        clear_->setToolTip(u("إزالة الفيديو"));
        clear_->setAutoRaise(true);
        clear_->setIcon(app_icon::icon(QStringLiteral("dismiss"), AppTheme::muted, 16));
        // QLineEdit::clear emits textChanged, so clearing runs the same refresh and changed path
        // as typing does.
        connect(clear_, &QToolButton::clicked, link_, &QLineEdit::clear);
        auto* row = new QHBoxLayout;
        row->setSpacing(AppTheme::space::xs);
        row->addWidget(link_, 1);
        row->addWidget(clear_);
        v->addLayout(row);
        error_ = kit::errorLine(QStringLiteral("videoLinkError"));
        v->addWidget(error_);
        previewBox_ = new QVBoxLayout;
        previewBox_->setContentsMargins(0, 0, 0, 0);
        v->addLayout(previewBox_);
        // Connected to textChanged, not textEdited, so the setText call in load also refreshes the
        // preview and emits changed.
        connect(link_, &QLineEdit::textChanged, this, [this] {
            refresh();
            Q_EMIT changed();
        });
        // Visibility is read once, here. Validate and payload ask ApiClient again each time they
        // run.
        setVisible(ApiClient::addonOn(kAddon));
        // Sets the starting state for the field: no error and the clear button hidden when the
        // field is empty.
        refresh();
    }
    void load(const Json& product, const Json* extras) override {
        // Without extras the field keeps whatever it already holds.
        if (!extras) return;
        link_->setText(formatters::asString(json::field(product, "video_url")));
    }
    std::optional<QString> validate() const override {
        const QString t = link_->text().trimmed();
        // A blank link is valid because it removes the video. A non-blank link must give an id,
        // and this applies only while the addon is on.
        if (ApiClient::addonOn(kAddon) && !t.isEmpty() && !youtubeId(t)) return kWrong;
        return std::nullopt;
    }
    Json payload() const override {
        // With the addon off, an empty object is returned, so the saved product gets no video_url
        // key from this section.
        if (!ApiClient::addonOn(kAddon)) return Json::object();
        const QString t = link_->text().trimmed();
        // Blank sends null so a stored link is removed. Otherwise the trimmed text is sent as
        // typed, not reduced to the id.
        return Json{{"video_url", t.isEmpty() ? Json(nullptr) : Json(t.toStdString())}};
    }
    bool fromExtras() const override { return true; }

private:
    void refresh() {
        const QString t = link_->text().trimmed();
        const std::optional<QString> id = youtubeId(t);
        // The error appears only for non-blank text that gives no id; an empty field shows no
        // error.
        kit::setError(error_, !t.isEmpty() && !id ? std::optional<QString>(kWrong) : std::nullopt);
        clear_->setVisible(!t.isEmpty());
        // Edits that keep the same id, such as switching between the youtu.be and watch?v= forms,
        // return here. The preview is then not rebuilt and its thumbnail is not fetched again.
        if (id == shown_) return;
        shown_ = id;
        kit::clearLayout(previewBox_);
        // With no id the box stays empty after clearing, so no preview is shown.
        if (id) previewBox_->addWidget(new Preview(*id), 0, Qt::AlignLeading);
    }

    QLineEdit* link_;
    QToolButton* clear_;
    QLabel* error_;
    QVBoxLayout* previewBox_;
    // The id of the preview currently shown, or none when the box is empty.
    std::optional<QString> shown_;
};

// The lambda runs during static initialisation. Its bool result exists only so the registration
// has a variable to initialise.
const bool sectionVideoRegistered = [] {
    form_sections::registerSection(QString::fromLatin1(form_sections::kVideo),
                                   [](ProductFormState* s) { return new VideoSection(s); });
    return true;
}();

}  // namespace
