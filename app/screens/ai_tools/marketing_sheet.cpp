/*
 * Builds the sheet that turns a product's photo into a marketing post. The user fills in an
 * optional headline and badge and picks a format chip. Pressing the make button runs make()
 * through a SubmitGroup, so only one request is ever in flight. make() reads the form, asks
 * MarketingPostService for the post, and stores either the returned image URL or an error text.
 * refresh() then derives every visible state from those fields, so each change to them is followed
 * by a call to refresh(). showMarketingPostSheet hands the sheet to app_sheet and completes when
 * the sheet closes.
 */
#include "screens/ai_tools/marketing_sheet.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/async.h"
#include "core/attempt.h"
#include "platform/platform.h"
#include "screens/ai_tools/ai_tools_parts.h"
#include "screens/ai_tools/ai_tools_style.h"
#include "services/marketing_post_service.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "widgets/choice_chip.h"
#include "kit/controls.h"
#include "kit/reveal.h"
#include "kit/submit.h"
#include "widgets/brand_logo.h"
#include "widgets/fade_image.h"

namespace marketing_post_sheet {

namespace {

// Decodes a UTF-8 literal; every non-Latin text on the sheet goes through it.
QString u(const char* s) { return QString::fromUtf8(s); }
// A task that has already finished, handed to the submit helper when the sheet is gone, so the
// helper still receives a task to await.
QCoro::Task<> nothing() { co_return; }

// key is sent to the service and compared with format_, label is the chip's text, and preview is
// the height of the result box for that format.
struct Format {
    const char* key;
    const char* label;
    int preview;
};
// The order matters: refresh() pairs chips_[i] with kFormats[i], and the constructor builds the
// chips in this same order.
const Format kFormats[] = {{"square", "منشور مربّع", ai_tools_style::squarePreview},
                           {"story", "قصة (ستوري)", ai_tools_style::storyPreview}};

// Adds a captioned line edit to the column; setMaxLength stops typing at max, so the headline is
// capped at headlineMax (80) characters and the badge at badgeMax (24).
QLineEdit* field(QVBoxLayout* col, const QString& name, const QString& caption, const QString& hint, int max) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setPlaceholderText(hint);
    edit->setMaxLength(max);
    col->addWidget(kit::captioned(caption, edit));
    return edit;
}

class MarketingPostSheet : public QWidget {
public:
    // Builds the form from top to bottom, then the hidden result area, and finishes with refresh()
    // so that the first paint already matches the fields.
    MarketingPostSheet(QString productId, bool hasImage, double price, std::optional<double> compareAt)
        : productId_(std::move(productId)), hasImage_(hasImage), price_(price), compareAt_(compareAt) {
        setObjectName(QStringLiteral("marketingPostSheet"));
        QVBoxLayout* col = ai_tools::sheetFrame(
            this, QStringLiteral("sparkle"), u("منشور جاهز للنشر"), QStringLiteral("marketing-post"),
            u("صورة منتجك الحقيقية في مشهد يرسمه الذكاء حولها، مع الاسم والسعر — جاهزة لحالة واتساب أو قصة إنستغرام."),
            AppTheme::space::sm, &scroll_);
        scroll_->setObjectName(QStringLiteral("marketingPostScroll"));
        headline_ = field(col, QStringLiteral("postHeadline"), u("جملة على المنشور (اختياري)"), u("الافتراضي اسم المنتج"),
                          ai_tools_style::headlineMax);
        badge_ = field(col, QStringLiteral("postBadge"), u("شارة صغيرة (اختياري)"), u("مثل «جديد» أو «خصم ٢٠٪»"),
                       ai_tools_style::badgeMax);
        col->addWidget(kit::label(u("المقاس"), kit::TextRole::LabelStrong));
        auto* chips = new QHBoxLayout;
        for (const Format& f : kFormats) {
            const QString key = QString::fromLatin1(f.key);
            auto* chip = new ChoiceChip(u(f.label), QStringLiteral("format_") + key);
            // A click stores the key and refresh() re-checks every chip from format_, so exactly
            // one chip stays checked even if a checked chip is clicked again.
            connect(chip, &QPushButton::clicked, this, [this, key] {
                format_ = key;
                refresh();
            });
            chips_.push_back(chip);
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        col->addLayout(chips);

        make_ = new kit::BusyButton(u("أنشئ منشورًا"), QStringLiteral("makePost"));
        make_->setIcon(app_icon::icon(QStringLiteral("sparkle"), AppTheme::onPrimary));
        // The lambdas given to signals and to the SubmitGroup can run after the sheet is deleted,
        // so each one checks this guard before touching members.
        QPointer<MarketingPostSheet> self(this);
        // One post at a time; the busy text and the note follow the lock.
        making_ = new kit::SubmitGroup(this);
        // The lock's start and end both trigger refresh(), which swaps the busy label, shows the
        // note and sets the button's enabled state.
        connect(making_, &kit::SubmitGroup::runningChanged, this, [self] {
            if (self) self->refresh();
        });
        making_->submit(make_, [self]() -> QCoro::Task<> { return self ? self->make() : nothing(); });
        col->addWidget(make_);
        busyNote_ = kit::paragraph(u("نرسم المشهد حول منتجك — يستغرق نصف دقيقة تقريبًا. لا تغلق الصفحة."),
                                   kit::TextRole::Caption, kit::Tone::Muted);
        busyNote_->setObjectName(QStringLiteral("postBusyNote"));
        col->addWidget(busyNote_);
        // The warning is added once and never removed. refresh() also keeps the make button
        // disabled whenever there is no photo.
        if (!hasImage_) {
            auto* note = kit::paragraph(u("أضف صورة للمنتج أولًا — يُبنى المنشور عليها."), kit::TextRole::Caption,
                                        kit::Tone::Warning);
            note->setObjectName(QStringLiteral("postNoPhoto"));
            col->addWidget(note);
        }
        error_ = kit::paragraph(QString(), kit::TextRole::LabelStrong, kit::Tone::Danger);
        error_->setObjectName(QStringLiteral("postError"));
        col->addWidget(error_);

        col->addWidget(buildResult());
        col->addStretch(1);
        // Must come last, because refresh() dereferences every widget pointer set above.
        refresh();
    }

    // The width is fixed to sheetWidth; the height is the scrolled column's own hint plus a small
    // xs margin.
    QSize sizeHint() const override {
        QSize s = scroll_->widget()->sizeHint();
        return QSize(ai_tools_style::sheetWidth, s.height() + AppTheme::space::xs);
    }

    QCoro::Task<> make() {
        if (!hasImage_) co_return;  // only on a photo
        QPointer<MarketingPostSheet> self(this);
        // Clears the previous failure before the new attempt, so no stale error shows while the
        // request runs.
        error_->clear();
        errorText_.reset();
        refresh();
        // Derived by the service from the price and the compare-at value; it may come back empty,
        // and it is passed on as it is.
        const std::optional<double> was = MarketingPostService::wasPrice(price_, compareAt_);
        // Everything the request needs is copied before the await, so edits made during the wait
        // do not change a request that is already sent.
        const QString id = productId_;
        const QString badge = badge_->text();
        const QString format = format_;
        const QString headline = headline_->text();
        auto creating = MarketingPostService::create(id, badge, format, headline, was);
        // attempt turns a thrown failure into a value, so the branch below handles success and
        // failure without a try block.
        auto attempting = async::attempt(std::move(creating));
        auto made = co_await std::move(attempting);
        // The user may have closed the sheet during the wait; nothing is touched after that.
        if (!self) co_return;
        if (made) {
            // A failed retry leaves imageUrl_ as it was, so the last good post stays visible
            // together with the new error.
            imageUrl_ = made->url;
            showImage();
            // The post stands under the form, below the fold of a laptop's screen.
            kit::reveal(result_);
        } else {
            // The service's own failures say what went wrong; anything else, to try again.
            const std::optional<PostFailure> said = made.failure().as<PostFailure>();
            errorText_ = said ? said->message : u("تعذّر إنشاء المنشور. حاول مرة أخرى.");
        }
        // Runs on both paths to show either the new image or the error text.
        refresh();
    }

    // Looks up the preview height of the current format: "square" gives 240 and "story" gives 320;
    // any other key falls back to the square height.
    int previewHeight() const {
        for (const Format& f : kFormats)
            if (format_ == QLatin1String(f.key)) return f.preview;
        return ai_tools_style::squarePreview;
    }

private:
    // The post once made: its picture, sharing, and Instagram (not yet).
    QWidget* buildResult() {
        // The result area is built once and kept hidden until imageUrl_ holds a value, after which
        // only its image is replaced.
        QPointer<MarketingPostSheet> self(this);
        result_ = new QWidget;
        auto* rc = new QVBoxLayout(result_);
        rc->setContentsMargins(0, 0, 0, 0);
        rc->setSpacing(AppTheme::space::sm);
        imageBox_ = new QWidget;
        imageBox_->setObjectName(QStringLiteral("postPreview"));
        imageLayout_ = new QVBoxLayout(imageBox_);
        imageLayout_->setContentsMargins(0, 0, 0, 0);
        rc->addWidget(imageBox_);
        auto* share = new QPushButton(u("شارك المنشور"));
        share->setObjectName(QStringLiteral("sharePost"));
        share->setIcon(app_icon::icon(QStringLiteral("share"), AppTheme::primary));
        // Shares the post's URL as text; it falls back to an empty string, although the button is
        // visible only once a post exists.
        connect(share, &QPushButton::clicked, this, [self] {
            if (!self) return;
            const QString url = self->imageUrl_.value_or(QString());
            // Takes the URL by value, so the coroutine keeps its own copy after the click handler
            // returns.
            auto sharing = [](QString url) -> QCoro::Task<> {
                auto sending = platform::share().shareText(url, QString());
                co_await std::move(sending);
            };
            // Fire and forget: the sheet neither waits for the share nor reacts to how it ends.
            async::spawn(sharing(url));
        });
        rc->addWidget(share);
        auto* instagram = new QPushButton(u("انشره على إنستغرام — قريباً"));
        instagram->setObjectName(QStringLiteral("postInstagramSoon"));
        // Stays disabled for good; the logo is laid out inside the button through a layout
        // installed on the button itself.
        instagram->setEnabled(false);
        auto* logoRow = new QHBoxLayout(instagram);
        logoRow->setContentsMargins(AppTheme::space::md, 0, AppTheme::space::md, 0);
        logoRow->addWidget(new BrandLogo(Brand::instagram, AppTheme::size::iconSm));
        logoRow->addStretch(1);
        rc->addWidget(instagram);
        return result_;
    }

    // Precondition: imageUrl_ holds a value, since it is dereferenced. Clearing the layout first
    // means a second post replaces the first instead of stacking below it.
    void showImage() {
        kit::clearLayout(imageLayout_);
        FadeImageOptions o;
        o.height = previewHeight();
        o.fit = ImageFit::Contain;
        o.radius = ai_tools_style::boxRadius;
        // A load failure shows an empty widget, which leaves a blank area as tall as the box's
        // fixed height.
        o.errorBuilder = [] { return new QWidget; };
        FadeImage* image = FadeImage::network(*imageUrl_, o);
        image->setObjectName(QStringLiteral("postImage"));
        imageLayout_->addWidget(image);
    }

    // Derives every visible state from format_, the lock, errorText_ and imageUrl_, and changes
    // nothing itself.
    void refresh() {
        for (size_t i = 0; i < chips_.size(); ++i) chips_[i]->setChecked(format_ == QLatin1String(kFormats[i].key));
        const bool busy = making_->isRunning();
        make_->setLabel(busy ? u("نصمّم…") : u("أنشئ منشورًا"));
        // While busy, the SubmitGroup owns the button's enabled state; when idle, the button is
        // enabled only if the product has a photo.
        if (!busy) make_->setEnabled(hasImage_);
        busyNote_->setVisible(busy);
        error_->setText(errorText_.value_or(QString()));
        error_->setVisible(errorText_.has_value());
        // Follows the chosen chip even after a post exists, so switching to story resizes the box
        // to 320 without making a new post.
        imageBox_->setFixedHeight(previewHeight());
        result_->setVisible(imageUrl_.has_value());
    }

    QString productId_;
    bool hasImage_;
    double price_;
    std::optional<double> compareAt_;
    // Starts on square, which matches the first chip.
    QString format_ = QStringLiteral("square");
    // Created in the constructor before the first refresh(), which reads it.
    kit::SubmitGroup* making_ = nullptr;
    std::optional<QString> imageUrl_;
    std::optional<QString> errorText_;
    QScrollArea* scroll_;
    QLineEdit* headline_;
    QLineEdit* badge_;
    std::vector<ChoiceChip*> chips_;
    kit::BusyButton* make_;
    kit::Label* busyNote_;
    kit::Label* error_;
    QWidget* result_;
    QWidget* imageBox_;
    QVBoxLayout* imageLayout_;
};

}  // namespace

// Builds the sheet and hands it to showAppSheet with scroll control turned on, then awaits the
// close and discards the sheet's result.
QCoro::Task<> showMarketingPostSheet(QWidget* context, std::optional<double> compareAt, bool hasImage, QString productId,
                                     double price) {
    auto* sheet = new MarketingPostSheet(std::move(productId), hasImage, price, compareAt);
    app_sheet::SheetOptions options;
    options.isScrollControlled = true;
    auto showing = app_sheet::showAppSheet(context, sheet, options);
    (void)co_await std::move(showing);
}

}  // namespace marketing_post_sheet
