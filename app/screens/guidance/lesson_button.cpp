#include "screens/guidance/lesson_button.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>

#include "core/async.h"
#include "screens/guidance/coach.h"
#include "screens/guidance/page_help.h"
#include "services/lessons_service.h"
#include "kit/controls.h"
#include "ui/theme.h"

LessonButton::LessonButton(const QString& pageKey, QWidget* parent) : QPushButton(parent), pageKey_(pageKey) {
    setObjectName(QStringLiteral("lessonButton"));
    setToolTip(QStringLiteral("شاهد الشرح"));
    setProperty("kind", QStringLiteral("text"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
    auto* mark = kit::icon(QStringLiteral("play"), AppTheme::size::icon, AppTheme::ink);
    mark->setParent(this);
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    mark->move((width() - AppTheme::size::icon) / 2, (height() - AppTheme::size::icon) / 2);
    // Takes no room until a lesson is found; the lookup is made once for this button.
    hide();
    connect(this, &QPushButton::clicked, this, &LessonButton::play);
    QTimer::singleShot(0, this, [this] { enterWhenShown(); });
    QPointer<LessonButton> self(this);
    async::run([self, key = pageKey]() -> QCoro::Task<> {
        auto finding = LessonsService::forPage(key);
        std::optional<Lesson> lesson = co_await std::move(finding);
        if (!self || !lesson) co_return;
        self->lesson_ = std::move(lesson);
        self->show();
    });
}

LessonButton::~LessonButton() {
    if (entered_) Coach::leave(pageKey_);
}

// The button takes no room while it has no lesson, so the page's visit is told through
// the row it stands in: after that row's first frame, whether or not a lesson was found.
void LessonButton::enterWhenShown() {
    QWidget* row = parentWidget();
    if (entered_ || !row) return;
    if (!row->isVisible()) {
        if (!watching_) {
            watching_ = true;
            row->installEventFilter(this);
        }
        return;
    }
    entered_ = true;
    Coach::enter(pageKey_, row);
}

bool LessonButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Show && !entered_)
        QTimer::singleShot(0, this, [this] { enterWhenShown(); });
    return QPushButton::eventFilter(watched, event);
}

void LessonButton::play() {
    if (!lesson_) return;
    async::spawn(LessonsService::markWatched(lesson_->id));
    async::spawn(page_help::playTutorial(lesson_->raw));
}
