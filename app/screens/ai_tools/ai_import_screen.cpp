/*
 * Builds the import page: an intro card with today's allowance, an input card where the merchant
 * picks photos or pastes posts and starts a job, and a paged list of the store's jobs. Impl holds
 * both the widgets and the page state (mode, chosen photos, limits, polling flags), and refresh()
 * recomputes the whole input card from that state after every change. Job pages reach the page
 * through the list's fetch, whose landed callback stores the limits and starts or stops a polling
 * coroutine depending on whether any job is busy. Polls, reloads and post-action refreshes go
 * through quietLoad, which fetches first and hands the answer to the list through the fetched
 * slot, so the list's own fetch then uses it instead of calling the service again.
 */
#include "screens/ai_tools/ai_import_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "models/ai_tools_rules.h"
#include "platform/platform.h"
#include "screens/ai_tools/ai_import_review_screen.h"
#include "screens/ai_tools/ai_tools_parts.h"
#include "screens/ai_tools/ai_tools_style.h"
#include "screens/common/utf8.h"
#include "services/ai_clock.h"
#include "services/ai_import_service.h"
#include "ui/app_icon.h"
#include "widgets/choice_chip.h"
#include "kit/controls.h"
#include "kit/paged_list.h"
#include "kit/reload.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "widgets/busy_pulse.h"
#include "widgets/empty_state.h"
#include "widgets/list_skeleton.h"
#include "widgets/section_card.h"

namespace {

const QString kNoCamera = QStringLiteral("لا يمكن التصوير بالكاميرا على هذا الجهاز — اختر صور المنتج من ملفاتك.");
const QStringList kImageFilters{QStringLiteral("الصور (*.png *.jpg *.jpeg *.webp *.bmp *.gif)")};

// The list's answer: the jobs, and the allowance that came with them.
struct JobsPage {
    std::vector<Json> items;
    Json limits;
};

// Keeps only the object entries of the jobs array, so a missing or non-array field gives an empty
// list; a limits field that is not an object becomes a null Json, which landed() stores and
// refresh() passes to the rule helpers as is.
JobsPage jobsPageOf(const Json& answer) {
    JobsPage page;
    const Json jobs = json::field(answer, "jobs");
    if (jobs.is_array())
        for (const Json& j : jobs)
            if (j.is_object()) page.items.push_back(j);
    const Json limits = json::field(answer, "limits");
    page.limits = limits.is_object() ? limits : Json();
    return page;
}

// quietLoad wraps this in async::attempt and treats a failed attempt as "nothing changed", while
// the list's first load calls it directly.
QCoro::Task<JobsPage> fetchJobs() {
    auto listing = AiImportService::list();
    const Json answer = co_await std::move(listing);
    co_return jobsPageOf(answer);
}

// Wraps an answer that was already fetched in a task, so both paths of the list's fetch callback
// return the same type.
QCoro::Task<JobsPage> aiImportReady(JobsPage page) { co_return page; }

// The empty work that button callbacks return when the page is already gone.
QCoro::Task<> aiImportNothing() { co_return; }

#ifndef Q_OS_WIN
// One photo from the camera; a computer without one (or without the facility) fails here.
QCoro::Task<std::optional<QString>> capturePhoto() {
    // An empty optional is passed on as is, and shoot() then adds no photo.
    auto taking = platform::camera().capturePhoto(1600, 85);
    std::optional<QString> photo = co_await std::move(taking);
    co_return photo;
}
#endif

}  // namespace

// Page state plus pointers to widgets that are placed in the page's layouts by the builder methods
// below; the builders must run before refresh(), which dereferences all of them.
struct AiImportScreen::Impl {
    bool openCamera = false;
    // Either "images" or "text"; refresh() treats anything but "images" as text mode, while
    // startJob() treats anything but "text" as images.
    QString mode = QStringLiteral("images");
    // Local file paths: pickImages() replaces them, shoot() appends to them, and a successful
    // startJob() clears them.
    QStringList photos;
    Json limits;
    // polling says a loop should run; pollRound is bumped on each start and each stop, so a loop
    // that wakes with an older round ends instead of polling again.
    bool polling = false;
    int pollRound = 0;
    // An answer fetched by a quiet load, handed to the list's next reload.
    std::optional<JobsPage> fetched;

    QLabel* limitLine = nullptr;
    ChoiceChip* imagesChip = nullptr;
    ChoiceChip* textChip = nullptr;
    QWidget* imagesBox = nullptr;
    QPushButton* pick = nullptr;
    QPushButton* shoot = nullptr;
    QLabel* photosHint = nullptr;
    QWidget* textBox = nullptr;
    QPlainTextEdit* posts = nullptr;
    QLineEdit* note = nullptr;
    ai_tools::MessageBox* message = nullptr;
    QLabel* limitWarning = nullptr;
    kit::BusyButton* start = nullptr;
    kit::PagedList<Json>* jobs = nullptr;

    QWidget* introCard();
    QWidget* inputCard(AiImportScreen* q);
    QLayout* modeChips(AiImportScreen* q);
    QWidget* imagesPart(AiImportScreen* q);
    QWidget* textPart(AiImportScreen* q);
    void buildJobs(AiImportScreen* q);
};

// What the import does, and today's allowance.
QWidget* AiImportScreen::Impl::introCard() {
    auto* intro = new QWidget;
    auto* introCol = new QVBoxLayout(intro);
    introCol->setContentsMargins(0, 0, 0, 0);
    introCol->addWidget(kit::paragraph(
        u("ارفع صور منتجاتك أو الصق منشوراتك، ونحن نقرأ الاسم والسعر والوصف ونجهّز لك المنتجات. لا يُنشر شيء تلقائيًا — "
          "ستراجع كل منتج وتوافق عليه، ثم يُضاف كمسودّة تستطيع إكمالها ونشرها."),
        kit::TextRole::Label));
    // Stays hidden until refresh() gets a non-empty allowance line from the limits.
    limitLine = kit::paragraph(QString(), kit::TextRole::Caption, kit::Tone::Muted);
    limitLine->setObjectName(QStringLiteral("importLimits"));
    limitLine->hide();
    introCol->addWidget(limitLine);
    return new SectionCard(u("حوّل صور منشوراتك إلى منتجات جاهزة"), intro);
}

// Products from pictures or from pasted posts.
QLayout* AiImportScreen::Impl::modeChips(AiImportScreen* q) {
    QPointer<AiImportScreen> self(q);
    auto* modes = new QHBoxLayout;
    imagesChip = new ChoiceChip(u("صور منتجات"), QStringLiteral("modeImages"));
    textChip = new ChoiceChip(u("نص منشورات"), QStringLiteral("modeText"));
    modes->addWidget(imagesChip);
    modes->addWidget(textChip);
    modes->addStretch(1);
    // The chips only change the mode; refresh() sets their checked states and shows the matching
    // input box.
    QObject::connect(imagesChip, &QPushButton::clicked, q, [self] {
        if (!self) return;
        self->d->mode = QStringLiteral("images");
        self->refresh();
    });
    QObject::connect(textChip, &QPushButton::clicked, q, [self] {
        if (!self) return;
        self->d->mode = QStringLiteral("text");
        self->refresh();
    });
    return modes;
}

QWidget* AiImportScreen::Impl::imagesPart(AiImportScreen* q) {
    QPointer<AiImportScreen> self(q);
    imagesBox = new QWidget;
    auto* ib = new QVBoxLayout(imagesBox);
    ib->setContentsMargins(0, 0, 0, 0);
    ib->setSpacing(AppTheme::space::sm);
    pick = new QPushButton;
    pick->setObjectName(QStringLiteral("pickImages"));
    pick->setIcon(app_icon::icon(QStringLiteral("image"), AppTheme::primary));
    // Picking runs as a detached coroutine, so the click returns at once while the file dialog is
    // open.
    QObject::connect(pick, &QPushButton::clicked, q, [self] {
        if (self) async::spawn(self->pickImages());
    });
    ib->addWidget(pick);
    shoot = new QPushButton;
    shoot->setObjectName(QStringLiteral("shootPhoto"));
    shoot->setIcon(app_icon::icon(QStringLiteral("camera"), AppTheme::primary));
    QObject::connect(shoot, &QPushButton::clicked, q, [self] {
        if (self) async::spawn(self->shoot());
    });
    ib->addWidget(shoot);
    photosHint = kit::paragraph(u("كل صورة يُقرأ منها الاسم والسعر إذا كانا مكتوبين عليها."), kit::TextRole::Caption,
                                kit::Tone::Muted);
    ib->addWidget(photosHint);
    return imagesBox;
}

QWidget* AiImportScreen::Impl::textPart(AiImportScreen* q) {
    QPointer<AiImportScreen> self(q);
    textBox = new QWidget;
    auto* tb = new QVBoxLayout(textBox);
    tb->setContentsMargins(0, 0, 0, 0);
    posts = new QPlainTextEdit;
    posts->setObjectName(QStringLiteral("importPosts"));
    posts->setPlaceholderText(u("الصق منشوراتك هنا…\nمثال: بلوزة قطن — ٤٥ ألفًا — متوفرة بمقاس M و L"));
    posts->setProperty("literalDigits", true);  // the hint quotes a post as merchants write them
    // Heights are measured in text lines of the box's own font plus one large spacing unit, so the
    // box grows between the style's minimum and maximum line counts.
    const int line = posts->fontMetrics().lineSpacing();
    posts->setMinimumHeight(line * ai_tools_style::postsMinLines + AppTheme::space::lg);
    posts->setMaximumHeight(line * ai_tools_style::postsMaxLines + AppTheme::space::lg);
    // Every edit calls refresh(), so the start button follows whether the trimmed text is empty.
    QObject::connect(posts, &QPlainTextEdit::textChanged, q, [self] {
        if (self) self->refresh();
    });
    tb->addWidget(posts);
    return textBox;
}

// The new job: what to read, a note for the assistant, and the start.
QWidget* AiImportScreen::Impl::inputCard(AiImportScreen* q) {
    QPointer<AiImportScreen> self(q);
    auto* input = new QWidget;
    auto* in = new QVBoxLayout(input);
    in->setContentsMargins(0, 0, 0, 0);
    in->setSpacing(AppTheme::space::sm);
    in->addLayout(modeChips(q));
    in->addWidget(imagesPart(q));
    in->addWidget(textPart(q));
    note = new QLineEdit;
    note->setObjectName(QStringLiteral("importNote"));
    note->setPlaceholderText(u("مثال: الأسعار بالليرة، وتجاهل منشورات التوصيل"));
    in->addWidget(kit::captioned(u("ملاحظة للمساعد (اختياري)"), note));
    message = new ai_tools::MessageBox(QStringLiteral("importMessage"));
    in->addWidget(message);
    limitWarning = kit::paragraph(u("وصلت إلى حدّ عمليات الاستيراد لليوم. حاول غدًا."), kit::TextRole::LabelStrong,
                                  kit::Tone::Warning);
    limitWarning->setObjectName(QStringLiteral("importLimitWarning"));
    in->addWidget(limitWarning);
    start = new kit::BusyButton(u("ابدأ القراءة"), QStringLiteral("startImport"));
    start->setIcon(app_icon::icon(QStringLiteral("sparkle"), AppTheme::onPrimary));
    QObject::connect(start, &QPushButton::clicked, q, [self] {
        if (!self) return;
        // press() runs startJob with the button's submit handling and then calls refresh();
        // because refresh() leaves a busy button alone, this closing refresh() is what sets its
        // enabled state again.
        ai_tools::press(
            self->d->start, [self]() -> QCoro::Task<> { return self ? self->startJob() : aiImportNothing(); },
            [self] {
                if (self) self->refresh();
            });
    });
    in->addWidget(start);
    return new SectionCard(u("ماذا تريد أن تستورد؟"), input);
}

// The jobs so far, newest first.
void AiImportScreen::Impl::buildJobs(AiImportScreen* q) {
    QPointer<AiImportScreen> self(q);
    ListSkeletonOptions skeleton;
    skeleton.count = ai_tools_style::pollSkeletonRows;
    skeleton.fixed = true;
    jobs = new kit::PagedList<Json>(new ListSkeleton(skeleton));
    jobs->setObjectName(QStringLiteral("importJobs"));
    jobs->useOuterScroll();
    jobs->setEmpty(new EmptyState(u("لم تبدأ أي عملية استيراد بعد.")));
    // The page number is ignored: a fetch right after quietLoad() takes the stored answer and
    // clears it, and any other fetch asks the service, so one answer is never shown twice.
    jobs->setFetch(
        [self](int) -> QCoro::Task<JobsPage> {
            if (self && self->d->fetched) {
                JobsPage page = std::move(*self->d->fetched);
                self->d->fetched.reset();
                return aiImportReady(std::move(page));
            }
            return fetchJobs();
        },
        [self](const JobsPage& page, int) {
            if (self) self->landed(page.items, page.limits);
        });
    // Rows built after the page is gone become empty widgets.
    jobs->setRow([self](const Json& job) { return self ? self->jobCard(job) : new QWidget; });
}

AiImportScreen::AiImportScreen(bool openCamera, QWidget* parent)
    : kit::Page(u("استيراد بالذكاء الاصطناعي"), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("aiImportScreen"));
    setPageKey(QStringLiteral("ai-import"), Aid::Help);
    d->openCamera = openCamera;
    QPointer<AiImportScreen> self(this);
    QVBoxLayout* col = column();
    col->setSpacing(ai_tools_style::cardGap);
    col->addWidget(d->introCard());
    col->addWidget(ai_tools::instagramEntryTile(u("اسحب منتجاتك مباشرة من منشورات حسابك.")));
    col->addWidget(d->inputCard(this));
    col->addWidget(kit::sectionTitle(QStringLiteral("importJobsTitle"), u("عمليات الاستيراد")));
    d->buildJobs(this);
    col->addWidget(d->jobs);
    col->addStretch(1);

    // Reload requests go through quietLoad(), so a failed reload keeps the list that is shown.
    kit::setReload(this, [self] {
        if (self) async::spawn(self->quietLoad());
    });
    // Run once before any data so the chips, boxes and the disabled start button match images mode
    // with no photos.
    refresh();
    // Starts the first load; its answer reaches landed(), which may start polling.
    d->jobs->restart();
    if (openCamera) {
        // The zero-delay timer asks for the camera only after the constructor has returned and the
        // event loop runs.
        QTimer::singleShot(0, this, [self] {
            if (self) async::spawn(self->shoot());
        });
    }
}

AiImportScreen::~AiImportScreen() = default;

bool AiImportScreen::polling() const { return d->polling; }

// A busy job starts one loop with a new round; no busy job stops polling and bumps the round.
// Example: polling at round 2, a list with no busy job sets polling to false and the round to 3,
// so the loop holding 2 returns after its sleep. A busy list while polling is already on starts
// nothing more.
void AiImportScreen::landed(const std::vector<Json>& jobs, const Json& limits) {
    d->limits = limits;
    bool busy = false;
    for (const Json& job : jobs) busy = busy || ai_import_rules::isBusy(job);
    if (busy && !d->polling) {
        d->polling = true;
        async::spawn(pollLoop(++d->pollRound));
    } else if (!busy && d->polling) {
        d->polling = false;
        ++d->pollRound;
    }
    refresh();
}

// Each round sleeps first, then checks that the page exists and still polls with this round, and
// spawns quietLoad() without waiting for it.
QCoro::Task<> AiImportScreen::pollLoop(int round) {
    QPointer<AiImportScreen> self(this);
    for (;;) {
        auto pausing = ai_clock::sleep(kPollEvery);
        co_await std::move(pausing);
        if (!self || !self->d->polling || self->d->pollRound != round) co_return;
        async::spawn(self->quietLoad());
    }
}

QCoro::Task<> AiImportScreen::quietLoad() {
    QPointer<AiImportScreen> self(this);
    auto fetching = async::attempt(fetchJobs());
    auto answer = co_await std::move(fetching);
    // A failed look at the list changes nothing: the jobs, the allowance and the poll stay.
    if (!self || !answer) co_return;
    // While the list shows an error or is still loading, the answer is stored and the list
    // restarted, and the restart's fetch takes it; otherwise reload() takes it the same way.
    if (self->d->jobs->loadView()->state() == kit::LoadView::State::Error ||
        self->d->jobs->loadView()->state() == kit::LoadView::State::Loading) {
        self->d->fetched = std::move(*answer);
        self->d->jobs->restart();
        co_return;
    }
    self->d->fetched = std::move(*answer);
    self->d->jobs->reload();
}

QCoro::Task<> AiImportScreen::startJob() {
    QPointer<AiImportScreen> self(this);
    d->message->clearMessage();
    // The note is sent trimmed and may be empty.
    const QString hint = d->note->text().trimmed();
    std::optional<async::Attempt<Json>> outcome;
    // Only text mode sends the pasted posts; every other mode sends the chosen photo paths.
    if (d->mode == QLatin1String("text")) {
        const QString text = d->posts->toPlainText().trimmed();
        auto sending = async::attempt(AiImportService::startText(text, hint));
        outcome = co_await std::move(sending);
    } else {
        // Copied before the await, so the request uses the paths chosen when it started.
        const QStringList paths = d->photos;
        auto sending = async::attempt(AiImportService::startImages(paths, hint));
        outcome = co_await std::move(sending);
    }
    if (!self) co_return;
    // A failure shows the attempt's error as a failure message and keeps every input so the
    // merchant can try again.
    if (!*outcome) {
        d->message->showMessage(outcome->error(), true);
        co_return;
    }
    // On success the server's message field is shown, the posts, note and photos are cleared, and
    // the list is reloaded so the new job shows and polling starts while it is busy.
    d->message->showMessage(formatters::asString(json::field(**outcome, "message")), false);
    d->posts->clear();
    d->note->clear();
    d->photos.clear();
    refresh();
    auto loading = quietLoad();
    co_await std::move(loading);
}

QCoro::Task<> AiImportScreen::pickImages() {
    QPointer<AiImportScreen> self(this);
    const QString title = u("اختر صور المنتجات");
    auto picking = async::attempt(platform::filePicker().pickFiles(title, kImageFilters, true));
    auto picked = co_await std::move(picking);
    if (!self) co_return;
    // A failed picker shows an error snack and keeps the current choice.
    if (!picked) {
        common::showAppSnack(this, u("تعذّر اختيار الصور"), true);
        co_return;
    }
    // An empty pick leaves the current choice; a non-empty pick replaces it.
    if (picked->isEmpty()) co_return;
    d->photos = *picked;
    refresh();
}

QCoro::Task<> AiImportScreen::shoot() {
    QPointer<AiImportScreen> self(this);
    std::optional<QString> photo;
    bool noCamera = false;
#ifdef Q_OS_WIN
    // The Windows picker takes no photos.
    noCamera = true;
#else
    auto capturing = async::attempt(capturePhoto());
    auto captured = co_await std::move(capturing);
    if (!self) co_return;
    // A failed capture counts as no camera and falls back to the file picker; an empty optional
    // from the camera adds nothing.
    if (captured)
        photo = *captured;
    else
        noCamera = true;
#endif
    if (noCamera) {
        // Without a camera the photos come from the computer's files, added to the choice.
        common::showAppSnack(this, kNoCamera);
        const QString title = u("اختر صور المنتجات");
        auto picking = async::attempt(platform::filePicker().pickFiles(title, kImageFilters, true));
        auto picked = co_await std::move(picking);
        if (!self) co_return;
        if (!picked) {
            common::showAppSnack(this, u("تعذّر اختيار الصور"), true);
            co_return;
        }
        if (picked->isEmpty()) co_return;
        // Photos picked here are appended, unlike pickImages(), and switch the page to images
        // mode.
        d->mode = QStringLiteral("images");
        d->photos << *picked;
        refresh();
        co_return;
    }
    if (!photo) co_return;
    d->mode = QStringLiteral("images");
    d->photos << *photo;
    refresh();
}

// The list is reloaded only after the deletion call has finished.
QCoro::Task<> AiImportScreen::deleteJob(QString id) {
    auto deleting = AiImportService::destroy(id);
    co_await std::move(deleting);
    auto loading = quietLoad();
    co_await std::move(loading);
}

// Awaits the review page until it is done, then reloads so counts changed by approvals show;
// without a navigator nothing opens.
QCoro::Task<> AiImportScreen::openReview(QString id) {
    QPointer<AiImportScreen> self(this);
    Navigator* nav = Navigator::of(this);
    if (!nav) co_return;
    auto pushing = nav->push(new AiImportReviewScreen(id));
    (void)co_await std::move(pushing);
    if (!self) co_return;
    auto loading = quietLoad();
    co_await std::move(loading);
}

QWidget* AiImportScreen::jobCard(const Json& job) {
    QPointer<AiImportScreen> self(this);
    const QString id = formatters::asString(json::field(job, "id"));
    auto* card = new CardFrame;
    card->setObjectName(QStringLiteral("importJob"));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(AppTheme::space::gutter, AppTheme::space::md, AppTheme::space::gutter, AppTheme::space::md);
    col->setSpacing(AppTheme::space::xs);
    auto* head = new QHBoxLayout;
    const bool text = formatters::asString(json::field(job, "source_type")) == QLatin1String("text");
    const Json& label = json::field(job, "status_label");
    // The server's status_label is shown when present; when it is null, the raw status is used.
    const QString state = formatters::asString(label.is_null() ? json::field(job, "status") : label);
    auto* title = kit::label((text ? u("نص منشورات") : u("صور منتجات")) + u(" · ") + state, kit::TextRole::BodyStrong);
    title->setObjectName(QStringLiteral("importJobTitle"));
    head->addWidget(title, 1);
    auto* remove = new QPushButton;
    remove->setObjectName(QStringLiteral("deleteJob"));
    remove->setProperty("kind", QStringLiteral("text"));
    remove->setToolTip(u("حذف الاستيراد"));
    remove->setIcon(app_icon::icon(QStringLiteral("delete"), AppTheme::danger));
    connect(remove, &QPushButton::clicked, card, [self, remove, id] {
        if (!self) return;
        ai_tools::press(
            remove, [self, id]() -> QCoro::Task<> { return self ? self->deleteJob(id) : aiImportNothing(); }, [] {});
    });
    head->addWidget(remove);
    col->addLayout(head);
    const int64_t items = formatters::asInt(json::field(job, "items_count"));
    const int64_t created = formatters::asInt(json::field(job, "created_count"));
    // Fmt::count chooses among the four given wordings by the number.
    QString counts = Fmt::count(items, u("مقترح واحد"), u("مقترحان"), u("مقترحات"), u("مقترحًا"));
    // The created count is added only once at least one product was made.
    if (created >= 1)
        counts += u(" · أُنشئ منها ") + Fmt::count(created, u("منتج واحد"), u("منتجان"), u("منتجات"), u("منتجًا"));
    auto* countLine = kit::label(counts, kit::TextRole::Meta, kit::Tone::Muted);
    countLine->setObjectName(QStringLiteral("importJobCounts"));
    col->addWidget(countLine);
    const int64_t chunks = formatters::asInt(json::field(job, "chunks_total"));
    // Progress shows only for a busy job with a positive chunk total, so a busy job that has not
    // been split yet shows no counter.
    if (ai_import_rules::isBusy(job) && chunks > 0) {
        auto* progress = new QWidget;
        progress->setObjectName(QStringLiteral("importJobProgress"));
        auto* row = new QHBoxLayout(progress);
        row->setContentsMargins(0, 0, 0, 0);
        auto* pulse = new BusyPulse;
        pulse->setFixedSize(ai_tools_style::busySmall, ai_tools_style::busySmall);
        row->addWidget(pulse);
        row->addWidget(kit::label(u("نقرأ ") + formatters::asString(json::field(job, "chunks_done")) + u(" من ") +
                                      formatters::asString(json::field(job, "chunks_total")),
                                  kit::TextRole::Meta, kit::Tone::Primary),
                       1);
        col->addWidget(progress);
    }
    const QString error = formatters::asString(json::field(job, "error"));
    if (!error.isEmpty()) {
        auto* line = kit::paragraph(error, kit::TextRole::Meta, kit::Tone::Danger);
        line->setObjectName(QStringLiteral("importJobError"));
        col->addWidget(line);
    }
    // The review button appears only when the job has suggestions.
    if (items > 0) {
        auto* review = new QPushButton(u("راجع المقترحات"));
        review->setObjectName(QStringLiteral("reviewJob"));
        connect(review, &QPushButton::clicked, card, [self, id] {
            if (self) async::spawn(self->openReview(id));
        });
        col->addWidget(review);
    }
    return card;
}

void AiImportScreen::refresh() {
    const bool images = d->mode == QLatin1String("images");
    d->imagesChip->setChecked(images);
    d->textChip->setChecked(!images);
    d->imagesBox->setVisible(images);
    d->textBox->setVisible(!images);
    const int n = static_cast<int>(d->photos.size());
    d->pick->setText(n == 0 ? u("اختر صور المنتجات") : u("اخترتَ ") + ai_import_rules::photoCount(n));
    d->shoot->setText(n == 0 ? u("صوّر منتجًا بالكاميرا") : u("صوّر منتجًا آخر"));
    d->photosHint->setVisible(n > 0);
    const QString line = ai_import_rules::limitLine(d->limits);
    d->limitLine->setText(line);
    d->limitLine->setVisible(!line.isEmpty());
    const bool atLimit = ai_import_rules::atLimit(d->limits);
    d->limitWarning->setVisible(atLimit);
    // Example: images mode with 2 photos and a limit not reached enables the start; 0 photos, or
    // text mode with only spaces, disables it.
    const bool isReady = images ? n > 0 : !d->posts->toPlainText().trimmed().isEmpty();
    if (!d->start->isBusy()) d->start->setEnabled(isReady && !atLimit);
}
