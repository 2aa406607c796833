/*
 * Builds the sheet that restyles one of a product's photos with a style offered by
 * PhotoStylesService. The constructor lays out a fixed frame around an empty dynamic_ column and
 * queues load() for the next turn of the event loop. rebuild() clears dynamic_ and redraws the
 * thumbnail strip, the style grids, the progress row, the note and the result from catalogue_,
 * loadError_, running_, note_ and finished_, so each state change ends with a call to rebuild().
 * Tapping a style runs apply() inside the actions_ SubmitGroup; apply() starts a job, waits on it,
 * and records either the finished job or a note, and undo() reverts a finished job.
 * showPhotoStylesSheet works out the starting and main picture indexes, and returns whether a
 * style finished once the sheet closes.
 */
#include "screens/ai_tools/restyle_sheet.h"

#include <QEasingCurve>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "core/api_exception.h"
#include "core/async.h"
#include "core/attempt.h"
#include "models/ai_tools_rules.h"
#include "screens/ai_tools/ai_tools_parts.h"
#include "screens/ai_tools/ai_tools_style.h"
#include "services/photo_styles_service.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "ui/overlay_route.h"
#include "widgets/busy_pulse.h"
#include "widgets/card_frame.h"
#include "widgets/fade_image.h"
#include "widgets/shimmer.h"
#include "widgets/veil.h"

namespace photo_styles_sheet {

namespace {

// Decodes a UTF-8 literal for the sheet's non-Latin labels.
QString u(const char* s) { return QString::fromUtf8(s); }

// The fallback texts: one when the styles cannot be fetched, one when a job ends without success
// and gives no reason of its own, and one for an unexpected failure while applying.
const QString kLoadError = QStringLiteral("تعذّر جلب الأنماط. حاول بعد قليل.");
const QString kNoLuck = QStringLiteral("لم تنجح هذه المرة. جرّب نمطًا آخر.");
const QString kFailed = QStringLiteral("تعذّر تحسين الصورة الآن. حاول بعد قليل.");

// Faded over the sheet's own colour by a veil, not an opacity effect: the sheet scrolls and
// slides in, and an effect inside either leaves fragments and painter warnings.
void fade(QWidget* w, double opacity, double radius) { Veil::over(w, opacity, AppTheme::surface, radius); }

// The backdrop of a simple style without a sample picture.
class Swatch : public QWidget {
public:
    // The colours are looked up once, when the widget is built; paintEvent only reads them.
    explicit Swatch(const QString& key) : colours_(ai_tools_palette::swatch(key)) {}

protected:
    // Paints a vertical gradient from the top colour to the bottom colour inside a hairline
    // border. The half-pixel inset keeps the one-pixel pen inside the widget so its edges are not
    // clipped.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(rect().topLeft(), rect().bottomLeft());
        g.setColorAt(0, colours_.first);
        g.setColorAt(1, colours_.second);
        p.setPen(QPen(AppTheme::hairline));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), ai_tools_style::boxRadius,
                          ai_tools_style::boxRadius);
    }

private:
    std::pair<QColor, QColor> colours_;
};

// A square network image cropped to cover its box; the caller decides what is shown if the load
// fails.
QWidget* picture(const QString& url, int side, std::function<QWidget*()> error) {
    FadeImageOptions o;
    o.width = side;
    o.height = side;
    o.fit = ImageFit::Cover;
    o.radius = ai_tools_style::boxRadius;
    o.errorBuilder = std::move(error);
    FadeImage* image = FadeImage::network(url, o);
    // The fixed size holds for thumbnails; styleTile lifts it again so the sample fills its tile.
    image->setFixedSize(side, side);
    return image;
}

// The grey placeholder shown in place of a thumbnail that fails to load.
QWidget* greyBox() {
    auto* box = new CardFrame;
    box->setFill(ai_tools_palette::missingThumb);
    box->setBorderless();
    return box;
}

class PhotoStylesSheet : public QWidget {
public:
    // ids_ and urls_ run in parallel, one entry per picture. index_ is the picture to restyle, and
    // mainIndex_ is -1 when no picture is the main one.
    PhotoStylesSheet(QString productId, QStringList ids, QStringList urls, int start, int mainIndex)
        : productId_(std::move(productId)), ids_(std::move(ids)), urls_(std::move(urls)), index_(start),
          mainIndex_(mainIndex), alive_(std::make_shared<bool>(true)) {
        setObjectName(QStringLiteral("photoStylesSheet"));
        setLayoutDirection(Qt::RightToLeft);
        // Created first, because rebuild() registers every tile and button with it.
        actions_ = new kit::SubmitGroup(this);
        QVBoxLayout* col = ai_tools::sheetFrame(
            this, QStringLiteral("paint_brush"), u("حسّن الصورة"), QStringLiteral("products.photo"),
            u("نعيد تصوير منتجك بمشهد وإضاءة يناسبان متجرك — تبقى الصورة الأصلية محفوظة."), AppTheme::space::md, &scroll_);
        scroll_->setObjectName(QStringLiteral("photoStylesScroll"));
        dynamic_ = new QVBoxLayout;
        dynamic_->setSpacing(AppTheme::space::md);
        col->addLayout(dynamic_);
        col->addStretch(1);
        // The first pass has neither a catalogue nor an error, so it shows the loading skeleton.
        rebuild();
        QPointer<PhotoStylesSheet> self(this);
        // Deferred until after construction, so the sheet exists and can be shown before the
        // request starts; the guard drops the call if the sheet is deleted first.
        QTimer::singleShot(0, this, [self] {
            if (self) async::spawn(self->load());
        });
    }

    // apply() holds its own copy of this flag, so after the sheet is gone its stop check and its
    // early return still see false.
    ~PhotoStylesSheet() override { *alive_ = false; }

    // The height follows the hosting window, or 800 when the sheet has no window yet.
    QSize sizeHint() const override { return QSize(ai_tools_style::sheetWidth, window() ? window()->height() : 800); }

    // Fetches the catalogue once; on success the grids replace the skeleton, and on any failure
    // the load error replaces it.
    QCoro::Task<> load() {
        QPointer<PhotoStylesSheet> self(this);
        auto loading = PhotoStylesService::styles();
        auto attempting = async::attempt(std::move(loading));
        auto catalogue = co_await std::move(attempting);
        if (!self) co_return;
        // Whatever failed, the sheet says the one thing the owner can act on: try later.
        if (catalogue) catalogue_ = std::move(*catalogue);
        else loadError_ = kLoadError;
        rebuild();
    }

    // Takes the style by value, so it stays valid across the awaits below.
    QCoro::Task<> apply(PhotoStyle style) {
        // With no picture ids there is nothing to send, so the tap does nothing.
        if (ids_.isEmpty()) co_return;
        QPointer<PhotoStylesSheet> self(this);
        running_ = style;
        note_.clear();
        finished_.reset();
        // Stores the chosen picture's URL for the before-and-after row; it stays empty when index_
        // falls outside urls_.
        before_ = index_ < urls_.size() ? std::optional<QString>(urls_[index_]) : std::nullopt;
        // The sheet cannot be dismissed while the job runs; every path that reaches the end of the
        // method with the sheet alive turns this back on.
        setClosable(false);
        rebuild();
        // The shared flag keeps working after the sheet is destroyed, whereas self can only report
        // that the pointer is null.
        const std::shared_ptr<bool> alive = alive_;
        const QString product = productId_;
        // value() returns an empty string for an index out of range instead of reading past the
        // list.
        const QString image = ids_.value(index_);
        const QString key = style.key;
        // Results are gathered in locals and copied into members only after the sheet is known to
        // still exist.
        std::optional<QString> note;
        std::optional<PhotoJob> finished;
        try {
            auto starting = PhotoStylesService::start(product, image, key);
            PhotoJobReply reply = co_await std::move(starting);
            // Handed to waitFor; it returns true once the sheet has been destroyed.
            std::function<bool()> stop = [alive] { return !*alive; };
            auto waiting = PhotoStylesService::waitFor(std::move(reply), std::move(stop));
            PhotoJobReply last = co_await std::move(waiting);
            // The sheet is gone, so the job's outcome is dropped unread.
            if (!*alive) co_return;
            // A finished job is kept; any other ending shows the job's own error text, or kNoLuck
            // when the job gives none.
            if (last.job.done())
                finished = last.job;
            else
                note = last.job.error.value_or(kNoLuck);
        } catch (const ApiException& e) {
            note = e.message;
        } catch (...) {
            note = kFailed;
        }
        if (!self) co_return;
        running_.reset();
        setClosable(true);
        // changed_ is only ever set, never cleared, so the value the sheet closes with says
        // whether any style finished while it was open, even one that was later undone.
        if (finished) {
            finished_ = finished;
            changed_ = true;
        } else {
            note_ = note.value_or(QString());
        }
        rebuild();
        // Called after rebuild() so that the new boxes exist. If a job finished without an image
        // URL, resultBox_ is null and reveal() does nothing.
        reveal(finished ? resultBox_ : noteBox_);
    }

    // A failure that is not the service's answer goes through the lock, which shows it.
    QCoro::Task<> undo() {
        // Without a finished job there is nothing to revert.
        if (!finished_) co_return;
        QPointer<PhotoStylesSheet> self(this);
        const QString id = finished_->id;
        try {
            auto undoing = PhotoStylesService::undo(id);
            (void)co_await std::move(undoing);
            if (!self) co_return;
            // Clearing the job makes rebuild() replace the result box with the close button.
            finished_.reset();
        } catch (const ApiException& e) {
            if (!self) co_return;
            // A service error while undoing is shown in the warning note, and the result box
            // stays.
            note_ = e.message;
        }
        rebuild();
    }

private:
    // Does nothing when the sheet is not hosted in an OverlayRoute.
    void setClosable(bool closable) {
        if (OverlayRoute* route = OverlayRoute::of(this)) route->setDismissible(closable);
    }

    // Deferred by one turn of the event loop so the layout has placed the new widgets; anchor is a
    // QPointer because a later rebuild() may delete it.
    void reveal(QPointer<QWidget> anchor) {
        QPointer<PhotoStylesSheet> self(this);
        QTimer::singleShot(0, this, [self, anchor] {
            if (!self || !anchor || !anchor->isVisible()) return;
            QScrollBar* bar = self->scroll_->verticalScrollBar();
            const QPoint at = anchor->mapTo(self->scroll_->widget(), QPoint(0, 0));
            // Puts the anchor 20% of the viewport below the top edge. For example, an anchor at y
            // 900 in a 500-pixel viewport gives 900 - 100 = 800, which is then clamped to the
            // scroll bar's range.
            const int target = std::clamp(at.y() - int(self->scroll_->viewport()->height() * ai_tools_style::revealAt),
                                          bar->minimum(), bar->maximum());
            // Parented to the sheet and deleted when it stops, so no animation is left behind.
            auto* move = new QPropertyAnimation(bar, "value", self);
            move->setDuration(ai_tools_style::revealMs);
            move->setEasingCurve(QEasingCurve::OutCubic);
            move->setEndValue(target);
            move->start(QAbstractAnimation::DeleteWhenStopped);
        });
    }

    // Rebuilds the whole dynamic part. The box pointers are reset first, because the widgets they
    // point to are about to be destroyed.
    void rebuild() {
        kit::clearLayout(dynamic_);
        resultBox_ = nullptr;
        noteBox_ = nullptr;
        QPointer<PhotoStylesSheet> self(this);
        // The strip appears only when there are pictures; its heading changes between one picture
        // and several.
        if (!urls_.isEmpty()) {
            dynamic_->addWidget(kit::label(urls_.size() == 1 ? u("الصورة التي سنحسّنها") : u("اختر الصورة التي تريد تحسينها"),
                                           kit::TextRole::LabelStrong));
            auto* strip = new QHBoxLayout;
            strip->setSpacing(AppTheme::space::sm);
            for (int i = 0; i < urls_.size(); ++i) strip->addWidget(sourceThumb(i));
            strip->addStretch(1);
            dynamic_->addLayout(strip);
        }
        // A load error takes precedence over the skeleton, and the skeleton over the grids.
        if (!loadError_.isEmpty()) {
            auto* error = kit::paragraph(loadError_, kit::TextRole::LabelStrong, kit::Tone::Danger);
            error->setObjectName(QStringLiteral("stylesLoadError"));
            dynamic_->addWidget(error);
        } else if (!catalogue_) {
            auto* box = new SkeletonBox(ai_tools_style::sceneTile);
            box->setObjectName(QStringLiteral("stylesLoading"));
            dynamic_->addWidget(box);
        } else {
            std::vector<PhotoStyle> scenes, backdrops;
            // Splits the catalogue into scenes and simple backdrops while keeping the service's
            // order within each group.
            for (const PhotoStyle& s : catalogue_->styles) (s.isScene() ? scenes : backdrops).push_back(s);
            if (!scenes.empty()) {
                dynamic_->addWidget(kit::label(u("✨ تصوير بالذكاء"), kit::TextRole::LabelStrong));
                dynamic_->addLayout(grid(scenes, ai_tools_style::sceneColumns, ai_tools_style::sceneTile));
            }
            if (!backdrops.empty()) {
                dynamic_->addWidget(kit::label(u("خلفيات بسيطة"), kit::TextRole::LabelStrong));
                dynamic_->addLayout(grid(backdrops, ai_tools_style::backdropColumns, ai_tools_style::backdropTile));
            }
        }
        // The progress row's text depends on whether the running style is a scene or a simple
        // backdrop.
        if (running_) {
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("styleProgress"));
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            auto* pulse = new BusyPulse;
            pulse->setFixedSize(ai_tools_style::busySmall * 2, ai_tools_style::busySmall * 2);
            h->addWidget(pulse);
            h->addWidget(kit::paragraph(running_->isScene() ? u("نصوّر منتجك من جديد… يستغرق نحو دقيقة.")
                                                            : u("نزيل الخلفية ونرتّب الصورة…"),
                                        kit::TextRole::Label, kit::Tone::Muted),
                         1);
            dynamic_->addWidget(row);
        }
        if (!note_.isEmpty()) {
            auto* text = kit::paragraph(note_, kit::TextRole::Label);
            text->setObjectName(QStringLiteral("styleNoteText"));
            noteBox_ = ai_tools::warningBox(text, QStringLiteral("styleNote"));
            dynamic_->addWidget(noteBox_);
        }
        // Exactly one of the result box and the close button is shown; a finished job without an
        // image URL still gets the close button.
        const bool showsResult = finished_ && finished_->imageUrl;
        if (showsResult) {
            resultBox_ = resultBox();
            dynamic_->addWidget(resultBox_);
        } else {
            auto* close = new QPushButton(u("إغلاق"));
            close->setObjectName(QStringLiteral("stylesClose"));
            close->setProperty("kind", QStringLiteral("text"));
            // Registered with the lock, so the sheet cannot be closed from here while a style or
            // an undo is running.
            actions_->add(close);
            connect(close, &QPushButton::clicked, this, [self] {
                // Closes the sheet and returns changed_ as its result.
                if (self) app_sheet::close(self, QVariant(self->changed_));
            });
            dynamic_->addWidget(close, 0, Qt::AlignHCenter);
        }
    }

    // Each thumbnail is a tap surface with the picture at the back, a ribbon if it is the main
    // picture, and, when there are several pictures, a ring and a check mark on the selected one,
    // with the others dimmed.
    QWidget* sourceThumb(int i) {
        const int side = ai_tools_style::sourceThumb;
        auto* tile = new TapSurface;
        tile->setObjectName(QStringLiteral("sourceThumb"));
        tile->setProperty("index", i);
        tile->setFixedSize(side, side);
        QWidget* image = picture(urls_[i], side, [] { return greyBox(); });
        image->setParent(tile);
        image->move(0, 0);
        const bool several = urls_.size() > 1;
        const bool selected = i == index_;
        if (i == mainIndex_) {
            auto* ribbon = new CardFrame(tile);
            ribbon->setFill(AppTheme::tileBg(AppTheme::ink));
            ribbon->setBorderless();
            auto* rl = new QHBoxLayout(ribbon);
            rl->setContentsMargins(0, 0, 0, 0);
            auto* text = kit::label(u("رئيسية"), kit::TextRole::Caption, kit::Tone::Ink);
            text->setLogicalAlignment(Qt::AlignCenter);
            rl->addWidget(text);
            // Pins the ribbon to the bottom edge, lg + xs pixels tall and as wide as the tile.
            ribbon->setGeometry(0, side - AppTheme::space::lg - AppTheme::space::xs, side,
                                AppTheme::space::lg + AppTheme::space::xs);
        }
        if (several && selected) {
            auto* ring = new CardFrame(tile);
            ring->setObjectName(QStringLiteral("selectedRing"));
            ring->setFill(ai_tools_palette::clear);
            ring->setBorder(ai_tools_palette::indigo);
            ring->setGeometry(0, 0, side, side);
            // Lets taps pass through the ring to the tile beneath it.
            ring->setAttribute(Qt::WA_TransparentForMouseEvents);
            auto* badge = kit::iconBox(QStringLiteral("checkmark"), AppTheme::size::iconXs, AppTheme::onPrimary,
                                       ai_tools_palette::indigo, AppTheme::space::lg + AppTheme::space::xs,
                                       (AppTheme::space::lg + AppTheme::space::xs) / 2.0);
            badge->setParent(tile);
            badge->move(AppTheme::space::xs, AppTheme::space::xs);
        }
        if (several && !selected) fade(tile, ai_tools_style::dimmedThumbOpacity, ai_tools_style::boxRadius);
        QPointer<PhotoStylesSheet> self(this);
        tile->setOnTap([self, i] {
            // Ignores taps when there is only one picture or when the tapped picture is already
            // selected.
            if (!self || self->urls_.size() < 2 || self->index_ == i) return;
            self->index_ = i;
            // Deferred because rebuild() deletes this very tile while its tap handler is still
            // running.
            QTimer::singleShot(0, self, [self] {
                if (self) self->rebuild();
            });
        });
        // With a single picture the strip only shows which picture will be used; it cannot be
        // changed.
        tile->setEnabled(several);
        return actions_->add(tile);
    }

    QGridLayout* grid(const std::vector<PhotoStyle>& styles, int columns, int side) {
        auto* g = new QGridLayout;
        g->setSpacing(AppTheme::space::sm);
        for (size_t i = 0; i < styles.size(); ++i)
            g->addWidget(styleTile(styles[i], side), int(i) / columns, int(i) % columns);
        // Equal stretch splits the width evenly, so a row that is not full keeps the same tile
        // width.
        for (int c = 0; c < columns; ++c) g->setColumnStretch(c, 1);
        return g;
    }

    QWidget* styleTile(const PhotoStyle& style, int side) {
        auto* tile = new kit::TapCard;
        tile->setObjectName(QStringLiteral("style_") + style.key);
        // While any style runs, only the running style's tile stays unfaded; the others are faded
        // even though they remain enabled.
        const bool isRunning = running_ && running_->key == style.key;
        const bool enabled = style.available && (!running_ || isRunning);
        if (isRunning) {
            tile->setBorder(ai_tools_palette::indigo);
            tile->setFill(ai_tools_palette::indigoFill);
        }
        auto* col = new QVBoxLayout(tile);
        col->setContentsMargins(AppTheme::space::xs, AppTheme::space::xs, AppTheme::space::xs, AppTheme::space::xs);
        col->setSpacing(AppTheme::space::xxs);
        auto* preview = new QWidget;
        preview->setFixedHeight(side);
        preview->setMinimumWidth(AppTheme::space::xxl);
        auto* stack = new QGridLayout(preview);
        stack->setContentsMargins(0, 0, 0, 0);
        const QString key = style.key;
        // A sample picture falls back to the colour swatch if it fails to load; a style with no
        // sample shows the swatch straight away.
        QWidget* fill = style.sampleUrl ? picture(*style.sampleUrl, side, [key] { return new Swatch(key); })
                                        : static_cast<QWidget*>(new Swatch(key));
        // Lifts the fixed size set by picture(), so the image stretches to the full width of the
        // preview.
        fill->setMinimumSize(0, 0);
        fill->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        stack->addWidget(fill, 0, 0);
        // Placed in the same grid cell, so the pulse sits on top of the preview.
        if (isRunning) stack->addWidget(new BusyPulse, 0, 0, Qt::AlignCenter);
        col->addWidget(preview);
        auto* name = kit::label(style.label, kit::TextRole::CaptionStrong);
        col->addWidget(name);
        auto* hint = kit::paragraph(style.available ? style.hint : u("غير متاح الآن"), kit::TextRole::Caption,
                                    kit::Tone::Muted);
        // Caps the hint at two lines so tiles in the same row keep one height.
        hint->setMaximumHeight(hint->fontMetrics().lineSpacing() * 2);
        col->addWidget(hint);
        // Only availability disables a tile; the lock held by actions_ blocks taps while other
        // work runs.
        tile->setEnabled(style.available);
        if (!enabled) fade(tile, ai_tools_style::disabledTileOpacity, AppTheme::radiusCard);
        QPointer<PhotoStylesSheet> self(this);
        // The tiles are no buttons: they lock with the rest and the progress row says the work.
        tile->setOnTap([self, style] {
            if (!self) return;
            // Passing nullptr means there is no button to mark busy, while the lock still covers
            // every other tile and button.
            async::spawn(self->actions_->run(nullptr, [self, style]() -> QCoro::Task<> {
                if (!self) co_return;
                auto applying = self->apply(style);
                co_await std::move(applying);
            }));
        });
        return actions_->add(tile);
    }

    // Shows the picture before and after the change, a confirmation, the steps the job reports,
    // and the buttons to accept or undo.
    CardFrame* resultBox() {
        auto* box = new CardFrame;
        box->setObjectName(QStringLiteral("styleResult"));
        box->setFill(ai_tools_palette::successFill);
        box->setBorder(ai_tools_palette::successBorder);
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        // The before picture is left out when its URL was not recorded.
        if (before_) row->addWidget(picture(*before_, ai_tools_style::thumb, [] { return greyBox(); }));
        row->addWidget(kit::icon(QStringLiteral("arrow_left"), AppTheme::size::icon, AppTheme::success));
        QWidget* after = picture(*finished_->imageUrl, ai_tools_style::thumb, [] { return greyBox(); });
        after->setObjectName(QStringLiteral("styledImage"));
        row->addWidget(after);
        row->addStretch(1);
        col->addLayout(row);
        col->addWidget(kit::label(u("✓ أصبحت الصورة الرئيسية"), kit::TextRole::BodyStrong, kit::Tone::Success));
        if (!finished_->steps.isEmpty()) {
            auto* steps = kit::paragraph(finished_->steps.join(u(" · ")), kit::TextRole::Caption, kit::Tone::Success);
            steps->setObjectName(QStringLiteral("styleSteps"));
            col->addWidget(steps);
        }
        auto* buttons = new QHBoxLayout;
        auto* ok = new QPushButton(u("حسنًا"));
        ok->setObjectName(QStringLiteral("styleOk"));
        ok->setProperty("kind", QStringLiteral("filled"));
        QPointer<PhotoStylesSheet> self(this);
        connect(ok, &QPushButton::clicked, this, [self] {
            if (self) app_sheet::close(self, QVariant(self->changed_));
        });
        // Submitted through the lock, so it shows busy and blocks the tiles and the close button
        // while the undo runs.
        auto* undo = new kit::BusyButton(u("تراجع"), QStringLiteral("styleUndo"));
        undo->setIcon(app_icon::icon(QStringLiteral("arrow_undo"), AppTheme::onPrimary));
        actions_->submit(undo, [self]() -> QCoro::Task<> {
            if (!self) co_return;
            auto undoing = self->undo();
            co_await std::move(undoing);
        });
        // The OK and undo buttons share the row equally.
        buttons->addWidget(ok, 1);
        buttons->addWidget(undo, 1);
        col->addLayout(buttons);
        return box;
    }

    QString productId_;
    QStringList ids_;
    QStringList urls_;
    // The index into ids_ and urls_ of the picture to restyle; a tap on the strip changes it.
    int index_;
    int mainIndex_;
    std::shared_ptr<bool> alive_;
    std::optional<PhotoStylesCatalogue> catalogue_;
    QString loadError_;
    // Holds a style only while apply() is running.
    std::optional<PhotoStyle> running_;
    std::optional<PhotoJob> finished_;
    std::optional<QString> before_;
    // An empty string means no note is shown.
    QString note_;
    bool changed_ = false;
    // Applying a style, undoing it, choosing the picture and closing never overlap.
    kit::SubmitGroup* actions_ = nullptr;
    QScrollArea* scroll_;
    QVBoxLayout* dynamic_;
    // These become null when rebuild() destroys their boxes, so reveal() never touches a deleted
    // widget.
    QPointer<QWidget> resultBox_;
    QPointer<QWidget> noteBox_;
};

}  // namespace

QCoro::Task<bool> showPhotoStylesSheet(QWidget* context, QStringList imageIds, QStringList imageUrls,
                                       std::optional<int> startIndex, std::optional<QString> mainUrl, QString productId) {
    // restyle_rules chooses the starting picture from the requested index and the main URL.
    const int start = restyle_rules::startIndex(imageUrls, startIndex, mainUrl);
    // indexOf returns -1 when the main URL is not in the list, which is the same value used when
    // there is no main URL.
    const int mainIndex = mainUrl ? static_cast<int>(imageUrls.indexOf(*mainUrl)) : -1;
    auto* sheet = new PhotoStylesSheet(std::move(productId), std::move(imageIds), std::move(imageUrls), start, mainIndex);
    app_sheet::SheetOptions options;
    options.isScrollControlled = true;
    auto showing = app_sheet::showAppSheet(context, sheet, options);
    const app_sheet::Result closed = co_await std::move(showing);
    // Returns true only when the sheet closes with a value that converts to true; a close that
    // carries no value gives false.
    co_return closed && closed->toBool();
}

}  // namespace photo_styles_sheet
