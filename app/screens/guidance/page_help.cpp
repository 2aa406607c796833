/*
 * Gives pages their help actions and the tutorial behind them. Setting kit::Page's aidFactory at
 * start-up lets a page ask for a LessonButton, a PageHelpButton or both, by page key. tutorialFor
 * finds a page's tutorial, first as a lesson and then in the insights tutorials map. playTutorial
 * tracks and opens that tutorial, and both PageHelpButton's sheet and TutorialCard use these two.
 * PageHelpButton also shows a one-time hint bubble that gives way to any dialog or sheet, and
 * suggestionsFor supplies questions for each page.
 */
#include "screens/guidance/page_help.h"

#include <QCoroTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QtGlobal>

#include "core/async.h"
#include "core/formatters.h"
#include "core/platform_env.h"
#include "core/prefs.h"
#include "models/lesson.h"
#include "screens/guidance/coach.h"
#include "screens/guidance/lesson_button.h"
#include "screens/screen_registry.h"
#include "services/insights_service.h"
#include "services/lessons_service.h"
#include "services/usage_events.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "kit/page.h"
#include "ui/navigator.h"
#include "ui/app_icon.h"
#include "ui/colour_alpha.h"
#include "ui/notifications.h"
#include "ui/theme.h"
#include "widgets/fade_image.h"
#include "screens/assistant/assistant_routes.h"

namespace {


// Builds a QStringList from UTF-8 literals.
QStringList list(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* i : items) out << QString::fromUtf8(i);
    return out;
}

// Page keys with their suggested questions, built once on first use. Order matters: the last row
// doubles as the fallback in suggestionsFor.
const std::vector<std::pair<QString, QStringList>>& suggestionTable() {
    static const std::vector<std::pair<QString, QStringList>> table = {
        {"products.new", list({"ماذا أكتب في حقل الوصف؟", "ما الفرق بين السعر والسعر قبل الخصم؟", "ما معنى متغيّرات المنتج؟", "أضف لي منتجًا جديدًا"})},
        {"products.edit", list({"حسّن وصف هذا المنتج", "ما أفضل سعر لهذا المنتج؟", "كيف أضيف قياسات وألوان؟"})},
        {"products", list({"ما المنتجات التي أوشكت على النفاد؟", "ما المنتجات النافدة؟", "ما أكثر منتج بعتُه؟"})},
        {"design", list({"أيّ تصميم تنصحني به لكافريل؟", "ما أقسام الصفحة الرئيسية التي يجب أن أضيفها؟", "كيف أغيّر لون المتجر؟"})},
        {"pages", list({"اكتب لي صفحة «من نحن»", "ماذا أكتب في سياسة الاستبدال؟"})},
        {"settings", list({"ما الناقص في إعدادات كافريل؟", "اجعل الشحن ٢٥ ألفًا، ومجانيًا فوق ٢٠٠ ألف", "ما معنى العربون؟"})},
        {"coupons", list({"أنشئ لي كود خصم ١٠٪ للعيد", "ما أفضل نوع خصم لكافريل؟"})},
        {"orders", list({"هل توجد طلبات تنتظر التأكيد؟", "اكتب لي ردًّا للزبون عن التأخير", "ما معنى كل حالة طلب؟"})},
        {"customers", list({"مَن أكثر زبون اشترى مني؟", "كيف أجعل الزبائن يشترون مرة أخرى؟"})},
        {"payments", list({"ما طرق الدفع التي يجب أن أفعّلها؟", "كيف أتأكد من إيصال التحويل؟"})},
        {"shipping", list({"أضف لي منطقة شحن جديدة", "كم أضع تكلفة الشحن؟"})},
        {"domain", list({"كيف أربط النطاق الخاص بي؟", "كم يستغرق الربط؟"})},
        {"pos", list({"كيف أستخدم نقطة البيع؟", "هل البيع من هنا يُنقص المخزون؟"})},
        {"home", list({"ماذا أفعل اليوم لأزيد مبيعاتي؟", "كم بلغت مبيعاتي هذا الشهر؟", "ما المنتجات التي أوشكت على النفاد؟"})},
    };
    return table;
}

// Returns the field as text, or fallback when the field reads as null.
QString textOr(const Json& obj, const char* key, const QString& fallback) {
    const Json& v = json::field(obj, key);
    return v.is_null() ? fallback : formatters::asString(v);
}

// The kit's page asks for its guidance actions through here: the kit cannot see this area.
const bool aidsInstalled = [] {
    // Lesson alone gives just the LessonButton, and Help alone just the help button. Any other aid
    // gives both, lesson first. The assignment runs when this file's statics are initialised.
    kit::Page::aidFactory = [](const QString& key, kit::Page::Aid aid) {
        QList<QWidget*> out;
        if (aid != kit::Page::Aid::Help) out << new LessonButton(key);
        if (aid != kit::Page::Aid::Lesson) out << page_help::pageHelpActions(key);
        return out;
    };
    return true;
}();

}  // namespace

namespace page_help {

// The first non-null of number, key and page_key names the lesson in the tracked event, or an
// empty string when none is set. Then the tutorial's url opens outside the app, and the launch
// result is ignored.
QCoro::Task<> playTutorial(Json tutorial) {
    const Json* name = nullptr;
    for (const char* key : {"number", "key", "page_key"}) {
        const Json& v = json::field(tutorial, key);
        if (!v.is_null()) {
            name = &v;
            break;
        }
    }
    Json props = Json::object();
    props["lesson"] = name ? formatters::asString(*name).toStdString() : std::string();
    VozurozOrozuv::track(QStringLiteral("lesson_play"), props);
    const QString url = formatters::asString(json::field(tutorial, "url"));
    (void)co_await platform_env::launchExternalSafe(url);
}

// A lesson for the page wins, and its raw JSON is returned. Only without one is the insights
// tutorials map fetched, and the page key's entry is used only if it is an object. Otherwise there
// is no tutorial.
QCoro::Task<std::optional<Json>> tutorialFor(QString pageKey) {
    auto finding = LessonsService::forPage(pageKey);
    const std::optional<Lesson> lesson = co_await std::move(finding);
    if (lesson) co_return lesson->raw;
    auto mapping = InsightsService::tutorials();
    const Json map = co_await std::move(mapping);
    const Json& entry = json::field(map, pageKey.toStdString());
    if (entry.is_object()) co_return entry;
    co_return std::nullopt;
}

// Matches the exact key only. No key, or a key not in the table, gives the last row's questions.
QStringList suggestionsFor(const std::optional<QString>& pageKey) {
    const auto& table = suggestionTable();
    if (pageKey)
        for (const auto& [key, questions] : table)
            if (key == *pageKey) return questions;
    return table.back().second;
}

// One help button per page.
QList<QWidget*> pageHelpActions(const QString& pageKey) { return {new PageHelpButton(pageKey)}; }

}  // namespace page_help

// ---------------------------------------------------------------- ArabicHelpMark

ArabicHelpMark::ArabicHelpMark(QWidget* parent) : QWidget(parent) {
    // A 22 px mark that ignores the mouse, so clicks go to the button under it.
    setFixedSize(22, 22);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ArabicHelpMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = AppTheme::ink;
    p.setPen(QPen(c, 1.6));
    // Inset by half the 1.6 px pen so the ring is not cut at the edges.
    p.drawEllipse(QRectF(rect()).adjusted(0.8, 0.8, -0.8, -0.8));
    p.setFont(AppTheme::font(13, 700));
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("؟"));
}

// ---------------------------------------------------------------- PageHelpButton

PageHelpButton::PageHelpButton(const QString& pageKey, QWidget* parent) : QPushButton(parent), pageKey_(pageKey) {
    setObjectName(QStringLiteral("pageHelpButton"));
    setToolTip(QStringLiteral("مساعدة في هذه الصفحة"));
    setProperty("kind", QStringLiteral("text"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
    auto* mark = new ArabicHelpMark(this);
    mark->move((width() - mark->width()) / 2, (height() - mark->height()) / 2);
    connect(this, &QPushButton::clicked, this, &PageHelpButton::openMenu);
    // The hint's course starts here, without waiting for the button to be shown.
    async::spawn(runHint());
}

// The bubble is a child of the window, not of this button, so it is deleted here. The coach is
// told of the leave only if it was told of the enter.
PageHelpButton::~PageHelpButton() {
    if (bubble_) bubble_->deleteLater();
    if (entered_) Coach::leave(pageKey_);
}

// Only the first show counts as the page's visit. Visibility is checked again one event-loop turn
// later, so a button hidden before then does not enter the coach.
void PageHelpButton::showEvent(QShowEvent* event) {
    QPushButton::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    QTimer::singleShot(0, this, [this] {
        if (!isVisible() || entered_) return;
        entered_ = true;
        Coach::enter(pageKey_, this);
    });
}

namespace {

// A dialog over the window or a sheet over the page: the hint waits for it to go and is never
// drawn over its scrim.
bool modalOpen(const QWidget* w) {
    // Checks the app's root navigator first, then each navigator above w in turn. A navigator
    // whose Navigator::of is itself ends the walk.
    if (Navigator* root = notifications::appNavigator(); root && root->hasOverlay()) return true;
    for (Navigator* nav = Navigator::of(w); nav; nav = Navigator::of(nav)) {
        if (nav->hasOverlay()) return true;
        if (Navigator::of(nav) == nav) break;
    }
    return false;
}

}  // namespace

// The hint's course: wait for the saved prefs, and stop if the hint was seen. Then wait hintDelay
// and poll every hintWaitStep while a modal is open. The seen flag is read again after the waits
// and then set, and the bubble goes after hintShown.
QCoro::Task<> PageHelpButton::runHint() {
    QPointer<PageHelpButton> self(this);
    auto& prefs = Prefs::instance();
    co_await prefs.load();
    if (!self || prefs.getBool(page_help::kHintSeenKey).value_or(false)) co_return;
    co_await QCoro::sleepFor(page_help::hintDelay);
    // One prompt at a time: an announcement or any dialog first, the hint after it.
    while (self && self->isVisible() && modalOpen(self)) co_await QCoro::sleepFor(page_help::hintWaitStep);
    // Another button may have shown it meanwhile; it shows once per installation.
    if (!self || !self->isVisible() || prefs.getBool(page_help::kHintSeenKey).value_or(false)) co_return;
    // hint_ marks the show as pending. hideBubble clears it, so a menu opened within this turn
    // cancels the deferred showBubble.
    self->hint_ = true;
    QTimer::singleShot(0, self, [self] {
        if (self && self->hint_) self->showBubble();
    });
    (void)co_await prefs.setBool(page_help::kHintSeenKey, true);
    // The bubble is removed when its time is up, unless hideBubble already ran.
    co_await QCoro::sleepFor(page_help::hintShown);
    if (!self) co_return;
    self->hideBubble();
}

void PageHelpButton::showBubble() {
    // No second bubble, and none while the button is hidden, has no window, or is under a modal.
    if (bubble_ || !isVisible() || !window() || modalOpen(this)) return;
    // The bubble is a child of the window, so it floats above the page's layout rather than taking
    // room in it.
    auto* bubble = new kit::TapCard(window());
    bubble->setObjectName(QStringLiteral("assistantHint"));
    bubble->setFill(AppTheme::primary);
    bubble->setBorderless();
    bubble->setRadius(AppTheme::radiusCard);
    auto* col = new QVBoxLayout(bubble);
    col->setContentsMargins(AppTheme::space::md, AppTheme::space::sm, AppTheme::space::md, AppTheme::space::sm);
    auto* text = kit::paragraph(QStringLiteral("توقّفت عند شيء؟ من هنا تجد شرح الصفحة والمساعد 👆"), kit::TextRole::Meta,
                                kit::Tone::OnPrimary);
    col->addWidget(text);
    bubble->setFixedWidth(220);
    // Fixed width 220; adjustSize then sets the height the wrapped text needs.
    bubble->adjustSize();
    // Tapping the bubble opens the same menu as the button.
    connect(bubble, &kit::TapCard::tapped, this, &PageHelpButton::openMenu);
    bubble_ = bubble;
    // A dialog or sheet that opens while it shows takes its place: nothing above a scrim.
    const auto giveWay = [self = QPointer<PageHelpButton>(this)] {
        if (self && modalOpen(self)) self->hideBubble();
    };
    // Both connections are tied to the bubble, so they end when it is deleted.
    if (Navigator* root = notifications::appNavigator()) connect(root, &Navigator::stackChanged, bubble, giveWay);
    if (Navigator* nav = Navigator::of(this)) connect(nav, &Navigator::stackChanged, bubble, giveWay);
    // Window resizes are watched so the bubble stays under the button.
    window()->installEventFilter(this);
    placeBubble();
    bubble->show();
    bubble->raise();
}

void PageHelpButton::placeBubble() {
    if (!bubble_) return;
    // r is the button's rect in window coordinates. In right-to-left the bubble's left edge sits 6
    // px inside the button's; otherwise its right edge does, e.g. a 40 px button at x 900 puts a
    // 220 px bubble at x 714. Either way the bubble starts 2 px below the button.
    const QRect r(mapTo(window(), QPoint(0, 0)), size());
    // It hangs under the button, towards the page's inside.
    if (layoutDirection() == Qt::RightToLeft) bubble_->move(r.left() + 6, r.bottom() + 1 + 2);
    else bubble_->move(r.right() + 1 - 6 - bubble_->width(), r.bottom() + 1 + 2);
}

bool PageHelpButton::eventFilter(QObject* watched, QEvent* event) {
    // Only resizes of this button's window move the bubble.
    if (watched == window() && event->type() == QEvent::Resize) placeBubble();
    return QPushButton::eventFilter(watched, event);
}

// Deletion is deferred because this can run inside the bubble's own tapped signal, through
// openMenu.
void PageHelpButton::hideBubble() {
    hint_ = false;
    if (bubble_) {
        bubble_->hide();
        bubble_->deleteLater();
        bubble_ = nullptr;
    }
}

void PageHelpButton::openMenu() {
    hideBubble();
    async::spawn(runMenu());
}

// The page key is copied before the first await, and the button is checked after it, since the
// button may be gone by then. The sheet offers the tutorial only when one was found, plus the
// assistant. Each tile closes the sheet with its choice.
QCoro::Task<> PageHelpButton::runMenu() {
    QPointer<PageHelpButton> self(this);
    const QString key = pageKey_;
    auto finding = page_help::tutorialFor(key);
    const std::optional<Json> tutorial = co_await std::move(finding);
    if (!self) co_return;
    auto* menu = new QWidget;
    menu->setObjectName(QStringLiteral("pageHelpMenu"));
    auto* col = new QVBoxLayout(menu);
    col->setContentsMargins(AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg);
    col->setSpacing(AppTheme::space::sm);
    if (tutorial) {
        col->addWidget(kit::navTile(QStringLiteral("pageHelpPlay"), QStringLiteral("play"),
                                    textOr(*tutorial, "title", QStringLiteral("فيديو شرح")),
                                    textOr(*tutorial, "subtitle", QStringLiteral("شاهد الشرح بالفيديو")),
                                    [menu] { app_sheet::closeWith(menu, QStringLiteral("play")); }));
    }
    col->addWidget(kit::navTile(QStringLiteral("pageHelpAsk"), QStringLiteral("sparkle"), QStringLiteral("اسأل المساعد"),
                                QStringLiteral("اكتب له سؤالك في هذه الصفحة وسيجيبك."),
                                [menu] { app_sheet::closeWith(menu, QStringLiteral("ask")); }));
    // The sheet is shown over the button's page. An empty choice ends here.
    auto showing = app_sheet::showAppSheet<QString>(self, menu);
    const std::optional<QString> choice = co_await std::move(showing);
    if (!choice) co_return;
    // Playing needs only the local tutorial copy, so it goes ahead even if the button is gone.
    if (*choice == QStringLiteral("play") && tutorial) {
        async::spawn(page_help::playTutorial(*tutorial));
        co_return;
    }
    // The assistant opens on the button's navigator with this page's key, not in setup mode.
    if (*choice != QStringLiteral("ask") || !self) co_return;
    Navigator* nav = Navigator::of(self);
    if (!nav) co_return;
    auto pushing = nav->push(screens::open(routes::Assistant{.setupMode = false, .page = key}));
    (void)co_await std::move(pushing);
}

// ---------------------------------------------------------------- TutorialCard

namespace {

// Thumbnail side in pixels. The picture is cached at twice that width, 112 px.
constexpr int kThumbSide = 56;

// The dark veil with a white play mark over the tutorial's picture.
class ThumbVeil : public QWidget {
public:
    explicit ThumbVeil(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("tutorialVeil"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The play pixmap is made once, at the widget's device pixel ratio.
        play_ = app_icon::pixmap(QStringLiteral("play:filled"), AppTheme::size::icon, AppTheme::onPrimary, devicePixelRatioF());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::atAlpha(AppTheme::ink, 0.55));
        p.drawRoundedRect(QRectF(rect()), AppTheme::radiusCard, AppTheme::radiusCard);
        // The pixmap's size divided by its pixel ratio gives its size in layout units. For
        // example, a 48 px pixmap at ratio 2 counts as 24 and is centred at (56 - 24) / 2 = 16 in
        // the thumb.
        const QSizeF icon = QSizeF(play_.size()) / play_.devicePixelRatio();
        p.drawPixmap(QPointF((width() - icon.width()) / 2, (height() - icon.height()) / 2), play_);
    }

private:
    QPixmap play_;
};

// The tutorial's "thumb_url" picture cropped to fill a small square, under the veil; without
// a picture, or when it fails to load, the veil and the play mark remain.
QWidget* tutorialThumb(const QString& url) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("tutorialThumb"));
    box->setFixedSize(kThumbSide, kThumbSide);
    if (!url.isEmpty()) {
        FadeImage::Options o;
        o.width = kThumbSide;
        o.height = kThumbSide;
        o.fit = ImageFit::Cover;
        o.radius = AppTheme::radiusCard;
        o.cacheWidth = kThumbSide * 2;
        o.errorBuilder = [] { return new QWidget; };
        auto* picture = FadeImage::network(url, o, box);
        picture->setObjectName(QStringLiteral("tutorialPicture"));
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        picture->setGeometry(box->rect());
    }
    (new ThumbVeil(box))->setGeometry(box->rect());
    return box;
}

}  // namespace

// The card stays hidden until a tutorial is found. A tap plays only once fill has stored a JSON
// object.
TutorialCard::TutorialCard(const QString& pageKey, QWidget* parent) : TapSurface({}, parent), pageKey_(pageKey) {
    setObjectName(QStringLiteral("tutorialCard"));
    hide();
    setOnTap([this] {
        if (tutorial_.is_object()) async::spawn(page_help::playTutorial(tutorial_));
    });
    async::spawn(load());
}

// The card may be deleted while the lookup runs. It is filled only if it still exists and a
// tutorial was found.
QCoro::Task<> TutorialCard::load() {
    QPointer<TutorialCard> self(this);
    auto finding = page_help::tutorialFor(pageKey_);
    const std::optional<Json> tutorial = co_await std::move(finding);
    if (!self || !tutorial) co_return;
    self->fill(*tutorial);
}

// Builds the card's layout; load calls it once, when a tutorial arrives. The thumb's url is
// trimmed, so a blank one shows just the veil. A null title shows as empty, and a null subtitle
// falls back to the stock line.
void TutorialCard::fill(const Json& tutorial) {
    tutorial_ = tutorial;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
    row->setSpacing(AppTheme::space::md);
    row->addWidget(tutorialThumb(textOr(tutorial, "thumb_url", QString()).trimmed()));
    auto* col = new QVBoxLayout;
    col->setSpacing(AppTheme::space::xxs);
    auto* title = kit::label(textOr(tutorial, "title", QString()), kit::TextRole::Headline);
    title->setObjectName(QStringLiteral("tutorialTitle"));
    auto* sub = kit::label(textOr(tutorial, "subtitle", QStringLiteral("شاهد الشرح بالفيديو")), kit::TextRole::Meta,
                           kit::Tone::Primary);
    sub->setObjectName(QStringLiteral("tutorialSubtitle"));
    col->addWidget(title);
    col->addWidget(sub);
    row->addLayout(col, 1);
    show();
}

// Paints a rounded, primary-tinted background, then lets the base class paint. This painter ends
// first so two are not open at once.
void TutorialCard::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::tileBg(AppTheme::primary));
    p.drawRoundedRect(QRectF(rect()), AppTheme::radiusCard, AppTheme::radiusCard);
    p.end();
    TapSurface::paintEvent(event);
}
