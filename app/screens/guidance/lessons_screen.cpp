/*
 * Shows the published lessons in two scrolling tabs: the app's lessons, grouped by category under
 * a search field, and the academy's lessons. reload fetches the lessons and the watched ids, and
 * Impl keeps them with the loading and failed flags. render rebuilds both columns from that state.
 * renderResults rebuilds only the search results, so the field itself survives typing. Each tile
 * hands openLessonReels the whole displayed list and its own 1-based number, plus a callback that
 * ticks every tile of that lesson at once.
 */
#include "screens/guidance/lessons_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "core/async.h"
#include "core/attempt.h"
#include "core/platform_env.h"
#include "core/formatters.h"
#include "models/lesson.h"
#include "screens/guidance/guidance_style.h"
#include "services/lessons_service.h"
#include "kit/controls.h"
#include "widgets/fade_image.h"
#include "widgets/flow_layout.h"
#include "widgets/list_skeleton.h"
#include "kit/latest.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;

namespace {

// Tile width in pixels. Tiles are portrait 9:16, so the height is 168 * 16 / 9 = 298 after integer
// division.
constexpr int kTileWidth = 168;

// Plays one lesson: it counts as watched at once, then its link goes to the browser.
QCoro::Task<> openLessonReels(std::vector<Lesson> list, int index, std::function<void(QString)> onWatched) {
    // An index outside the list does nothing. The callback runs before the watched request is
    // sent, so the tile ticks without waiting for the server. The result of the launch is ignored.
    if (index < 0 || index >= static_cast<int>(list.size())) co_return;
    // A copy of the lesson, held by the coroutine across the await below.
    const Lesson lesson = list[static_cast<size_t>(index)];
    if (onWatched) onWatched(lesson.id);
    async::spawn(LessonsService::markWatched(lesson.id));
    const QString url = formatters::asString(json::field(lesson.raw, "url"));
    (void)co_await platform_env::launchExternalSafe(url);
}

// A portrait tile: picture, a dark fade, a play mark, "درس n" and the title.
class ReelCard : public TapSurface {
public:
    ReelCard(const Lesson& lesson, int number, bool watched) : watched_(watched) {
        setObjectName(QStringLiteral("reelCard"));
        // The id and the watched flag are kept as properties so markWatched can find this tile by
        // object name and id, and styles can read its state.
        setProperty("lessonId", lesson.id);
        setProperty("watched", watched);
        setFixedSize(kTileWidth, kTileWidth * 16 / 9);
        if (lesson.thumbUrl) {
            FadeImage::Options o;
            o.width = kTileWidth;
            o.height = kTileWidth * 16 / 9;
            o.fit = ImageFit::Cover;
            o.radius = AppTheme::radiusCard * 1.5;
            // A picture that fails to load leaves an empty widget in its place.
            o.errorBuilder = [] { return new QWidget; };
            auto* img = FadeImage::network(*lesson.thumbUrl, o, this);
            img->setGeometry(rect());
            // Mouse events pass through the picture so the tap reaches the card.
            img->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(space::md, space::md, space::md, space::md);
        col->addStretch(1);
        auto* number_ = kit::label(lessons::tileLabel(number), TextRole::CaptionStrong);
        number_->setObjectName(QStringLiteral("reelNumber"));
        number_->setProperty("literalDigits", true);  // "درس ١٢": the lesson's number as a title writes it
        number_->setToneColor(guidance_style::amber);
        auto* title = kit::paragraph(lesson.title, TextRole::BodyStrong, Tone::OnPrimary);
        title->setObjectName(QStringLiteral("reelTitle"));
        // Caps the title at three lines, plus 2 px.
        title->setMaximumHeight(title->fontMetrics().lineSpacing() * 3 + 2);
        col->addWidget(number_);
        col->addWidget(title);
    }
    // Keeps the painted check and the watched property in step, then repaints.
    void setWatched(bool on) {
        watched_ = on;
        setProperty("watched", on);
        update();
    }

protected:
    // Everything is clipped to the card's rounded rect. Without a picture child the card is filled
    // with the tile colour. Over it, a fade runs from 45% of the height to the bottom, and a play
    // triangle is drawn in a 48 px square at the centre.
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), AppTheme::radiusCard * 1.5, AppTheme::radiusCard * 1.5);
        p.setClipPath(clip);
        if (!findChild<FadeImage*>()) p.fillRect(rect(), guidance_style::reelTile);
        QLinearGradient g(0, height() * 0.45, 0, height());
        g.setColorAt(0, guidance_style::reelFadeTop);
        g.setColorAt(1, guidance_style::reelFadeBottom);
        p.fillRect(rect(), g);
        const QRectF play(width() / 2.0 - 24, height() / 2.0 - 24, 48, 48);
        p.setPen(Qt::NoPen);
        p.setBrush(guidance_style::reelPlay);
        QPainterPath tri;
        tri.moveTo(play.left() + 14, play.top() + 8);
        tri.lineTo(play.right() - 8, play.center().y());
        tri.lineTo(play.left() + 14, play.bottom() - 8);
        tri.closeSubpath();
        p.drawPath(tri);
        if (watched_) {
            // The check sits in the top corner at the start of the line. In right-to-left it is 8
            // px from the left; otherwise it is at width - 30, e.g. 138 on a 168 px tile, which
            // leaves 8 px on the right.
            const bool rtl = layoutDirection() == Qt::RightToLeft;
            const QRectF mark(rtl ? 8 : width() - 30, 8, 22, 22);
            p.setBrush(guidance_style::green);
            p.drawEllipse(mark);
            p.setPen(QPen(AppTheme::onPrimary, 2.2));
            p.drawLine(QPointF(mark.left() + 6, mark.center().y()), QPointF(mark.left() + 10, mark.bottom() - 6));
            p.drawLine(QPointF(mark.left() + 10, mark.bottom() - 6), QPointF(mark.right() - 5, mark.top() + 6));
        }
        // This painter is ended before the base class paints, so two painters are not open on the
        // widget together.
        p.end();
        TapSurface::paintEvent(event);
    }

private:
    bool watched_;
};

// A centred notice: a 44 px icon, muted text named after the widget with "Text" appended, and an
// optional button. Stretches above and below hold it in the middle.
QWidget* message(const QString& name, const QString& icon, const QString& text, QWidget* button = nullptr) {
    auto* w = new QWidget;
    w->setObjectName(name);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(space::xl, space::xxl, space::xl, space::xxl);
    col->setSpacing(space::md);
    col->addStretch(1);
    col->addWidget(kit::icon(icon, 44, AppTheme::hint), 0, Qt::AlignHCenter);
    auto* l = kit::paragraph(text, TextRole::Body, Tone::Muted);
    l->setObjectName(name + QStringLiteral("Text"));
    l->setAlignment(Qt::AlignCenter);
    col->addWidget(l);
    if (button) col->addWidget(button, 0, Qt::AlignHCenter);
    col->addStretch(1);
    return w;
}

}  // namespace

// Shared state of the screen. q points back to the screen, and each callback that can outlive it
// checks a QPointer first.
struct LessonsScreen::Impl {
    LessonsScreen* q = nullptr;
    std::vector<Lesson> lessons;
    QSet<QString> watched;
    // Starts true so the first render, before any answer, shows skeletons.
    bool loading = true;
    bool failed = false;
    QString search;
    // Hands a ticket to each reload so only the newest answer is applied.
    kit::Latest seq;
    QTabBar* tabs = nullptr;
    QStackedWidget* pages = nullptr;
    QVBoxLayout* appCol = nullptr;
    QVBoxLayout* academyCol = nullptr;
    QLineEdit* field = nullptr;
    // results and resultsCol exist only while the app tab has lessons. render resets resultsCol,
    // so renderResults does nothing until a new column is built.
    QWidget* results = nullptr;
    QVBoxLayout* resultsCol = nullptr;

    // The id is added to the set, so tiles rebuilt later by a search start out ticked. Every
    // existing tile with that id, in either tab, is ticked now.
    void markWatched(const QString& id) {
        watched.insert(id);
        for (QWidget* tile : q->findChildren<QWidget*>(QStringLiteral("reelCard")))
            if (tile->property("lessonId").toString() == id) static_cast<ReelCard*>(tile)->setWatched(true);
    }
    // The screen may be gone by the time a lesson is opened, so the callback checks it first.
    std::function<void(QString)> watchedCallback() {
        QPointer<LessonsScreen> self(q);
        return [self](QString id) {
            if (self) self->d->markWatched(id);
        };
    }
    // list holds the tiles to draw, and firstNumber is the number of its first tile. display is
    // the full sequence a tap indexes, using number - 1 as the index. With groups of 3 and 2
    // lessons, the second group starts at 4 and its first tile opens display[3]. Each tap callback
    // keeps its own copy of display.
    QWidget* grid(const std::vector<Lesson>& list, int firstNumber, const std::vector<Lesson>& display) {
        auto* w = new QWidget;
        auto* flow = new FlowLayout(space::md, w);
        flow->setContentsMargins(0, 0, 0, 0);
        for (size_t i = 0; i < list.size(); ++i) {
            const int number = firstNumber + static_cast<int>(i);
            auto* tile = new ReelCard(list[i], number, watched.contains(list[i].id));
            auto cb = watchedCallback();
            tile->setOnTap([display, number, cb] { async::spawn(openLessonReels(display, number - 1, cb)); });
            flow->addWidget(tile);
        }
        return w;
    }
    // Builds a new widget on each call, since render puts one in each tab. Retry reloads with
    // refresh set.
    QWidget* failure() {
        auto* retry = new QPushButton(QStringLiteral("حاول مرة أخرى"));
        retry->setObjectName(QStringLiteral("lessonsRetry"));
        retry->setProperty("kind", "filled");
        retry->setMinimumHeight(AppTheme::size::buttonHeight);
        // Wide enough for the label with xl spacing on both sides.
        retry->setMinimumWidth(retry->fontMetrics().horizontalAdvance(retry->text()) + 2 * space::xl);
        QPointer<LessonsScreen> self(q);
        QObject::connect(retry, &QPushButton::clicked, retry, [self] {
            if (self) self->reload(true);
        });
        return message(QStringLiteral("lessonsFailure"), QStringLiteral("wifi_off"),
                       QStringLiteral("تعذّر تحميل الدروس. تأكّد من الإنترنت وحاول مرة أخرى."), retry);
    }
    // Rebuilds only the search results, from the current search text. display is the groups
    // flattened in order, which matches the numbering below, so a tap on number n opens display[n
    // - 1].
    void renderResults() {
        if (!resultsCol) return;
        kit::clearLayout(resultsCol);
        const auto groups = lessons::grouped(lessons, search);
        std::vector<Lesson> display;
        for (const auto& g : groups) display.insert(display.end(), g.lessons.begin(), g.lessons.end());
        // When the search matches nothing, a no-match notice replaces the grid.
        if (display.empty()) {
            resultsCol->addWidget(message(QStringLiteral("lessonsNoMatch"), QStringLiteral("search"),
                                          QStringLiteral("لم نعثر على درس بهذا الاسم.")));
            return;
        }
        int number = 1;
        for (const auto& g : groups) {
            auto* heading = kit::label(g.category, TextRole::CaptionStrong, Tone::Muted);
            heading->setObjectName(QStringLiteral("lessonsCategory"));
            resultsCol->addWidget(heading);
            resultsCol->addWidget(grid(g.lessons, number, display));
            number += static_cast<int>(g.lessons.size());
        }
    }
    // Rebuilds both tabs from the flags. loading shows six skeleton rows in each tab, failed shows
    // the retry notice in each, and only after that are the lessons split. Stale column and field
    // pointers are reset first.
    void render() {
        kit::clearLayout(appCol);
        kit::clearLayout(academyCol);
        resultsCol = nullptr;
        field = nullptr;
        if (loading) {
            ListSkeletonOptions o;
            o.count = 6;
            appCol->addWidget(new ListSkeleton(o));
            academyCol->addWidget(new ListSkeleton(o));
            return;
        }
        if (failed) {
            appCol->addWidget(failure());
            academyCol->addWidget(failure());
            return;
        }
        std::vector<Lesson> app, academy;
        // isAcademy decides which tab a lesson goes to.
        for (const Lesson& l : lessons) (l.isAcademy() ? academy : app).push_back(l);
        if (app.empty()) {
            appCol->addWidget(message(QStringLiteral("lessonsEmpty"), QStringLiteral("play"),
                                      QStringLiteral("لا توجد دروس منشورة الآن. ستظهر هنا فور إضافتها.")));
        } else {
            field = new QLineEdit;
            field->setObjectName(QStringLiteral("lessonsSearch"));
            field->setPlaceholderText(QStringLiteral("ابحث عن درس…"));
            // The text is set before the signal is connected, so restoring the search after a
            // reload does not render the results twice.
            field->setText(search);
            field->setMinimumHeight(AppTheme::size::fieldHeight);
            QPointer<LessonsScreen> self(q);
            // Typing stores the text and rebuilds the results only, leaving this field and its
            // focus in place.
            QObject::connect(field, &QLineEdit::textChanged, field, [self](const QString& t) {
                if (!self) return;
                self->d->search = t;
                self->d->renderResults();
            });
            appCol->addWidget(field);
            results = new QWidget;
            resultsCol = new QVBoxLayout(results);
            resultsCol->setContentsMargins(0, 0, 0, 0);
            resultsCol->setSpacing(space::sm);
            appCol->addWidget(results);
            renderResults();
        }
        appCol->addStretch(1);
        if (academy.empty()) {
            academyCol->addWidget(message(QStringLiteral("academyEmpty"), QStringLiteral("book"),
                                          QStringLiteral("ستُنشر دروس الأكاديمية هنا قريبًا.")));
        } else {
            // Academy lessons are not searched. They are numbered from 1 and index into the
            // academy list.
            academyCol->addWidget(grid(academy, 1, academy));
        }
        academyCol->addStretch(1);
    }
};

LessonsScreen::LessonsScreen(int initialTab, QWidget* parent)
    : kit::Page(QStringLiteral("دروس الفيديو"), Body::Fill, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("lessonsScreen"));
    d->q = this;
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    d->tabs = new QTabBar;
    d->tabs->setObjectName(QStringLiteral("lessonsTabs"));
    d->tabs->addTab(QStringLiteral("شرح التطبيق"));
    d->tabs->addTab(QStringLiteral("الأكاديمية"));
    d->tabs->setExpanding(true);
    col->addWidget(d->tabs);
    d->pages = new QStackedWidget;
    // Builds the two scrolling pages in tab order. Each page's column is stored through the
    // pointer, which sets appCol and academyCol.
    for (QVBoxLayout** target : {&d->appCol, &d->academyCol}) {
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* inner = new QWidget;
        *target = new QVBoxLayout(inner);
        (*target)->setContentsMargins(space::lg, space::lg, space::lg, space::lg);
        (*target)->setSpacing(space::md);
        scroll->setWidget(inner);
        d->pages->addWidget(scroll);
    }
    col->addWidget(d->pages, 1);
    setBody(body);
    connect(d->tabs, &QTabBar::currentChanged, d->pages, &QStackedWidget::setCurrentIndex);
    // The starting tab is clamped to 0 or 1. The stack is set too, since choosing tab 0 on a bar
    // already at 0 emits no currentChanged.
    d->tabs->setCurrentIndex(qBound(0, initialTab, 1));
    d->pages->setCurrentIndex(qBound(0, initialTab, 1));
    auto* f5 = new QShortcut(QKeySequence::Refresh, this);
    // The refresh key reloads with refresh set; the first load below does not.
    connect(f5, &QShortcut::activated, this, [this] { reload(true); });
    reload(false);
}

LessonsScreen::~LessonsScreen() = default;

int LessonsScreen::currentTab() const { return d->tabs->currentIndex(); }

// Shows the skeletons at once, then fetches the lessons and, after them, the watched ids. The
// fetch is wrapped by attempt, and an empty answer means failure. An answer is dropped if it
// arrives after the screen is gone or after a newer reload has taken a ticket.
void LessonsScreen::reload(bool refresh) {
    d->loading = true;
    d->failed = false;
    d->render();
    const int ticket = d->seq.ask();
    QPointer<LessonsScreen> self(this);
    async::run([self, refresh, ticket]() -> QCoro::Task<> {
        auto fetching = async::attempt(LessonsService::fetch(refresh));
        auto answer = co_await std::move(fetching);
        auto watching = LessonsService::watched();
        QSet<QString> watched = co_await std::move(watching);
        if (!self || !self->d->seq.isNewest(ticket)) co_return;
        self->d->loading = false;
        // On failure the earlier lessons and watched ids are kept, but the failure notice is
        // shown. On success both are replaced.
        if (!answer) {
            self->d->failed = true;
        } else {
            self->d->lessons = std::move(*answer);
            self->d->watched = std::move(watched);
        }
        self->d->render();
    });
}
